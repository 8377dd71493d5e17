/*
 * Routes each touch from the platform to registered handlers and remembers who claimed it.
 * touchBegan creates the Touch, stores it by id and asks the handlers in sorted order; later
 * events for that id go through deliver, which calls the handlers holding a claim. While
 * m_dispatching is above zero, adding and removing only queue work in m_pending, and applyPending
 * carries it out when the outermost delivery ends. Touches, engine-object delegates and queued
 * adds are reference counted by hand, so a retain here needs its matching release.
 */
#include "engine/scene/TouchDispatcher.h"

#include <algorithm>

#include "engine/scene/Touch.h"

namespace engine {

TouchDispatcher::TouchDispatcher() : m_event(new Event()) {}

TouchDispatcher::~TouchDispatcher() {
    removeAllDelegates();
    for (auto& entry : m_touches) entry.second->release();
    m_touches.clear();
    m_event->release();
}

// Skips handlers marked removed, so a delegate removed during a delivery counts as unregistered
// although its handler is still in the list.
std::shared_ptr<TouchDispatcher::Handler> TouchDispatcher::find(TouchDelegate* delegate) const {
    for (const auto& h : m_handlers) {
        if (h->delegate == delegate && !h->removed) return h;
    }
    return nullptr;
}

// Priority decides first, then the newer sequence number. Handlers given as (priority, sequence)
// (0,1), (0,2) and (-5,3) end up in the order 3, 2, 1.
void TouchDispatcher::sortHandlers() {
    std::stable_sort(m_handlers.begin(), m_handlers.end(),
                     [](const std::shared_ptr<Handler>& a, const std::shared_ptr<Handler>& b) {
                         if (a->priority != b->priority) return a->priority < b->priority;
                         return a->sequence > b->sequence;  // later registration first
                     });
}

void TouchDispatcher::applyAdd(TouchDelegate* delegate, Ref* object, int priority, bool swallows) {
    // An update keeps the handler's sequence number, its claims and its single retain, so
    // registering again does not move it ahead of others with equal priority.
    if (auto existing = find(delegate)) {
        existing->priority = priority;
        existing->swallows = swallows;
        sortHandlers();
        return;
    }
    auto h = std::make_shared<Handler>();
    h->delegate = delegate;
    h->object = object;
    if (object) object->retain();
    h->priority = priority;
    h->swallows = swallows;
    h->sequence = ++m_sequence;
    m_handlers.push_back(h);
    sortHandlers();
}

void TouchDispatcher::applyRemove(TouchDelegate* delegate) {
    for (auto it = m_handlers.begin(); it != m_handlers.end();) {
        if ((*it)->delegate == delegate) {
            // This copy keeps the handler alive after the erase, so its object can still be
            // released.
            std::shared_ptr<Handler> h = *it;
            it = m_handlers.erase(it);
            h->removed = true;
            if (h->object) h->object->release();
            h->object = nullptr;
        } else {
            ++it;
        }
    }
}

void TouchDispatcher::addTargetedDelegate(TouchDelegate* delegate, int priority, bool swallowsTouches) {
    if (!delegate) return;
    // Null when the delegate is not a Ref. Nothing retains such a delegate, so its owner must
    // remove it before destroying it.
    Ref* object = dynamic_cast<Ref*>(delegate);
    if (m_dispatching > 0) {
        PendingOp op;
        op.add = true;
        op.delegate = delegate;
        op.object = object;
        // The queue holds its own reference, so the delegate survives until applyPending even if
        // its owner lets go during the delivery.
        if (object) object->retain();
        op.priority = priority;
        op.swallows = swallowsTouches;
        m_pending.push_back(op);
        return;
    }
    applyAdd(delegate, object, priority, swallowsTouches);
}

void TouchDispatcher::removeDelegate(TouchDelegate* delegate) {
    if (!delegate) return;
    if (m_dispatching > 0) {
        // Not asked again in this delivery; dropped once it is over.
        for (auto& h : m_handlers) {
            if (h->delegate == delegate) h->removed = true;
        }
        // A pending add of the same delegate is cancelled.
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            if (it->add && it->delegate == delegate) {
                if (it->object) it->object->release();
                it = m_pending.erase(it);
            } else {
                ++it;
            }
        }
        // The removal is queued even after cancelling an add, because an older handler for this
        // delegate may still be in m_handlers.
        PendingOp op;
        op.add = false;
        op.delegate = delegate;
        m_pending.push_back(op);
        return;
    }
    applyRemove(delegate);
}

void TouchDispatcher::removeAllDelegates() {
    if (m_dispatching > 0) {
        std::vector<TouchDelegate*> all;
        for (auto& h : m_handlers) all.push_back(h->delegate);
        for (TouchDelegate* d : all) removeDelegate(d);
        return;
    }
    for (auto& op : m_pending) {
        if (op.object) op.object->release();
    }
    m_pending.clear();
    std::vector<std::shared_ptr<Handler>> handlers;
    // The list is emptied before any release, since a release can destroy a delegate whose
    // destructor calls back into the dispatcher.
    handlers.swap(m_handlers);
    for (auto& h : handlers) {
        h->removed = true;
        if (h->object) h->object->release();
        h->object = nullptr;
    }
}

void TouchDispatcher::setPriority(int priority, TouchDelegate* delegate) {
    if (auto h = find(delegate)) {
        h->priority = priority;
        // In a delivery the new number is stored at once, but the order changes only with the sort
        // at the end of applyPending.
        if (m_dispatching == 0) sortHandlers();
    }
}

