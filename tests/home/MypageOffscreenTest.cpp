// The home screen drawn with OpenGL ES offscreen from the placeholder content
// pack, at a quarter of the 1280 by 720 display: the picture is kept as a
// PNG to look at, and sample points pin the status box, the small banners
// and the footer.
#include <gtest/gtest.h>

#include "support/AnswerWait.h"
#include "support/OffscreenScreenTest.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Home/LoginBonusScene.h"
#include "Home/MypageScene.h"
#include "Home/PresentLayer.h"
#include "Home/PresentboxScene.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/ZVLabel.h"
#include "engine/ui/ControlButton.h"
#include "Mission/RaidInformationLayer.h"
#include "HomeTestSupport.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "engine/backend/desktop/DesktopApp.h"
#include "engine/backend/desktop/PngWriter.h"
#include "engine/scene/Application.h"
#include "engine/scene/GLView.h"

namespace {

using hometest::HomeEnvironment;

// Fixture for the offscreen pictures. A test first checks app and skips when no offscreen context
// could be opened, then starts the game, runs a scene, steps frames and captures. The player data
// comes from SetUp, so it is in place before the game starts.
class MypageOffscreenTest : public testsupport::OffscreenScreenTest {
protected:
    MypageOffscreenTest() : OffscreenScreenTest("home-test-files") {}
    void SetUp() override {
        // Setup simply stops here when nothing can be drawn. It reports no failure, because the
        // tests turn a null app into a skip with the reason in error.
        if (!openOffscreen()) return;
        // A player with a leader, some gold and coins, a notice not yet read.
        HomeEnvironment::holdUnits(R"([{"id":"11","card_id":1011,"level":12}])");
        Player::sharedInstance()->setplayerCardId("11");
        CurrencyManager::sharedInstance()->initWithJsonValue(hometest::parse(
            R"([{"id":"1","currency_id":1,"quantity":120},{"id":"2","currency_id":2,"quantity":34500}])"));
        Player::sharedInstance()->setExp(600);
    }
    // Waits for answers before every frame, not once before the loop, because a frame can itself
    // start a request whose answer the next frame should already see.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            testsupport::waitForAnswers();
            app->runFrames(1);
        }
    }

    // Built with the fixture, so before SetUp runs, and destroyed after the test body. SetUp can
    // therefore fill the player and currency singletons at once.
    HomeEnvironment env{false};
};

TEST_F(MypageOffscreenTest, TheHomeShowsItsStatusBoxBannersButtonsAndFooter) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    MypageScene* scene = MypageScene::create();
    ASSERT_NE(scene, nullptr);
    engine::Director::getInstance()->runWithScene(scene);
    frames(80);  // the ticker's first line has slid in
    std::vector<unsigned char> shot = capture("home.png");
    MypageLayer* home = scene->getLayer();
    // A login bonus that takes over the entry leaves this button null, so the check also proves
    // that the normal home was built before its picture is judged.
    ASSERT_NE(home->getPresentButton(), nullptr);
    ASSERT_NE(HeaderFooterLayer::sharedInstance(), nullptr);
    // The status box, a banner and a mini button are drawn, not the bare background.
    int background = brightness(shot, 5, 320);
    EXPECT_NE(brightness(shot, 725, 210), background);
    EXPECT_NE(brightness(shot, 700, 365), background);
    EXPECT_NE(brightness(shot, 140, 180), background);
}

