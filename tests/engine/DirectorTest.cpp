// Director: scene swap order, pause and resume, animation stop, the
// notification node, the view's resolution policy, and the application object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneTestSupport.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Application.h"
#include "engine/scene/GLView.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scheduler.h"

using namespace engine;
using scenetest::events;
using scenetest::LoggingNode;

namespace {

// Writes its life-cycle calls into the shared events() list with the scene's name in front, so
// entries from two scenes in one list show which acted first. Each override logs before it calls
// the base, so its own entry comes ahead of anything the base call causes.
class LoggingScene : public Scene {
public:
    // The caller gets an autoreleased scene and owns no reference to it. The scene must be handed
    // to the director before the pool is next drained, or it is destroyed.
    static LoggingScene* create(const std::string& name) {
        auto* s = new LoggingScene();
        s->init();
        s->m_name = name;
        s->autorelease();
        return s;
    }
    // The place of this entry in the list shows when the last reference was dropped.
    ~LoggingScene() override { events().push_back(m_name + ".dtor"); }
    void onEnter() override {
        events().push_back(m_name + ".enter");
        Scene::onEnter();
    }
    void onExit() override {
        events().push_back(m_name + ".exit");
        Scene::onExit();
    }
    void cleanup() override {
        events().push_back(m_name + ".cleanup");
        Scene::cleanup();
    }
    // Runs only once a test schedules it. It then leaves a trace of each timer call, so a missing
    // entry proves that the timer did not run.
    void tick(float) { events().push_back(m_name + ".tick"); }

private:
    std::string m_name;
};

class RecordingDelegate : public ApplicationDelegate {
public:
    bool applicationDidFinishLaunching() override {
        events().push_back("launched");
        return true;
    }
    void applicationDidEnterBackground() override { events().push_back("background"); }
    void applicationWillEnterForeground() override { events().push_back("foreground"); }
};

}  // namespace

// A scene given to the director is only pending until the next frame. That holds for the first
// scene, where nothing is running yet, as well as for a replacement.
TEST(Director, ReplacementTakesEffectNextFrameOldLeavesBeforeNewEnters) {
    HeadlessApp app;
    events().clear();
    Director* d = app.director();
    auto* first = LoggingScene::create("first");
    d->runWithScene(first);
    EXPECT_EQ(d->getRunningScene(), nullptr);
    app.stepFrame();
    EXPECT_EQ(d->getRunningScene(), first);
    // An interval of zero asks for a call every frame. If the swap frame ran timers before it
    // changed scenes, a "first.tick" entry would turn up in the list below.
    first->schedule(schedule_selector(&LoggingScene::tick), 0.0f);

    auto* second = LoggingScene::create("second");
    // Drops the entries of the first scene's own start, so the exact comparison below sees the
    // swap alone.
    events().clear();
    d->replaceScene(second);
    EXPECT_EQ(d->getRunningScene(), first);  // same frame: still the old one
    app.stepFrame();
    EXPECT_EQ(d->getRunningScene(), second);
    // The old scene's timer does not run in the frame of the swap.
    EXPECT_EQ(events(), std::vector<std::string>({"first.exit", "first.cleanup", "second.enter", "first.dtor"}));
    events().clear();
}

