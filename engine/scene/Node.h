// Scene-graph node: transform, children, enter/exit hooks, actions, timers.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

namespace detail {
// Same bits: the stored value would not change (unlike ==, tells 0 from -0).
inline uint32_t bitsOf(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}
inline bool sameBits(float a, float b) { return bitsOf(a) == bitsOf(b); }
inline bool sameBits(const Vec2& a, const Vec2& b) {
    return (bitsOf(a.x) ^ bitsOf(b.x)) == 0 && (bitsOf(a.y) ^ bitsOf(b.y)) == 0;
}
inline bool sameBits(const Size& a, const Size& b) {
    return (bitsOf(a.width) ^ bitsOf(b.width)) == 0 && (bitsOf(a.height) ^ bitsOf(b.height)) == 0;
}
inline bool sameBits(const AffineTransform& p, const AffineTransform& q) {
    return sameBits(p.a, q.a) && sameBits(p.b, q.b) && sameBits(p.c, q.c) && sameBits(p.d, q.d) &&
           sameBits(p.tx, q.tx) && sameBits(p.ty, q.ty);
}
}  // namespace detail

class Action;
class ActionManager;
class Scheduler;
class Renderer;
class Touch;

// Repeat count meaning "for ever" for timers.
constexpr unsigned kRepeatForever = 0xfffffffeu;
// Tag of nodes and actions that have none.
constexpr int kInvalidTag = -1;

class Node : public Ref {
public:
    ENGINE_CREATE_FUNC(Node)
    Node();
    ~Node() override;
    virtual bool init();

