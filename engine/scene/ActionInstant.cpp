/*
 * Actions that take effect in one update: visibility, position, removal from the parent, and
 * callbacks. A directly run action gets there through step, which ignores dt, while a containing
 * sequence or spawn calls update itself. The effects ignore t, so each update call applies them
 * again and the containers have to avoid extra calls. Callback actions hold references to
 * themselves and to a selector's receiver during the call, because the called code may release
 * either.
 */
#include "engine/scene/ActionInstant.h"

#include "engine/scene/Node.h"

namespace engine {

namespace {
// No initialiser here can fail, so unlike autoreleasedAction this has no null result.
template <class T>
T* autoreleased(T* action) {
    action->autorelease();
    return action;
}
}  // namespace

void ActionInstant::step(float dt) { update(1.0f); }

ExtraAction* ExtraAction::create() { return autoreleased(new ExtraAction()); }

Show* Show::create() { return autoreleased(new Show()); }
void Show::update(float t) {
    if (m_target) m_target->setVisible(true);
}
Show* Show::copy() { return create(); }
// The reverse hides the node whatever its visibility was before Show ran; no earlier state is
// kept.
ActionInstant* Show::reverse() { return Hide::create(); }

Hide* Hide::create() { return autoreleased(new Hide()); }
void Hide::update(float t) {
    if (m_target) m_target->setVisible(false);
}
Hide* Hide::copy() { return create(); }
ActionInstant* Hide::reverse() { return Show::create(); }

ToggleVisibility* ToggleVisibility::create() { return autoreleased(new ToggleVisibility()); }
void ToggleVisibility::update(float t) {
    // Depends on the current state, so a second update would undo the first.
    if (m_target) m_target->setVisible(!m_target->isVisible());
}
ToggleVisibility* ToggleVisibility::copy() { return create(); }

Place* Place::create(const Vec2& position) {
    auto* a = new Place();
    a->m_position = position;
    return autoreleased(a);
}
void Place::update(float t) {
    if (m_target) m_target->setPosition(m_position);
}
Place* Place::copy() { return create(m_position); }

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* a = new RemoveSelf();
    a->m_cleanup = cleanup;
    return autoreleased(a);
}
void RemoveSelf::update(float t) {
    if (!m_target) return;
    Node* target = m_target;
    retain();  // removal with cleanup stops (and may release) this action
    target->removeFromParentAndCleanup(m_cleanup);
    release();
}
RemoveSelf* RemoveSelf::copy() { return create(m_cleanup); }

// ---- callbacks ----

CallFunc* CallFunc::create(Ref* target, SEL_CallFunc selector) {
    auto* a = new CallFunc();
    a->m_callTarget.reset(target);
    a->m_selector = selector;
    return autoreleased(a);
}
CallFunc* CallFunc::create(std::function<void()> function) {
    auto* a = new CallFunc();
    a->m_function = std::move(function);
    return autoreleased(a);
}
void CallFunc::update(float t) { execute(); }
void CallFunc::execute() {
    // The callback may stop or release this action; this reference keeps its members valid until
    // the call returns.
    retain();
    if (m_function) {
        // Each run calls a new copy, so values that a mutable lambda captured by copy start afresh
        // every time.
        auto f = m_function;
        f();
    } else if (Ref* target = m_callTarget.get()) {
        if (m_selector) {
            // The weak reference does not keep the receiver alive, and the callback may drop its
            // last other reference.
            target->retain();
            (target->*m_selector)();
            target->release();
        }
    }
    release();
}
// Copies the members directly because either a function or a receiver with a selector may be set.
CallFunc* CallFunc::copy() {
    auto* a = new CallFunc();
    a->m_callTarget = m_callTarget;
    a->m_selector = m_selector;
    a->m_function = m_function;
    return autoreleased(a);
}

CallFuncN* CallFuncN::create(Ref* target, SEL_CallFuncN selector) {
    auto* a = new CallFuncN();
    a->m_callTarget.reset(target);
    a->m_selector = selector;
    return autoreleased(a);
}
CallFuncN* CallFuncN::create(std::function<void(Node*)> function) {
    auto* a = new CallFuncN();
    a->m_function = std::move(function);
    return autoreleased(a);
}
void CallFuncN::update(float t) {
    retain();
    // As in CallFunc, a function takes precedence over a selector; both are handed the node the
    // action runs on.
    if (m_function) {
        auto f = m_function;
        f(m_target);
    } else if (Ref* target = m_callTarget.get()) {
        if (m_selector) {
            target->retain();
            (target->*m_selector)(m_target);
            target->release();
        }
    }
    release();
}
CallFuncN* CallFuncN::copy() {
    auto* a = new CallFuncN();
    a->m_callTarget = m_callTarget;
    a->m_selector = m_selector;
    a->m_function = m_function;
    return autoreleased(a);
}

CallFuncND* CallFuncND::create(Ref* target, SEL_CallFuncND selector, void* data) {
    auto* a = new CallFuncND();
    a->m_callTarget.reset(target);
    a->m_selector = selector;
    // Stored as a bare pointer and shared with copies, so the data must stay valid until the last
    // of them has run.
    a->m_data = data;
    return autoreleased(a);
}
void CallFuncND::update(float t) {
    Ref* target = m_callTarget.get();
    // Leaves before any retain, so the early return has nothing to balance.
    if (!target || !m_selector) return;
    retain();
    target->retain();
    (target->*m_selector)(m_target, m_data);
    target->release();
    release();
}
// If the receiver is already gone, the copy gets a null one and its update does nothing.
CallFuncND* CallFuncND::copy() { return create(m_callTarget.get(), m_selector, m_data); }

CallFuncO* CallFuncO::create(Ref* target, SEL_CallFuncO selector, Ref* object) {
    auto* a = new CallFuncO();
    a->m_callTarget.reset(target);
    a->m_selector = selector;
    a->m_object = object;
    // A null object is allowed and is passed to the selector as null. Each copy goes through here
    // and takes its own reference.
    if (object) object->retain();
    return autoreleased(a);
}
CallFuncO::~CallFuncO() {
    if (m_object) m_object->release();
}
void CallFuncO::update(float t) {
    Ref* target = m_callTarget.get();
    if (!target || !m_selector) return;
    retain();
    target->retain();
    (target->*m_selector)(m_object);
    target->release();
    release();
}
CallFuncO* CallFuncO::copy() { return create(m_callTarget.get(), m_selector, m_object); }

}  // namespace engine
