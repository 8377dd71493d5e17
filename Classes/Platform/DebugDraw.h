// Marker for layout debugging.
#pragma once

#include "engine/base/Geometry.h"

namespace engine {
class DrawNode;
}

class DebugDraw {
public:
    // A new draw node at `point` holding one white dot of radius 25 at its origin.
    static engine::DrawNode* createDrawNode_Circle(const engine::Vec2& point);
    static constexpr float kDotRadius = 25.0f;
};
