// What a player would trip over on a screen: two texts or pictures drawn
// over each other. The check reads the node tree as it is drawn: the texts
// (labels with something written), the small pictures (icons, thumbnails,
// plates up to kIconSide points a side) and the control buttons with a
// picture that are shown (themselves and every parent visible and not fully transparent,
// inside the window and inside the views that clip them).
//
// Two pieces clash when their boxes overlap by more than the tolerance both
// across and up, unless one is drawn as part of the other (a child of it),
// or a text lies wholly on a picture or button (a caption, a count on an
// icon), or a picture wholly holds the other (a badge on a frame).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"

namespace engine {
class Node;
}

namespace misc {

struct LayoutPiece {
    const engine::Node* node = nullptr;
    engine::Rect box;   // in the window's points
    std::string name;   // the text of a label, "picture WxH" or "button" with its caption
    bool text = false;  // a label
};

struct LayoutClash {
    LayoutPiece first, second;
    engine::Rect overlap;
    std::string describe() const;
};

constexpr float kIconSide = 200.0f;

// Subtrees left out (true): drawn by an animation, moving as it goes.
using LayoutSkip = std::function<bool(const engine::Node*)>;

// Every piece of the tree under `root` that a player sees.
std::vector<LayoutPiece> visiblePieces(const engine::Node* root, const LayoutSkip& skip = nullptr);
// The pairs of `root`'s pieces drawn over each other by more than
// `tolerance` points.
std::vector<LayoutClash> findLayoutClashes(const engine::Node* root, float tolerance = 4.0f,
                                           const LayoutSkip& skip = nullptr);

}  // namespace misc
