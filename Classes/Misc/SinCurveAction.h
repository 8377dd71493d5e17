// A sinusoidal wobble of a node's position (the battle shakes a base with it).
// The node goes back to where it started when the action is destroyed, that
// is after it ended or was stopped.
#pragma once

#include "engine/scene/ActionInterval.h"

namespace engine {
class Node;
}

class SinCurveAction : public engine::ActionInterval {
public:
    // duration in seconds, frequency in cycles per second, amplitudes in points.
    static SinCurveAction* create(float duration, float frequency, float amplitudeX, float amplitudeY);
    ~SinCurveAction() override;

    bool initWithDuration(float duration, float frequency, float amplitudeX, float amplitudeY);
    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    // Not supported: both answer null, so the action is only run directly.
    SinCurveAction* copy() override { return nullptr; }
    SinCurveAction* reverse() override { return nullptr; }

private:
    float m_durationCopy = 0.0f;
    float m_angularFactor = 0.0f;
    float m_amplitudeX = 0.0f;
    float m_amplitudeY = 0.0f;
    engine::Node* m_moved = nullptr;  // the target; kept alive by the action's own reference
    float m_startX = 0.0f;
    float m_startY = 0.0f;
};
