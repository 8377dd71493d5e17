/*
 * Plays an interval action along a bent time curve. The wrapper runs the clock with the inner
 * action's duration, and each update reshapes t before handing it on, so the inner action is
 * started, updated and stopped here but not stepped. Copy and reverse wrap a copied or reversed
 * inner action in a new easing, and give null when the inner action gives null.
 */
#include "engine/scene/ActionEase.h"

#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

ActionEase::~ActionEase() {
    if (m_inner) m_inner->release();
}

bool ActionEase::initWithAction(ActionInterval* action) {
    // Failing before anything is retained lets create delete the new wrapper and return null.
    if (!action) return false;
    ActionInterval::initWithDuration(action->getDuration());
    m_inner = action;
    m_inner->retain();
    return true;
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void ActionEase::stop() {
    if (!m_inner->isStopped()) m_inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) { m_inner->update(t); }

bool EaseRateAction::initWithAction(ActionInterval* action, float rate) {
    if (!ActionEase::initWithAction(action)) return false;
    m_rate = rate;
    return true;
}

EaseIn* EaseIn::create(ActionInterval* action, float rate) {
    auto* a = new EaseIn();
    return autoreleasedAction(a, a->initWithAction(action, rate));
}
// With rate 2, t = 0.5 gives 0.25: a quarter of the way at half time.
void EaseIn::update(float t) { m_inner->update(std::pow(t, m_rate)); }
EaseIn* EaseIn::copy() {
    auto* inner = m_inner->copy();
    return inner ? create(inner, m_rate) : nullptr;
}
ActionInterval* EaseIn::reverse() {
    auto* inner = m_inner->reverse();
    return inner ? static_cast<ActionInterval*>(EaseOut::create(inner, m_rate)) : nullptr;
}

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
    auto* a = new EaseOut();
    return autoreleasedAction(a, a->initWithAction(action, rate));
}
// A rate of 0 would divide by zero, so it leaves t as it is. With rate 2, t = 0.25 gives 0.5.
void EaseOut::update(float t) { m_inner->update(m_rate != 0.0f ? std::pow(t, 1.0f / m_rate) : t); }
EaseOut* EaseOut::copy() {
    auto* inner = m_inner->copy();
    return inner ? create(inner, m_rate) : nullptr;
}
ActionInterval* EaseOut::reverse() {
    auto* inner = m_inner->reverse();
    return inner ? static_cast<ActionInterval*>(EaseIn::create(inner, m_rate)) : nullptr;
}

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
    auto* a = new EaseInOut();
    return autoreleasedAction(a, a->initWithAction(action, rate));
}
// With rate 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875; the two halves meet at 0.5.
void EaseInOut::update(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) {
        m_inner->update(0.5f * std::pow(u, m_rate));
    } else {
        m_inner->update(1.0f - 0.5f * std::pow(2.0f - u, m_rate));
    }
}
EaseInOut* EaseInOut::copy() {
    auto* inner = m_inner->copy();
    return inner ? create(inner, m_rate) : nullptr;
}
// The curve is symmetric about its midpoint, so the reverse keeps the same easing and rate.
ActionInterval* EaseInOut::reverse() {
    auto* inner = m_inner->reverse();
    return inner ? static_cast<ActionInterval*>(EaseInOut::create(inner, m_rate)) : nullptr;
}

}  // namespace engine
