/*
 * Implements the scene tree: ownership of children, life cycle hooks, transforms, drawing and
 * debug look-ups. A parent retains its children and keeps them sorted by z and arrival, and visit
 * relies on that order to draw some children behind the node and the rest in front. Entering a
 * running tree resumes a node's timers and actions, exiting pauses them, and cleanup drops them.
 * Hooks may change the tree while it is being walked, so the life cycle methods walk retained
 * copies of the child list.
 */
#include "engine/scene/Node.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "engine/base/Log.h"
#include "engine/scene/Action.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "engine/scene/Touch.h"

namespace engine {

namespace {
// One counter for the whole program; it decides the order of siblings with equal z.
unsigned long g_orderOfArrival = 1;
}  // namespace

Node::Node() {}

Node::~Node() {
    for (Node* child : m_children) {
        // A child retained elsewhere outlives this node and must not keep a pointer to it. No exit
        // hooks run here.
        child->m_parent = nullptr;
        child->release();
    }
    m_children.clear();
    if (m_extras && m_extras->userObject) m_extras->userObject->release();
    // Timers hold their targets weakly; drop them now. Actions retain their
    // target, so none can be left here.
    getScheduler()->unscheduleAllForTarget(this);
}

bool Node::init() { return true; }

Scheduler* Node::getScheduler() const { return Director::getInstance()->getScheduler(); }
ActionManager* Node::getActionManager() const { return Director::getInstance()->getActionManager(); }

// ---- children ----

void Node::addChild(Node* child) { addChild(child, child ? child->m_zOrder : 0, child ? child->m_tag : kInvalidTag); }

void Node::addChild(Node* child, int zOrder) { addChild(child, zOrder, child ? child->m_tag : kInvalidTag); }

void Node::addChild(Node* child, int zOrder, int tag) {
    if (!child) {
        log("Node::addChild: null child ignored");
        return;
    }
    // A node has at most one parent: to move it, remove it from the old one first.
    if (child == this || child->m_parent) {
        log("Node::addChild: child already has a parent; ignored");
        return;
    }
    // The parent's own reference, given back in detachChild or in the destructor.
    child->retain();
    child->m_tag = tag;
    insertChild(child, zOrder);
    // Set before the enter hooks run, so that they can reach the parent.
    child->m_parent = this;
    child->touch();
    // A running parent brings the child in at once with both hooks. Otherwise the child waits for
    // the parent's own onEnter.
    if (m_running) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void Node::insertChild(Node* child, int zOrder) {
    child->m_zOrder = zOrder;
    // A fresh number places the child after siblings of equal z: into children with z 0, 0, 5 a
    // new z 0 goes to index 2.
    child->m_orderOfArrival = g_orderOfArrival++;
    // Keep sorted by (z, arrival): insert after every child with z <= zOrder.
    auto it = std::upper_bound(m_children.begin(), m_children.end(), child,
                               [](const Node* a, const Node* b) {
                                   if (a->m_zOrder != b->m_zOrder) return a->m_zOrder < b->m_zOrder;
                                   return a->m_orderOfArrival < b->m_orderOfArrival;
                               });
    m_children.insert(it, child);
    touch();
}

// Common path of the removal methods. The child is still linked to its parent during its exit
// hooks and cleanup, and is unlinked afterwards.
void Node::detachChild(Node* child, bool cleanup) {
    child->retain();  // alive through its own exit hooks
    if (m_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Without cleanup, timers and actions stay behind, paused by onExit, and go on when the child
    // enters a running tree again.
    if (cleanup) child->cleanup();
    // Looked up only now because the hooks may have changed the list. If a hook already removed
    // the child, the list's reference is gone too and only the local one is released.
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end()) {
        m_children.erase(it);
        child->m_parent = nullptr;
        touch();
        child->touch();
        child->release();
    }
    child->release();
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    if (std::find(m_children.begin(), m_children.end(), child) == m_children.end()) return;
    detachChild(child, cleanup);
}

// Removing what is not there leaves nothing to do: screens clear an old
// window or highlight by its tag whether or not one was shown.
void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (m_parent) m_parent->removeChild(this, cleanup);
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    std::vector<Node*> children = m_children;
    for (Node* c : children) c->retain();
    for (Node* c : children) {
        // Skips children that a hook has already removed or moved elsewhere. Children added by
        // hooks during the loop are not in the copy and stay.
        if (c->m_parent == this) detachChild(c, cleanup);
    }
    for (Node* c : children) c->release();
}

Node* Node::getChildByTag(int tag) const {
    // Searches direct children only; with duplicate tags the first in draw order wins.
    for (Node* child : m_children) {
        if (child->m_tag == tag) return child;
    }
    return nullptr;
}

void Node::reorderChild(Node* child, int zOrder) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) return;
    // The child only changes place: no hooks run and its reference count stays the same. Its new
    // arrival number puts it in front of siblings with the same z.
    m_children.erase(it);
    insertChild(child, zOrder);
}

