/*
 * Walks a node tree, notes a named box for everything seen on screen, and then compares the boxes
 * pair by pair for unwanted overlap. visiblePieces starts the walk with the window as the clip,
 * and collect hands a clip down that narrows at clipping scroll views. Boxes are turned into world
 * space before they are stored, so pieces from different branches compare directly.
 * findLayoutClashes works on that flat list and drops the pairs whose overlap is intended.
 */
#include "Misc/LayoutCheck.h"

#include <algorithm>
#include <cstdio>

#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/platform/Texture2D.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelBMFont.h"
#include "engine/text/LabelTTF.h"
#include "engine/text/TextLayout.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/ScrollView.h"

namespace misc {

namespace {

// The part of both boxes; an empty box when they do not meet.
engine::Rect intersection(const engine::Rect& a, const engine::Rect& b) {
    // The shared part runs from the larger left edge to the smaller right edge: spans 0..10 and
    // 6..20 give 6..10. Boxes that only touch count as apart, so callers need only test the size
    // for zero.
    float x0 = std::max(a.getMinX(), b.getMinX()), x1 = std::min(a.getMaxX(), b.getMaxX());
    float y0 = std::max(a.getMinY(), b.getMinY()), y1 = std::min(a.getMaxY(), b.getMaxY());
    if (x1 <= x0 || y1 <= y0) return engine::Rect(x0, y0, 0, 0);
    return engine::Rect(x0, y0, x1 - x0, y1 - y0);
}

// The tolerance loosens each side, so with 4 an inner span of -3..50 still counts as held by
// 0..48.
bool holds(const engine::Rect& outer, const engine::Rect& inner, float tolerance) {
    return inner.getMinX() >= outer.getMinX() - tolerance && inner.getMaxX() <= outer.getMaxX() + tolerance &&
           inner.getMinY() >= outer.getMinY() - tolerance && inner.getMaxY() <= outer.getMaxY() + tolerance;
}

// The box the letters of a label cover, in its own space: the lines as laid
// out (a label with a fixed box writes only part of it).
engine::Rect inkBox(const engine::LabelTTF* label) {
    const engine::TextLayoutResult& layout = label->getLayout();
    if (layout.lines.empty()) return engine::Rect(0, 0, label->getContentSize().width, label->getContentSize().height);
    // The limits start reversed so that the first line with a width sets them. If every line is
    // empty they stay reversed, and the test after the loop returns an empty box, which collect
    // then drops.
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const engine::TextLine& line : layout.lines) {
        if (line.width <= 0.0f) continue;
        // The depth below the baseline is estimated as a quarter of the height above it: baseline
        // 10 and top 30 give 5, so the box starts at 5.
        const float descent = (line.top - line.baseline) * 0.25f;
        x0 = std::min(x0, line.x), x1 = std::max(x1, line.x + line.width);
        y0 = std::min(y0, line.baseline - descent), y1 = std::max(y1, line.top);
    }
    if (x1 <= x0 || y1 <= y0) return engine::Rect(0, 0, 0, 0);
    return engine::Rect(x0, y0, x1 - x0, y1 - y0);
}

engine::Rect worldRect(const engine::Node* node, const engine::Rect& local) {
    const engine::AffineTransform t = node->nodeToWorldTransform();
    // All four corners are transformed because rotation or mirroring can make any of them the
    // outermost. The result is the upright box around the turned shape, which may be larger than
    // the shape itself.
    const engine::Vec2 corners[4] = {t.apply({local.getMinX(), local.getMinY()}), t.apply({local.getMaxX(), local.getMinY()}),
                                     t.apply({local.getMinX(), local.getMaxY()}), t.apply({local.getMaxX(), local.getMaxY()})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const engine::Vec2& p : corners) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return engine::Rect(x0, y0, x1 - x0, y1 - y0);
}

engine::Rect worldBox(const engine::Node* node, const engine::Size& size) {
    return worldRect(node, engine::Rect(0, 0, size.width, size.height));
}

bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// The search starts at the parent, so a node is not its own ancestor, and a null node gives false.
bool isAncestor(const engine::Node* ancestor, const engine::Node* node) {
    for (const engine::Node* n = node ? node->getParent() : nullptr; n; n = n->getParent())
        if (n == ancestor) return true;
    return false;
}

// Adds a node before its children. An early return here leaves out the whole subtree, which is how
// a hidden or fully transparent parent hides everything under it. A node that gets no name is not
// stored, but its children are still visited.
void collect(const engine::Node* node, const engine::Rect& clip, const LayoutSkip& skip, std::vector<LayoutPiece>& out) {
    if (!node->isVisible() || node->getOpacity() == 0 || (skip && skip(node))) return;
    engine::Rect inside = clip;
    // The view size is used, not the content size, and it is cut with the inherited clip, so a
    // scroll view inside another shows only what both let through.
    if (auto* scroll = dynamic_cast<const engine::ScrollView*>(node); scroll && scroll->isClippingToBounds())
        inside = intersection(clip, worldBox(node, scroll->getViewSize()));
    if (inside.size.width <= 0 || inside.size.height <= 0) return;
    LayoutPiece piece;
    piece.node = node;
    const engine::Size& size = node->getContentSize();
    engine::Rect local(0, 0, size.width, size.height);
    if (auto* label = dynamic_cast<const engine::LabelTTF*>(node)) {
        if (!blank(label->getString())) piece.name = "\"" + label->getString() + "\"", piece.text = true;
        local = inkBox(label);
    } else if (auto* bm = dynamic_cast<const engine::LabelBMFont*>(node)) {
        if (!blank(bm->getString())) piece.name = "\"" + bm->getString() + "\"", piece.text = true;
    } else if (auto* button = dynamic_cast<const engine::ControlButton*>(node)) {
        // A tap area without a picture of its own is not seen.
        const engine::Scale9Sprite* plate = button->getBackgroundSprite();
        if (plate && plate->getTexture() && plate->isVisible()) piece.name = "button";
        if (plate && plate->getTexture() && plate->getTexture()->getKey().find("dlc/") != std::string::npos)
            piece.name += " " + plate->getTexture()->getKey().substr(plate->getTexture()->getKey().find("dlc/"));
        if (auto* title = dynamic_cast<const engine::LabelTTF*>(button->getTitleLabel());
            !piece.name.empty() && title && !blank(title->getString()))
            piece.name += " \"" + title->getString() + "\"";
    } else if (auto* sprite = dynamic_cast<const engine::Sprite*>(node); sprite && size.width > 0 && size.height > 0) {
        // The side limit applies to the size on screen, after scaling: a 400 point picture at half
        // scale measures 200 and still counts. Larger pictures are taken as background and get no
        // name.
        engine::Rect box = worldBox(node, size);
        if (box.size.width <= kIconSide && box.size.height <= kIconSide) {
            std::string file = sprite->getTexture() ? sprite->getTexture()->getKey() : std::string();
            // The path is cut to start at the resource folder, so "x/dlc/a.png" is reported as
            // "dlc/a.png". A path with neither folder stays whole.
            std::size_t dlc = file.find("dlc/");
            if (dlc == std::string::npos) dlc = file.find("bic/");
            if (dlc != std::string::npos) file = file.substr(dlc);
            char text[48];
            std::snprintf(text, sizeof text, " %.0fx%.0f", box.size.width, box.size.height);
            piece.name = (file.empty() ? "picture" : file) + text;
        }
    }
    if (!piece.name.empty() && local.size.width > 0 && local.size.height > 0) {
        engine::Rect box = worldRect(node, local);
        // Only the part inside the clip is stored, so a list row half scrolled out cannot clash
        // with something beyond the view's edge.
        engine::Rect seen = intersection(box, inside);
        if (seen.size.width > 0 && seen.size.height > 0) {
            piece.box = seen;
            out.push_back(piece);
        }
    }
    // A label draws its own letters: its children are not looked at.
    if (piece.text) return;
    for (const engine::Node* child : node->getChildren()) collect(child, inside, skip, out);
}

}  // namespace

