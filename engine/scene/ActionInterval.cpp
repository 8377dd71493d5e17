/*
 * Actions that change a node over time, and the containers that combine them. step turns frame
 * time into progress from 0 to 1, and update applies that progress. Sequence, Spawn and Repeat
 * pass progress to their children through update, so those children's own clocks do not advance;
 * RepeatForever steps its inner action instead. The move, jump, scale, rotate, tint and FadeTo
 * actions record the node's state in startWithTarget and compute every frame from it, so starting
 * must come before updating.
 */
#include "engine/scene/ActionInterval.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/scene/ActionInstant.h"
#include "engine/scene/Node.h"

namespace engine {

// ---- ActionInterval ----

bool ActionInterval::initWithDuration(float duration) {
    // A zero duration would divide by zero; such actions finish on their first step.
    m_duration = duration > FLT_EPSILON ? duration : FLT_EPSILON;
    m_elapsed = 0.0f;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    // RepeatForever relies on this reset: without it a restarted inner action would still count as
    // done.
    m_elapsed = 0.0f;
}

namespace {
// Frame times do not add up exactly (60 x 1/60 s may fall short of 1 s by a
// few ulps): that close to the end counts as the end.
constexpr float kEndTolerance = 1e-5f;
}  // namespace

void ActionInterval::step(float dt) {
    m_elapsed += dt;
    // With a duration of 2 s and 0.5 s elapsed, t is 0.25. Near the end t becomes exactly 1, which
    // a sequence ending in an instant action needs in order to run it.
    float t = m_elapsed + kEndTolerance >= m_duration ? 1.0f : m_elapsed / std::max(m_duration, FLT_EPSILON);
    update(std::max(0.0f, std::min(1.0f, t)));
}

// Uses the same tolerance as step, so an action that has just been given t = 1 also reports that
// it is done.
bool ActionInterval::isDone() const { return m_elapsed + kEndTolerance >= m_duration; }

// ---- DelayTime ----

DelayTime* DelayTime::create(float duration) {
    auto* a = new DelayTime();
    return autoreleasedAction(a, a->initWithDuration(duration));
}
DelayTime* DelayTime::copy() { return create(m_duration); }
DelayTime* DelayTime::reverse() { return create(m_duration); }

// ---- Sequence ----

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    auto* a = new Sequence();
    return autoreleasedAction(a, a->initWithTwoActions(one, two));
}

// Reads up to the first null: {a, null, b} gives a sequence of a alone, and a list that is empty
// or starts with null gives null.
Sequence* Sequence::createFromList(const std::vector<FiniteTimeAction*>& list) {
    std::vector<FiniteTimeAction*> actions;
    for (FiniteTimeAction* a : list) {
        if (!a) break;
        actions.push_back(a);
    }
    return create(actions);
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    if (actions.empty()) return nullptr;
    FiniteTimeAction* prev = actions[0];
    // A sequence has exactly two slots, so a single action is paired with one that does nothing.
    if (actions.size() == 1) return createWithTwoActions(prev, ExtraAction::create());
    // Folds the list to the left: {a, b, c} becomes ((a, b), c). A null entry makes its pair null,
    // and then every later pair too, so the result is null.
    for (std::size_t i = 1; i < actions.size(); ++i) prev = createWithTwoActions(prev, actions[i]);
    // The cast holds because at least one pair was built above, so prev is a Sequence or null.
    return static_cast<Sequence*>(prev);
}

bool Sequence::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    if (!one || !two) return false;
    initWithDuration(one->getDuration() + two->getDuration());
    m_actions[0] = one;
    m_actions[1] = two;
    // Each slot takes its own reference, which keeps the count balanced even if the same action is
    // passed twice.
    one->retain();
    two->retain();
    return true;
}

Sequence::~Sequence() {
    if (m_actions[0]) m_actions[0]->release();
    if (m_actions[1]) m_actions[1]->release();
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    float total = m_actions[0]->getDuration() + m_actions[1]->getDuration();
    // m_split is the share of t that belongs to the first action: 1 s followed by 3 s gives 0.25.
    m_split = total > FLT_EPSILON ? m_actions[0]->getDuration() / total : 1.0f;
    // For two instant actions a split of 0 makes the very first update choose the second one,
    // after running the first in full.
    if (m_actions[0]->getDuration() <= 0.0f && m_actions[1]->getDuration() <= 0.0f) m_split = 0.0f;
    // -1 means that neither action has been started in this run.
    m_last = -1;
}

