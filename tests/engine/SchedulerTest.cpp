// Timers and per-frame updates: fire rules, re-scheduling, time scale, weak targets.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "SceneTestSupport.h"
#include "engine/scene/Scheduler.h"

using namespace engine;
using scenetest::events;
using scenetest::SceneFixture;

namespace {

// Plain engine object target recording the ticks its timer fired in.
class Counter : public Ref {
public:
    // Each test links a counter to its own scheduler, because fire() may change the schedule while
    // that scheduler is still inside update().
    explicit Counter(Scheduler* s) : scheduler(s) {}
    void fire(float dt) {
        ticks.push_back(currentTick);
        dts.push_back(dt);
        // The tick is recorded before this point, so a counter that unschedules itself still shows
        // the firing in which it did so.
        if (unscheduleSelf) scheduler->unscheduleSelector(schedule_selector(&Counter::fire), this);
        if (scheduleOther) scheduler->scheduleSelector(schedule_selector(&Counter::other), this, 0, 0, 0, false);
    }
    void other(float dt) { otherTicks.push_back(currentTick); }
    Scheduler* scheduler;
    // The scheduler does not know this number. The test's loop sets it before each update(), and a
    // counter the loop does not set keeps logging its old value.
    int currentTick = 0;
    bool unscheduleSelf = false;
    bool scheduleOther = false;
    std::vector<int> ticks;
    std::vector<int> otherTicks;
    std::vector<float> dts;
};

// Numbers the ticks from 1 on every call and sets the number on c alone, though every target of s
// advances. Tests that need continuous numbering across two phases therefore write their own loop
// for the second phase. The result is a copy of everything c has recorded so far, not just the
// firings of this call.
std::vector<int> runTicks(Scheduler& s, Counter& c, int ticks, float dt) {
    for (int i = 1; i <= ticks; ++i) {
        c.currentTick = i;
        s.update(dt);
    }
    return c.ticks;
}

}  // namespace

struct TimerCase {
    const char* name;
    float interval;
    // Counts the firings after the first one: 0 fires once and 2 fires three times.
    unsigned repeat;
    float delay;
    float dt;
    std::vector<int> fires;  // ticks (1-based) in which the timer fired, over 12 ticks
};

