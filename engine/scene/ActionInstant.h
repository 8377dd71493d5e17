// Actions that happen at once.
#pragma once

#include <functional>

#include "engine/base/Geometry.h"
#include "engine/scene/Action.h"

namespace engine {

// Duration 0: the first step applies update(1) and the action is done.
class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override { return true; }
    void step(float dt) override;
    void update(float t) override {}
    ActionInstant* copy() override { return nullptr; }
    ActionInstant* reverse() override { return nullptr; }
};

// Does nothing (fills a one-action sequence or spawn).
class ExtraAction : public ActionInstant {
public:
    static ExtraAction* create();
    ExtraAction* copy() override { return create(); }
    ExtraAction* reverse() override { return create(); }
};

class Show : public ActionInstant {
public:
    static Show* create();
    void update(float t) override;
    Show* copy() override;
    ActionInstant* reverse() override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    void update(float t) override;
    Hide* copy() override;
    ActionInstant* reverse() override;
};

class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();
    void update(float t) override;
    ToggleVisibility* copy() override;
};

class Place : public ActionInstant {
public:
    static Place* create(const Vec2& position);
    void update(float t) override;
    Place* copy() override;

private:
    Vec2 m_position;
};

// Removes the target from its parent (with cleanup by default).
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    void update(float t) override;
    RemoveSelf* copy() override;

private:
    bool m_cleanup = true;
};

// Calls a selector on a weakly held target, or a function. A callback whose
// target is gone is skipped.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(Ref* target, SEL_CallFunc selector);
    static CallFunc* create(std::function<void()> function);
    void update(float t) override;
    CallFunc* copy() override;

protected:
    virtual void execute();
    WeakRef<Ref> m_callTarget;
    SEL_CallFunc m_selector = nullptr;
    std::function<void()> m_function;
};

// Calls target->selector(node).
class CallFuncN : public ActionInstant {
public:
    static CallFuncN* create(Ref* target, SEL_CallFuncN selector);
    static CallFuncN* create(std::function<void(Node*)> function);
    void update(float t) override;
    CallFuncN* copy() override;

private:
    WeakRef<Ref> m_callTarget;
    SEL_CallFuncN m_selector = nullptr;
    std::function<void(Node*)> m_function;
};

// Calls target->selector(node, data).
class CallFuncND : public ActionInstant {
public:
    static CallFuncND* create(Ref* target, SEL_CallFuncND selector, void* data);
    void update(float t) override;
    CallFuncND* copy() override;

private:
    WeakRef<Ref> m_callTarget;
    SEL_CallFuncND m_selector = nullptr;
    void* m_data = nullptr;
};

// Calls target->selector(object); the object is retained by the action.
class CallFuncO : public ActionInstant {
public:
    static CallFuncO* create(Ref* target, SEL_CallFuncO selector, Ref* object);
    ~CallFuncO() override;
    void update(float t) override;
    CallFuncO* copy() override;
    Ref* getObject() const { return m_object; }

private:
    WeakRef<Ref> m_callTarget;
    SEL_CallFuncO m_selector = nullptr;
    Ref* m_object = nullptr;
};

}  // namespace engine
