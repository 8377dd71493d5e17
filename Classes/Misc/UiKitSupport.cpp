/*
 * Loads a picture as a sprite, or logs the miss and returns an empty, centre-anchored node whose
 * fallback size callers can still lay out against.
 */
#include "Misc/UiKitSupport.h"

#include "engine/base/Log.h"
#include "engine/scene/Node.h"
#include "engine/sprite/Sprite.h"

namespace uikit {

engine::Node* pictureOrPlaceholder(const std::string& path, const engine::Size& fallback) {
    if (engine::Sprite* sprite = engine::Sprite::create(path)) return sprite;
    engine::logTag("UiKit", "picture %s not found; an empty node stands in", path.c_str());
    engine::Node* node = engine::Node::create();
    node->setContentSize(fallback);
    node->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    return node;
}

}  // namespace uikit