TEST(SchedulerTimers, FireTicksFollowIntervalRepeatAndDelay) {
    // Due times add up from the start and are not reset at each firing. With interval 0.25 and dt
    // 0.1 the timer is due at 0.25, 0.5, 0.75 and 1.0 s, which gives ticks 3, 5, 8 and 10;
    // restarting from zero at each firing would give 3, 6, 9 and 12. A delay replaces the first
    // interval instead of adding to it: 0.5 s means tick 5, then every 0.2 s. A dt of 1.0 spans
    // ten intervals of 0.1 but still yields one firing per tick.
    const std::vector<TimerCase> cases = {
        {"every tick", 0.0f, kRepeatForever, 0.0f, 0.1f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"overshoot carries", 0.25f, kRepeatForever, 0.0f, 0.1f, {3, 5, 8, 10}},
        {"three firings", 0.3f, 2, 0.0f, 0.1f, {3, 6, 9}},
        {"first after delay", 0.2f, kRepeatForever, 0.5f, 0.1f, {5, 7, 9, 11}},
        {"once, no delay: next tick", 0.0f, 0, 0.0f, 0.1f, {1}},
        {"once after delay", 0.0f, 0, 0.35f, 0.1f, {4}},
        {"long ticks: once per tick, no burst", 0.1f, kRepeatForever, 0.0f, 1.0f,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"long tick with a limited count", 0.1f, 2, 0.0f, 1.0f, {1, 2, 3}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // A fresh scheduler and counter for each case keep leftover time and recorded ticks from
        // leaking into the next one.
        Scheduler s;
        Counter c(&s);
        s.scheduleSelector(schedule_selector(&Counter::fire), &c, tc.interval, tc.repeat, tc.delay, false);
        EXPECT_EQ(runTicks(s, c, 12, tc.dt), tc.fires);
    }
}

// fire() runs inside update() and adds a second timer there. The new entry must wait even though
// its delay is zero, or otherTicks would hold 1 instead of 2.
TEST(SchedulerTimers, TimerScheduledInsideATickStartsOnTheNextTick) {
    Scheduler s;
    Counter c(&s);
    c.scheduleOther = true;
    s.scheduleSelector(schedule_selector(&Counter::fire), &c, 0, 0, 0, false);
    runTicks(s, c, 3, 0.1f);
    EXPECT_EQ(c.ticks, std::vector<int>({1}));
    EXPECT_EQ(c.otherTicks, std::vector<int>({2}));  // once with delay 0, scheduled in tick 1
}

TEST(SchedulerTimers, ReschedulingUpdatesTheExistingTimer) {
    Scheduler s;
    Counter c(&s);
    s.scheduleSelector(schedule_selector(&Counter::fire), &c, 0.5f, kRepeatForever, 0, false);
    runTicks(s, c, 3, 0.1f);
    s.scheduleSelector(schedule_selector(&Counter::fire), &c, 0.2f, kRepeatForever, 0, false);
    // Scheduling the same selector on the same target changes the entry in place; a second entry
    // would make the target fire twice as often.
    EXPECT_EQ(s.timerCount(), 1);
    // Time spent under the old interval is discarded: 0.2 s counted from tick 3 gives ticks 5 and
    // 7. Had the 0.3 s already elapsed been kept, the timer would have fired in tick 4.
    for (int i = 4; i <= 8; ++i) {
        c.currentTick = i;
        s.update(0.1f);
    }
    // The countdown restarted with the new interval at tick 3.
    EXPECT_EQ(c.ticks, std::vector<int>({5, 7}));
}

TEST(SchedulerTimers, ReschedulingAPendingOnceTimerRestartsItsDelay) {
    Scheduler s;
    Counter c(&s);
    s.scheduleSelector(schedule_selector(&Counter::fire), &c, 0, 0, 0.3f, false);
    runTicks(s, c, 2, 0.1f);
    // Two ticks have used 0.2 s of the 0.3 s delay. The second call starts the delay over, so the
    // firing moves from tick 3 to tick 2 + 3 = 5.
    s.scheduleSelector(schedule_selector(&Counter::fire), &c, 0, 0, 0.3f, false);
    for (int i = 3; i <= 8; ++i) {
        c.currentTick = i;
        s.update(0.1f);
    }
    // The loop runs on to tick 8 to show that the restarted timer still fires just once.
    EXPECT_EQ(c.ticks, std::vector<int>({5}));
}

TEST(SchedulerTimers, UnscheduleFromOwnCallbackAndFromOutside) {
    Scheduler s;
    Counter a(&s), b(&s);
    a.unscheduleSelf = true;
    s.scheduleSelector(schedule_selector(&Counter::fire), &a, 0, kRepeatForever, 0, false);
    s.scheduleSelector(schedule_selector(&Counter::fire), &b, 0, kRepeatForever, 0, false);
    // Both timers are due in this tick. The first removes itself while the scheduler is going
    // through its timers, and the second must still be reached.
    runTicks(s, a, 1, 0.1f);
    b.currentTick = 1;
    s.unscheduleSelector(schedule_selector(&Counter::fire), &b);
    runTicks(s, a, 3, 0.1f);
    EXPECT_EQ(a.ticks, std::vector<int>({1}));
    // Only the number of firings is compared for b, since runTicks() was numbering the ticks of a.
    EXPECT_EQ(b.ticks.size(), 1u);
    EXPECT_EQ(s.timerCount(), 0);
}

// A schedule does not keep its target alive. The counter starts with one reference, so release()
// destroys it, and the next update() must discard the entry without calling into the freed object.
TEST(SchedulerTimers, DeadTargetIsDropped) {
    Scheduler s;
    auto* c = new Counter(&s);
    s.scheduleSelector(schedule_selector(&Counter::fire), c, 0, kRepeatForever, 0, false);
    EXPECT_EQ(s.timerCount(), 1);
    c->release();  // gone without unscheduling
    s.update(0.1f);
    EXPECT_EQ(s.timerCount(), 0);
}

TEST(SchedulerTimers, PausedTargetDoesNotAdvance) {
    Scheduler s;
    Counter c(&s);
    // The last argument schedules the timer already paused.
    s.scheduleSelector(schedule_selector(&Counter::fire), &c, 0.2f, kRepeatForever, 0, true);
    runTicks(s, c, 5, 0.1f);
    EXPECT_TRUE(c.ticks.empty());
    s.resumeTarget(&c);
    for (int i = 6; i <= 7; ++i) {
        c.currentTick = i;
        s.update(0.1f);
    }
    // The five paused ticks add nothing to the elapsed time, so the 0.2 s interval starts counting
    // at tick 5 and ends in tick 7. If paused time counted, the timer would fire in tick 6, right
    // after the resume.
    EXPECT_EQ(c.ticks, std::vector<int>({7}));
}

TEST(SchedulerTimers, TimeScaleMultipliesEveryDt) {
    Scheduler s;
    Counter c(&s);
    s.setTimeScale(2.0f);
    s.scheduleSelector(schedule_selector(&Counter::fire), &c, 0.4f, kRepeatForever, 0, false);
    std::vector<float> updateDts;
    s.scheduleUpdate(&c, [&updateDts](float dt) { updateDts.push_back(dt); }, 0, false);
    runTicks(s, c, 4, 0.1f);
    // Each 0.1 s tick counts as 0.2 s, so the 0.4 s interval is complete every second tick.
    EXPECT_EQ(c.ticks, std::vector<int>({2, 4}));
    ASSERT_EQ(updateDts.size(), 4u);
    EXPECT_FLOAT_EQ(updateDts[0], 0.2f);
    // A timer callback receives the scaled dt of the tick it fires in, not the 0.4 s that passed
    // since its last firing.
    EXPECT_FLOAT_EQ(c.dts[0], 0.2f);
}

TEST(SchedulerUpdates, PriorityOrderAndOnePerTarget) {
    Scheduler s;
    Counter a(&s), b(&s), c(&s);
    std::vector<char> order;
    s.scheduleUpdate(&a, [&order](float) { order.push_back('a'); }, 5, false);
    s.scheduleUpdate(&b, [&order](float) { order.push_back('b'); }, -5, false);
    s.scheduleUpdate(&c, [&order](float) { order.push_back('c'); }, 0, false);
    // A second update for the same target is ignored as a whole: neither the callback nor the
    // priority changes. Otherwise 'X' would appear, and at the front.
    s.scheduleUpdate(&c, [&order](float) { order.push_back('X'); }, -100, false);  // already scheduled
    s.update(0.1f);
    // Lower priorities run first, whatever the order of scheduling.
    EXPECT_EQ(order, std::vector<char>({'b', 'c', 'a'}));
    s.unscheduleUpdateForTarget(&b);
    order.clear();
    s.update(0.1f);
    EXPECT_EQ(order, std::vector<char>({'c', 'a'}));
}

// A target's pause state lives as long as something of it is scheduled:
// quiet ticks keep it, and it is forgotten in the tick its last entry goes
// (unscheduled from inside a callback or from outside, or its target gone).
TEST(SchedulerUpdates, APauseLastsWhileSomethingOfTheTargetIsScheduled) {
    Scheduler s;
    Counter kept(&s), dropped(&s), inner(&s);
    s.scheduleUpdate(&kept, [](float) {}, 0, true);
    s.scheduleUpdate(&dropped, [](float) {}, 0, true);
    s.scheduleUpdate(&inner, [&s, &inner](float) { s.unscheduleUpdateForTarget(&inner); }, 0, false);
    // Pausing and resuming leaves the target running, so its update still gets to unschedule
    // itself in the first tick below.
    s.pauseTarget(&inner);
    s.resumeTarget(&inner);
    for (int i = 0; i < 5; ++i) s.update(0.1f);
    EXPECT_TRUE(s.isTargetPaused(&kept));
    EXPECT_TRUE(s.isTargetPaused(&dropped));
    // Unscheduled from its own update in the first tick: forgotten.
    s.pauseTarget(&inner);
    EXPECT_FALSE(s.isTargetPaused(&inner));

    s.unscheduleUpdateForTarget(&dropped);
    EXPECT_FALSE(s.isTargetPaused(&dropped));
    // A pause is recorded only for a target that has something scheduled, so this call has no
    // effect.
    s.pauseTarget(&dropped);
    EXPECT_FALSE(s.isTargetPaused(&dropped)) << "nothing scheduled: nothing to pause";
    s.update(0.1f);
    EXPECT_TRUE(s.isTargetPaused(&kept));

    auto* gone = new Counter(&s);
    s.scheduleSelector(schedule_selector(&Counter::fire), gone, 0, kRepeatForever, 0, true);
    s.update(0.1f);
    EXPECT_TRUE(s.isTargetPaused(gone));
    // The pointer serves only as a lookup key once the object is gone. A pause left behind under
    // it could be applied to a new object allocated at the same address.
    Ref* address = gone;
    gone->release();  // without unscheduling
    s.update(0.1f);
    EXPECT_FALSE(s.isTargetPaused(address));
    EXPECT_EQ(s.timerCount(), 0);
    // The remaining update is that of kept; the other two were unscheduled above.
    EXPECT_EQ(s.updateCount(), 1);
    EXPECT_TRUE(s.isTargetPaused(&kept));
}

TEST(SchedulerQueue, FunctionsFromWorkerThreadsRunInTheNextTick) {
    Scheduler s;
    std::atomic<int> queued{0};
    // A plain int is enough here: the workers only queue the increments, and update() runs them on
    // this thread.
    int ran = 0;
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                s.performFunctionInMainThread([&ran] { ++ran; });
                ++queued;
            }
        });
    }
    // Joining first ensures that all 4 * 50 functions are queued before the tick, which makes both
    // the 0 before it and the 200 after it exact.
    for (auto& t : workers) t.join();
    EXPECT_EQ(ran, 0);
    s.update(0.1f);
    EXPECT_EQ(ran, 200);
}

