/*
 * Keeps an ordered list of key delegates and calls each of them for a back or menu key. Delivery
 * works from a copy of the entry ids, so handlers may add or remove delegates while it runs.
 */
#include "engine/scene/KeypadDispatcher.h"

#include <algorithm>

namespace engine {

void KeypadDispatcher::addDelegate(KeypadDelegate* delegate) {
    if (!delegate || hasDelegate(delegate)) return;
    Entry e;
    e.delegate = delegate;
    // A delegate that is not a Ref casts to null, so nothing tracks its lifetime: it must be
    // removed before it is destroyed.
    e.object.reset(dynamic_cast<Ref*>(delegate));
    e.id = m_nextId++;
    m_entries.push_back(e);
}

void KeypadDispatcher::removeDelegate(KeypadDelegate* delegate) {
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [delegate](const Entry& e) { return e.delegate == delegate; }),
                    m_entries.end());
}

bool KeypadDispatcher::hasDelegate(KeypadDelegate* delegate) const {
    for (const Entry& e : m_entries) {
        if (e.delegate == delegate && (!e.object.wasSet() || e.object.get())) return true;
    }
    return false;
}

void KeypadDispatcher::dispatchBackKey() { dispatch(true); }
void KeypadDispatcher::dispatchMenuKey() { dispatch(false); }

void KeypadDispatcher::dispatch(bool back) {
    // Drop entries whose objects are gone.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const Entry& e) { return e.object.wasSet() && !e.object.get(); }),
                    m_entries.end());
    // Handlers can change m_entries, which would break iterators. A delegate removed and added
    // again gets a new id and so waits for the next key.
    std::vector<unsigned long> ids;
    for (const Entry& e : m_entries) ids.push_back(e.id);
    for (unsigned long id : ids) {
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
        if (it == m_entries.end()) continue;  // removed during delivery
        KeypadDelegate* delegate = it->delegate;
        Ref* object = it->object.get();
        if (it->object.wasSet() && !object) continue;
        // Keeps the delegate alive while its own handler may remove it from the scene. The
        // iterator must not be used after the call.
        if (object) object->retain();
        if (back) {
            delegate->keyBackClicked();
        } else {
            delegate->keyMenuClicked();
        }
        if (object) object->release();
    }
}

}  // namespace engine