void Node::setZOrder(int z) {
    // With a parent, even an unchanged z goes through reorderChild and lifts the node above its
    // equals. Without one the value is just stored, and addChild(child) uses it later.
    if (m_parent) {
        m_parent->reorderChild(this, z);
    } else if (z != m_zOrder) {
        m_zOrder = z;
        touch();
    }
}

// ---- properties ----

Vec2 Node::getAnchorPointInPoints() const {
    // The anchor is a fraction of the size: (0.5, 0.5) on 200x100 gives (100, 50).
    return {m_anchorPoint.x * m_contentSize.width, m_anchorPoint.y * m_contentSize.height};
}
void Node::setColor(const Color3B& color) {
    m_color = color;
    touch();
}

void Node::setUserObject(Ref* object) {
    // The extra block is allocated only when there is an object to store.
    if (!m_extras) {
        if (!object) return;
        m_extras = std::make_unique<Extras>();
    }
    // Retain before release: setting the same object again could otherwise destroy it in between.
    if (object) object->retain();
    if (m_extras->userObject) m_extras->userObject->release();
    m_extras->userObject = object;
}

void Node::setAdditionalTransform(const AffineTransform& transform) {
    // An identical transform returns early, so the cached local transform stays valid.
    if (m_hasAdditionalTransform && detail::sameBits(transform, m_additionalTransform)) return;
    m_additionalTransform = transform;
    m_hasAdditionalTransform = true;
    m_transformDirty = true;
    touch();
}


// ---- transforms ----

AffineTransform Node::nodeToParentTransform() const { return localTransform(); }

namespace {

// The one place the cosine and sine of a rotation are taken, so values
// worked out ahead (rotationOf) and those of the transform are the same bits.
[[gnu::noinline]] void cosineAndSine(float degrees, float& cosine, float& sine) {
    // Clockwise in a y-up space.
    float radians = -degrees * static_cast<float>(M_PI) / 180.0f;
    // With 90 degrees the angle is -pi/2, cosine 0 and sine -1, so a point at (1,0) turns to
    // (0,-1).
    cosine = std::cos(radians);
    sine = std::sin(radians);
}

}  // namespace

// Works out cosine and sine ahead of time and keeps them together with the angle they belong to.
Node::Rotation Node::rotationOf(float degrees) {
    Rotation rotation;
    rotation.m_degrees = degrees;
    cosineAndSine(degrees, rotation.m_cos, rotation.m_sin);
    return rotation;
}

// Straight scalar code: the compiler's own pairing of these products into
// vectors costs more shuffling than it saves (same operations, same results).
#if defined(__GNUC__) && !defined(__clang__)
#define ENGINE_SCALAR_CODE __attribute__((optimize("no-tree-slp-vectorize")))
#else
#define ENGINE_SCALAR_CODE
#endif

