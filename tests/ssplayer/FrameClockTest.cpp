/*
 * Drives the frame clock with chosen time steps and records which whole frames it enters and when
 * it stops. The position moves by dt * fps * step, and each whole frame passed is reported through
 * the first callback, while the second reports the end of the last loop. The tests cover forward,
 * backward and fractional steps, long steps that wrap or finish midway, a callback that abandons
 * the step, and input that must leave the clock alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SSPlayer/SSFrameClock.h"

using ssba::FrameClock;

namespace {

struct ClockRun {
    FrameClock clock;
    std::vector<int> entered;
    int stops = 0;
    int updates = 0;

    // Counts the call even if the clock no longer moves.
    void update(float dt, int fps = 30, int frames = 30) {
        ++updates;
        ssba::advanceFrameClock(clock, dt, fps, frames, [&](int f) {
                                    entered.push_back(f);
                                    return true;
                                },
                                [&] {
                                    // Clearing this is what ends the loop in runUntilStopped.
                                    clock.playing = false;
                                    ++stops;
                                });
    }
    // Returns all updates since the run was made, including those before this call. The limit ends
    // the test if the clock never stops, as with loop 0.
    int runUntilStopped(float dt, int limit = 10000) {
        while (clock.playing && updates < limit) update(dt);
        return updates;
    }
};

ClockRun started(int loop, float step = 1.0f) {
    ClockRun r;
    r.clock.playing = true;
    r.clock.loop = loop;
    r.clock.step = step;
    return r;
}

}  // namespace

TEST(FrameClock, PlayedOnceAtHalfTheFrameRate) {
    ClockRun r = started(1);
    r.update(1.0f / 60);
    EXPECT_EQ(r.clock.wholeFrame(), 0);
    r.update(1.0f / 60);
    EXPECT_EQ(r.clock.wholeFrame(), 1);
    r.update(1.0f / 60);
    EXPECT_EQ(r.clock.wholeFrame(), 1);
    r.update(1.0f / 60);
    EXPECT_EQ(r.clock.wholeFrame(), 2);
    int updates = r.runUntilStopped(1.0f / 60);
    EXPECT_EQ(r.stops, 1);
    // A finished clock rests on the last frame and does not wrap to 0.
    EXPECT_EQ(r.clock.wholeFrame(), 29);
    // Each update moves 30 / 60 = 0.5 frame, so 30 frames take 60 updates; the tolerance of 1
    // absorbs float rounding.
    EXPECT_NEAR(updates, 60, 1);  // about one second
    EXPECT_EQ(r.clock.loopCount, 1);
    // Further updates change nothing once finished.
    r.update(1.0f / 60);
    EXPECT_EQ(r.clock.wholeFrame(), 29);
    EXPECT_EQ(r.stops, 1);
    std::vector<int> expected;
    for (int f = 1; f <= 29; ++f) expected.push_back(f);
    // The starting frame 0 is not reported, so the list begins at 1.
    EXPECT_EQ(r.entered, expected);
}

TEST(FrameClock, StepsAndLoops) {
    struct Case {
        float step;
        int loop;
        // 30 frames * loop / (0.5 * step): step 2 gives 30, three loops give 180.
        int expectedUpdates;
        int expectedLoopCount;
    } cases[] = {
        {1.0f, 1, 60, 1},
        {2.0f, 1, 30, 1},
        {1.0f, 3, 180, 3},
        {0.5f, 1, 120, 1},
        {-1.0f, 2, 2 + 60, 2},  // first wrap after one frame back (two updates), then a whole run
    };
    for (const Case& c : cases) {
        ClockRun r = started(c.loop, c.step);
        int updates = r.runUntilStopped(1.0f / 60);
        EXPECT_NEAR(updates, c.expectedUpdates, 1) << c.step << " " << c.loop;
        EXPECT_EQ(r.clock.loopCount, c.expectedLoopCount);
        EXPECT_EQ(r.stops, 1);
    }
}

TEST(FrameClock, BackwardsWrapsToTheLastFrame) {
    ClockRun r = started(0, -1.0f);
    r.update(1.0f / 60);  // -0.5: still frame 0
    EXPECT_EQ(r.clock.wholeFrame(), 0);
    EXPECT_TRUE(r.entered.empty());
    r.update(1.0f / 60);
    EXPECT_EQ(r.clock.wholeFrame(), 29);
    EXPECT_EQ(r.clock.loopCount, 1);
    // Four half frames back from 29 make two whole ones, ending at 27.
    for (int i = 0; i < 4; ++i) r.update(1.0f / 60);
    EXPECT_EQ(r.clock.wholeFrame(), 27);
    EXPECT_EQ(r.entered, (std::vector<int>{29, 28, 27}));
    // Loop 0 goes on without end, even after a wrap has been counted.
    EXPECT_TRUE(r.clock.playing);
}

TEST(FrameClock, LongStepEntersEveryFramePassedInOrder) {
    ClockRun r = started(0);
    r.update(10.0f / 30);
    EXPECT_EQ(r.entered, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    r.entered.clear();
    r.update(25.0f / 30);  // 10 -> 35: wraps through 0
    std::vector<int> expected;
    for (int f = 11; f <= 29; ++f) expected.push_back(f);
    for (int f = 0; f <= 5; ++f) expected.push_back(f);
    EXPECT_EQ(r.entered, expected);
    EXPECT_EQ(r.clock.loopCount, 1);
    EXPECT_EQ(r.clock.wholeFrame(), 5);
}

TEST(FrameClock, StopsInTheMiddleOfALongStep) {
    ClockRun r = started(1);
    // 100 frames are asked for, but the single loop ends at 29: the remainder is dropped and the
    // stop is reported once.
    r.update(100.0f / 30);
    EXPECT_EQ(r.stops, 1);
    EXPECT_EQ(r.clock.wholeFrame(), 29);
    EXPECT_EQ(r.entered.size(), 29u);
}

TEST(FrameClock, AbandonedStepLeavesTheClockAlone) {
    // A bare clock is used because the callback in ClockRun accepts every frame.
    FrameClock clock;
    clock.playing = true;
    std::vector<int> entered;
    bool done = ssba::advanceFrameClock(clock, 5.0f / 30, 30, 30,
                                        [&](int f) {
                                            entered.push_back(f);
                                            if (f == 2) clock.frameNo = 0.0f;  // e.g. restarted by the callback
                                            return f < 2;
                                        },
                                        [] {});
    EXPECT_FALSE(done);
    EXPECT_EQ(entered, (std::vector<int>{1, 2}));
    // Once the callback returns false, the advance must not write its own position back, or it
    // would undo the restart at 0.
    EXPECT_EQ(clock.frameNo, 0.0f);
}

TEST(FrameClock, FractionIsKept) {
    ClockRun r = started(0);
    r.update(0.25f / 30);
    EXPECT_FLOAT_EQ(r.clock.frameNo, 0.25f);
    r.update(1.0f / 30);
    EXPECT_FLOAT_EQ(r.clock.frameNo, 1.25f);
}

TEST(FrameClock, NotPlayingOrBrokenInputDoesNothing) {
    ClockRun r;
    r.update(1.0f);
    EXPECT_EQ(r.clock.frameNo, 0.0f);
    ClockRun s = started(0);
    // Zero fps or zero frames must leave a playing clock where it is.
    s.update(1.0f, 0, 30);
    s.update(1.0f, 30, 0);
    EXPECT_EQ(s.clock.frameNo, 0.0f);
    ClockRun huge = started(1);
    // About 3e31 frames, far beyond the range of int, must still end in one stop on the last
    // frame.
    huge.update(1.0e30f);
    EXPECT_EQ(huge.stops, 1);
    EXPECT_EQ(huge.clock.wholeFrame(), 29);
}