// While paused, time stands still for updates and actions but frames are still drawn. The first
// frame after resuming counts as zero seconds, however long it took.
TEST(Director, PauseFreezesTimersAndActionsButDrawsAndResumeResetsDt) {
    HeadlessApp app;
    Director* d = app.director();
    auto* scene = Scene::create();
    d->runWithScene(scene);
    app.stepFrame(0.1f);
    auto* node = LoggingNode::create("n");
    scene->addChild(node);
    node->scheduleUpdate();
    node->runAction(MoveBy::create(1.0f, Vec2(10, 0)));
    // One update is recorded, and the move has covered 0.1 of its second, which is 1 of its 10
    // units.
    app.stepFrame(0.1f);
    ASSERT_EQ(node->dts.size(), 1u);
    float x = node->getPositionX();
    int frames = app.renderer().frameCount();

    d->pause();
    EXPECT_TRUE(d->isPaused());
    app.runFrames(3, 0.1f);
    EXPECT_EQ(node->dts.size(), 1u);
    EXPECT_EQ(node->getPositionX(), x);
    // Three paused frames were still rendered, although the node received no update in them.
    EXPECT_EQ(app.renderer().frameCount(), frames + 3);

    d->resume();
    // The five seconds must not reach the node. Counted in full, they would finish the one-second
    // move at once and put x at 10.
    app.stepFrame(5.0f);  // the frame that carried the heavy work
    app.stepFrame(0.1f);
    ASSERT_EQ(node->dts.size(), 3u);
    EXPECT_EQ(node->dts[1], 0.0f);
    EXPECT_FLOAT_EQ(node->dts[2], 0.1f);
    // 1 unit before the pause, 0 from the reset frame and 1 from the last 0.1 seconds give 2.
    EXPECT_NEAR(node->getPositionX(), 2.0f, 1e-4);
    events().clear();
}

// Stopping the animation halts whole frames, unlike pause, so neither the frame counter nor the
// autorelease pool moves on until it is started again.
TEST(Director, StoppedAnimationRunsNoFramesAndEndIsAFlag) {
    HeadlessApp app;
    Director* d = app.director();
    d->runWithScene(Scene::create());
    app.stepFrame();
    unsigned frames = d->getTotalFrames();
    // Nothing but the autorelease pool holds this node, so its end marks the moment of a pool
    // drain. The WeakRef watches it without keeping it alive.
    auto* loose = Node::create();
    WeakRef<Node> weak(loose);
    d->stopAnimation();
    app.runFrames(3);
    EXPECT_EQ(d->getTotalFrames(), frames);
    EXPECT_FALSE(weak.expired());  // no frame, no drain
    d->startAnimation();
    // The first frame after a restart reports a delta of zero, not nine seconds, and its drain
    // destroys the loose node.
    app.stepFrame(9.0f);
    EXPECT_EQ(d->getTotalFrames(), frames + 1);
    EXPECT_EQ(d->getDeltaTime(), 0.0f);
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(d->isEnded());
    // The director can still be queried after this call, and its interval is still a sixtieth of a
    // second.
    d->end();
    EXPECT_TRUE(d->isEnded());
    EXPECT_DOUBLE_EQ(d->getAnimationInterval(), 1.0 / 60.0);
}

// The notification node belongs to the director and not to a scene, so a scene swap neither stops
// it nor interrupts its actions.
TEST(Director, NotificationNodeIsDrawnLastSurvivesSwapsAndRunsActions) {
    HeadlessApp app;
    Director* d = app.director();
    auto* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(1, 1, 1, 255)));
    d->runWithScene(scene);
    auto* overlay = LayerColor::create(Color4B(9, 9, 9, 255), 10, 10);
    d->setNotificationNode(overlay);
    // The node is running as soon as it is set, before a frame has been stepped, which lets it
    // take an action right away.
    EXPECT_TRUE(overlay->isRunning());
    overlay->runAction(MoveBy::create(1.0f, Vec2(10, 0)));
    app.stepFrame(0.1f);
    d->replaceScene(Scene::create());
    app.stepFrame(0.1f);
    EXPECT_TRUE(overlay->isRunning());
    // The move went on across the swap: two steps of 0.1 seconds at 10 units a second give 2.
    EXPECT_NEAR(overlay->getPositionX(), 2.0f, 1e-4);
    // The new scene was empty. This layer gives it something to draw, so that the order of the two
    // draw commands can be checked by colour.
    d->getRunningScene()->addChild(LayerColor::create(Color4B(1, 1, 1, 255)));
    app.stepFrame(0.1f);
    auto draws = app.renderer().drawCommands();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws.back().colors[0], Color4B(9, 9, 9, 255));
    WeakRef<Node> weak(overlay);
    // The earlier frames have drained the pool, so the director holds the last reference and the
    // node goes at once, without another frame.
    d->setNotificationNode(nullptr);  // leaves and is released
    EXPECT_TRUE(weak.expired());
}