void Sequence::stop() {
    // Before the first update there is no running child. Afterwards just the current one can need
    // stopping, since update stops the other at the handover.
    if (m_last >= 0 && m_actions[m_last] && !m_actions[m_last]->isStopped()) m_actions[m_last]->stop();
    ActionInterval::stop();
}

void Sequence::update(float t) {
    Node* target = m_target;
    if (!target) return;
    target->retain();  // the sequence may remove its own target on the way
    int found;
    float newT;
    // With m_split = 0.25, t = 0.1 gives the first action 0.4, and t = 0.5 gives the second 0.25 /
    // 0.75, about 0.33.
    if (t < m_split) {
        found = 0;
        newT = m_split > 0.0f ? t / m_split : 1.0f;
    } else {
        found = 1;
        // The split is 1 when the second action is instant. The test avoids dividing by zero, and
        // the action runs once t reaches 1.
        newT = m_split >= 1.0f ? 1.0f : (t - m_split) / (1.0f - m_split);
    }
    if (found == 1) {
        // A leading instant action comes this way too: its split is 0, so the first update already
        // chooses the second action.
        if (m_last == -1) {
            // The first action was skipped over in one step: run it entirely.
            m_actions[0]->startWithTarget(target);
            m_actions[0]->update(1.0f);
            m_actions[0]->stop();
        } else if (m_last == 0) {
            // The last frame may have left the first action short of its end. Finishing it before
            // the second one starts matters, because the second records the node's state as its
            // own start.
            m_actions[0]->update(1.0f);
            m_actions[0]->stop();
        }
    } else if (m_last == 1) {
        // t has moved back across the split: the second action is put back to its start and
        // stopped before the first is started again below.
        m_actions[1]->update(0.0f);
        m_actions[1]->stop();
    }
    // An instant action that already ran is not run again.
    if (!m_stopped && !(found == m_last && m_actions[found]->isDone())) {
        if (found != m_last) m_actions[found]->startWithTarget(target);
        m_actions[found]->update(newT);
    }
    m_last = found;
    target->release();
}

Sequence* Sequence::copy() {
    auto* one = m_actions[0]->copy();
    auto* two = m_actions[1]->copy();
    // A child that cannot be copied makes the whole copy null. The other child's copy is
    // autoreleased, so nothing leaks.
    if (!one || !two) return nullptr;
    return createWithTwoActions(one, two);
}

Sequence* Sequence::reverse() {
    // Both the order and the children are reversed: (a, b) becomes (reverse of b, reverse of a).
    auto* one = m_actions[1]->reverse();
    auto* two = m_actions[0]->reverse();
    // One child without a reverse, such as Place or ToggleVisibility, makes the whole sequence
    // irreversible.
    if (!one || !two) return nullptr;
    return createWithTwoActions(one, two);
}

// ---- Spawn ----

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    auto* a = new Spawn();
    return autoreleasedAction(a, a->initWithTwoActions(one, two));
}

// Reads up to the first null, like Sequence::createFromList.
Spawn* Spawn::createFromList(const std::vector<FiniteTimeAction*>& list) {
    std::vector<FiniteTimeAction*> actions;
    for (FiniteTimeAction* a : list) {
        if (!a) break;
        actions.push_back(a);
    }
    return create(actions);
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    if (actions.empty()) return nullptr;
    FiniteTimeAction* prev = actions[0];
    if (actions.size() == 1) return createWithTwoActions(prev, ExtraAction::create());
    // {a, b, c} becomes ((a, b), c); every pair starts together, so all three run side by side.
    for (std::size_t i = 1; i < actions.size(); ++i) prev = createWithTwoActions(prev, actions[i]);
    return static_cast<Spawn*>(prev);
}

bool Spawn::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    if (!one || !two) return false;
    float d1 = one->getDuration();
    float d2 = two->getDuration();
    initWithDuration(std::max(d1, d2));
    // Pad the shorter one so both last the whole duration.
    if (d1 > d2) {
        two = Sequence::createWithTwoActions(two, DelayTime::create(d1 - d2));
    } else if (d2 > d1) {
        // For 1 s and 3 s, the first becomes a sequence of itself and a 2 s delay. At t = 0.5,
        // which is 1.5 s, it has already finished and is in its delay.
        one = Sequence::createWithTwoActions(one, DelayTime::create(d2 - d1));
    }
    m_one = one;
    m_two = two;
    // Retained after the padding, so that the reference is on the autoreleased sequence when one
    // was made, and not just on the action inside it.
    m_one->retain();
    m_two->retain();
    return true;
}

