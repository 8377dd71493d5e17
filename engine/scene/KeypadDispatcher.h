// Back-key (and menu-key) delivery to every registered delegate, oldest
// registration first. Delegates are held weakly when they are engine objects.
#pragma once

#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class KeypadDelegate {
public:
    virtual ~KeypadDelegate() = default;
    virtual void keyBackClicked() {}
    virtual void keyMenuClicked() {}
};

class KeypadDispatcher {
public:
    // Adding an already registered delegate keeps its old place.
    void addDelegate(KeypadDelegate* delegate);
    void removeDelegate(KeypadDelegate* delegate);
    void removeAllDelegates() { m_entries.clear(); }
    bool hasDelegate(KeypadDelegate* delegate) const;
    int delegateCount() const { return static_cast<int>(m_entries.size()); }
    // Delegates removed during delivery are skipped, added ones wait for the next key.
    void dispatchBackKey();
    void dispatchMenuKey();

private:
    struct Entry {
        KeypadDelegate* delegate = nullptr;
        WeakRef<Ref> object;
        unsigned long id = 0;
    };
    void dispatch(bool back);
    std::vector<Entry> m_entries;
    unsigned long m_nextId = 1;
};

}  // namespace engine
