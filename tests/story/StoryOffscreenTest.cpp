// The story screens drawn with OpenGL ES offscreen at 1280x720 from the
// placeholder content pack: a balloon mid-typing with its portrait and
// name, a narration, a wipe, the replay lists, the reward dialog and the
// rescue list. Each picture is written under the build's story-test-files
// folder for a look, and checked where its parts must show.
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>

#include <functional>

#include <array>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

#include "Data/QuestRescueUser.h"
#include "Data/QuestRescueUserManager.h"
#include "StoryTestSupport.h"
#include "desktop/DesktopTestSupport.h"
#include "Story/RescueListLayer.h"
#include "Friend/FriendCase.h"
#include "engine/text/LabelTTF.h"
#include "Story/RewardScene.h"
#include "Story/StorySelectionScene.h"
#include "engine/backend/desktop/DesktopApp.h"
#include "engine/backend/desktop/PngWriter.h"
#include "engine/platform/TextureCache.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Application.h"
#include "engine/scene/GLView.h"
#include "support/TestFolders.h"

namespace {

using hometest::HomeEnvironment;

// The window, the design resolution and the captured frame share this size, so one design unit is
// one pixel and node positions can be looked up directly in a Shot.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// The least a delegate can do: it reports a successful launch but creates no scene, which leaves
// the first scene to show().
class NoGame : public engine::ApplicationDelegate {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// One captured frame, four bytes per pixel with the top row first.
struct Shot {
    std::vector<unsigned char> rgba;
    // RGB at a display point (from the bottom left).
    std::array<int, 3> at(float x, float y) const {
        // Flips y, as the pixels start at the top: the point (10, 10) lies in row 719 - 10 = 709,
        // at byte (709 * 1280 + 10) * 4 = 3630120. Nothing is range checked, so x must stay below
        // 1280 and y below 720, neither negative.
        int px = static_cast<int>(x), py = kHeight - 1 - static_cast<int>(y);
        std::size_t i = (static_cast<std::size_t>(py) * kWidth + px) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    // Counts distinct colours on a grid of 64 by 36 points, 2304 in all. An evenly filled frame
    // gives 1, so a threshold such as 10 tells a drawn screen from a blank one without fixing its
    // exact look.
    int colours() const {
        std::set<std::array<int, 3>> seen;
        for (float y = 10; y < kHeight; y += 20)
            for (float x = 10; x < kWidth; x += 20) seen.insert(at(x, y));
        return static_cast<int>(seen.size());
    }
};

class StoryOffscreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::DesktopOptions options;
        options.offscreen = true;
        options.width = kWidth;
        options.height = kHeight;
        app = std::make_unique<engine::DesktopApp>(options);
        // A machine without offscreen rendering is no failure here: the reason is copied before
        // the app is dropped, and the null app later makes START_OR_SKIP skip the test.
        if (!app->init()) {
            error = app->lastError();
            app.reset();
            return;
        }
        engine::Director::getInstance()->getOpenGLView()->setDesignResolutionSize(kWidth, kHeight,
                                                                                  engine::ResolutionPolicy::NO_BORDER);
        ASSERT_TRUE(app->start(&game));
        Player::sharedInstance()->setName("アキラ");
    }
    // Runs after a skipped test too, where app is already null and the reset does nothing.
    void TearDown() override {
        app.reset();
        engine::TextureCache::getInstance()->removeAllTextures();
        engine::AutoreleasePool::getInstance()->clear();
    }
    // A null scene records a failure but leaves only this helper, not the calling test.
    void show(engine::Scene* scene) {
        ASSERT_NE(scene, nullptr);
        engine::Director* director = engine::Director::getInstance();
        // Only the first scene of a test is started with runWithScene, since NoGame leaves the
        // director without one; later ones replace it.
        if (director->getRunningScene()) director->replaceScene(scene);
        else director->runWithScene(scene);
        app->runFrames(2);
    }
    Shot capture(const std::string& name) {
        // The request has to come before the frame it is meant for. Each capture therefore moves
        // the screen on by one frame, which counts in the timing of the tests.
        app->captureNextFrame();
        app->runFrames(1);
        Shot s;
        s.rgba = app->lastFramePixels();
        engine::writePngFile(testsupport::keptPicture("story", name), s.rgba, kWidth, kHeight);
        return s;
    }
    static void tap() { desktoptest::tap(engine::Vec2(640, 400)); }
    // Gives null when the running scene is not a StoryScene. The layer belongs to its scene, so
    // the pointer is good only while that scene lives.
    StoryLayer* running() {
        auto* scene = dynamic_cast<StoryScene*>(engine::Director::getInstance()->getRunningScene());
        return scene ? scene->getLayer() : nullptr;
    }

