/*
 * Target ownership and the stopped flag that derived actions share.
 */
#include "engine/scene/Action.h"

#include "engine/scene/Node.h"

namespace engine {

Action::Action() {}

Action::~Action() {
    if (m_target) m_target->release();
}

void Action::setTargetRetained(Node* target) {
    // Retaining before releasing keeps the node alive when the same target is set again.
    if (target) target->retain();
    if (m_target) m_target->release();
    m_target = target;
    m_originalTarget = target;
}

void Action::startWithTarget(Node* target) {
    setTargetRetained(target);
    m_stopped = false;
}

void Action::stop() { m_stopped = true; }

}  // namespace engine