bool TouchDispatcher::hasDelegate(TouchDelegate* delegate) const {
    if (find(delegate)) {
        // A removal may be pending.
        return true;
    }
    for (const auto& op : m_pending) {
        if (op.add && op.delegate == delegate) return true;
    }
    return false;
}

int TouchDispatcher::delegateCount() const {
    int n = 0;
    for (const auto& h : m_handlers) n += h->removed ? 0 : 1;
    for (const auto& op : m_pending) n += op.add ? 1 : 0;
    return n;
}

void TouchDispatcher::applyPending() {
    std::vector<PendingOp> ops;
    ops.swap(m_pending);
    // Operations run in the order they were queued, so a remove followed by an add gives the
    // delegate a new handler with no claims and a new sequence number.
    for (auto& op : ops) {
        if (op.add) {
            applyAdd(op.delegate, op.object, op.priority, op.swallows);
            // The queue's reference goes only after applyAdd has made sure that a handler holds
            // one, so the object cannot die in between.
            if (op.object) op.object->release();
        } else {
            applyRemove(op.delegate);
        }
    }
    sortHandlers();
}

Touch* TouchDispatcher::touchFor(int id) const {
    auto it = m_touches.find(id);
    return it == m_touches.end() ? nullptr : it->second;
}

void TouchDispatcher::touchBegan(int id, const Vec2& location) {
    if (!m_dispatchEvents) return;
    if (m_touches.count(id)) touchCancelled(id, location);  // a lost end: close the old touch first
    auto* touch = new Touch(id, location);
    m_touches[id] = touch;
    touch->retain();  // alive through this delivery
    // A counter rather than a flag, because a callback may start another delivery, for example by
    // cancelling touches. Queued changes must wait for the outermost one.
    ++m_dispatching;
    std::vector<std::shared_ptr<Handler>> handlers = m_handlers;
    for (auto& h : handlers) {
        if (h->removed) continue;
        Ref* object = h->object;
        if (object) object->retain();
        bool claimed = h->delegate->ccTouchBegan(touch, m_event);
        // A handler that removed itself inside its own began gets no claim, though its answer
        // still counts for swallowing below.
        if (claimed && !h->removed) {
            h->claimed.insert(touch);
        }
        if (object) object->release();
        // Claimers that do not swallow let the search go on, so several handlers can share a
        // touch. If priority 0 claims without swallowing and priority 1 claims and swallows,
        // priority 2 is not asked.
        if (claimed && h->swallows) break;
    }
    --m_dispatching;
    if (m_dispatching == 0) applyPending();
    touch->release();
}

void TouchDispatcher::deliver(int id, const Vec2& location, Phase phase) {
    auto it = m_touches.find(id);
    if (it == m_touches.end()) return;
    Touch* touch = it->second;
    if (phase == Phase::Moved) {
        touch->moveTo(location);
    } else {
        // An end at the current location leaves the previous one alone. After a move from (10,10)
        // to (15,10), an end at (15,10) still reports a delta of (5,0).
        if (location != touch->getLocation()) touch->moveTo(location);
        // Erased before the callbacks, so touchFor gives null inside them and the same id can
        // begin again there without cancelling this touch.
        m_touches.erase(it);  // ended: the dispatcher's reference goes below
    }
    touch->retain();
    ++m_dispatching;
    std::vector<std::shared_ptr<Handler>> handlers = m_handlers;
    for (auto& h : handlers) {
        if (h->removed || !h->claimed.count(touch)) continue;
        if (phase != Phase::Moved) h->claimed.erase(touch);
        Ref* object = h->object;
        if (object) object->retain();
        switch (phase) {
            case Phase::Moved: h->delegate->ccTouchMoved(touch, m_event); break;
            case Phase::Ended: h->delegate->ccTouchEnded(touch, m_event); break;
            case Phase::Cancelled: h->delegate->ccTouchCancelled(touch, m_event); break;
        }
        if (object) object->release();
        if (h->swallows) break;
    }
    --m_dispatching;
    // Claims are raw pointers, so one left behind could match a later Touch allocated at the same
    // address.
    if (phase != Phase::Moved) {
        // Forget the touch in every handler (also those skipped after a swallower).
        for (auto& h : m_handlers) h->claimed.erase(touch);
        touch->release();
    }
    if (m_dispatching == 0) applyPending();
    touch->release();
}

void TouchDispatcher::touchMoved(int id, const Vec2& location) {
    if (!m_dispatchEvents) return;
    deliver(id, location, Phase::Moved);
}

// Ended and cancelled ignore m_dispatchEvents, so a touch begun before dispatch was turned off
// still finishes and is released. Ids that never began are ignored by deliver.
void TouchDispatcher::touchEnded(int id, const Vec2& location) { deliver(id, location, Phase::Ended); }

void TouchDispatcher::touchCancelled(int id, const Vec2& location) { deliver(id, location, Phase::Cancelled); }

void TouchDispatcher::cancelAllTouches() {
    // Ids and locations are copied first because touchCancelled erases from m_touches. A touch
    // that a callback has already finished is then simply not found.
    std::vector<std::pair<int, Vec2>> touches;
    for (auto& entry : m_touches) touches.emplace_back(entry.first, entry.second->getLocation());
    for (auto& t : touches) touchCancelled(t.first, t.second);
}

}  // namespace engine
