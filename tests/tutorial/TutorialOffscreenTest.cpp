// The tutorial overlay drawn with OpenGL ES offscreen over the home screen:
// the dimming with the lit spot and the pointer over a highlighted button,
// and the speech window with its speaker and a typed line with a red word.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/AnswerWait.h"
#include "support/OffscreenScreenTest.h"

#include "Data/MasterDataLoader.h"
#include "Home/MypageScene.h"
#include "Tutorial/MaskLayer.h"
#include "Tutorial/SelectFirstUnitScene.h"
#include "Tutorial/TutorialSerifLayer.h"
#include "TutorialTestSupport.h"
#include "engine/sprite/Sprite.h"

namespace {

class TutorialOffscreenTest : public testsupport::OffscreenScreenTest {
protected:
    TutorialOffscreenTest() : OffscreenScreenTest("tutorial-test-files") {}
    void SetUp() override {
        if (!openOffscreen()) return;
        hometest::HomeEnvironment::holdUnits(R"([{"id":"11","card_id":1011,"level":12}])");
        Player::sharedInstance()->setplayerCardId("11");
        Player::sharedInstance()->initWithJson(hometest::parse(R"({"playeraccount":{"name":"テスト隊長"}})"));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            testsupport::waitForAnswers();
            app->runFrames(1);
        }
    }
    // The home with a tip script of its own running over it.
    MypageScene* homeWithTip(const std::string& script) {
        MypageScene* scene = MypageScene::create();
        engine::Director::getInstance()->runWithScene(scene);
        frames(10);
        env.tipScript(kPassiveTipsBase, script);
        TutorialDirector::sharedInstance()->setProgress(10, 0);
        TutorialLayer::show(kPassiveTipsBase);
        return scene;
    }

    tutorialtest::TutorialEnvironment env{false};
};

TEST_F(TutorialOffscreenTest, TheMaskDimsTheScreenAndLightsTheHighlightedButtonWithItsPointer) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    homeWithTip("<show_finger shop_button>\n<wait_for never>\n");
    frames(20);
    std::vector<unsigned char> shot = capture("mask-pointer.png");
    TutorialLayer* overlay = TutorialLayer::sharedInstance();
    ASSERT_NE(overlay, nullptr);
    engine::Node* shop = TutorialLayer::getRegisteredNode("shop_button");
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(overlay->getHighlight(), TutorialLayer::Highlight::Node);
    // Inside the spot the screen is as bright as without the mask; far from
    // it the dimming halves it.
    engine::Vec2 centre = overlay->getMask()->getArea()->getPosition();
    const unsigned char* lit = pixel(shot, centre);
    EXPECT_GT(lit[0] + lit[1] + lit[2], 120);
    const unsigned char* dim = pixel(shot, engine::Vec2(20, 700));
    EXPECT_LT(dim[0] + dim[1] + dim[2], 400);
    EXPECT_TRUE(overlay->getMask()->getPointer()->isVisible());
}

TEST_F(TutorialOffscreenTest, TheSpeechWindowShowsTheSpeakerAndTheTypedLine) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    homeWithTip("<set_speaker 1001>\n<player_name>、ここが<red>マイページ</red>だ。<br>よろしく頼む！\n<wait_for never>\n");
    frames(120);  // typed in full
    std::vector<unsigned char> shot = capture("speech-window.png");
    TutorialSerifLayer* window = TutorialSerifLayer::sharedInstance();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getShownText(), "テスト隊長、ここがマイページだ。\nよろしく頼む！");
    EXPECT_EQ(window->getWindowPicture(), "bic/tutorial/serif/window_1001.png");
    // The window is drawn where it lies (its lower left at design 129, 202.5).
    int background = brightness(shot, 5, 630);
    EXPECT_NE(brightness(shot, 160, 230), background);
}

// The first unit selection: the heroes' front unit (card 1) with its title and status, then its profile.
TEST_F(TutorialOffscreenTest, TheFirstUnitSelectionShowsTheFrontUnitAndItsProfile) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    MasterDataLoader::loadAll();
    SelectFirstUnitScene* scene = SelectFirstUnitScene::create();
    ASSERT_NE(scene, nullptr);
    engine::Director::getInstance()->runWithScene(scene);
    frames(3);
    SelectFirstUnitLayer* layer = hometest::findIn<SelectFirstUnitLayer>(scene);
    ASSERT_NE(layer, nullptr);
    layer->showWindow();
    frames(45);  // the carousel's move
    std::vector<unsigned char> shot = capture("first-unit-selection.png");
    EXPECT_EQ(layer->getFrontCardId(), 1);
    engine::LabelTTF* title = labelShowing(scene, "遊撃隊長　アルス・ガンナー");
    ASSERT_NE(title, nullptr);
    EXPECT_GT(inkIn(shot, title), 0.04);
    engine::LabelTTF* status = labelShowing(scene, SelectFirstUnitLayer::statusText(1));
    ASSERT_NE(status, nullptr);
    EXPECT_GT(inkIn(shot, status), 0.04);
    // The title and the status stand on the plate; the plate covers no more than the lower half of any unit.
    engine::Node* plate = nullptr;
    for (engine::Node* child : layer->getWindowLayer()->getChildren())
        if (dynamic_cast<engine::Sprite*>(child) && !dynamic_cast<engine::LabelTTF*>(child) && child->getZOrder() == 10)
            plate = child;
    ASSERT_NE(plate, nullptr);
    EXPECT_TRUE(liesWithin(title, plate));
    EXPECT_TRUE(liesWithin(status, plate));
    const engine::Rect p = displayBox(plate);
    for (int card : {1, 65, 51}) {
        SCOPED_TRACE(card);
        engine::Node* icon = layer->getWindowLayer()->getChildByTag(card);
        ASSERT_NE(icon, nullptr);
        const engine::Rect u = displayBox(icon);
        float w = std::max(0.0f, std::min(u.getMaxX(), p.getMaxX()) - std::max(u.getMinX(), p.getMinX()));
        float h = std::max(0.0f, std::min(u.getMaxY(), p.getMaxY()) - std::max(u.getMinY(), p.getMinY()));
        EXPECT_LE(w * h, 0.5f * u.size.width * u.size.height);
        EXPECT_GT(u.getMaxY(), p.getMaxY());  // the unit's head shows above the plate
    }
    layer->showUnitIntroduction(1);
    frames(3);
    shot = capture("first-unit-profile.png");
    engine::LabelTTF* profile = labelShowing(scene, "連合軍の新型機。若きパイロットと共に初陣を飾る。");
    ASSERT_NE(profile, nullptr);
    EXPECT_GT(inkIn(shot, profile), 0.04);
}

}  // namespace

TEST_F(TutorialOffscreenTest, TheFirstUnitSelectionShowsTheCandidateAboveItsStatusPlate) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    SelectFirstUnitLayer* layer = SelectFirstUnitLayer::create();
    ASSERT_NE(layer, nullptr);
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(layer);
    engine::Director::getInstance()->runWithScene(scene);
    frames(10);
    std::vector<unsigned char> before = capture("first-unit-selection-window.png");
    layer->showWindow();
    frames(60);
    layer->showHalvornIcons();
    frames(30);
    std::vector<unsigned char> shot = capture("first-unit-selection.png");
    // The candidate shows above the status plate (the plate's top at 265).
    EXPECT_NE(brightness(shot, 480, 330), brightness(before, 480, 330));
}