    // ---- children ----
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int zOrder);
    virtual void addChild(Node* child, int zOrder, int tag);
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeFromParent();
    void removeFromParentAndCleanup(bool cleanup);
    void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    Node* getChildByTag(int tag) const;
    // Sorted by z-order, then by order of arrival.
    const std::vector<Node*>& getChildren() const { return m_children; }
    unsigned getChildrenCount() const { return static_cast<unsigned>(m_children.size()); }
    Node* getParent() const { return m_parent; }
    virtual void reorderChild(Node* child, int zOrder);

    // ---- transform ----
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return m_position; }
    float getPositionX() const { return m_position.x; }
    float getPositionY() const { return m_position.y; }
    void setPositionX(float x) { setPosition(Vec2(x, m_position.y)); }
    void setPositionY(float y) { setPosition(Vec2(m_position.x, y)); }
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return m_anchorPoint; }
    Vec2 getAnchorPointInPoints() const;
    virtual void ignoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return m_ignoreAnchorPointForPosition; }
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return m_contentSize; }
    virtual void setScale(float scale);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    // Answers scale x (as the single scale when x and y differ).
    virtual float getScale() const { return m_scaleX; }
    virtual float getScaleX() const { return m_scaleX; }
    virtual float getScaleY() const { return m_scaleY; }
    // Degrees, clockwise.
    virtual void setRotation(float degrees);
    float getRotation() const { return m_rotation; }
    // A rotation together with the cosine and sine the node's transform
    // takes for it, worked out once (`rotationOf`) for callers that set the
    // same rotations again and again (animation records). The default is
    // no rotation.
    class Rotation {
    public:
        Rotation() = default;
        float degrees() const { return m_degrees; }

    private:
        friend class Node;
        float m_degrees = 0.0f;
        float m_cos = 1.0f;
        float m_sin = -0.0f;
    };
    static Rotation rotationOf(float degrees);
    // Sets what setRotation(rotation.degrees()) sets; the transform then
    // needs no cosine or sine of its own.
    void setRotation(const Rotation& rotation);
    virtual void setVisible(bool visible);
    bool isVisible() const { return m_visible; }
    // Z-order as seen by the parent (use reorderChild to resort a child).
    void setZOrder(int z);
    int getZOrder() const { return m_zOrder; }
    void setTag(int tag) { m_tag = tag; }
    int getTag() const { return m_tag; }
    void setUserData(void* data) {
        if (!m_extras) {
            if (!data) return;
            m_extras = std::make_unique<Extras>();
        }
        m_extras->userData = data;
    }
    void* getUserData() const { return m_extras ? m_extras->userData : nullptr; }
    // Retained.
    void setUserObject(Ref* object);
    Ref* getUserObject() const { return m_extras ? m_extras->userObject : nullptr; }

    // Combined after the node's own transform (parent-of-part style transforms).
    void setAdditionalTransform(const AffineTransform& transform);
    void clearAdditionalTransform();
    const AffineTransform& getAdditionalTransform() const { return m_additionalTransform; }
    bool hasAdditionalTransform() const { return m_hasAdditionalTransform; }

    AffineTransform nodeToParentTransform() const;
    // The same transform as kept by the node, worked out again only after a
    // change of position, anchor, content size, scale, rotation or the
    // additional transform. Code that writes those members directly
    // (constructors of subclasses) must call markTransformDirty() once the
    // node has been drawn.
    const AffineTransform& localTransform() const {
        if (!m_transformDirty) return m_transform;
        return computeLocalTransform();
    }

    // ---- change mark ----
    // Every change of what the node shows or holds (its transform, visibility,
    // colour, opacity, picture, child list or parent) marks the node changed;
    // a new node starts marked. The one object that lays a node out from its
    // own data (an animation player its part sprites) clears the mark when it
    // is done, so that later it can tell whether anyone else has changed the
    // node since. Main thread only, like every node.
    bool isChangedSinceLayout() const { return m_changedSinceLayout; }
    void markLaidOut() { m_changedSinceLayout = false; }
    AffineTransform parentToNodeTransform() const;
    AffineTransform nodeToWorldTransform() const;
    AffineTransform worldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(Touch* touch) const;
    Vec2 convertTouchToNodeSpaceAR(Touch* touch) const;
    // Content rectangle in the parent's space (axis-aligned bounds).
    Rect boundingBox() const;

    // ---- colour / opacity (stored on every node) ----
    virtual void setOpacity(uint8_t opacity) {
        m_opacity = opacity;
        touch();
    }
    virtual uint8_t getOpacity() const { return m_opacity; }
    virtual void setColor(const Color3B& color);
    virtual const Color3B& getColor() const { return m_color; }

    // ---- life cycle ----
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops actions and timers of this node and all its children.
    virtual void cleanup();
    bool isRunning() const { return m_running; }

    // ---- actions ----
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag);
    unsigned getNumberOfRunningActions() const;

    // ---- timers ----
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    virtual void update(float dt);
    void schedule(SEL_SCHEDULE selector);
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(SEL_SCHEDULE selector, float interval, unsigned repeat, float delay);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllSelectors();
    bool isScheduled(SEL_SCHEDULE selector) const;
    void pauseSchedulerAndActions();
    void resumeSchedulerAndActions();

    Scheduler* getScheduler() const;
    ActionManager* getActionManager() const;

    // ---- drawing ----
    // Draws this node only; `world` takes node space to world space.
    virtual void draw(Renderer& renderer, const AffineTransform& world);
    // Draws the subtree: children with negative z, this node, the others.
    virtual void visit(Renderer& renderer, const AffineTransform& parentWorld);

    // ---- debugging ----
    // One line per node, indented two blanks per depth level.
    std::string describe() const;
    // Class name used by describe() and class look-ups (demangled type name
    // without the namespace by default).
    virtual std::string className() const;
    // Extra per-class detail for describe() (texture key, label text...).
    virtual std::string describeSelf() const;

protected:
    void describeInto(std::string& out, int depth) const;
    void insertChild(Node* child, int zOrder);
    void markTransformDirty() {
        m_transformDirty = true;
        touch();
    }
    // Marks the node changed; every setter of a subclass that changes what
    // the node shows calls it.
    void touch() { m_changedSinceLayout = true; }
    void detachChild(Node* child, bool cleanup);
    // For a subclass that has the node's local transform at hand already,
    // worked out by a node given the same content size, anchor, rotation,
    // scales, position, anchor rule and additional transform: keeps it as
    // the node's own, so it is not worked out again. Any later change of
    // those marks it for working out as usual.
    void keepLocalTransform(const AffineTransform& transform) const {
        m_transform = transform;
        m_transformDirty = false;
    }

    // The members are laid out by how often they are used. After the
    // object's own header, the first 96 bytes (two cache lines from the
    // start) hold all that a moving node's every-frame setters and a visit
    // read and write: placement, the kept local transform, the children,
    // colour, opacity and the state flags. Set-up and look-up data follows.
    Vec2 m_position;
    Vec2 m_anchorPoint;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_rotation = 0.0f;

