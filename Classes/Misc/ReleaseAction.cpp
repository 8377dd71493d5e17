/*
 * Takes the target off its parent with cleanup when the action runs, and leaves a target without a
 * parent alone.
 */
#include "Misc/ReleaseAction.h"

#include "engine/scene/Node.h"

ReleaseAction* ReleaseAction::create() {
    auto* action = new ReleaseAction();
    action->autorelease();
    return action;
}

void ReleaseAction::update(float t) {
    engine::Node* target = getTarget();
    if (target && target->getParent()) target->removeFromParentAndCleanup(true);
}
