/*
 * Counts live objects, clears an object's weak cell on destruction and defers releases through a
 * pool. Each autorelease() adds an entry that costs one reference when clear() runs, so an object
 * added twice is released twice.
 */
#include "engine/base/Ref.h"

#include <algorithm>
#include <cassert>

namespace engine {

namespace {
std::size_t g_liveCount = 0;
}

Ref::Ref() { ++g_liveCount; }

Ref::~Ref() {
    --g_liveCount;
    if (m_weak) m_weak->object = nullptr;
}

Ref* Ref::autorelease() {
    AutoreleasePool::getInstance()->addObject(this);
    return this;
}

const std::shared_ptr<WeakCell>& Ref::weakCell() {
    if (!m_weak) {
        m_weak = std::make_shared<WeakCell>();
        m_weak->object = this;
    }
    return m_weak;
}

std::size_t Ref::liveCount() { return g_liveCount; }

AutoreleasePool* AutoreleasePool::getInstance() {
    static AutoreleasePool pool;
    return &pool;
}

void AutoreleasePool::addObject(Ref* object) { m_objects.push_back(object); }

void AutoreleasePool::clear() {
    if (m_clearing) return;
    m_clearing = true;
    // Objects released here may autorelease others; drain until empty.
    while (!m_objects.empty()) {
        // Releasing from a swapped-out batch keeps the iteration valid, since a destructor that
        // autoreleases appends to m_objects, which the next round takes.
        std::vector<Ref*> batch;
        batch.swap(m_objects);
        for (Ref* object : batch) object->release();
    }
    m_clearing = false;
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

}  // namespace engine
