// The area map, the mission list and mission preparation drawn with OpenGL
// ES offscreen at 1280x720 from the placeholder content pack, each screen on
// the local game server's real answers. Each picture is written under the
// build's desktop-test-files folder (mission-*.png) for a look, and checked
// where its parts must show: the area picture, the pins, the list cells, the
// preparation window and its start button.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "Data/Player.h"
#include "Home/MypageScene.h"
#include "Home/SelectAreaScene.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "MissionTestSupport.h"
#include "Mission/MissionSelectionScene.h"
#include "Mission/RaidEventsMissionScene.h"
#include "Mission/RaidReadyToMissionScene.h"
#include "Mission/SpecialEventsMissionScene.h"
#include "Mission/ReadyToMissionScene.h"
#include "Misc/BackGroundLayer.h"
#include "Title/DeveloperScenes.h"
#include "engine/backend/desktop/DesktopApp.h"
#include "engine/backend/desktop/PngWriter.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Application.h"
#include "engine/scene/GLView.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/TableView.h"
#include "support/TestFolders.h"

namespace {

using namespace missiontest;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Starts the director on the first scene the test gives, in the Android design area.
class SceneDelegate : public engine::ApplicationDelegate {
public:
    bool applicationDidFinishLaunching() override {
        engine::Director* director = engine::Director::getInstance();
        director->getOpenGLView()->setDesignResolutionSize(kWidth, kHeight, engine::ResolutionPolicy::NO_BORDER);
        director->setProjection2D();
        KitEnvironmentScreen();
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    static void KitEnvironmentScreen() { kittest::KitEnvironment::useAndroidScreen(); }
};

struct Shot {
    std::vector<unsigned char> rgba;
    int width = 0, height = 0;
    // RGB at a design point (from the bottom left).
    std::array<int, 3> at(float x, float y) const {
        int px = static_cast<int>(x * width / kWidth), py = height - 1 - static_cast<int>(y * height / kHeight);
        std::size_t i = (static_cast<std::size_t>(py) * width + px) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

class MissionOffscreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        useContentPack(env);
        engine::DesktopOptions options;
        options.offscreen = true;
        options.width = kWidth;
        options.height = kHeight;
        app = std::make_unique<engine::DesktopApp>(options);
        if (!app->init()) {
            error = app->lastError();
            app.reset();
            return;
        }
        ASSERT_TRUE(app->start(&delegate));
        server = std::make_unique<LocalServer>(env, [this] { app->runFrames(1); }, true);
        server->logIn();
    }
    void TearDown() override {
        MissionSelectionScene::clearCache();
        ReadyToMissionScene::clearCache();
        server.reset();
        app.reset();
        TutorialDirector::sharedInstance()->setProgress(0, 0);
        engine::AutoreleasePool::getInstance()->clear();
    }
    void show(engine::Scene* scene) {
        ASSERT_NE(scene, nullptr);
        engine::Director::getInstance()->replaceScene(scene);
        frames(2);
        ASSERT_TRUE(server->settle());
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app->runFrames(1);
    }
    Shot capture(const std::string& name) {
        app->captureNextFrame();
        app->runFrames(1);
        Shot s;
        s.rgba = app->lastFramePixels();
        s.width = app->frameWidth();
        s.height = app->frameHeight();
        engine::writePngFile(testsupport::keptPicture("mission", name), s.rgba, s.width, s.height);
        return s;
    }
    // Distinct colours on a grid of design points: a drawn screen is not a few flat colours.
    static int colours(const Shot& s) {
        std::set<std::array<int, 3>> seen;
        for (float y = 10; y < kHeight; y += 20)
            for (float x = 10; x < kWidth; x += 20) seen.insert(s.at(x, y));
        return static_cast<int>(seen.size());
    }

