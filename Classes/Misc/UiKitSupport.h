// Small helpers shared by the dialog, overlay, window and transition layers.
#pragma once

#include <string>

#include "engine/base/Geometry.h"

namespace engine {
class Node;
}

namespace uikit {

// The picture as a sprite, or (when it cannot be loaded) an empty node of
// `fallback` size, anchored at its centre, so layouts built on it still work.
engine::Node* pictureOrPlaceholder(const std::string& path, const engine::Size& fallback);

}  // namespace uikit
