// Root node of one screen: the size of the design area, anchor ignored for positioning.
#pragma once

#include "engine/scene/Node.h"

namespace engine {

class Scene : public Node {
public:
    ENGINE_CREATE_FUNC(Scene)
    Scene();
    bool init() override;
};

}  // namespace engine