// Scales and rotates about the anchor, moves the anchor to the position, then applies the
// additional transform. The result is cached in m_transform and the dirty flag cleared, although
// the method is const.
ENGINE_SCALAR_CODE const AffineTransform& Node::computeLocalTransform() const {
    Vec2 anchor = getAnchorPointInPoints();
    float x = m_position.x;
    float y = m_position.y;
    // Cancels the anchor shift made further down: position 0 with anchor 640 gives x = 640, and
    // without rotation or scale tx ends at 640 - 640 = 0.
    if (m_ignoreAnchorPointForPosition) {
        x += anchor.x;
        y += anchor.y;
    }
    float c = 1.0f, s = 0.0f;
    if (m_rotation != 0.0f) {
        // Cosine and sine outlast a recalculation, so moving or scaling a rotated node does not
        // take them again. The flag must be cleared when the rotation changes.
        if (!m_trigKnown) {
            cosineAndSine(m_rotation, m_cos, m_sin);
            m_trigKnown = true;
        }
        c = m_cos;
        s = m_sin;
    }
    AffineTransform t = AffineTransform::make(c * m_scaleX, s * m_scaleX, -s * m_scaleY, c * m_scaleY, x, y);
    if (anchor.x != 0.0f || anchor.y != 0.0f) {
        // Brings the anchor onto the position: scale 2, anchor 50 and position 100 give tx = 100 -
        // 2 * 50 = 0, so the anchor point lands on 0 + 2 * 50 = 100.
        t.tx += t.a * -anchor.x + t.c * -anchor.y;
        t.ty += t.b * -anchor.x + t.d * -anchor.y;
    }
    // The transform that concat is called on acts last, so the additional one works in the
    // parent's space, after rotation and position.
    if (m_hasAdditionalTransform) t = m_additionalTransform.concat(t);
    m_transform = t;
    m_transformDirty = false;
    return m_transform;
}

AffineTransform Node::parentToNodeTransform() const { return nodeToParentTransform().invert(); }

AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform t = nodeToParentTransform();
    // Walks up to the root on each call, each parent applied after what is below it. The world
    // transform is not cached, so the cost grows with depth.
    for (const Node* p = m_parent; p; p = p->m_parent) t = p->nodeToParentTransform().concat(t);
    return t;
}

AffineTransform Node::worldToNodeTransform() const { return nodeToWorldTransform().invert(); }

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return worldToNodeTransform().apply(worldPoint); }
Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return nodeToWorldTransform().apply(nodePoint); }
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // Relative to the anchor: a world point exactly on the anchor gives (0,0).
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}
Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}
Vec2 Node::convertTouchToNodeSpace(Touch* touch) const {
    // A null touch gives a default point, which callers cannot tell from a real touch there.
    return touch ? convertToNodeSpace(touch->getLocation()) : Vec2();
}
Vec2 Node::convertTouchToNodeSpaceAR(Touch* touch) const {
    return touch ? convertToNodeSpaceAR(touch->getLocation()) : Vec2();
}