TEST_F(MypageOffscreenTest, TheLoginBonusShowsItsCardsAndBalloon) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    // Two prize rows, ids 1 and 2, both for day 7. They have to be stored before the scene is
    // created below.
    engine::Array* info = engine::Array::create();
    for (const char* id : {"1", "2"}) {
        engine::Dictionary* row = engine::Dictionary::create();
        row->setObject(engine::String::create(id), "login_prize_id");
        row->setObject(engine::String::create("7"), "day");
        info->addObject(row);
    }
    Player::sharedInstance()->setLoginInfo(info);
    LoginBonusScene* scene = LoginBonusScene::create();
    ASSERT_NE(scene, nullptr);
    engine::Director::getInstance()->runWithScene(scene);
    frames(90);
    std::vector<unsigned char> card = capture("login-bonus-card.png");
    scene->getLayer()->showBeginnerBonusText();
    frames(2);
    // The returned pixels are dropped here and for the everyday bonus: those two pictures are kept
    // for looking at, and the checks at the end use the first shot.
    capture("login-bonus-balloon.png");
    scene->getLayer()->showEverydayBonus();
    frames(90);
    capture("login-bonus-everyday.png");
    // The reference is read from the same shot as the points compared with it, so no fixed colour
    // is needed. The check shows that something is drawn there, not what it is.
    int background = brightness(card, 5, 320);
    EXPECT_NE(brightness(card, 780, 350), background);  // the card
    EXPECT_NE(brightness(card, 150, 220), background);  // the navigator
}

TEST_F(MypageOffscreenTest, ThePresentBoxListsPresentsAndTheReceipt) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    // The ages of the presents are counted back from the engine's clock, not the system's, so the
    // age texts do not depend on the day the test runs.
    long now = static_cast<long>(engine::Clock::current()->now());
    std::string rows;
    // Type, id and quantity of each present. The type is put in quotes below while the other two
    // are pasted bare, so they reach the parser as JSON numbers.
    const char* things[][3] = {{"Currency", "2", "1000"}, {"Item", "1003001", "2"}, {"Card", "1011", "1"},
                               {"Currency", "1", "5"}, {"Item", "1004001", "3"}};
    for (int i = 0; i < 5; ++i) {
        if (i) rows += ",";
        // The age grows with the cube of the position, 700 * (i + 1)^3, which gives 700, 5600,
        // 18900, 44800 and 87500. Five rows thus cover very different ages. The first row has id
        // "20" and the last "24".
        rows += R"({"id":")" + std::to_string(20 + i) + R"(","thing_type":")" + things[i][0] + R"(","thing_id":)" +
                things[i][1] + R"(,"quantity":)" + things[i][2] + R"(,"summary":"ログインボーナス","created_at":)" +
                std::to_string(now - 700 * (i + 1) * (i + 1) * (i + 1)) + "}";
    }
    // Earlier rules go first, so that the two answers below are the ones that count. The star in
    // the present URL covers its query part.
    env.backend->clearRules();
    env.backend->answer("GET", std::string(HomeEnvironment::kBase) + "/api/present*", 200,
                        R"({"data":{"playerpresents":[)" + rows + "]}}");
    // The balance repeats the five quantities of the list, for example 1000 of currency 2 and 3 of
    // item 1004001. Change both together.
    env.backend->answer("PUT", std::string(HomeEnvironment::kBase) + "/api/present/update", 200,
                        R"({"playerdata":{},"balance":{"Currency":{"1":5,"2":1000},"Item":{"1003001":2,"1004001":3},"Card":{"1011":1}}})");
    PresentboxScene* scene = PresentboxScene::create();
    ASSERT_NE(scene, nullptr);
    engine::Director::getInstance()->runWithScene(scene);
    frames(20);
    std::vector<unsigned char> shot = capture("presentbox.png");
    ASSERT_NE(scene->getLayer()->getList(), nullptr);
    // Called directly instead of through a tap. The frames that follow wait for the update's
    // answer, so the receipt is up when it is captured.
    scene->getLayer()->onPushedReceiveAll();
    frames(20);
    capture("presentbox-receipt.png");
    int background = brightness(shot, 5, 320);
    EXPECT_NE(brightness(shot, 480, 480), background);  // the first cell
}