    // Declared first, so it is built before the app and destroyed after it.
    storytest::StoryEnvironment env{false};
    NoGame game;
    std::unique_ptr<engine::DesktopApp> app;
    std::string error;
};

// GTEST_SKIP returns from the function it stands in, so this must be used in the test body itself,
// before anything touches app.
#define START_OR_SKIP() \
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")"

TEST_F(StoryOffscreenTest, ABalloonMidTypingWithPortraitAndNameThenNarrationAndAWipe) {
    START_OR_SKIP();
    show(StoryScene::create("1_1_1", 1));
    StoryLayer* layer = running();
    ASSERT_NE(layer, nullptr);
    // The test walks on to step 6 and beyond, so a shorter script would make the later checks
    // meaningless.
    ASSERT_GT(layer->getStepCount(), 8u);
    // The narration first: opaque popup, large text.
    app->runFrames(30);
    Shot narration = capture("story-narration.png");
    EXPECT_GT(narration.colours(), 10);
    EXPECT_EQ(layer->getPopupBackground()->getOpacity(), 255);
    // On to the first speaker, caught mid-typing.
    tap();
    app->runFrames(15);
    tap();
    // The frame count is a balance: enough for more than two pieces to be typed, too few for the
    // line to finish. With 40 pieces, the checks below accept 3 to 39. A change in typing speed or
    // script text may call for a new count.
    app->runFrames(22);
    ssTalk* talk = storytest::talkAt(layer, layer->getIndex());
    ASSERT_NE(talk, nullptr);
    EXPECT_GT(talk->getTyped(), 2u);
    EXPECT_LT(talk->getTyped(), talk->getPieces().size());
    Shot typing = capture("story-typing.png");
    EXPECT_GT(typing.colours(), 20);
    ASSERT_NE(layer->getPortrait(0), nullptr);
    EXPECT_TRUE(layer->getNameLabel(0)->isVisible());
    // The portrait is drawn where it stands (it may still be sliding in towards its base point), unlike
    // the background on the other side.
    engine::Vec2 base = layer->getPortrait(0)->getPosition();
    // Compares the pixel at the portrait's x with its mirror image across the screen: x = 300 is
    // held against x = 980, both at height 200.
    EXPECT_NE(typing.at(base.x, 200), typing.at(kWidth - base.x, 200));

    // Skip to the wipe and catch it running.
    int guard = 0;
    // The guard caps the walk at 600 rounds of three frames, so a script that stops advancing ends
    // in a failed assertion below instead of a hang.
    while (layer->getIndex() < 6 && guard++ < 600) {
        tap();
        app->runFrames(3);
    }
    // Steps one frame at a time to stop as soon as the wipe starts, so the 25 frames that follow
    // are counted from its beginning.
    for (int i = 0; i < 30 && !layer->isWipeRunning(); ++i) app->runFrames(1);
    ASSERT_TRUE(layer->isWipeRunning());
    app->runFrames(25);
    Shot wipe = capture("story-wipe.png");
    EXPECT_GT(wipe.colours(), 10);
    // Through to the dimmed end.
    guard = 0;
    while (!layer->getCover()->isVisible() && guard++ < 2000) {
        tap();
        app->runFrames(3);
    }
    // Tells the two ways out of the loop apart: the cover has appeared, or the guard ran out.
    ASSERT_TRUE(layer->getCover()->isVisible());
    capture("story-end.png");
}

TEST_F(StoryOffscreenTest, TheReplayListsTheRewardDialogAndTheRescueList) {
    START_OR_SKIP();
    QuestStatusManager::sharedInstance()->setQuestStatusWithJson(hometest::parse(
        R"([{"questcategory_id":1,"category_type":"Commontag","category_id":1,"quest_level":9}])"));
    show(StorySelectionScene::create());
    app->runFrames(20);
    Shot stages = capture("story-replay-stages.png");
    EXPECT_GT(stages.colours(), 10);
    show(StoryEpisodeScene::create(1, 1, 1, 1));
    app->runFrames(20);
    Shot episodes = capture("story-replay-episodes.png");
    EXPECT_GT(episodes.colours(), 10);

    // The same shared manager as above, now given the current selection. RewardScene::create()
    // takes no arguments, so the selection and the settings must be in place before it is called.
    QuestStatusManager* selection = QuestStatusManager::sharedInstance();
    selection->setSelectQuestCategoryId(1);
    selection->setSelectCategoryId(1);
    selection->setSelectAreaNo(1);
    selection->setSelectStageNo(1);
    selection->setSelectQuestLevel(3);
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    settings->setBoolForKey("stageRewardFlg", true);
    settings->setBoolForKey("areaRewardFlg", false);
    settings->setIntegerForKey("questcategory_id", 1);
    settings->setIntegerForKey("area_no", 1);
    settings->setIntegerForKey("stage_no", 1);
    show(RewardScene::create());
    app->runFrames(45);
    Shot reward = capture("story-rewards.png");
    EXPECT_GT(reward.colours(), 10);

    QuestRescueUserManager* rescuers = QuestRescueUserManager::sharedInstance();
    // The tables are linked by id: player p2 has the account name ゲストB, its status points to card
    // c2, and c2 has card_id 1011.
    rescuers->initWithJsonValue(
        hometest::parse("[]"),
        hometest::parse(R"({"players":[{"id":"p2"},{"id":"p3"}],)"
                        R"("playeraccounts":[{"player_id":"p2","name":"ゲストB"},{"player_id":"p3","name":"ゲストC"}],)"
                        R"("playerstatuses":[{"player_id":"p2","playercard_id":"c2"},{"player_id":"p3","playercard_id":"c3"}],)"
                        R"("playercards":[{"id":"c2","card_id":1011},{"id":"c3","card_id":1021}]})"));
    // The JSON above carries no such flag, so it is set by hand on each rescuer before the list is
    // created.
    for (engine::Ref* object : *rescuers->getQuestRescueUsers())
        static_cast<QuestRescueUser*>(object)->setIsSally(true);
    engine::Scene* scene = engine::Scene::create();
    RescueListLayer* rescue = RescueListLayer::create(1);
    ASSERT_NE(rescue, nullptr);
    scene->addChild(rescue);
    show(scene);
    app->runFrames(10);
    Shot list = capture("story-rescue-list.png");
    EXPECT_GT(list.colours(), 10);
    // The list lies under the window's title and tabs: the first cell clear of the title.
    auto box = [](const engine::Node* n) {
        // Converts two opposite corners and sorts them, so a node flipped by a negative scale
        // still gets a positive size: corners at x 300 and 200 give a box from 200 with width 100.
        engine::Vec2 lo = n->convertToWorldSpace(engine::Vec2(0, 0));
        engine::Vec2 hi = n->convertToWorldSpace(engine::Vec2(n->getContentSize().width, n->getContentSize().height));
        return engine::Rect(std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::abs(hi.x - lo.x), std::abs(hi.y - lo.y));
    };
    engine::Node* title = nullptr;
    // A std::function, because the lambda has to call itself by name for the children.
    std::function<void(engine::Node*)> walk = [&](engine::Node* n) {
        if (auto* label = dynamic_cast<engine::LabelTTF*>(n))
            if (label->getString() == RescueListLayer::kTitle) title = label;
        for (engine::Node* child : n->getChildren()) walk(child);
    };
    walk(rescue);
    ASSERT_NE(title, nullptr);
    FriendCase* first = hometest::findIn<FriendCase>(rescue);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(box(first).intersectsRect(box(title)));
    // World y grows upwards, so the cell's top edge must be below the title's bottom edge: a top
    // of 500 under a bottom of 540 passes. This is stricter than the overlap check before it,
    // which a cell above the title would also pass.
    EXPECT_LT(box(first).getMaxY(), box(title).getMinY());
    // Both cells of the row lie inside the window, side by side without covering each other.
    std::vector<FriendCase*> cells;
    std::function<void(engine::Node*)> collect = [&](engine::Node* n) {
        if (auto* c = dynamic_cast<FriendCase*>(n)) cells.push_back(c);
        for (engine::Node* child : n->getChildren()) collect(child);
    };
    collect(rescue);
    // One cell for each of the two rescuers. It must be an ASSERT, as cells[0] and cells[1] are
    // read below.
    ASSERT_EQ(cells.size(), 2u);
    ASSERT_NE(rescue->getWindow(), nullptr);
    const engine::Rect window = box(rescue->getWindow());
    for (FriendCase* c : cells) {
        EXPECT_GE(box(c).getMinX(), window.getMinX());
        EXPECT_LE(box(c).getMaxX(), window.getMaxX());
    }
    EXPECT_FALSE(box(cells[0]).intersectsRect(box(cells[1])));
    // Empties the shared manager, which outlives this test, so that the rescuers do not carry over
    // into the next one.
    rescuers->initWithJsonValue(hometest::parse("[]"), hometest::parse("{}"));
}

}  // namespace