Rect Node::boundingBox() const {
    AffineTransform t = nodeToParentTransform();
    // All four corners are needed because rotation can make any of them the outermost: a 100x20
    // node turned by 90 degrees has a 20x100 box. Children are not counted.
    Vec2 corners[4] = {t.apply({0, 0}), t.apply({m_contentSize.width, 0}), t.apply({0, m_contentSize.height}),
                       t.apply({m_contentSize.width, m_contentSize.height})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// ---- life cycle ----

void Node::onEnter() {
    // Children added while their siblings enter (from an enter hook) enter in
    // the same pass; each child is entered at most once here.
    std::vector<Node*> visited;
    // Repeats until a pass meets no child it has not seen before.
    bool added = true;
    while (added) {
        added = false;
        std::vector<Node*> children = m_children;
        for (Node* c : children) c->retain();
        for (Node* c : children) {
            if (std::find(visited.begin(), visited.end(), c) != visited.end()) continue;
            visited.push_back(c);
            added = true;
            // Leaves out children that a sibling's hook has removed or that are already running.
            if (c->m_parent == this && !c->m_running) c->onEnter();
        }
        for (Node* c : children) c->release();
    }
    // Set after the children have entered: until then addChild sees a node that is not running and
    // leaves newcomers to the loop above. The node's own timers and actions resume last.
    m_running = true;
    resumeSchedulerAndActions();
}

void Node::onEnterTransitionDidFinish() {
    std::vector<Node*> children = m_children;
    for (Node* c : children) c->retain();
    for (Node* c : children) {
        // A child removed by a sibling's hook is skipped. One added now is not in the copy, but a
        // running node's addChild has already given it this hook.
        if (c->m_parent == this) c->onEnterTransitionDidFinish();
    }
    for (Node* c : children) c->release();
}

void Node::onExitTransitionDidStart() {
    // A retained copy, since hooks may remove siblings.
    std::vector<Node*> children = m_children;
    for (Node* c : children) c->retain();
    for (Node* c : children) {
        if (c->m_parent == this) c->onExitTransitionDidStart();
    }
    for (Node* c : children) c->release();
}

void Node::onExit() {
    pauseSchedulerAndActions();
    // Cleared before the children exit, so a child added from an exit hook is not entered into a
    // tree that is leaving.
    m_running = false;
    std::vector<Node*> children = m_children;
    for (Node* c : children) c->retain();
    for (Node* c : children) {
        if (c->m_parent == this && c->m_running) c->onExit();
    }
    for (Node* c : children) c->release();
}

void Node::cleanup() {
    // Clears actions and timers of the whole subtree. Unlike the pause in onExit, this cannot be
    // resumed: they have to be started again.
    stopAllActions();
    unscheduleAllSelectors();
    std::vector<Node*> children = m_children;
    for (Node* c : children) c->retain();
    for (Node* c : children) c->cleanup();
    for (Node* c : children) c->release();
}

// ---- actions ----

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // On a node that is not running the action is added paused and starts moving when onEnter
    // resumes it.
    getActionManager()->addAction(action, this, !m_running);
    return action;
}

void Node::stopAllActions() { getActionManager()->removeAllActionsFromTarget(this); }
// Only the action is passed on, not this node, whereas the tag versions look among this node's
// actions.
void Node::stopAction(Action* action) { getActionManager()->removeAction(action); }
void Node::stopActionByTag(int tag) { getActionManager()->removeActionByTag(tag, this); }
Action* Node::getActionByTag(int tag) { return getActionManager()->getActionByTag(tag, this); }
unsigned Node::getNumberOfRunningActions() const {
    return getActionManager()->numberOfRunningActionsInTarget(const_cast<Node*>(this));
}

// ---- timers ----

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }
void Node::scheduleUpdateWithPriority(int priority) {
    // Paused until the node enters, as with actions.
    getScheduler()->scheduleUpdateForTarget(this, priority, !m_running);
}
void Node::unscheduleUpdate() { getScheduler()->unscheduleUpdateForTarget(this); }
void Node::update(float dt) {}
void Node::schedule(SEL_SCHEDULE selector) { schedule(selector, 0.0f, kRepeatForever, 0.0f); }
void Node::schedule(SEL_SCHEDULE selector, float interval) { schedule(selector, interval, kRepeatForever, 0.0f); }
void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned repeat, float delay) {
    // A null selector is ignored. The other schedule variants end up here, so a timer set before
    // the node runs starts out paused in each case.
    if (!selector) return;
    getScheduler()->scheduleSelector(selector, this, interval, repeat, delay, !m_running);
}
void Node::scheduleOnce(SEL_SCHEDULE selector, float delay) { schedule(selector, 0.0f, 0, delay); }
void Node::unschedule(SEL_SCHEDULE selector) { getScheduler()->unscheduleSelector(selector, this); }
void Node::unscheduleAllSelectors() { getScheduler()->unscheduleAllForTarget(this); }
bool Node::isScheduled(SEL_SCHEDULE selector) const {
    return getScheduler()->isScheduled(selector, const_cast<Node*>(this));
}
void Node::pauseSchedulerAndActions() {
    // Timers and actions live in separate services and have to be paused and resumed together.
    getScheduler()->pauseTarget(this);
    getActionManager()->pauseTarget(this);
}
void Node::resumeSchedulerAndActions() {
    getScheduler()->resumeTarget(this);
    getActionManager()->resumeTarget(this);
}

// ---- drawing ----

void Node::draw(Renderer& renderer, const AffineTransform& world) {}

namespace {

// Asks for the memory of the child drawn next while this one is drawn: a
// scene of many sprites is mostly waiting on memory otherwise. The first
// 320 bytes of a node hold what drawing reads (the node's own state, a
// sprite's texture and quad); a prefetch never faults, whatever lies beyond.
constexpr int kPrefetchBytes = 320;

inline void prefetchForDrawing(const Node* node) {
#if defined(__GNUC__)
    const char* bytes = reinterpret_cast<const char*>(node);
    // One request per 64-byte step: offsets 0, 64, 128, 192 and 256.
    for (int offset = 0; offset < kPrefetchBytes; offset += 64) __builtin_prefetch(bytes + offset);
    // Nodes are 16-byte aligned: the range may end in one line more.
    __builtin_prefetch(bytes + kPrefetchBytes - 1);
#else
    (void)node;
#endif
}

}  // namespace