// The home's own login-bonus dialog and the single-present popup in both variants, over the home.
TEST_F(MypageOffscreenTest, TheLoginBonusDialogAndThePresentPopupShowTheirTexts) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    // The account's login count and the stored count are both 1. If they differed, the entry could
    // hand over to the login bonus scene and there would be no home to show the dialog on.
    Player::sharedInstance()->setAccountWithJson(hometest::parse(R"({"name":"テスト","age":-1,"logged_count":1})"));
    engine::UserDefault::getInstance()->setIntegerForKey(MypageLayer::kLoggedCountKey, 1);
    MypageScene* scene = MypageScene::create();
    ASSERT_NE(scene, nullptr);
    engine::Director::getInstance()->runWithScene(scene);
    frames(10);
    DialogLayer* bonus = scene->getLayer()->showLoginBonus();
    ASSERT_NE(bonus, nullptr);
    frames(3);
    std::vector<unsigned char> shot = capture("home-login-bonus-dialog.png");
    ZVLabel* text = bonus->getMessageLabel();
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->getString().find("・ゴールド  1000個ゲット！"), std::string::npos);
    EXPECT_TRUE(liesWithin(text, bonus->getWindow())) << "the lines fit the window";
    // The text check above would pass for a label that is never drawn, so the picture is measured
    // as well.
    EXPECT_GT(inkIn(shot, text), 0.04);
    // The dialog is closed and given two frames to go, so that it does not lie over the popups
    // captured next.
    bonus->onAgreeButtonClick();
    frames(2);

    // One popup variant: the flag handed to show, the picture's file name and the texts that must
    // be found and drawn.
    struct Shot {
        bool empty;
        const char* file;
        std::vector<std::string> texts;
    };
    const Shot shots[] = {
        {false, "present-popup.png",
         {"「アイテム名」", "「個数」", "「クエスト：ステージ」", "「取得条件」", "「取得日時」"}},
        {true, "present-popup-empty.png", {"プレゼントボックスには\n何も送られていません。"}},
    };
    for (const Shot& s : shots) {
        PresentLayer* popup = PresentLayer::show(s.empty);
        ASSERT_NE(popup, nullptr);
        frames(3);
        // The shot is taken anew for each popup, since the ink below has to be measured in the
        // picture that shows it.
        shot = capture(s.file);
        for (const std::string& t : s.texts) {
            engine::LabelTTF* label = labelShowing(popup, t);
            ASSERT_NE(label, nullptr) << t;
            EXPECT_GT(inkIn(shot, label), 0.04) << t;
        }
        std::vector<engine::ControlButton*> buttons = {popup->getBackButton()};
        if (!s.empty) {
            buttons.push_back(popup->getReceiveButton());
            buttons.push_back(popup->getReceiveAllButton());
        }
        for (engine::ControlButton* b : buttons) {
            ASSERT_NE(b, nullptr);
            EXPECT_GT(inkIn(shot, b), 0.04);
        }
        // The receive button exists exactly when there is something to receive: null for the empty
        // variant, set for the other.
        EXPECT_EQ(popup->getReceiveButton() == nullptr, s.empty);
        // Closing comes last, as the labels and buttons checked above belong to the popup, and it
        // must be gone before the next variant opens.
        popup->onBack(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
        frames(2);
    }
}

TEST_F(MypageOffscreenTest, TheRaidInformationShowsItsGauges) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    MypageScene* scene = MypageScene::create();
    ASSERT_NE(scene, nullptr);
    engine::Director::getInstance()->runWithScene(scene);
    frames(5);
    RaidInformationLayer* info = RaidInformationLayer::create(hometest::parse(R"({"info":{"point":450,"total_point":60000}})"));
    ASSERT_NE(info, nullptr);
    scene->getLayer()->addChild(info, 50);
    frames(5);
    capture("raid-information.png");
    // With 450 points of its own the player lacks 150, so the next step lies at 600. The total of
    // 60000 does not enter this value.
    EXPECT_EQ(info->getPersonal().toNext, 150);
    // Scrolled down to the two gauges.
    for (float part : {0.5f, 0.1f}) {
        float h = info->getContent()->getContentSize().height;
        float view = info->getScrollView()->getViewSize().height;
        // Brings the point at height h * part of the content to the middle of the view, because
        // offset + h * part is view / 2. With h 1000, view 400 and part 0.5 the offset is -300.
        info->getScrollView()->setContentOffset(engine::Vec2(0, -(h * part - view * 0.5f)));
        frames(2);
        capture(part > 0.3f ? "raid-information-own.png" : "raid-information-all.png");
    }
}

}  // namespace
