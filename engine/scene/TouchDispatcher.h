// Targeted (one touch at a time) touch handlers with priority and swallowing.
//
// Rules: a lower priority number is asked first; at equal priority the later
// registration is asked first. A handler whose began answers true claims the
// touch; a swallowing claimer hides it from the handlers after it. Only a
// claimed touch reaches that handler's moved, ended and cancelled. Handlers
// added or removed while a touch is being delivered take effect after the
// delivery (a removed handler is not asked again even in the same delivery).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/base/Geometry.h"

namespace engine {

class Touch;
class Event;
class Ref;

class TouchDelegate {
public:
    virtual ~TouchDelegate() = default;
    virtual bool ccTouchBegan(Touch* touch, Event* event) { return false; }
    virtual void ccTouchMoved(Touch* touch, Event* event) {}
    virtual void ccTouchEnded(Touch* touch, Event* event) {}
    virtual void ccTouchCancelled(Touch* touch, Event* event) {}
};

class TouchDispatcher {
public:
    TouchDispatcher();
    ~TouchDispatcher();

    // Delegates that are engine objects are retained while registered.
    // Registering an already registered delegate updates its priority and swallowing.
    void addTargetedDelegate(TouchDelegate* delegate, int priority, bool swallowsTouches);
    void removeDelegate(TouchDelegate* delegate);
    void removeAllDelegates();
    void setPriority(int priority, TouchDelegate* delegate);
    bool hasDelegate(TouchDelegate* delegate) const;
    int delegateCount() const;

    // Turned off, touches are dropped.
    void setDispatchEvents(bool dispatch) { m_dispatchEvents = dispatch; }
    bool isDispatchEvents() const { return m_dispatchEvents; }

    // Input from the platform, in design space.
    void touchBegan(int id, const Vec2& location);
    void touchMoved(int id, const Vec2& location);
    void touchEnded(int id, const Vec2& location);
    void touchCancelled(int id, const Vec2& location);
    // Cancels every touch in progress (e.g. on entering the background).
    void cancelAllTouches();
    // Touch in progress with this id, or null.
    Touch* touchFor(int id) const;

private:
    struct Handler {
        TouchDelegate* delegate = nullptr;
        Ref* object = nullptr;  // retained when the delegate is an engine object
        int priority = 0;
        bool swallows = true;
        unsigned long sequence = 0;
        bool removed = false;
        std::set<Touch*> claimed;
    };
    struct PendingOp {
        bool add = false;
        TouchDelegate* delegate = nullptr;
        Ref* object = nullptr;  // retained while pending (adds)
        int priority = 0;
        bool swallows = true;
    };
    enum class Phase { Moved, Ended, Cancelled };

    void applyAdd(TouchDelegate* delegate, Ref* object, int priority, bool swallows);
    void applyRemove(TouchDelegate* delegate);
    void applyPending();
    void sortHandlers();
    void deliver(int id, const Vec2& location, Phase phase);
    std::shared_ptr<Handler> find(TouchDelegate* delegate) const;

    std::vector<std::shared_ptr<Handler>> m_handlers;
    std::vector<PendingOp> m_pending;
    std::map<int, Touch*> m_touches;
    Event* m_event = nullptr;
    unsigned long m_sequence = 0;
    int m_dispatching = 0;
    bool m_dispatchEvents = true;
};

}  // namespace engine