void Node::visit(Renderer& renderer, const AffineTransform& parentWorld) {
    // A hidden node hides its whole subtree.
    if (!m_visible) return;
    const AffineTransform world = parentWorld.concat(localTransform());
    std::size_t i = 0;
    // Children with negative z come first, then the node itself, then the rest: z -1, 0, 3 draws
    // -1, node, 0, 3. The loops index the live list without copying or retaining, so drawing code
    // must not add, remove or reorder children.
    for (; i < m_children.size() && m_children[i]->m_zOrder < 0; ++i) {
        if (i + 1 < m_children.size()) prefetchForDrawing(m_children[i + 1]);
        m_children[i]->visit(renderer, world);
    }
    // Requested before the node's own draw, to give the memory time to arrive.
    if (i < m_children.size()) prefetchForDrawing(m_children[i]);
    draw(renderer, world);
    for (; i < m_children.size(); ++i) {
        if (i + 1 < m_children.size()) prefetchForDrawing(m_children[i + 1]);
        m_children[i]->visit(renderer, world);
    }
}

// ---- debugging ----

std::string Node::className() const {
    // Uses the runtime type, so a subclass reports its own name without overriding this.
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // Copied into a string before the buffer is freed; if demangling fails, the raw name is used.
    std::string name = (status == 0 && demangled) ? demangled : mangled;
    std::free(demangled);
    // Drops the namespace: "engine::LayerColor" becomes "LayerColor".
    std::size_t colon = name.rfind("::");
    if (colon != std::string::npos) name = name.substr(colon + 2);
    return name;
}

std::string Node::describeSelf() const { return std::string(); }

std::string Node::describe() const {
    std::string out;
    describeInto(out, 0);
    return out;
}

void Node::describeInto(std::string& out, int depth) const {
    char buffer[256];
    // One line per node, such as "LayerColor tag=1 z=0 pos=(0,0) size=(1280x720)
    // color=(0,0,0,128)". snprintf cuts off text that does not fit the buffer.
    std::snprintf(buffer, sizeof buffer, " tag=%d z=%d pos=(%g,%g) size=(%gx%g)%s", m_tag, m_zOrder, m_position.x,
                  m_position.y, m_contentSize.width, m_contentSize.height, m_visible ? "" : " hidden");
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += className();
    out += buffer;
    std::string detail = describeSelf();
    if (!detail.empty()) {
        out += ' ';
        out += detail;
    }
    out += '\n';
    // Children follow their parent, two spaces deeper, in sorted order. Hidden ones are listed
    // too.
    for (const Node* child : m_children) child->describeInto(out, depth + 1);
}

// ---- look-ups ----

Node* findNodeByTagPath(Node* root, const std::vector<int>& tags) {
    Node* node = root;
    for (int tag : tags) {
        // Each tag goes down one level. A missing step ends the search with null, and an empty
        // path returns the root itself.
        if (!node) return nullptr;
        node = node->getChildByTag(tag);
    }
    return node;
}

Node* findNodeByTagPath(Node* root, std::initializer_list<int> tags) {
    return findNodeByTagPath(root, std::vector<int>(tags));
}

namespace {
void collectByClass(Node* node, const std::string& name, std::vector<Node*>& out) {
    // Compares the exact class name without namespace: searching "Layer" does not find a
    // LayerColor. The root itself can match, and a parent comes before its children.
    if (node->className() == name) out.push_back(node);
    for (Node* child : node->getChildren()) collectByClass(child, name, out);
}
}  // namespace

std::vector<Node*> findNodesByClassName(Node* root, const std::string& className) {
    std::vector<Node*> out;
    if (root) collectByClass(root, className, out);
    return out;
}

Node* findNodeByClassName(Node* root, const std::string& className) {
    std::vector<Node*> all = findNodesByClassName(root, className);
    // Collects all matches first and returns the first one in tree order.
    return all.empty() ? nullptr : all.front();
}

}  // namespace engine
