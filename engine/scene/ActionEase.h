// Easing wrappers around an interval action.
#pragma once

#include "engine/scene/ActionInterval.h"

namespace engine {

// Base wrapper that passes t through unchanged; subclasses override update to bend it.
class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;
    // Must succeed before the action is started: start, stop and update use the inner action
    // without a null check.
    bool initWithAction(ActionInterval* action);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionInterval* getInnerAction() const { return m_inner; }

protected:
    // Null until initWithAction succeeds, then retained until the wrapper is destroyed.
    ActionInterval* m_inner = nullptr;
};

// Adds the exponent that the curves below read.
class EaseRateAction : public ActionEase {
public:
    bool initWithAction(ActionInterval* action, float rate);
    float getRate() const { return m_rate; }
    // Can be changed while running: the curves read the rate on each update, so the next one uses
    // the new value.
    void setRate(float rate) { m_rate = rate; }

protected:
    float m_rate = 1.0f;
};

// t^rate
class EaseIn : public EaseRateAction {
public:
    static EaseIn* create(ActionInterval* action, float rate);
    void update(float t) override;
    EaseIn* copy() override;
    ActionInterval* reverse() override;
};

// t^(1/rate)
class EaseOut : public EaseRateAction {
public:
    static EaseOut* create(ActionInterval* action, float rate);
    void update(float t) override;
    EaseOut* copy() override;
    ActionInterval* reverse() override;
};

// Ease in for the first half, out for the second.
class EaseInOut : public EaseRateAction {
public:
    static EaseInOut* create(ActionInterval* action, float rate);
    void update(float t) override;
    EaseInOut* copy() override;
    ActionInterval* reverse() override;
};

}  // namespace engine