// The scheduler's scale also applies to actions: a frame of 0.1 seconds at scale 2 counts as 0.2,
// so the move covers 2 of its 10 units.
TEST(Director, TimeScaleReachesActions) {
    HeadlessApp app;
    Director* d = app.director();
    auto* scene = Scene::create();
    d->runWithScene(scene);
    app.stepFrame(0.1f);
    auto* node = Node::create();
    scene->addChild(node);
    node->runAction(MoveBy::create(1.0f, Vec2(10, 0)));
    d->getScheduler()->setTimeScale(2.0f);
    app.stepFrame(0.1f);
    EXPECT_NEAR(node->getPositionX(), 2.0f, 1e-4);
}

// NO_BORDER uses one scale for both axes, the larger of the two frame-to-design ratios, so the
// frame is filled and the design overflows on one axis. For a 960x640 frame and a 1280x720 design
// the ratios are 0.75 and 0.889. With 0.889 the visible width is 960 / 0.889 = 1080, and the 200
// hidden units are split evenly, which puts the origin at x = 100.
TEST(DirectorView, NoBorderPolicyNumbers) {
    struct Case {
        Size frame, design;
        float scale;
        Size visible;
        Vec2 origin;
    };
    const std::vector<Case> cases = {
        {{1280, 720}, {1280, 720}, 1.0f, {1280, 720}, {0, 0}},
        {{960, 640}, {1280, 720}, 960.0f / 1280.0f > 640.0f / 720.0f ? 0.75f : 640.0f / 720.0f, {1080, 720}, {100, 0}},
        {{2560, 1440}, {1280, 720}, 2.0f, {1280, 720}, {0, 0}},
    };
    for (const auto& c : cases) {
        GLView view;
        view.setFrameSize(c.frame.width, c.frame.height);
        view.setDesignResolutionSize(c.design.width, c.design.height, ResolutionPolicy::NO_BORDER);
        EXPECT_FLOAT_EQ(view.getScaleX(), c.scale);
        EXPECT_FLOAT_EQ(view.getScaleY(), c.scale);
        EXPECT_NEAR(view.getVisibleSize().width, c.visible.width, 1e-2);
        EXPECT_NEAR(view.getVisibleSize().height, c.visible.height, 1e-2);
        EXPECT_NEAR(view.getVisibleOrigin().x, c.origin.x, 1e-2);
        EXPECT_NEAR(view.getVisibleOrigin().y, c.origin.y, 1e-2);
    }
    HeadlessApp app;
    // The headless application starts with equal frame and design sizes, so its scale is 1 and no
    // part of the design is hidden.
    EXPECT_EQ(app.director()->getWinSize(), Size(1280, 720));
    EXPECT_EQ(app.director()->getOpenGLView()->getFrameSize(), Size(1280, 720));
    EXPECT_EQ(app.director()->getVisibleOrigin(), Vec2(0, 0));
    // Frame pixels (y down) to design space (y up).
    EXPECT_EQ(app.director()->getOpenGLView()->frameToDesign(Vec2(0, 720)), Vec2(0, 0));
}

// The delegate's log must hold its three calls in exactly this order, with none repeated.
TEST(HeadlessApplication, StartsTheDelegateAndForwardsBackgroundAndForeground) {
    HeadlessApp app;
    RecordingDelegate delegate;
    // The list is shared by the tests in this program, so it is emptied before use and again at
    // the end.
    events().clear();
    EXPECT_TRUE(app.start(&delegate));
    EXPECT_EQ(Application::getInstance()->getTargetPlatform(), Platform::Android);
    app.enterBackground();
    app.enterForeground();
    EXPECT_EQ(events(), std::vector<std::string>({"launched", "background", "foreground"}));
    events().clear();
}

// One second at the default interval of 1/60 is 60 frames. The counter is read after the scene is
// handed over, so the difference covers runFor alone.
TEST(HeadlessApplication, RunForStepsWholeFrames) {
    HeadlessApp app;
    app.director()->runWithScene(Scene::create());
    unsigned before = app.director()->getTotalFrames();
    app.runFor(1.0f);
    EXPECT_EQ(app.director()->getTotalFrames() - before, 60u);
}
