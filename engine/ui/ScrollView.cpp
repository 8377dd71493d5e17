/*
 * Scrolls by moving a container node behind a fixed window, whose size is the layer's own content
 * size. A drag moves the container by the finger's steps; lifting the finger hands the last step
 * to decelerateStep, which shrinks it frame by frame and finally calls relocateContainer, and that
 * animates back into range through animateStep. The glide and the animation exclude each other:
 * stopMotion ends both before a new touch or offset takes over. Drags, glides and animations all
 * report through onScrolled.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Touch.h"
#include "engine/scene/TouchDispatcher.h"

namespace engine {

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
    ScrollView* view = new ScrollView();
    if (view->initWithViewSize(viewSize, container)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

ScrollView* ScrollView::create() { return create(Size(200.0f, 200.0f), nullptr); }

ScrollView::ScrollView() = default;
ScrollView::~ScrollView() = default;

bool ScrollView::init() { return initWithViewSize(Size(200.0f, 200.0f), nullptr); }

bool ScrollView::initWithViewSize(const Size& viewSize, Node* container) {
    if (!Layer::init()) return false;
    setContainer(container);
    setViewSize(viewSize);
    setTouchEnabled(true);
    setSwallowsTouches(false);
    return m_container != nullptr;
}

// The qualified call is needed: this class's own setContentSize resizes the container.
void ScrollView::setViewSize(const Size& size) { Node::setContentSize(size); }

void ScrollView::setContentSize(const Size& size) {
    if (m_container) m_container->setContentSize(size);
}

const Size& ScrollView::getContentSize() const {
    static const Size kNone;
    return m_container ? m_container->getContentSize() : kNone;
}

void ScrollView::setContainer(Node* container) {
    if (!container) container = Node::create();
    if (!container || container == m_container) return;
    if (m_container) Node::removeChild(m_container, true);
    m_container = container;
    // With the anchor at the lower left corner and honoured, the container's position is the
    // content offset itself.
    m_container->ignoreAnchorPointForPosition(false);
    m_container->setAnchorPoint(Vec2(0.0f, 0.0f));
    m_container->setPosition(Vec2(0.0f, 0.0f));
    Node::addChild(m_container, 0, kInvalidTag);
}

Vec2 ScrollView::getContentOffset() const { return m_container ? m_container->getPosition() : Vec2(); }

Vec2 ScrollView::minContainerOffset() const {
    if (!m_container) return Vec2();
    const Size& content = m_container->getContentSize();
    // A view 200 high over content 500 high gives -300. Content 100 high gives +100, above the
    // maximum of 0, a case clampedOffset has to settle. The scale counts because the content size
    // is taken before scaling.
    return Vec2(m_contentSize.width - content.width * m_container->getScaleX(),
                m_contentSize.height - content.height * m_container->getScaleY());
}

Vec2 ScrollView::maxContainerOffset() const { return Vec2(0.0f, 0.0f); }

Vec2 ScrollView::clampedOffset(const Vec2& offset) const {
    Vec2 min = minContainerOffset();
    Vec2 max = maxContainerOffset();
    Vec2 out = offset;
    // Content narrower than the view stays at its left end, content lower
    // than the view at its top end.
    if (m_direction == ScrollViewDirection::BOTH || m_direction == ScrollViewDirection::HORIZONTAL) {
        // When the content is smaller than the view, min exceeds max and the bound applied last
        // wins. With min 100 and max 0, x = 30 goes to 100 and then to 0, the left end.
        out.x = std::max(out.x, min.x);
        out.x = std::min(out.x, max.x);
    }
    if (m_direction == ScrollViewDirection::BOTH || m_direction == ScrollViewDirection::VERTICAL) {
        // The reverse order to x: with the same bounds y = 30 goes to 0 and then to 100, so the
        // content's top meets the view's top.
        out.y = std::min(out.y, max.y);
        out.y = std::max(out.y, min.y);
    }
    return out;
}

void ScrollView::setContentOffset(const Vec2& offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, kScrollBounceDuration);
        return;
    }
    stopMotion();
    setContainerPosition(m_bounceable ? offset : clampedOffset(offset));
}

void ScrollView::setContainerPosition(const Vec2& offset) {
    if (!m_container) return;
    m_container->setPosition(offset);
    onScrolled();
}

void ScrollView::setContentOffsetInDuration(const Vec2& offset, float duration) {
    stopMotion();
    // Outside the running scene the move is made at once instead of being left to the scheduler; a
    // duration of 0 would also divide by zero in animateStep.
    if (duration <= 0.0f || !m_running) {
        setContainerPosition(offset);
        return;
    }
    m_animationFrom = getContentOffset();
    m_animationTo = offset;
    m_animationDuration = duration;
    m_animationElapsed = 0.0f;
    m_animating = true;
    schedule(schedule_selector(&ScrollView::animateStep));
}

void ScrollView::animateStep(float dt) {
    if (!m_animating) {
        unschedule(schedule_selector(&ScrollView::animateStep));
        return;
    }
    m_animationElapsed += dt;
    float t = std::min(1.0f, m_animationElapsed / m_animationDuration);
    Vec2 position = m_animationFrom + (m_animationTo - m_animationFrom) * t;
    // The last step lands on the exact target, free of rounding. The animation is ended before the
    // delegate is told, so a new one started from the callback is kept.
    if (t >= 1.0f) {
        m_animating = false;
        unschedule(schedule_selector(&ScrollView::animateStep));
        position = m_animationTo;
    }
    setContainerPosition(position);
}

void ScrollView::relocateContainer(bool animated) {
    Vec2 target = clampedOffset(getContentOffset());
    if (target == getContentOffset()) return;
    setContentOffset(target, animated);
}

void ScrollView::stopMotion() {
    if (m_decelerating) {
        m_decelerating = false;
        unschedule(schedule_selector(&ScrollView::decelerateStep));
    }
    if (m_animating) {
        m_animating = false;
        unschedule(schedule_selector(&ScrollView::animateStep));
    }
}

void ScrollView::decelerateStep(float dt) {
    if (m_dragging || !m_container) {
        stopMotion();
        return;
    }
    Vec2 maxInset = maxContainerOffset();
    Vec2 minInset = minContainerOffset();
    if (m_bounceable) {
        Vec2 room(m_contentSize.width * kScrollInsetRatio, m_contentSize.height * kScrollInsetRatio);
        maxInset = maxInset + room;
        minInset = minInset - room;
    }
    // m_scrollDistance is units per frame, so dt plays no part: 20 is followed by 19. At 30 with a
    // bound of 40, a step of 20 reaches 50, is cut to 40, and leaves (20 - 10) * 0.95 = 9.5.
    Vec2 moved = m_container->getPosition() + m_scrollDistance;
    Vec2 next = moved;
    next.x = std::max(std::min(next.x, maxInset.x), minInset.x);
    next.y = std::max(std::min(next.y, maxInset.y), minInset.y);
    // What the bounds took away no longer counts as speed.
    m_scrollDistance = (m_scrollDistance - (moved - next)) * kScrollDecelerationRate;
    m_container->setPosition(next);
    bool slow = std::fabs(m_scrollDistance.x) <= kScrollDecelerationStop &&
                std::fabs(m_scrollDistance.y) <= kScrollDecelerationStop;
    bool atBound = next.x == maxInset.x || next.x == minInset.x || next.y == maxInset.y || next.y == minInset.y;
    if (slow || atBound) {
        m_decelerating = false;
        unschedule(schedule_selector(&ScrollView::decelerateStep));
    }
    onScrolled();
    // The flag is down when this step ended the glide or the callback stopped it; either way an
    // offset past the ends springs back.
    if (!m_decelerating) relocateContainer(true);
}

void ScrollView::setDelegate(ScrollViewDelegate* delegate) { m_delegate.reset(delegate); }

void ScrollView::onScrolled() {
    if (ScrollViewDelegate* delegate = m_delegate.get()) delegate->scrollViewDidScroll(this);
}

Rect ScrollView::getViewRect() const {
    AffineTransform world = nodeToWorldTransform();
    Vec2 corners[4] = {world.apply(Vec2(0, 0)), world.apply(Vec2(m_contentSize.width, 0)),
                       world.apply(Vec2(0, m_contentSize.height)),
                       world.apply(Vec2(m_contentSize.width, m_contentSize.height))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// ---- children ----

void ScrollView::addChild(Node* child) { addChild(child, child ? child->getZOrder() : 0, child ? child->getTag() : kInvalidTag); }

void ScrollView::addChild(Node* child, int zOrder) { addChild(child, zOrder, child ? child->getTag() : kInvalidTag); }

void ScrollView::addChild(Node* child, int zOrder, int tag) {
    // The container itself must go to the base class, since it cannot be its own child.
    if (child && child != m_container && m_container) {
        m_container->addChild(child, zOrder, tag);
    } else {
        Node::addChild(child, zOrder, tag);
    }
}

// ---- touches ----

void ScrollView::registerWithTouchDispatcher() {
    Director::getInstance()->getTouchDispatcher()->addTargetedDelegate(this, m_touchPriority, m_swallowsTouches);
}

bool ScrollView::hasVisibleAncestors() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool ScrollView::isTouchInsideView(Touch* touch) const {
    return touch && getViewRect().containsPoint(touch->getLocation());
}

bool ScrollView::ccTouchBegan(Touch* touch, Event* event) {
    if (!touch || !m_running || !hasVisibleAncestors() || m_touch) return false;
    if (!isTouchInsideView(touch)) return false;
    // A finger put down catches moving content where it is; if that is out of range, lifting
    // without a drag puts it back.
    stopMotion();
    m_touch = touch;
    m_touchPoint = convertToNodeSpace(touch->getLocation());
    m_dragging = true;
    m_touchMoved = false;
    m_scrollDistance = Vec2();
    return true;
}

void ScrollView::ccTouchMoved(Touch* touch, Event* event) {
    if (!m_dragging || touch != m_touch || !m_container) return;
    // Measured in the view's space, which stays put while the container moves; in the container's
    // space the drag would feed back on itself.
    Vec2 point = convertToNodeSpace(touch->getLocation());
    Vec2 move = point - m_touchPoint;
    if (!m_touchMoved) {
        Vec2 total = point - convertToNodeSpace(touch->getStartLocation());
        float along = total.length();
        if (m_direction == ScrollViewDirection::HORIZONTAL) along = std::fabs(total.x);
        if (m_direction == ScrollViewDirection::VERTICAL) along = std::fabs(total.y);
        // In a vertical view, a finger going from 100 to 107 does nothing. At 112 the drag starts
        // with no move and m_touchPoint becomes 112, so going on to 115 moves the content 3,
        // without a jump of 12.
        if (along < kScrollMoveThreshold) return;
        // The threshold itself does not move the content.
        m_touchMoved = true;
        move = Vec2();
    }
    m_touchPoint = point;
    switch (m_direction) {
        case ScrollViewDirection::HORIZONTAL: move.y = 0.0f; break;
        case ScrollViewDirection::VERTICAL: move.x = 0.0f; break;
        case ScrollViewDirection::NONE: move = Vec2(); break;
        case ScrollViewDirection::BOTH: break;
    }
    m_scrollDistance = move;
    Vec2 next = m_container->getPosition() + move;
    setContainerPosition(m_bounceable ? next : clampedOffset(next));
}

void ScrollView::ccTouchEnded(Touch* touch, Event* event) {
    if (touch != m_touch) return;
    bool moved = m_touchMoved;
    m_touch = nullptr;
    m_dragging = false;
    m_touchMoved = false;
    // m_dragging is already cleared, as decelerateStep gives up while it is set. A glide with no
    // speed left still runs one step, which puts the offset into range.
    if (moved && m_running) {
        m_decelerating = true;
        schedule(schedule_selector(&ScrollView::decelerateStep));
    } else {
        relocateContainer(m_running);
    }
}

void ScrollView::ccTouchCancelled(Touch* touch, Event* event) {
    if (touch != m_touch) return;
    m_touch = nullptr;
    m_dragging = false;
    m_touchMoved = false;
    relocateContainer(m_running);
}

// Forgetting the touch matters: a pointer left here would make ccTouchBegan refuse each finger
// after the view enters again.
void ScrollView::onExit() {
    stopMotion();
    m_touch = nullptr;
    m_dragging = false;
    m_touchMoved = false;
    Layer::onExit();
}

void ScrollView::visit(Renderer& renderer, const AffineTransform& parentWorld) {
    if (!m_visible) return;
    if (!m_clipping) {
        Layer::visit(renderer, parentWorld);
        return;
    }
    AffineTransform world = parentWorld.concat(nodeToParentTransform());
    Vec2 a = world.apply(Vec2(0, 0));
    Vec2 b = world.apply(Vec2(m_contentSize.width, m_contentSize.height));
    Rect clip(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    renderer.pushScissor(clip);
    // Layer::visit takes the parent's transform, as world serves only the clip here. The pop must
    // follow so that the scissor does not reach nodes drawn later.
    Layer::visit(renderer, parentWorld);
    renderer.popScissor();
}

}  // namespace engine