// Through nodes: schedules of nodes outside the running tree do not advance.
TEST_F(SceneFixture, NodeTimersRunOnlyWhileInTheRunningScene) {
    auto* node = scenetest::LoggingNode::create("n");
    // The node comes back autoreleased and later leaves its parent twice, so the test holds its
    // own reference until the release() at the end.
    node->retain();
    node->schedule(schedule_selector(&scenetest::LoggingNode::tick), 0.0f);
    node->scheduleUpdate();
    step(2);
    EXPECT_TRUE(scenetest::events().empty());
    scene->addChild(node);
    // Entering the running scene logs "n.enter"; clearing leaves just the events of the next
    // frame.
    scenetest::events().clear();
    step(1);
    // Per-frame updates run before timers, even though the timer was scheduled first.
    EXPECT_EQ(scenetest::events(), std::vector<std::string>({"n.update", "n.tick"}));
    node->removeFromParentAndCleanup(false);  // leaves without cleanup: paused, still scheduled
    scenetest::events().clear();
    step(2);
    EXPECT_TRUE(scenetest::events().empty());
    scene->addChild(node);
    scenetest::events().clear();
    step(1);
    EXPECT_EQ(scenetest::events(), std::vector<std::string>({"n.update", "n.tick"}));
    node->removeFromParentAndCleanup(true);
    // Removal with cleanup drops the schedule itself, where the earlier removal without cleanup
    // only paused it.
    EXPECT_FALSE(node->isScheduled(schedule_selector(&scenetest::LoggingNode::tick)));
    node->release();
}

