/*
 * Runs per-frame updates, then timers, then functions queued for the main thread, once per tick.
 * Each scheduled entry holds a checked reference to its target and a pointer to the pause state
 * shared by everything scheduled for that target. While a tick runs, removal only sets a flag and
 * new updates wait in a side list, so the loops can go on by index; compact() then erases, merges
 * and forgets idle targets. Outside a tick the unschedule calls compact at once.
 */
#include "engine/scene/Scheduler.h"

#include <algorithm>

#include "engine/scene/Node.h"

namespace engine {

namespace {
// Tolerance for float time accumulation (e.g. 30 frames of 1/60 s make 0.5 s).
constexpr double kTimeEpsilon = 1e-5;
}  // namespace

Scheduler::Scheduler() {}
Scheduler::~Scheduler() {}

// ---- targets ----

Scheduler::TargetState* Scheduler::setPaused(Ref* target, bool paused) {
    // Callers keep the returned pointer, so the elements of m_targets must stay at their address
    // while others are added or erased. A state whose reference is dead belongs to an earlier
    // object at the same address and is overwritten in place.
    auto it = m_targets.find(target);
    if (it == m_targets.end() || !it->second.ref.get()) {
        TargetState state;
        state.ref.reset(target);
        state.paused = paused;
        TargetState& kept = m_targets[target];
        kept = state;
        m_targetsChanged = true;
        return &kept;
    }
    it->second.paused = paused;
    return &it->second;
}

bool Scheduler::pausedNow(Ref* target) const {
    auto it = m_targets.find(target);
    return it != m_targets.end() && it->second.paused;
}

void Scheduler::pauseTarget(Ref* target) {
    // A target without a state is left alone: the pause is not remembered for entries scheduled
    // later, which bring their own flag.
    auto it = m_targets.find(target);
    if (it != m_targets.end()) it->second.paused = true;
}

void Scheduler::resumeTarget(Ref* target) {
    auto it = m_targets.find(target);
    if (it != m_targets.end()) it->second.paused = false;
}

bool Scheduler::isTargetPaused(Ref* target) const { return pausedNow(target); }

// ---- timers ----

void Scheduler::addTimer(Ref* target, SEL_SCHEDULE selector, const std::string& key,
                         std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                         bool paused) {
    if (!target) return;
    std::shared_ptr<Timer> timer;
    // A live timer with the same target, selector and key is restarted in place and keeps its turn
    // in the list. Checking the reference as well as the address keeps a new object from taking
    // over the timer of a destroyed one.
    for (auto& t : m_timers) {
        if (!t->removed && t->raw == target && t->target.get() == target && t->selector == selector &&
            t->key == key) {
            timer = t;
            break;
        }
    }
    if (!timer) {
        timer = std::make_shared<Timer>();
        timer->target.reset(target);
        timer->raw = target;
        timer->selector = selector;
        timer->key = key;
        m_timers.push_back(timer);
    }
    timer->callback = std::move(callback);
    timer->interval = interval < 0 ? 0 : interval;
    timer->delay = delay < 0 ? 0 : delay;
    // Without a delay the first firing comes after one interval, not at once.
    timer->useDelay = delay > 0;
    timer->repeat = repeat;
    timer->timesExecuted = 0;
    timer->elapsed = 0;
    // Marks the tick that started the timer, so that update() skips it until the next one.
    timer->addedInTick = m_updating ? m_tick : 0;
    // The flag applies to the whole target: scheduling one timer with paused false also resumes
    // its other timers and its per-frame update.
    timer->state = setPaused(target, paused);
}

void Scheduler::scheduleSelector(SEL_SCHEDULE selector, Ref* target, float interval, unsigned repeat, float delay,
                                 bool paused) {
    if (!selector) return;
    addTimer(target, selector, std::string(), nullptr, interval, repeat, delay, paused);
}

void Scheduler::scheduleSelector(SEL_SCHEDULE selector, Ref* target, float interval, bool paused) {
    scheduleSelector(selector, target, interval, kRepeatForeverTimer, 0.0f, paused);
}

void Scheduler::schedule(std::function<void(float)> callback, Ref* target, const std::string& key, float interval,
                         unsigned repeat, float delay, bool paused) {
    // Callback timers need a key and have no selector, while selector timers have an empty key, so
    // neither kind can match or cancel the other.
    if (!callback || key.empty()) return;
    addTimer(target, nullptr, key, std::move(callback), interval, repeat, delay, paused);
}

void Scheduler::unscheduleSelector(SEL_SCHEDULE selector, Ref* target) {
    for (auto& t : m_timers) {
        if (!t->removed && t->raw == target && t->selector == selector && t->key.empty()) t->removed = true;
    }
    if (!m_updating) compact();
}

void Scheduler::unschedule(const std::string& key, Ref* target) {
    for (auto& t : m_timers) {
        if (!t->removed && t->raw == target && t->selector == nullptr && t->key == key) t->removed = true;
    }
    if (!m_updating) compact();
}

bool Scheduler::isScheduled(SEL_SCHEDULE selector, Ref* target) const {
    for (const auto& t : m_timers) {
        // The reference is checked because a destroyed target's timer stays listed until the next
        // compact().
        if (!t->removed && t->raw == target && t->target.get() && t->selector == selector && t->key.empty())
            return true;
    }
    return false;
}

bool Scheduler::isScheduled(const std::string& key, Ref* target) const {
    for (const auto& t : m_timers) {
        if (!t->removed && t->raw == target && t->target.get() && !t->selector && t->key == key) return true;
    }
    return false;
}

// ---- per-frame updates ----

void Scheduler::scheduleUpdate(Ref* target, std::function<void(float)> callback, int priority, bool paused) {
    if (!target || !callback) return;
    auto match = [target](const std::shared_ptr<UpdateEntry>& e) {
        return !e->removed && e->raw == target && e->target.get() == target;
    };
    // A second call for the same target changes only the pause state; the new callback and
    // priority are dropped.
    for (auto& e : m_updates) {
        if (match(e)) {
            e->state = setPaused(target, paused);
            return;  // one per-frame update per target
        }
    }
    for (auto& e : m_updatesToAdd) {
        if (match(e)) {
            e->state = setPaused(target, paused);
            return;
        }
    }
    auto entry = std::make_shared<UpdateEntry>();
    entry->target.reset(target);
    entry->raw = target;
    entry->callback = std::move(callback);
    entry->priority = priority;
    entry->sequence = ++m_updateSequence;
    entry->state = setPaused(target, paused);
    if (m_updating) {
        m_updatesToAdd.push_back(entry);
    } else {
        // Keeps the list in ascending priority, equals in order of arrival: adding priority 0 to
        // 0, 0, 5 inserts at index 2.
        auto it = std::upper_bound(m_updates.begin(), m_updates.end(), entry,
                                   [](const std::shared_ptr<UpdateEntry>& a, const std::shared_ptr<UpdateEntry>& b) {
                                       return a->priority < b->priority;
                                   });
        m_updates.insert(it, entry);
    }
}

void Scheduler::scheduleUpdateForTarget(Node* target, int priority, bool paused) {
    if (!target) return;
    WeakRef<Node> weak(target);
    scheduleUpdate(
        target,
        [weak](float dt) {
            if (Node* node = weak.get()) node->update(dt);
        },
        priority, paused);
}

void Scheduler::unscheduleUpdateForTarget(Ref* target) {
    for (auto& e : m_updates) {
        if (e->raw == target) e->removed = true;
    }
    for (auto& e : m_updatesToAdd) {
        if (e->raw == target) e->removed = true;
    }
    if (!m_updating) compact();
}

void Scheduler::unscheduleAllForTarget(Ref* target) {
    if (!target) return;
    for (auto& t : m_timers) {
        if (t->raw == target) t->removed = true;
    }
    unscheduleUpdateForTarget(target);
}

void Scheduler::unscheduleAll() {
    // Timers go whatever their target; per-frame updates with the system priority stay.
    for (auto& t : m_timers) t->removed = true;
    for (auto& e : m_updates) {
        if (e->priority != kSchedulerPrioritySystem) e->removed = true;
    }
    for (auto& e : m_updatesToAdd) {
        if (e->priority != kSchedulerPrioritySystem) e->removed = true;
    }
    if (!m_updating) compact();
}

int Scheduler::timerCount() const {
    int n = 0;
    for (const auto& t : m_timers) n += (!t->removed && t->target.get()) ? 1 : 0;
    return n;
}

int Scheduler::updateCount() const {
    int n = 0;
    for (const auto& e : m_updates) n += (!e->removed && e->target.get()) ? 1 : 0;
    for (const auto& e : m_updatesToAdd) n += (!e->removed && e->target.get()) ? 1 : 0;
    return n;
}

// ---- main-thread queue ----

void Scheduler::performFunctionInMainThread(std::function<void()> function) {
    if (!function) return;
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.push_back(std::move(function));
}

void Scheduler::drainMainThreadQueue() {
    std::vector<std::function<void()>> functions;
    {
        // Taken out under the lock but run without it, so a function may queue another without
        // deadlock; that one waits for the next drain.
        std::lock_guard<std::mutex> lock(m_queueMutex);
        functions.swap(m_queue);
    }
    for (auto& f : functions) f();
}

void Scheduler::discardMainThreadQueue() {
    // Declared before the lock and so destroyed after its release: destructors of captured objects
    // run unlocked and may use the queue.
    std::vector<std::function<void()>> functions;
    std::lock_guard<std::mutex> lock(m_queueMutex);
    functions.swap(m_queue);
}

// ---- tick ----

void Scheduler::runTimer(Timer* timer, float dt) {
    timer->elapsed += dt;
    double due = timer->useDelay ? timer->delay : timer->interval;
    if (timer->elapsed + kTimeEpsilon < due) return;
    // Fires once; carry the overshoot only while it is less than one interval.
    double carry = timer->elapsed - due;
    // With an interval of 1, an elapsed time of 1.25 carries 0.25 into the next round; 2.5 would
    // carry 1.5, which is reset to 0, so missed firings are not made up. A negative carry comes
    // from firing within the tolerance.
    if (carry < 0 || carry >= timer->interval) carry = 0;
    timer->elapsed = carry;
    timer->useDelay = false;
    // Compares the firings before this one: repeat 0 fires once, repeat 2 fires three times, the
    // last when timesExecuted is 2.
    bool last = timer->repeat != kRepeatForeverTimer && timer->timesExecuted >= timer->repeat;
    ++timer->timesExecuted;
    // Set before the callback: if that schedules the same timer again, addTimer() skips this one
    // and makes a new one.
    if (last) timer->removed = true;

    Ref* target = timer->target.get();
    if (!target) {
        timer->removed = true;
        return;
    }
    target->retain();  // alive through its own callback
    if (timer->selector) {
        (target->*(timer->selector))(dt);
    } else if (timer->callback) {
        auto callback = timer->callback;  // the timer may be re-scheduled inside
        // Gets this tick's scaled step, not the time since the last firing.
        callback(dt);
    }
    target->release();
}

void Scheduler::update(float dt) {
    if (m_updating) return;  // no nested ticks
    m_updating = true;
    ++m_tick;
    dt *= m_timeScale;

    // Per-frame updates; entries added now wait for the next tick.
    // Nothing drops an entry or its target's state while the tick runs (only
    // a pass after it does), so the entries are used through plain pointers.
    std::size_t updateCountNow = m_updates.size();
    for (std::size_t i = 0; i < updateCountNow; ++i) {
        UpdateEntry* entry = m_updates[i].get();
        // Read on each pass, since an earlier callback in this tick may have unscheduled this
        // entry.
        if (entry->removed) continue;
        Ref* target = entry->target.get();
        if (!target) {
            entry->removed = true;
            continue;
        }
        if (entry->state->paused) continue;
        target->retain();
        // The entry is held above and its callback is never replaced.
        entry->callback(dt);
        target->release();
    }

    // Timers in scheduling order; timers added or restarted in this tick wait.
    std::size_t timerCountNow = m_timers.size();
    for (std::size_t i = 0; i < timerCountNow; ++i) {
        Timer* timer = m_timers[i].get();
        // The count alone does not hold back timers added by the updates above or restarted in
        // place, hence the tick test.
        if (timer->removed || timer->addedInTick == m_tick) continue;
        if (!timer->target.get()) {
            timer->removed = true;
            continue;
        }
        // A paused timer gathers no time and later goes on from its old elapsed value.
        if (timer->state->paused) continue;
        runTimer(timer, dt);
    }

    // Still inside the tick, so what these functions schedule or remove is settled by the
    // compact() below.
    drainMainThreadQueue();

    m_updating = false;
    compact();
}

void Scheduler::compact() {
    const std::size_t timersBefore = m_timers.size(), updatesBefore = m_updates.size();
    m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(),
                                  [](const std::shared_ptr<Timer>& t) { return t->removed || !t->target.get(); }),
                   m_timers.end());
    m_updates.erase(std::remove_if(m_updates.begin(), m_updates.end(),
                                   [](const std::shared_ptr<UpdateEntry>& e) {
                                       return e->removed || !e->target.get();
                                   }),
                    m_updates.end());
    for (auto& entry : m_updatesToAdd) {
        if (entry->removed || !entry->target.get()) continue;
        auto it = std::upper_bound(m_updates.begin(), m_updates.end(), entry,
                                   [](const std::shared_ptr<UpdateEntry>& a, const std::shared_ptr<UpdateEntry>& b) {
                                       return a->priority < b->priority;
                                   });
        m_updates.insert(it, entry);
    }
    // A waiting entry counts as a change too: one update dropped and one merged leave the size as
    // it was.
    const bool entriesChanged =
        m_timers.size() != timersBefore || m_updates.size() != updatesBefore || !m_updatesToAdd.empty();
    m_updatesToAdd.clear();
    // Forget targets that have nothing scheduled any more. After a pass every
    // target left has a live reference and something scheduled; only a new
    // target or an entry dropped (which a destroyed target's entries are)
    // can change that, so without either there is nothing to forget.
    if (!entriesChanged && !m_targetsChanged) return;
    m_targetsChanged = false;
    std::vector<Ref*>& used = m_usedTargets;  // kept from pass to pass: no allocation once grown
    used.clear();
    for (const auto& t : m_timers) used.push_back(t->raw);
    for (const auto& e : m_updates) used.push_back(e->raw);
    std::sort(used.begin(), used.end());
    for (auto it = m_targets.begin(); it != m_targets.end();) {
        // No timer or update still points to a state erased here: both lists were purged above,
        // and `used` is built from what is left.
        if (std::binary_search(used.begin(), used.end(), it->first) && it->second.ref.get()) {
            ++it;
        } else {
            it = m_targets.erase(it);
        }
    }
}

}  // namespace engine
