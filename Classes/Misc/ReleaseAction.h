// The last step of a sequence: removes its node from the node's parent.
#pragma once

#include "engine/scene/ActionInstant.h"

class ReleaseAction : public engine::ActionInstant {
public:
    static ReleaseAction* create();
    // Removes the target from its parent, with cleanup.
    void update(float t) override;
};
