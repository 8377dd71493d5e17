// Reference-counted object base, autorelease pool, weak handles and
// (target, selector) callback types of the engine layer.
#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace picojson { class value; }

namespace engine {

class Ref;
class Node;

// Shared cell that outlives its object: cleared when the object is destroyed,
// so weak handles can tell that their target is gone.
struct WeakCell {
    Ref* object = nullptr;
};

class Ref {
public:
    Ref();
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    // Inline: every store and scene makes and drops many of them.
    void retain() {
        assert(m_referenceCount > 0);
        ++m_referenceCount;
    }
    void release() {
        assert(m_referenceCount > 0);
        if (--m_referenceCount == 0) delete this;
    }
    Ref* autorelease();
    unsigned getReferenceCount() const { return m_referenceCount; }

    // Weak handle support: the cell is created on first use.
    const std::shared_ptr<WeakCell>& weakCell();

    // Converts a parsed JSON value into engine dictionaries, arrays and
    // strings. The returned top object carries one reference owned by the
    // caller (not autoreleased). Null for values of no known kind.
    static Ref* createWithJsonValue(const picojson::value& value);
    // The same conversion straight from JSON text, read by the shared reader
    // (engine/base/JsonParse.h: bounded nesting, nothing after the value);
    // null when the text is refused or memory runs out.
    static Ref* createWithJsonText(const char* bytes, std::size_t size);
    static Ref* createWithJsonText(const std::string& text);

    // Number of engine objects alive in the process (for leak checks).
    static std::size_t liveCount();

protected:
    unsigned m_referenceCount = 1;

private:
    std::shared_ptr<WeakCell> m_weak;
};

// Weak handle to an engine object: get() answers null once the object is gone.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* object) { reset(object); }  // NOLINT(google-explicit-constructor)
    void reset(T* object = nullptr) {
        if (object) {
            m_cell = static_cast<Ref*>(object)->weakCell();
            m_raw = object;
        } else {
            m_cell.reset();
            m_raw = nullptr;
        }
    }
    T* get() const { return (m_cell && m_cell->object) ? m_raw : nullptr; }
    bool expired() const { return get() == nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    bool operator==(const WeakRef& other) const { return get() == other.get(); }
    // True when this handle was set to a non-null object (alive or not).
    bool wasSet() const { return static_cast<bool>(m_cell); }

private:
    std::shared_ptr<WeakCell> m_cell;
    T* m_raw = nullptr;
};

// Autorelease pool: objects handed to it are released once when it drains.
// The director drains the current pool once a frame.
class AutoreleasePool {
public:
    static AutoreleasePool* getInstance();
    void addObject(Ref* object);
    void clear();
    std::size_t size() const { return m_objects.size(); }
    bool contains(const Ref* object) const;

private:
    std::vector<Ref*> m_objects;
    bool m_clearing = false;
};

// Keeps an object alive for a scope, e.g. a callback target through a call
// that may remove it from its only owner.
class RetainScope {
public:
    explicit RetainScope(Ref* object) : m_object(object) {
        if (m_object) m_object->retain();
    }
    ~RetainScope() {
        if (m_object) m_object->release();
    }
    RetainScope(const RetainScope&) = delete;
    RetainScope& operator=(const RetainScope&) = delete;

private:
    Ref* m_object;
};

// Member selectors. Callbacks are (target, selector) pairs; stored callbacks
// hold the target weakly and are dropped once the target is destroyed.
using SEL_CallFunc = void (Ref::*)();
using SEL_CallFuncN = void (Ref::*)(Node*);
using SEL_CallFuncND = void (Ref::*)(Node*, void*);
using SEL_CallFuncO = void (Ref::*)(Ref*);
using SEL_SCHEDULE = void (Ref::*)(float);
using SEL_MenuHandler = void (Ref::*)(Ref*);

template <class T>
SEL_CallFunc callfunc_selector(void (T::*f)()) { return static_cast<SEL_CallFunc>(f); }
template <class T>
SEL_CallFuncN callfuncN_selector(void (T::*f)(Node*)) { return static_cast<SEL_CallFuncN>(f); }
template <class T>
SEL_CallFuncND callfuncND_selector(void (T::*f)(Node*, void*)) { return static_cast<SEL_CallFuncND>(f); }
template <class T>
SEL_CallFuncO callfuncO_selector(void (T::*f)(Ref*)) { return static_cast<SEL_CallFuncO>(f); }
template <class T>
SEL_SCHEDULE schedule_selector(void (T::*f)(float)) { return static_cast<SEL_SCHEDULE>(f); }
template <class T>
SEL_MenuHandler menu_selector(void (T::*f)(Ref*)) { return static_cast<SEL_MenuHandler>(f); }

// A stored (target, selector) callback with one object argument or none.
struct ObjectCallback {
    WeakRef<Ref> target;
    SEL_CallFuncO selector = nullptr;
    bool isSet() const { return selector != nullptr && target.wasSet(); }
    // Calls the selector when the target is still alive; answers whether it ran.
    bool invoke(Ref* argument) const {
        Ref* t = target.get();
        if (!t || !selector) return false;
        RetainScope alive(t);  // the target may let itself go inside the call
        (t->*selector)(argument);
        return true;
    }
};

}  // namespace engine

// Two-phase construction: T::create() runs init() and answers an
// autoreleased object, or null when init fails.
#define ENGINE_CREATE_FUNC(T)              \
    static T* create() {                   \
        T* object = new T();               \
        if (object->init()) {              \
            object->autorelease();         \
            return object;                 \
        }                                  \
        delete object;                     \
        return nullptr;                    \
    }
