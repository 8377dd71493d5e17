/*
 * Keeps a control's state flags, decides whether a touch may be claimed, and sends control events
 * to registered handlers. A state change goes through a setter, which stores the flag and calls
 * needsLayout() so a subclass can refresh its look. Sending is built to survive handlers that
 * alter the handler list, remove their target or remove the control itself.
 */
#include "engine/ui/Control.h"

#include "engine/scene/Touch.h"

namespace engine {

const char* controlEventName(ControlEvent event) {
    switch (event) {
        case ControlEvent::TOUCH_DOWN: return "TOUCH_DOWN";
        case ControlEvent::DRAG_INSIDE: return "DRAG_INSIDE";
        case ControlEvent::DRAG_OUTSIDE: return "DRAG_OUTSIDE";
        case ControlEvent::DRAG_ENTER: return "DRAG_ENTER";
        case ControlEvent::DRAG_EXIT: return "DRAG_EXIT";
        case ControlEvent::TOUCH_UP_INSIDE: return "TOUCH_UP_INSIDE";
        case ControlEvent::TOUCH_UP_OUTSIDE: return "TOUCH_UP_OUTSIDE";
        case ControlEvent::TOUCH_CANCEL: return "TOUCH_CANCEL";
        case ControlEvent::VALUE_CHANGED: return "VALUE_CHANGED";
    }
    // Reached for combined flags: TOUCH_DOWN | DRAG_INSIDE has the value 3 and matches no case.
    return "?";
}

Control::Control() {
    m_ignoreAnchorPointForPosition = false;
    m_anchorPoint = Vec2(0.5f, 0.5f);
    m_touchPriority = kControlDefaultTouchPriority;
    m_swallowsTouches = true;
}

bool Control::init() {
    // Not the layer's initialiser: a control is not screen sized.
    if (!Node::init()) return false;
    m_touchEnabled = true;
    m_enabled = true;
    m_selected = false;
    m_highlighted = false;
    return true;
}

void Control::setEnabled(bool enabled) {
    m_enabled = enabled;
    needsLayout();
}

void Control::setSelected(bool selected) {
    m_selected = selected;
    needsLayout();
}

void Control::setHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    needsLayout();
}

// Disabling leaves the other flags as they are, so a selected control reports SELECTED again once
// enabled.
ControlState Control::getState() const {
    if (!m_enabled) return ControlState::DISABLED;
    if (m_highlighted) return ControlState::HIGHLIGHTED;
    if (m_selected) return ControlState::SELECTED;
    return ControlState::NORMAL;
}

// Entries are not merged: adding the same pair twice for an event calls it twice.
void Control::addTargetWithActionForControlEvents(Ref* target, SEL_CCControlHandler action, ControlEvent events) {
    if (!target || !action || static_cast<unsigned>(events) == 0) return;
    Handler h;
    h.target.reset(target);
    h.action = action;
    h.events = static_cast<unsigned>(events);
    m_handlers.push_back(h);
}

void Control::removeTargetWithActionForControlEvents(Ref* target, SEL_CCControlHandler action, ControlEvent events) {
    const unsigned mask = static_cast<unsigned>(events);
    for (auto it = m_handlers.begin(); it != m_handlers.end();) {
        Ref* t = it->target.get();
        bool match = (t == nullptr) || (t == target && (action == nullptr || it->action == action));
        // Clears just the given events. An entry for TOUCH_DOWN | DRAG_INSIDE (3) that loses
        // TOUCH_DOWN (1) stays with 2; it is erased when no event is left.
        if (match && t != nullptr) it->events &= ~mask;
        if (t == nullptr || it->events == 0) it = m_handlers.erase(it);
        else ++it;
    }
}

void Control::sendActionsForControlEvents(ControlEvent events) {
    retain();  // a handler may remove this control (or its whole scene)
    const unsigned mask = static_cast<unsigned>(events);
    // The bit != 0 test ends the loop if the mask has its top bit set, as the shift then yields 0,
    // which is still <= mask.
    for (unsigned bit = 1; bit != 0 && bit <= mask; bit <<= 1) {
        if (!(mask & bit)) continue;
        // Copied anew for each event: a handler added during one event is first called for a later
        // one, and one removed meanwhile is still called for the current event if its target
        // lives.
        const std::vector<Handler> handlers = m_handlers;  // handlers may change the list
        for (const Handler& h : handlers) {
            if (!(h.events & bit)) continue;
            Ref* target = h.target.get();
            if (!target) continue;
            RetainScope alive(target);  // the handler may remove its own target
            (target->*h.action)(this, static_cast<ControlEvent>(bit));
        }
    }
    // Drop handlers whose targets are gone.
    for (auto it = m_handlers.begin(); it != m_handlers.end();) {
        if (!it->target.get()) it = m_handlers.erase(it);
        else ++it;
    }
    // May destroy the control, so no member may be used after it.
    release();
}

bool Control::hasVisibleParents() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

// The touch must not be null. The parent's space is used because boundingBox() is expressed in it;
// without a parent, world coordinates serve.
Vec2 Control::getTouchLocation(Touch* touch) const {
    Vec2 world = touch->getLocation();
    return m_parent ? m_parent->convertToNodeSpace(world) : world;
}

bool Control::isTouchInside(Touch* touch) const {
    if (!touch) return false;
    return boundingBox().containsPoint(getTouchLocation(touch));
}

// The null test comes first, and isTouchInside() is virtual, so a subclass can change the
// touchable area without altering the other conditions.
bool Control::canClaimTouch(Touch* touch) const {
    return touch && m_enabled && m_running && hasVisibleParents() && isTouchInside(touch);
}

}  // namespace engine