Spawn::~Spawn() {
    if (m_one) m_one->release();
    if (m_two) m_two->release();
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_one->startWithTarget(target);
    m_two->startWithTarget(target);
}

void Spawn::stop() {
    if (!m_one->isStopped()) m_one->stop();
    if (!m_two->isStopped()) m_two->stop();
    ActionInterval::stop();
}

void Spawn::update(float t) {
    Node* target = m_target;
    if (!target) return;
    // The first child may remove the node from its parent; this reference keeps it alive for the
    // rest of the update.
    target->retain();
    m_one->update(t);
    // If the first child caused this spawn to be stopped, the second must not touch the node any
    // more.
    if (!m_stopped) m_two->update(t);
    target->release();
}

Spawn* Spawn::copy() {
    auto* one = m_one->copy();
    auto* two = m_two->copy();
    if (!one || !two) return nullptr;
    return createWithTwoActions(one, two);
}

Spawn* Spawn::reverse() {
    // A padded child reverses into its delay followed by the reversed action, so actions that
    // began together now end together.
    auto* one = m_one->reverse();
    auto* two = m_two->reverse();
    if (!one || !two) return nullptr;
    return createWithTwoActions(one, two);
}

// ---- Repeat ----

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    auto* a = new Repeat();
    return autoreleasedAction(a, a->initWithAction(action, times));
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned times) {
    // Zero repeats is refused like a null action, and create then returns null.
    if (!action || times == 0) return false;
    initWithDuration(action->getDuration() * static_cast<float>(times));
    m_inner = action;
    m_inner->retain();
    m_times = times;
    // An instant action applies its whole effect on any update, so update has to know not to send
    // it partial progress between runs.
    m_innerIsInstant = dynamic_cast<ActionInstant*>(action) != nullptr;
    return true;
}

Repeat::~Repeat() {
    if (m_inner) m_inner->release();
}