    kittest::KitEnvironment env;
    SceneDelegate delegate;
    std::unique_ptr<engine::DesktopApp> app;
    std::unique_ptr<LocalServer> server;
    std::string error;
};

#define START_OR_SKIP() \
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")"

TEST_F(MissionOffscreenTest, AreaMapListAndPreparation) {
    START_OR_SKIP();
    // The road starts at home: its footer's mission button opens the map of the player's area.
    // (The login bonus of this login counts as seen, so the home stays.)
    engine::UserDefault::getInstance()->setIntegerForKey(MypageLayer::kLoggedCountKey,
                                                         Player::sharedInstance()->getLoggedCount());
    show(MypageScene::create());
    frames(10);
    capture("mission-home.png");
    HeaderFooterLayer* footer = find<HeaderFooterLayer>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(footer, nullptr);
    footer->onGotoStory();
    frames(2);
    ASSERT_TRUE(server->settle());
    auto* opened = dynamic_cast<SelectAreaScene*>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->getAreaNo(), 1);
    show(SelectAreaScene::create(1));
    frames(30);
    Shot map = capture("mission-area-map.png");
    EXPECT_GT(colours(map), 20);
    SelectAreaLayer* layer = dynamic_cast<SelectAreaScene*>(engine::Director::getInstance()->getRunningScene())->getLayer();
    ASSERT_NE(layer->getPinLayer(), nullptr);
    engine::Node* pin = layer->getPinLayer()->getChildByTag(1);
    ASSERT_NE(pin, nullptr);
    // The pin is drawn where it stands, in another colour than the area picture around it.
    engine::Vec2 at = centreOf(pin);
    EXPECT_NE(map.at(at.x, at.y), map.at(at.x, at.y + 200));

    layer->onPushedArea(pin, engine::ControlEvent::TOUCH_UP_INSIDE);
    ASSERT_TRUE(server->settle());
    frames(100);  // the zoom and the slide-in
    auto* list = dynamic_cast<MissionSelectionScene*>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(list, nullptr);
    Shot listShot = capture("mission-list.png");
    EXPECT_GT(colours(listShot), 20);
    engine::TableViewCell* cell = list->getLayer()->getTableView()->cellAtIndex(0);
    ASSERT_NE(cell, nullptr);

    show(ReadyToMissionScene::create(MissionSelectionScene::m_backgroundMapCache, 1, 1, 1, 1, 1));
    frames(40);
    Shot ready = capture("mission-preparation.png");
    EXPECT_GT(colours(ready), 20);
    ReadyToMissionLayer* prep =
        dynamic_cast<ReadyToMissionScene*>(engine::Director::getInstance()->getRunningScene())->getLayer();
    engine::Vec2 start = centreOf(prep->getWindow()->getChildByTag(ReadyToMissionLayer::kStartButtonTag));
    EXPECT_NE(ready.at(start.x, start.y), ready.at(start.x, start.y + 120));
}

TEST_F(MissionOffscreenTest, RaidBossListAndRaidPreparation) {
    START_OR_SKIP();
    // The local server's boss list: the boss the player finds now.
    picojson::value answer = server->request(0, "raid/raidbosses");
    show(RaidEventsMissionScene::create(answer));
    frames(10);
    Shot list = capture("raid-boss-list.png");
    EXPECT_GT(colours(list), 20);
    auto* bosses = dynamic_cast<RaidEventsMissionScene*>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(bosses, nullptr);
    std::string pass = bosses->getLayer()->getController()->passIdAt(0);
    ASSERT_FALSE(pass.empty());

    show(RaidReadyToMissionScene::create(nullptr, 6, 2, 1, 1, 1, pass));
    frames(40);
    Shot ready = capture("raid-preparation.png");
    EXPECT_GT(colours(ready), 20);
    RaidReadyToMissionScene::clearCache();

    show(SpecialEventsMissionScene::create(nullptr, 2, 1, 1, 1));
    frames(40);
    Shot events = capture("event-mission-list.png");
    EXPECT_GT(colours(events), 20);
    SpecialEventsMissionScene::clearCache();
}

}  // namespace

TEST_F(MissionOffscreenTest, TheDeveloperMenusMissionScreens) {
    START_OR_SKIP();
    struct Screen {
        const char* picture;
        engine::Scene* (*make)();
    } screens[] = {{"mission-today-list.png", DeveloperScenes::todayEventsMission},
                   {"mission-difficulty-selection.png", DeveloperScenes::difficultySelection},
                   {"mission-chain-selection.png", DeveloperScenes::chainMissionSelection}};
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.picture);
        show(s.make());
        frames(10);
        EXPECT_GT(colours(capture(s.picture)), 12);
    }
}
