// The home screen drawn with OpenGL ES offscreen from the placeholder content
// pack, at a quarter of the 1280 by 720 display: the picture is kept as a
// PNG to look at, and sample points pin the status box, the small banners
// and the footer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Home/LoginBonusScene.h"
#include "Home/MypageScene.h"
#include "Home/PresentboxScene.h"
#include "Mission/RaidInformationLayer.h"
#include "HomeTestSupport.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "engine/backend/desktop/DesktopApp.h"
#include "engine/backend/desktop/PngWriter.h"
#include "engine/scene/Application.h"
#include "engine/scene/GLView.h"

namespace {

using hometest::HomeEnvironment;

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 360;

class NoGame : public engine::ApplicationDelegate {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

class MypageOffscreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::DesktopOptions options;
        options.offscreen = true;
        options.width = kFrameWidth;
        options.height = kFrameHeight;
        app = std::make_unique<engine::DesktopApp>(options);
        if (!app->init()) {
            error = app->lastError();
            app.reset();
            return;
        }
        engine::Director::getInstance()->getOpenGLView()->setDesignResolutionSize(1280, 720,
                                                                                  engine::ResolutionPolicy::NO_BORDER);
        // A player with a leader, some gold and coins, a notice not yet read.
        HomeEnvironment::holdUnits(R"([{"id":"11","card_id":1011,"level":12}])");
        Player::sharedInstance()->setplayerCardId("11");
        CurrencyManager::sharedInstance()->initWithJsonValue(hometest::parse(
            R"([{"id":"1","currency_id":1,"quantity":120},{"id":"2","currency_id":2,"quantity":34500}])"));
        Player::sharedInstance()->setExp(600);
    }
    void TearDown() override {
        app.reset();
        engine::TextureCache::getInstance()->removeAllTextures();
        engine::AutoreleasePool::getInstance()->clear();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            HomeEnvironment::client()->waitForReady(1, 20);
            app->runFrames(1);
        }
    }
    std::vector<unsigned char> capture(const std::string& name) {
        app->captureNextFrame();
        app->runFrames(1);
        std::vector<unsigned char> rgba = app->lastFramePixels();
        std::string dir = std::string(ROBOLANE_BINARY_DIR) + "/home-test-files/";
        std::system(("mkdir -p '" + dir + "'").c_str());
        engine::writePngFile(dir + name, rgba, app->frameWidth(), app->frameHeight());
        return rgba;
    }
    // Pixel brightness at a design point of the 960 x 640 layout.
    int brightness(const std::vector<unsigned char>& rgba, float x, float y) const {
        engine::Vec2 p = misc::getScreenXY(x, y);
        int fx = static_cast<int>(p.x * kFrameWidth / 1280.0f);
        int fy = kFrameHeight - 1 - static_cast<int>(p.y * kFrameHeight / 720.0f);
        std::size_t i = (static_cast<std::size_t>(fy) * kFrameWidth + static_cast<std::size_t>(fx)) * 4;
        return rgba[i] + rgba[i + 1] + rgba[i + 2];
    }

    HomeEnvironment env{false};
    NoGame game;
    std::unique_ptr<engine::DesktopApp> app;
    std::string error;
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
    capture("login-bonus-balloon.png");
    scene->getLayer()->showEverydayBonus();
    frames(90);
    capture("login-bonus-everyday.png");
    int background = brightness(card, 5, 320);
    EXPECT_NE(brightness(card, 780, 350), background);  // the card
    EXPECT_NE(brightness(card, 150, 220), background);  // the navigator
}

TEST_F(MypageOffscreenTest, ThePresentBoxListsPresentsAndTheReceipt) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    long now = static_cast<long>(engine::Clock::current()->now());
    std::string rows;
    const char* things[][3] = {{"Currency", "2", "1000"}, {"Item", "1003001", "2"}, {"Card", "1011", "1"},
                               {"Currency", "1", "5"}, {"Item", "1004001", "3"}};
    for (int i = 0; i < 5; ++i) {
        if (i) rows += ",";
        rows += R"({"id":")" + std::to_string(20 + i) + R"(","thing_type":")" + things[i][0] + R"(","thing_id":)" +
                things[i][1] + R"(,"quantity":)" + things[i][2] + R"(,"summary":"ログインボーナス","created_at":)" +
                std::to_string(now - 700 * (i + 1) * (i + 1) * (i + 1)) + "}";
    }
    env.backend->clearRules();
    env.backend->answer("GET", std::string(HomeEnvironment::kBase) + "/api/present*", 200,
                        R"({"data":{"playerpresents":[)" + rows + "]}}");
    env.backend->answer("PUT", std::string(HomeEnvironment::kBase) + "/api/present/update", 200,
                        R"({"playerdata":{},"balance":{"Currency":{"1":5,"2":1000},"Item":{"1003001":2,"1004001":3},"Card":{"1011":1}}})");
    PresentboxScene* scene = PresentboxScene::create();
    ASSERT_NE(scene, nullptr);
    engine::Director::getInstance()->runWithScene(scene);
    frames(20);
    std::vector<unsigned char> shot = capture("presentbox.png");
    ASSERT_NE(scene->getLayer()->getList(), nullptr);
    scene->getLayer()->onPushedReceiveAll();
    frames(20);
    capture("presentbox-receipt.png");
    int background = brightness(shot, 5, 320);
    EXPECT_NE(brightness(shot, 480, 480), background);  // the first cell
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
    EXPECT_EQ(info->getPersonal().toNext, 150);
    // Scrolled down to the two gauges.
    for (float part : {0.5f, 0.1f}) {
        float h = info->getContent()->getContentSize().height;
        float view = info->getScrollView()->getViewSize().height;
        info->getScrollView()->setContentOffset(engine::Vec2(0, -(h * part - view * 0.5f)));
        frames(2);
        capture(part > 0.3f ? "raid-information-own.png" : "raid-information-all.png");
    }
}

}  // namespace