void Repeat::startWithTarget(Node* target) {
    m_total = 0;
    ActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void Repeat::stop() {
    // After the last run update has already stopped the inner action, and the check avoids
    // stopping it twice.
    if (!m_inner->isStopped()) m_inner->stop();
    ActionInterval::stop();
}

void Repeat::update(float t) {
    Node* target = m_target;
    if (!target) return;
    target->retain();
    // Measures progress in runs: with 3 repeats, t = 0.5 gives 1.5, so one run is finished and the
    // second is half done.
    double position = static_cast<double>(t) * m_times;
    // The small addition counts a product such as 1.9999999 as two finished runs, and the minimum
    // keeps the count within m_times.
    unsigned finished = static_cast<unsigned>(std::min<double>(std::floor(position + 1e-6), m_times));
    // One long frame may complete several runs. Each still gets its own final update, stop and
    // restart, so relative moves add up and callbacks fire once per run.
    while (m_total < finished && !m_stopped) {
        m_inner->update(1.0f);
        m_inner->stop();
        ++m_total;
        // Not restarted after the last run, which leaves the inner action stopped at its end.
        if (m_total < m_times && !m_stopped) m_inner->startWithTarget(target);
    }
    if (m_total < m_times && !m_innerIsInstant && !m_stopped) {
        float local = static_cast<float>(position - m_total);
        // When the tolerance has counted a run slightly early, local is just below 0 and the clamp
        // brings it back.
        m_inner->update(std::max(0.0f, std::min(1.0f, local)));
    }
    target->release();
}

// Counts runs instead of elapsed time, so the answer is also right inside a Sequence, which
// updates this action without stepping it.
bool Repeat::isDone() const { return m_total >= m_times; }

Repeat* Repeat::copy() {
    auto* inner = m_inner->copy();
    return inner ? create(inner, m_times) : nullptr;
}

Repeat* Repeat::reverse() {
    auto* inner = m_inner->reverse();
    return inner ? create(inner, m_times) : nullptr;
}

// ---- RepeatForever ----

RepeatForever* RepeatForever::create(ActionInterval* action) {
    auto* a = new RepeatForever();
    return autoreleasedAction(a, a->initWithAction(action));
}

bool RepeatForever::initWithAction(ActionInterval* action) {
    if (!action) return false;
    m_inner = action;
    m_inner->retain();
    // The duration is that of a single pass.
    initWithDuration(action->getDuration());
    return true;
}

RepeatForever::~RepeatForever() {
    if (m_inner) m_inner->release();
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void RepeatForever::stop() {
    if (!m_inner->isStopped()) m_inner->stop();
    ActionInterval::stop();
}

void RepeatForever::step(float dt) {
    Node* target = m_target;
    if (!target) return;
    target->retain();
    m_elapsed += dt;
    // Stepped rather than updated, so the inner action keeps its own clock; both the isDone test
    // and the carried time depend on it.
    m_inner->step(dt);
    if (m_inner->isDone() && !m_stopped) {
        // Restart, carrying the time past the end (once per step).
        float carry = m_inner->getElapsed() - m_inner->getDuration();
        m_inner->stop();
        if (!m_stopped) {
            m_inner->startWithTarget(target);
            // A 1 s action at 0.9 s that is stepped by 0.3 s carries 0.2 s into the new pass. A
            // carry of a whole pass or more is dropped, so one step begins at most one new pass.
            if (carry > 0.0f && carry < m_inner->getDuration()) m_inner->step(carry);
        }
    }
    target->release();
}

RepeatForever* RepeatForever::copy() {
    auto* inner = m_inner->copy();
    return inner ? create(inner) : nullptr;
}

RepeatForever* RepeatForever::reverse() {
    auto* inner = m_inner->reverse();
    return inner ? create(inner) : nullptr;
}

// ---- MoveTo / MoveBy ----

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* a = new MoveTo();
    return autoreleasedAction(a, a->initWithDuration(duration, position));
}
bool MoveTo::initWithDuration(float duration, const Vec2& position) {
    ActionInterval::initWithDuration(duration);
    m_end = position;
    return true;
}
void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target->getPosition();
    // The end is fixed and the start is known just now, so the distance is worked out at each
    // start.
    m_delta = m_end - m_start;
}
void MoveTo::update(float t) {
    if (m_target) m_target->setPosition(m_start + m_delta * t);
}
// Copies take the settings and not the progress, so a copy of a running action begins afresh.
MoveTo* MoveTo::copy() { return create(m_duration, m_end); }

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    auto* a = new MoveBy();
    return autoreleasedAction(a, a->initWithDuration(duration, delta));
}
bool MoveBy::initWithDuration(float duration, const Vec2& delta) {
    ActionInterval::initWithDuration(duration);
    m_delta = delta;
    return true;
}
void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Read again at each start, so under Repeat every run moves on from where the last one ended.
    m_start = target->getPosition();
}
void MoveBy::update(float t) {
    if (m_target) m_target->setPosition(m_start + m_delta * t);
}
MoveBy* MoveBy::copy() { return create(m_duration, m_delta); }
MoveBy* MoveBy::reverse() { return create(m_duration, -m_delta); }

// ---- JumpBy / JumpTo ----

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, unsigned jumps) {
    auto* a = new JumpBy();
    return autoreleasedAction(a, a->initWithDuration(duration, delta, height, jumps));
}
bool JumpBy::initWithDuration(float duration, const Vec2& delta, float height, unsigned jumps) {
    ActionInterval::initWithDuration(duration);
    m_delta = delta;
    m_height = height;
    m_jumps = jumps;
    return true;
}
void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target->getPosition();
}
void JumpBy::update(float t) {
    if (!m_target) return;
    // frac is the position within the current jump. With 2 jumps, t = 0.25 gives 0.5, where 4 *
    // frac * (1 - frac) is 1 and the node is at full height above the line. With 0 jumps frac
    // stays 0 and the path is straight.
    double frac = std::fmod(static_cast<double>(t) * m_jumps, 1.0);
    if (t >= 1.0f) frac = 0.0;
    float y = static_cast<float>(m_height * 4.0 * frac * (1.0 - frac)) + m_delta.y * t;
    float x = m_delta.x * t;
    m_target->setPosition(m_start + Vec2(x, y));
}
JumpBy* JumpBy::copy() { return create(m_duration, m_delta, m_height, m_jumps); }
// Just the travel is negated; the height keeps its sign, so the way back arcs in the same
// direction.
JumpBy* JumpBy::reverse() { return create(m_duration, -m_delta, m_height, m_jumps); }

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, unsigned jumps) {
    auto* a = new JumpTo();
    bool ok = a->initWithDuration(duration, position, height, jumps);
    // The initialiser has stored the position as a delta. startWithTarget replaces that delta,
    // while m_end keeps the destination for later starts and for copies.
    a->m_end = position;
    return autoreleasedAction(a, ok);
}
void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    // Must follow the base call, which records m_start.
    m_delta = m_end - m_start;
}
JumpTo* JumpTo::copy() { return create(m_duration, m_end, m_height, m_jumps); }