private:
    // Cosine and sine of the rotation, once known (m_trigKnown).
    mutable float m_cos = 1.0f;
    mutable float m_sin = 0.0f;
    mutable AffineTransform m_transform;

protected:
    Color3B m_color;
    std::vector<Node*> m_children;
    bool m_visible = true;
    bool m_ignoreAnchorPointForPosition = false;
    bool m_hasAdditionalTransform = false;

private:
    bool m_changedSinceLayout = true;
    mutable bool m_transformDirty = true;
    mutable bool m_trigKnown = false;

protected:
    uint8_t m_opacity = 255;
    bool m_running = false;
    AffineTransform m_additionalTransform;
    Size m_contentSize;
    Node* m_parent = nullptr;
    unsigned long m_orderOfArrival = 0;

private:
    // What few nodes carry, kept apart so that it takes no room in every node.
    struct Extras {
        void* userData = nullptr;
        Ref* userObject = nullptr;
    };
    std::unique_ptr<Extras> m_extras;

protected:
    int m_zOrder = 0;
    int m_tag = kInvalidTag;

private:
    const AffineTransform& computeLocalTransform() const;
};

// The transform setters are small and called for every moving node each
// frame: defined here so they can be inlined.
inline void Node::setPosition(const Vec2& position) {
    if (detail::sameBits(position, m_position)) return;
    m_position = position;
    m_transformDirty = true;
    touch();
}
inline void Node::setAnchorPoint(const Vec2& anchor) {
    if (detail::sameBits(anchor, m_anchorPoint)) return;
    m_anchorPoint = anchor;
    m_transformDirty = true;
    touch();
}
inline void Node::ignoreAnchorPointForPosition(bool ignore) {
    if (ignore == m_ignoreAnchorPointForPosition) return;
    m_ignoreAnchorPointForPosition = ignore;
    m_transformDirty = true;
    touch();
}
inline void Node::setContentSize(const Size& size) {
    if (detail::sameBits(size, m_contentSize)) return;
    m_contentSize = size;
    m_transformDirty = true;
    touch();
}
inline void Node::setScale(float scale) {
    if (detail::sameBits(scale, m_scaleX) && detail::sameBits(scale, m_scaleY)) return;
    m_scaleX = scale;
    m_scaleY = scale;
    m_transformDirty = true;
    touch();
}
inline void Node::setScaleX(float scaleX) {
    if (detail::sameBits(scaleX, m_scaleX)) return;
    m_scaleX = scaleX;
    m_transformDirty = true;
    touch();
}
inline void Node::setScaleY(float scaleY) {
    if (detail::sameBits(scaleY, m_scaleY)) return;
    m_scaleY = scaleY;
    m_transformDirty = true;
    touch();
}
inline void Node::setRotation(float degrees) {
    if (detail::sameBits(degrees, m_rotation)) return;
    m_rotation = degrees;
    m_trigKnown = false;
    m_transformDirty = true;
    touch();
}
inline void Node::setRotation(const Rotation& rotation) {
    if (detail::sameBits(rotation.m_degrees, m_rotation)) return;
    m_rotation = rotation.m_degrees;
    m_cos = rotation.m_cos;
    m_sin = rotation.m_sin;
    m_trigKnown = true;
    m_transformDirty = true;
    touch();
}
inline void Node::setVisible(bool visible) {
    if (visible == m_visible) return;
    m_visible = visible;
    touch();
}
inline void Node::clearAdditionalTransform() {
    // Without one, the stored transform is always the identity.
    if (!m_hasAdditionalTransform) return;
    m_additionalTransform = AffineTransform::identity();
    m_hasAdditionalTransform = false;
    m_transformDirty = true;
    touch();
}

// Look-up helpers for tests and tools.
// Follows child tags from `root` (e.g. {100, 5}); null when a step is missing.
Node* findNodeByTagPath(Node* root, std::initializer_list<int> tags);
Node* findNodeByTagPath(Node* root, const std::vector<int>& tags);
// Depth-first, parents before children, in child order; includes root.
std::vector<Node*> findNodesByClassName(Node* root, const std::string& className);
Node* findNodeByClassName(Node* root, const std::string& className);

}  // namespace engine