TEST_F(SceneFixture, OnceTimerWithZeroDelayFromANodeFiresNextFrame) {
    auto* node = scenetest::LoggingNode::create("n");
    scene->addChild(node);
    node->scheduleOnce(schedule_selector(&scenetest::LoggingNode::tick), 0.0f);
    scenetest::events().clear();
    step(1);
    // The second frame would log another tick if the timer repeated.
    step(1);
    EXPECT_EQ(scenetest::events(), std::vector<std::string>({"n.tick"}));
}

namespace {
// Removes itself (with cleanup) from inside its own timer or update.
class SelfRemover : public Node {
public:
    ENGINE_CREATE_FUNC(SelfRemover)
    void tick(float) {
        // In the test below this drops the last outside reference to the node. The lines after it
        // may touch members only because the object is kept alive until the callback returns; the
        // same holds for update().
        removeFromParentAndCleanup(true);
        ticksAfterRemoval = getParent() == nullptr ? ticksAfterRemoval + 1 : -100;  // still alive here
    }
    void update(float) override {
        removeFromParentAndCleanup(true);
        ++updatesAfterRemoval;
    }
    int ticksAfterRemoval = 0;
    int updatesAfterRemoval = 0;
};
}  // namespace

TEST_F(SceneFixture, NodeMayRemoveItselfFromItsOwnTimerOrUpdate) {
    auto* byTimer = SelfRemover::create();
    auto* byUpdate = SelfRemover::create();
    // Weak references let the test see the nodes being destroyed without keeping them alive.
    WeakRef<Node> weakTimer(byTimer), weakUpdate(byUpdate);
    scene->addChild(byTimer);
    scene->addChild(byUpdate);
    step(1);  // now only the scene holds them
    byTimer->schedule(schedule_selector(&SelfRemover::tick), 0.0f);
    byUpdate->scheduleUpdate();
    step(1);  // each one's last reference goes in its own callback
    EXPECT_TRUE(weakTimer.expired());
    EXPECT_TRUE(weakUpdate.expired());
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    // Further frames must run without calling into the two destroyed nodes.
    step(2);
}

TEST_F(SceneFixture, OnlyTheLastReplacementInAFrameIsShown) {
    auto* a = scenetest::LoggingNode::create("a");
    auto* sceneA = Scene::create();
    sceneA->addChild(a);
    auto* sceneB = Scene::create();
    // A replacement takes effect at the next frame, so the second call overrides the first before
    // sceneA is ever shown. Had it been shown, "a.enter" and "a.exit" would be in the log too.
    app.director()->replaceScene(sceneA);
    app.director()->replaceScene(sceneB);
    events().clear();
    step(1);
    EXPECT_EQ(app.runningScene(), sceneB);
    // The skipped scene never entered and is freed.
    EXPECT_EQ(events(), std::vector<std::string>({"a.dtor"}));
}