// ---- ScaleTo / ScaleBy ----

ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }
ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* a = new ScaleTo();
    return autoreleasedAction(a, a->initWithDuration(duration, scaleX, scaleY));
}
bool ScaleTo::initWithDuration(float duration, float scaleX, float scaleY) {
    ActionInterval::initWithDuration(duration);
    m_endX = scaleX;
    m_endY = scaleY;
    return true;
}
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_startX = target->getScaleX();
    m_startY = target->getScaleY();
}
void ScaleTo::update(float t) {
    if (!m_target) return;
    m_target->setScaleX(m_startX + (m_endX - m_startX) * t);
    m_target->setScaleY(m_startY + (m_endY - m_startY) * t);
}
ScaleTo* ScaleTo::copy() { return create(m_duration, m_endX, m_endY); }

ScaleBy* ScaleBy::create(float duration, float scale) { return create(duration, scale, scale); }
ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) {
    auto* a = new ScaleBy();
    bool ok = a->initWithDuration(duration, scaleX, scaleY);
    // The factors are kept apart from m_endX and m_endY, which every start overwrites; copy and
    // reverse need the factors themselves.
    a->m_byX = scaleX;
    a->m_byY = scaleY;
    return autoreleasedAction(a, ok);
}
void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    // Needs the start scale recorded by the base call: a factor of 2 on a node at 1.5 ends at 3.
    m_endX = m_startX * m_byX;
    m_endY = m_startY * m_byY;
}
ScaleBy* ScaleBy::copy() { return create(m_duration, m_byX, m_byY); }
ScaleBy* ScaleBy::reverse() {
    // A factor of 0 has no inverse, so such an action cannot be reversed; a factor of 2 reverses
    // to 0.5.
    if (m_byX == 0.0f || m_byY == 0.0f) return nullptr;
    return create(m_duration, 1.0f / m_byX, 1.0f / m_byY);
}

// ---- RotateTo / RotateBy ----

RotateTo* RotateTo::create(float duration, float degrees) {
    auto* a = new RotateTo();
    return autoreleasedAction(a, a->initWithDuration(duration, degrees));
}
bool RotateTo::initWithDuration(float duration, float degrees) {
    ActionInterval::initWithDuration(duration);
    m_end = degrees;
    return true;
}
void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Whole turns are dropped: a node at 370 degrees starts from 10, which looks the same but
    // changes its stored rotation.
    m_start = std::fmod(target->getRotation(), 360.0f);
    // Turning from 350 to 10 degrees gives -340 here, which is corrected to +20 below.
    m_diff = std::fmod(m_end, 360.0f) - m_start;
    // The short way round.
    if (m_diff > 180.0f) m_diff -= 360.0f;
    if (m_diff < -180.0f) m_diff += 360.0f;
}
void RotateTo::update(float t) {
    if (m_target) m_target->setRotation(m_start + m_diff * t);
}
RotateTo* RotateTo::copy() { return create(m_duration, m_end); }

RotateBy* RotateBy::create(float duration, float degrees) {
    auto* a = new RotateBy();
    return autoreleasedAction(a, a->initWithDuration(duration, degrees));
}
bool RotateBy::initWithDuration(float duration, float degrees) {
    ActionInterval::initWithDuration(duration);
    m_angle = degrees;
    return true;
}
void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Unlike RotateTo, nothing is reduced to one turn, so an angle of 720 spins the node twice.
    m_start = target->getRotation();
}
void RotateBy::update(float t) {
    if (m_target) m_target->setRotation(m_start + m_angle * t);
}
RotateBy* RotateBy::copy() { return create(m_duration, m_angle); }
RotateBy* RotateBy::reverse() { return create(m_duration, -m_angle); }

