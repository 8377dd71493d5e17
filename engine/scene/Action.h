// Action base classes. An action retains its target from startWithTarget
// until it is destroyed, so a finished or stopped action can still touch its
// node in its destructor.
#pragma once

#include "engine/base/Ref.h"

namespace engine {

class Node;

class Action : public Ref {
public:
    Action();
    ~Action() override;

    virtual void startWithTarget(Node* target);
    // Called once when the action finishes or is stopped. The target stays set.
    virtual void stop();
    virtual bool isDone() const { return true; }
    // Advances by dt seconds (the action manager calls this every frame).
    virtual void step(float dt) {}
    // Applies progress t in [0, 1].
    virtual void update(float t) {}
    // A fresh copy (autoreleased), or null when the action cannot be copied.
    virtual Action* copy() { return nullptr; }
    // The reverse action (autoreleased), or null.
    virtual Action* reverse() { return nullptr; }

    Node* getTarget() const { return m_target; }
    Node* getOriginalTarget() const { return m_originalTarget; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    bool isStopped() const { return m_stopped; }

protected:
    void setTargetRetained(Node* target);
    Node* m_target = nullptr;          // retained (one reference for both pointers)
    Node* m_originalTarget = nullptr;
    int m_tag = -1;
    bool m_stopped = false;
};

// An action with a duration (0 for instant actions).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return m_duration; }
    void setDuration(float duration) { m_duration = duration; }
    FiniteTimeAction* reverse() override { return nullptr; }
    FiniteTimeAction* copy() override { return nullptr; }

protected:
    float m_duration = 0.0f;
};

// For create functions: autoreleases a freshly made action whose initialiser
// succeeded, or deletes it and answers null.
template <class T>
T* autoreleasedAction(T* action, bool ok) {
    if (!ok) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

}  // namespace engine
