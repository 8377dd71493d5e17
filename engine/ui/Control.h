// Base of touchable controls: enabled / selected / highlighted state, and
// (target, handler) pairs called for control events. Targets are held
// weakly: a handler whose target is gone is dropped, never called.
//
// A control is a touch-enabled layer registered while running at priority
// -128 (swallowing). It claims a touch only when it is enabled, running, the
// touch is inside it, and it and all its ancestors are visible.
#pragma once

#include <vector>

#include "engine/scene/Layer.h"

namespace engine {

enum class ControlState : unsigned {
    NORMAL = 1u << 0,
    HIGHLIGHTED = 1u << 1,
    DISABLED = 1u << 2,
    SELECTED = 1u << 3,
};

// Bit flags; several can be combined with | when adding a handler.
enum class ControlEvent : unsigned {
    TOUCH_DOWN = 1u << 0,
    DRAG_INSIDE = 1u << 1,
    DRAG_OUTSIDE = 1u << 2,
    DRAG_ENTER = 1u << 3,
    DRAG_EXIT = 1u << 4,
    TOUCH_UP_INSIDE = 1u << 5,
    TOUCH_UP_OUTSIDE = 1u << 6,
    TOUCH_CANCEL = 1u << 7,
    VALUE_CHANGED = 1u << 8,
};
constexpr ControlEvent operator|(ControlEvent a, ControlEvent b) {
    return static_cast<ControlEvent>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasEvent(ControlEvent set, ControlEvent one) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(one)) != 0;
}
const char* controlEventName(ControlEvent event);

using SEL_CCControlHandler = void (Ref::*)(Ref* sender, ControlEvent event);
template <class T>
SEL_CCControlHandler cccontrol_selector(void (T::*f)(Ref*, ControlEvent)) {
    return static_cast<SEL_CCControlHandler>(f);
}

constexpr int kControlDefaultTouchPriority = -128;

class Control : public Layer {
public:
    Control();
    bool init() override;

    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    virtual void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    virtual void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    // DISABLED, HIGHLIGHTED, SELECTED or NORMAL, in that order of precedence.
    ControlState getState() const;

    // Calls `action` on `target` for each of the events in `events`.
    void addTargetWithActionForControlEvents(Ref* target, SEL_CCControlHandler action, ControlEvent events);
    // A null action removes every handler of the target for those events.
    void removeTargetWithActionForControlEvents(Ref* target, SEL_CCControlHandler action, ControlEvent events);
    // Calls the handlers of each event in `events` (lowest bit first), in the
    // order they were added. Handlers may remove this control or add others.
    void sendActionsForControlEvents(ControlEvent events);

    // True when this control and all its ancestors are visible.
    bool hasVisibleParents() const;
    // The touch inside the control's bounding box (in the parent's space).
    virtual bool isTouchInside(Touch* touch) const;
    // Location of the touch in the parent's space.
    Vec2 getTouchLocation(Touch* touch) const;
    // True when a touch is claimed and would be delivered now.
    bool canClaimTouch(Touch* touch) const;

protected:
    virtual void needsLayout() {}

    bool m_enabled = true;
    bool m_selected = false;
    bool m_highlighted = false;

private:
    struct Handler {
        WeakRef<Ref> target;
        SEL_CCControlHandler action = nullptr;
        unsigned events = 0;
    };
    std::vector<Handler> m_handlers;
};

}  // namespace engine