// ---- fades ----

namespace {
// Clamps before the cast because converting an out-of-range float to uint8_t is undefined. Rounds
// to nearest, so 127.5 becomes 128.
uint8_t toByte(float v) {
    if (v <= 0.0f) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<uint8_t>(v + 0.5f);
}
}  // namespace

FadeIn* FadeIn::create(float duration) {
    auto* a = new FadeIn();
    return autoreleasedAction(a, a->initWithDuration(duration));
}
void FadeIn::update(float t) {
    // Begins at opacity 0 whatever the node had before; FadeTo is the one that begins at the
    // current value.
    if (m_target) m_target->setOpacity(toByte(255.0f * t));
}
FadeIn* FadeIn::copy() { return create(m_duration); }
ActionInterval* FadeIn::reverse() { return FadeOut::create(m_duration); }

FadeOut* FadeOut::create(float duration) {
    auto* a = new FadeOut();
    return autoreleasedAction(a, a->initWithDuration(duration));
}
void FadeOut::update(float t) {
    // Begins at full opacity, so a half-transparent node jumps to 255 first.
    if (m_target) m_target->setOpacity(toByte(255.0f * (1.0f - t)));
}
FadeOut* FadeOut::copy() { return create(m_duration); }
ActionInterval* FadeOut::reverse() { return FadeIn::create(m_duration); }

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* a = new FadeTo();
    return autoreleasedAction(a, a->initWithDuration(duration, opacity));
}
bool FadeTo::initWithDuration(float duration, uint8_t opacity) {
    ActionInterval::initWithDuration(duration);
    m_to = opacity;
    return true;
}
void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_from = target->getOpacity();
}
void FadeTo::update(float t) {
    // From 200 to 100, t = 0.25 gives 175.
    if (m_target) m_target->setOpacity(toByte(m_from + (static_cast<float>(m_to) - m_from) * t));
}
FadeTo* FadeTo::copy() { return create(m_duration, m_to); }

// ---- TintTo ----

TintTo* TintTo::create(float duration, uint8_t r, uint8_t g, uint8_t b) {
    auto* a = new TintTo();
    return autoreleasedAction(a, a->initWithDuration(duration, r, g, b));
}
bool TintTo::initWithDuration(float duration, uint8_t r, uint8_t g, uint8_t b) {
    ActionInterval::initWithDuration(duration);
    m_to = Color3B(r, g, b);
    return true;
}
void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_from = target->getColor();
}
void TintTo::update(float t) {
    if (!m_target) return;
    // Mixes one channel: from 0 to 255 at t = 0.5 gives 127.5, rounded to 128.
    auto mix = [t](uint8_t a, uint8_t b) { return toByte(a + (static_cast<float>(b) - a) * t); };
    m_target->setColor(Color3B(mix(m_from.r, m_to.r), mix(m_from.g, m_to.g), mix(m_from.b, m_to.b)));
}
TintTo* TintTo::copy() { return create(m_duration, m_to.r, m_to.g, m_to.b); }

// ---- Blink ----

Blink* Blink::create(float duration, unsigned times) {
    auto* a = new Blink();
    return autoreleasedAction(a, a->initWithDuration(duration, times));
}
bool Blink::initWithDuration(float duration, unsigned times) {
    ActionInterval::initWithDuration(duration);
    // At least one blink, since update divides by the count.
    m_times = times == 0 ? 1 : times;
    return true;
}
void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Remembered so that stop can restore it, whichever phase the blinking ends in.
    m_originalVisible = target->isVisible();
}
void Blink::stop() {
    if (m_target) m_target->setVisible(m_originalVisible);
    ActionInterval::stop();
}
void Blink::update(float t) {
    if (!m_target) return;
    float slice = 1.0f / static_cast<float>(m_times);
    float m = std::fmod(t, slice);
    // Each slice is hidden in its first half and shown in its second. With 2 blinks a slice is
    // 0.5, so t = 0.1 hides the node and t = 0.3 shows it; t = 1 leaves a remainder of 0 and hides
    // it until stop runs.
    m_target->setVisible(m > slice / 2.0f);
}
Blink* Blink::copy() { return create(m_duration, m_times); }
Blink* Blink::reverse() { return create(m_duration, m_times); }

}  // namespace engine
