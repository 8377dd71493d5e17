// The area map, the mission list and mission preparation drawn with OpenGL
// ES offscreen at 1280x720 from the placeholder content pack, each screen on
// the local game server's real answers. Each picture is written under the
// build's desktop-test-files folder (mission-*.png) for a look, and checked
// where its parts must show: the area picture, the pins, the list cells, the
// preparation window and its start button.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>
#include <set>

#include "Data/Player.h"
#include "Home/MypageScene.h"
#include "Home/SelectAreaScene.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/TableViewCell.h"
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
#include "engine/text/LabelTTF.h"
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
    // The first visible text label under `root` showing exactly `text`, or null.
    static engine::LabelTTF* labelShowing(engine::Node* root, const std::string& text) {
        if (!root || !root->isVisible()) return nullptr;
        if (auto* label = dynamic_cast<engine::LabelTTF*>(root))
            if (label->getString() == text) return label;
        for (engine::Node* child : root->getChildren())
            if (engine::LabelTTF* found = labelShowing(child, text)) return found;
        return nullptr;
    }
    // A node's box in display points, from its content size and transform.
    static engine::Rect box(const engine::Node* node) {
        const engine::Size& size = node->getContentSize();
        engine::Vec2 a = node->convertToWorldSpace(engine::Vec2(0, 0));
        engine::Vec2 b = node->convertToWorldSpace(engine::Vec2(size.width, size.height));
        return engine::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    }
    static bool onDisplay(const engine::Node* node) {
        engine::Rect r = box(node);
        return r.getMinX() >= -1 && r.getMinY() >= -1 && r.getMaxX() <= kWidth + 1 && r.getMaxY() <= kHeight + 1;
    }
    // The share of the points in a node's box that differ clearly from the box's most common colour: a text
    // drawn there (not covered, not empty) gives ink.
    static double inkIn(const Shot& s, const engine::Node* node) {
        engine::Rect r = box(node);
        std::map<std::array<int, 3>, int> counts;
        std::vector<std::array<int, 3>> seen;
        for (float y = std::max(0.0f, r.getMinY()); y < std::min<float>(kHeight, r.getMaxY()); y += 1)
            for (float x = std::max(0.0f, r.getMinX()); x < std::min<float>(kWidth, r.getMaxX()); x += 1) {
                std::array<int, 3> c = s.at(x, y);
                seen.push_back(c);
                ++counts[{c[0] >> 4, c[1] >> 4, c[2] >> 4}];
            }
        if (seen.empty()) return 0.0;
        std::array<int, 3> common{};
        int best = -1;
        for (const auto& kv : counts)
            if (kv.second > best) best = kv.second, common = kv.first;
        int ink = 0;
        for (const auto& c : seen) {
            int d = 0;
            for (int k = 0; k < 3; ++k) d += std::abs(c[k] - (common[k] * 16 + 8));
            ink += d > 60;
        }
        return static_cast<double>(ink) / static_cast<double>(seen.size());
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

// Each developer-menu screen shows its own texts and its list's first row, drawn where they stand.
TEST_F(MissionOffscreenTest, TheDeveloperMenusMissionScreens) {
    START_OR_SKIP();
    struct Screen {
        const char* picture;
        engine::Scene* (*make)();
        std::vector<std::string> texts;
        bool hasList;
    } screens[] = {
        {"mission-today-list.png", DeveloperScenes::todayEventsMission, {"曜日特別ミッション"}, true},
        {"mission-difficulty-selection.png", DeveloperScenes::difficultySelection,
         {"パーティ選択", "ノーマル", "ハード", "ベリーハード", "エクストラハード", "ミッション開始", "ミッション名 ID:1", "戻る"},
         false},
        {"mission-chain-selection.png", DeveloperScenes::chainMissionSelection, {"チェインミッション"}, true}};
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.picture);
        show(s.make());
        frames(10);
        Shot shot = capture(s.picture);
        engine::Node* running = engine::Director::getInstance()->getRunningScene();
        std::vector<std::string> texts = s.texts;
        if (s.hasList) {
            // The list's first row names its quest.
            auto* table = find<engine::TableView>(running);
            ASSERT_NE(table, nullptr);
            auto* cell = dynamic_cast<TableViewCell*>(table->cellAtIndex(0));
            ASSERT_NE(cell, nullptr);
            ASSERT_NE(cell->getLabel(), nullptr);
            EXPECT_FALSE(cell->getLabel()->getString().empty());
            texts.push_back(cell->getLabel()->getString());
        }
        for (const std::string& text : texts) {
            engine::LabelTTF* label = labelShowing(running, text);
            ASSERT_NE(label, nullptr) << text;
            EXPECT_GT(inkIn(shot, label), 0.04) << text;
            EXPECT_TRUE(onDisplay(label)) << text;
        }
    }
}
