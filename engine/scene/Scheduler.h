// Frame scheduler: per-frame updates, timers and the main-thread queue.
//
// Timer rules:
//  * A timer counts time from the first tick after it was scheduled (a timer
//    scheduled inside a tick does not see that tick's dt).
//  * It first fires once `delay` has passed (when delay > 0), otherwise once
//    `interval` has passed; then every `interval`. Interval 0 = every tick, so
//    a once-timer with delay 0 fires on the next tick.
//  * A timer fires at most once per tick: after a long tick it fires once and
//    the overshoot carries over only while it is shorter than one interval
//    (no catch-up bursts).
//  * `repeat` is the number of extra firings: 0 fires once, kRepeatForever never stops.
//  * Scheduling the same target+selector again updates that timer (interval,
//    repeat, delay) and restarts its countdown instead of adding a second timer.
//  * Targets are held weakly: timers and updates of a destroyed target are dropped.
//    While a callback runs its target is kept alive, and timers may be added or
//    removed (also the running one) from inside callbacks.
//  * The time scale multiplies every dt (updates, actions, timers).
// Tick order: per-frame updates by priority (lower first; the action manager
// runs first of all), then timers in scheduling order, then the functions
// queued for the main thread.
#pragma once

#include <climits>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class Node;

constexpr int kSchedulerPrioritySystem = INT_MIN;

class Scheduler : public Ref {
public:
    Scheduler();
    ~Scheduler() override;

    void update(float dt);

    void setTimeScale(float scale) { m_timeScale = scale; }
    float getTimeScale() const { return m_timeScale; }

    // Member-selector timers (same target+selector = same timer).
    void scheduleSelector(SEL_SCHEDULE selector, Ref* target, float interval, unsigned repeat, float delay,
                          bool paused);
    void scheduleSelector(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);
    void unscheduleSelector(SEL_SCHEDULE selector, Ref* target);
    bool isScheduled(SEL_SCHEDULE selector, Ref* target) const;

    // Function timers named by key (same target+key = same timer).
    void schedule(std::function<void(float)> callback, Ref* target, const std::string& key, float interval,
                  unsigned repeat, float delay, bool paused);
    void unschedule(const std::string& key, Ref* target);
    bool isScheduled(const std::string& key, Ref* target) const;

    // Per-frame update: calls node->update(dt) every tick.
    void scheduleUpdateForTarget(Node* target, int priority, bool paused);
    // Per-frame update with any callback (e.g. the action manager).
    void scheduleUpdate(Ref* target, std::function<void(float)> callback, int priority, bool paused);
    void unscheduleUpdateForTarget(Ref* target);

    void unscheduleAllForTarget(Ref* target);
    // Everything except system-priority updates (the action manager).
    void unscheduleAll();

    void pauseTarget(Ref* target);
    void resumeTarget(Ref* target);
    bool isTargetPaused(Ref* target) const;

    // Thread-safe: queues a function that runs on the main thread in the next tick.
    void performFunctionInMainThread(std::function<void()> function);
    // Runs the queued functions now (the tick does this).
    void drainMainThreadQueue();
    // Drops the queued functions without running them.
    void discardMainThreadQueue();

    // Counts for tests.
    int timerCount() const;
    int updateCount() const;

private:
    struct TargetState;
    struct Timer {
        WeakRef<Ref> target;
        Ref* raw = nullptr;
        TargetState* state = nullptr;  // its target's, in m_targets
        SEL_SCHEDULE selector = nullptr;
        std::string key;
        std::function<void(float)> callback;
        double interval = 0;
        double delay = 0;
        unsigned repeat = kRepeatForeverTimer;
        unsigned timesExecuted = 0;
        double elapsed = 0;
        bool useDelay = false;
        bool removed = false;
        unsigned long addedInTick = 0;
    };
    struct UpdateEntry {
        WeakRef<Ref> target;
        Ref* raw = nullptr;
        TargetState* state = nullptr;  // its target's, in m_targets
        std::function<void(float)> callback;
        int priority = 0;
        unsigned long sequence = 0;
        bool removed = false;
    };
    struct TargetState {
        WeakRef<Ref> ref;
        bool paused = false;
    };
    static constexpr unsigned kRepeatForeverTimer = 0xfffffffeu;

    void addTimer(Ref* target, SEL_SCHEDULE selector, const std::string& key, std::function<void(float)> callback,
                  float interval, unsigned repeat, float delay, bool paused);
    // The target's state, made when it has none (or only one of an object
    // gone); it stays in place until a pass finds nothing scheduled for it.
    TargetState* setPaused(Ref* target, bool paused);
    bool pausedNow(Ref* target) const;
    void runTimer(Timer* timer, float dt);
    void compact();

    std::vector<std::shared_ptr<Timer>> m_timers;
    std::vector<std::shared_ptr<UpdateEntry>> m_updates;
    std::vector<std::shared_ptr<UpdateEntry>> m_updatesToAdd;
    std::unordered_map<Ref*, TargetState> m_targets;
    std::vector<Ref*> m_usedTargets;  // a pass's targets with something scheduled
    float m_timeScale = 1.0f;
    unsigned long m_tick = 0;
    unsigned long m_updateSequence = 0;
    bool m_updating = false;
    bool m_targetsChanged = false;  // a target added or renewed since the last pass over them
    std::mutex m_queueMutex;
    std::vector<std::function<void()>> m_queue;
};

}  // namespace engine
