/*
 * Makes a marker whose dot sits at the node's own origin, so moving the node moves the dot. The
 * caller must add the node to a parent.
 */
#include "Platform/DebugDraw.h"

#include "engine/scene/DrawNode.h"

engine::DrawNode* DebugDraw::createDrawNode_Circle(const engine::Vec2& point) {
    engine::DrawNode* node = engine::DrawNode::create();
    if (!node) return nullptr;
    node->setPosition(point);
    node->drawDot(engine::Vec2(0.0f, 0.0f), kDotRadius, engine::Color4F(1.0f, 1.0f, 1.0f, 1.0f));
    return node;
}