std::string LayoutClash::describe() const {
    char text[96];
    // Gives, for example, "Start" over button (12 x 8 points at 40, 100), the position being the
    // overlap's lower left corner.
    std::snprintf(text, sizeof text, " (%.0f x %.0f points at %.0f, %.0f)", overlap.size.width, overlap.size.height,
                  overlap.origin.x, overlap.origin.y);
    return first.name + " over " + second.name + text;
}

std::vector<LayoutPiece> visiblePieces(const engine::Node* root, const LayoutSkip& skip) {
    std::vector<LayoutPiece> out;
    if (!root) return out;
    engine::Director* director = engine::Director::getInstance();
    engine::Vec2 origin = director->getVisibleOrigin();
    engine::Size size = director->getVisibleSize();
    engine::Rect window(origin.x, origin.y, size.width, size.height);
    // Without a usable window size, a huge box stands in, so the window cuts off nothing and the
    // tree can still be checked.
    if (size.width <= 0 || size.height <= 0) window = engine::Rect(-1e6f, -1e6f, 2e6f, 2e6f);
    collect(root, window, skip, out);
    return out;
}

std::vector<LayoutClash> findLayoutClashes(const engine::Node* root, float tolerance, const LayoutSkip& skip) {
    std::vector<LayoutClash> clashes;
    std::vector<LayoutPiece> pieces = visiblePieces(root, skip);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Starting at i + 1 compares each pair once and never a piece with itself.
        for (std::size_t j = i + 1; j < pieces.size(); ++j) {
            const LayoutPiece& a = pieces[i];
            const LayoutPiece& b = pieces[j];
            engine::Rect overlap = intersection(a.box, b.box);
            // Both directions must exceed the tolerance: with 4, an overlap of 30 x 4 is ignored
            // and one of 30 x 5 goes on.
            if (overlap.size.width <= tolerance || overlap.size.height <= tolerance) continue;
            if (isAncestor(a.node, b.node) || isAncestor(b.node, a.node)) continue;
            // A caption on a plate, a count on an icon, a badge on a frame.
            if (a.text != b.text) {
                // Only the text may lie inside the other piece. A caption that sticks out of its
                // plate by more than the tolerance is still reported, and so is a picture lying
                // within a text's box. Two texts get no such exemption, even when one holds the
                // other.
                const LayoutPiece& text = a.text ? a : b;
                const LayoutPiece& other = a.text ? b : a;
                if (holds(other.box, text.box, tolerance)) continue;
            } else if (!a.text && (holds(a.box, b.box, tolerance) || holds(b.box, a.box, tolerance))) {
                continue;
            }
            clashes.push_back({a, b, overlap});
        }
    }
    return clashes;
}

}  // namespace misc
