// Frame clock of the animation player, kept apart from the node so it can be
// stepped and checked on its own.
//
// The frame number is a real whose whole part is the frame shown. Each update
// moves it by dt / (1 / fps) x step; every frame entered on the way (forward or
// backward, wrapping at the ends) is reported in order, and playback stops when
// the loop count reaches a non-zero loop limit.
#pragma once

#include <cmath>

namespace ssba {

struct FrameClock {
    float frameNo = 0.0f;
    float step = 1.0f;
    int loop = 0;       // plays before stopping; 0 = endless
    int loopCount = 0;  // completed plays
    bool playing = false;

    bool finished() const { return loop != 0 && loopCount >= loop; }
    int wholeFrame() const {
        if (!(frameNo > -1.0e6f)) return frameNo != frameNo ? 0 : -1000000;
        if (frameNo > 1.0e6f) return 1000000;
        return static_cast<int>(frameNo);
    }
};

// Advances `clock` by dt seconds over an animation of `frameCount` frames at
// `fps` frames a second. `enter(frame)` is called for every frame entered, in
// order, and answers whether to go on: false abandons the step at once and
// leaves the clock as the callback left it (e.g. a new animation was set).
// `stop()` is called when the loop limit is reached, before the frame number
// is updated; the stepping ends there. Does nothing when not playing or
// already finished. Answers false when abandoned.
template <class Enter, class Stop>
bool advanceFrameClock(FrameClock& clock, float dt, int fps, int frameCount, Enter&& enter, Stop&& stop) {
    if (!clock.playing || clock.finished() || fps <= 0 || frameCount <= 0) return true;
    float target = clock.frameNo + dt / (1.0f / static_cast<float>(fps)) * clock.step;
    if (!std::isfinite(target)) return true;
    // Bound the step: a huge dt or step can neither overflow nor spin for long.
    const float limit = 1.0e6f;
    if (target > limit) target = limit;
    if (target < -limit) target = -limit;
    int whole = static_cast<int>(target);  // toward zero
    float fraction = target - static_cast<float>(whole);
    int current = clock.wholeFrame();

    if (clock.step >= 0.0f) {
        for (int n = whole - current; n > 0; --n) {
            int next = current + 1;
            if (next >= frameCount) {
                ++clock.loopCount;
                if (clock.finished()) {
                    stop();
                    break;
                }
                next = 0;
            }
            if (!enter(next)) return false;
            current = next;
        }
    } else {
        for (int n = current - whole; n > 0; --n) {
            int next = current - 1;
            if (next < 0) {
                ++clock.loopCount;
                if (clock.finished()) {
                    stop();
                    break;
                }
                next = frameCount - 1;
            }
            if (!enter(next)) return false;
            current = next;
        }
    }
    clock.frameNo = static_cast<float>(current) + fraction;
    return true;
}

}  // namespace ssba
