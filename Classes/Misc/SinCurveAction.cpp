/*
 * Swings a node along a straight line through its starting point, since both axes share one sine
 * value. Starting the action records the position, each update writes that position plus an
 * offset, and destruction writes the recorded position back.
 */
#include "Misc/SinCurveAction.h"

#include <cmath>

#include "engine/scene/Node.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

SinCurveAction* SinCurveAction::create(float duration, float frequency, float amplitudeX, float amplitudeY) {
    auto* action = new SinCurveAction();
    if (action->initWithDuration(duration, frequency, amplitudeX, amplitudeY)) {
        action->autorelease();
        return action;
    }
    delete action;
    return nullptr;
}

SinCurveAction::~SinCurveAction() {
    // The base action holds a reference to its target until it is destroyed,
    // so the node is still alive here.
    if (m_moved) {
        m_moved->setPositionX(m_startX);
        m_moved->setPositionY(m_startY);
    }
}

bool SinCurveAction::initWithDuration(float duration, float frequency, float amplitudeX, float amplitudeY) {
    if (!engine::ActionInterval::initWithDuration(duration)) return false;
    m_durationCopy = duration;
    // The phase in radians when progress t reaches 1. With 2 cycles per second over 0.5 seconds it
    // is 6.283, one full cycle, so update(0.25) gets a sine of 1 and shifts the node by the full
    // amplitudes.
    m_angularFactor = static_cast<float>(static_cast<double>(frequency) * kTwoPi) * duration;
    m_amplitudeX = amplitudeX;
    m_amplitudeY = amplitudeY;
    return true;
}

void SinCurveAction::startWithTarget(engine::Node* target) {
    engine::ActionInterval::startWithTarget(target);
    m_moved = getTarget();
    if (m_moved) {
        m_startX = m_moved->getPositionX();
        m_startY = m_moved->getPositionY();
    }
}

void SinCurveAction::update(float t) {
    if (!m_moved) return;
    float s = std::sin(t * m_angularFactor);
    // Counted from the recorded start, not the current position, so offsets don't add up from
    // frame to frame.
    m_moved->setPositionX(m_startX + s * m_amplitudeX);
    m_moved->setPositionY(m_startY + s * m_amplitudeY);
}
