// Scroll view: a window of a given view size onto a larger container node
// that the finger drags. Children added to the scroll view go into the
// container, so their positions are in content coordinates.
//
// Sizes: the view size is the node's own content size (what is seen, and
// where touches are taken); the content size (getContentSize/setContentSize
// on the scroll view) is the container's size. The content offset is the
// container's position: (0, 0) shows the container's lower left corner at the
// view's lower left corner; the smallest offset (minContainerOffset) shows
// its top end.
//
// Touches: one finger at a time, taken only inside the view while the view
// and all its ancestors are visible; registered at the layer's touch priority
// (default 0), not swallowing by default. The handlers are public so a parent
// layer can forward touches. A drag starts after the finger moved
// kScrollMoveThreshold units. When the finger lifts after a drag the content
// keeps moving and slows down frame by frame, driven by the scheduler (so it
// is deterministic), and is then put back into range; a touch that ends
// without a drag, or is cancelled, also puts an out-of-range offset back.
//
// Clipping: while on (default), drawing of the content is cut to the view's
// rectangle through the renderer's scissor.
//
// Listener interfaces that are not engine objects (scroll and table delegates,
// data sources, edit-box delegates) derive from WeakListener: the views hold
// them weakly, and a listener that is gone is never called.
#pragma once

#include <memory>

#include "engine/scene/Layer.h"

namespace engine {

// Base of listener interfaces: gives them a handle that tells when the
// listener has been destroyed.
class WeakListener {
public:
    WeakListener() : m_token(std::make_shared<int>(0)) {}
    WeakListener(const WeakListener&) : m_token(std::make_shared<int>(0)) {}
    WeakListener& operator=(const WeakListener&) { return *this; }
    virtual ~WeakListener() = default;
    std::weak_ptr<int> listenerToken() const { return m_token; }

private:
    std::shared_ptr<int> m_token;
};

// Weak handle to a listener interface.
template <class T>
class ListenerRef {
public:
    void reset(T* listener = nullptr) {
        m_raw = listener;
        if (listener) {
            m_token = static_cast<const WeakListener*>(listener)->listenerToken();
        } else {
            m_token.reset();
        }
    }
    T* get() const { return (m_raw && !m_token.expired()) ? m_raw : nullptr; }

private:
    T* m_raw = nullptr;
    std::weak_ptr<int> m_token;
};

class ScrollView;

class ScrollViewDelegate : public WeakListener {
public:
    // After every change of the content offset.
    virtual void scrollViewDidScroll(ScrollView* view) = 0;
    virtual void scrollViewDidZoom(ScrollView* view) {}
};

enum class ScrollViewDirection { NONE, HORIZONTAL, VERTICAL, BOTH };

// Distance (design units) the finger travels before a drag starts.
constexpr float kScrollMoveThreshold = 10.0f;
// Speed kept per frame while slowing down, and the speed at which it stops.
constexpr float kScrollDecelerationRate = 0.95f;
constexpr float kScrollDecelerationStop = 1.0f;
// How far past its ends the content may travel while slowing down, as a
// fraction of the view size.
constexpr float kScrollInsetRatio = 0.2f;
// Duration of the move back into range.
constexpr float kScrollBounceDuration = 0.15f;

class ScrollView : public Layer {
public:
    // A null container makes an empty node of zero size.
    static ScrollView* create(const Size& viewSize, Node* container = nullptr);
    static ScrollView* create();
    ScrollView();
    ~ScrollView() override;
    bool init() override;
    virtual bool initWithViewSize(const Size& viewSize, Node* container = nullptr);

    // ---- sizes and offset ----
    void setViewSize(const Size& size);
    const Size& getViewSize() const { return m_contentSize; }
    // The container's size.
    void setContentSize(const Size& size) override;
    const Size& getContentSize() const;
    Node* getContainer() const { return m_container; }
    // Replaces the container (the old one and its children go).
    void setContainer(Node* container);

    // Not animated: the container moves at once (clamped into range when the
    // view does not bounce). Animated: it moves there in kScrollBounceDuration.
    void setContentOffset(const Vec2& offset, bool animated = false);
    // Moves linearly to `offset` in `duration` seconds (scheduler driven);
    // every step reports a scroll.
    void setContentOffsetInDuration(const Vec2& offset, float duration);
    Vec2 getContentOffset() const;
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;
    // Puts the offset back into range (along the scroll direction).
    void relocateContainer(bool animated);
    // The offset relocateContainer would move to.
    Vec2 clampedOffset(const Vec2& offset) const;

    void setDirection(ScrollViewDirection direction) { m_direction = direction; }
    ScrollViewDirection getDirection() const { return m_direction; }
    // Bounceable (default): the content may be dragged past its ends and
    // springs back; otherwise every offset is clamped.
    void setBounceable(bool bounceable) { m_bounceable = bounceable; }
    bool isBounceable() const { return m_bounceable; }
    void setClippingToBounds(bool clipping) { m_clipping = clipping; }
    bool isClippingToBounds() const { return m_clipping; }

    // Held weakly.
    void setDelegate(ScrollViewDelegate* delegate);
    ScrollViewDelegate* getDelegate() const { return m_delegate.get(); }

    bool isDragging() const { return m_dragging; }
    bool isTouchMoved() const { return m_touchMoved; }
    // Slowing down after a drag, or moving to an offset in a duration.
    bool isDecelerating() const { return m_decelerating; }
    bool isAnimating() const { return m_animating; }

    // The view's rectangle in world (design) space.
    Rect getViewRect() const;

    // ---- children go into the container ----
    void addChild(Node* child) override;
    void addChild(Node* child, int zOrder) override;
    void addChild(Node* child, int zOrder, int tag) override;

    // ---- touches ----
    bool ccTouchBegan(Touch* touch, Event* event) override;
    void ccTouchMoved(Touch* touch, Event* event) override;
    void ccTouchEnded(Touch* touch, Event* event) override;
    void ccTouchCancelled(Touch* touch, Event* event) override;
    void registerWithTouchDispatcher() override;

    void onExit() override;
    void visit(Renderer& renderer, const AffineTransform& parentWorld) override;

protected:
    // After every offset change: tells the delegate. Subclasses lay out first.
    virtual void onScrolled();
    void setContainerPosition(const Vec2& offset);
    void stopMotion();
    void decelerateStep(float dt);
    void animateStep(float dt);
    bool isTouchInsideView(Touch* touch) const;
    bool hasVisibleAncestors() const;

    Node* m_container = nullptr;  // child of this node
    ListenerRef<ScrollViewDelegate> m_delegate;
    ScrollViewDirection m_direction = ScrollViewDirection::BOTH;
    bool m_bounceable = true;
    bool m_clipping = true;
    bool m_dragging = false;
    bool m_touchMoved = false;
    bool m_decelerating = false;
    bool m_animating = false;
    Touch* m_touch = nullptr;  // the touch being followed (identity only)
    Vec2 m_touchPoint;         // last touch point in this node's space
    Vec2 m_scrollDistance;     // movement of the last drag step
    Vec2 m_animationFrom;
    Vec2 m_animationTo;
    float m_animationDuration = 0.0f;
    float m_animationElapsed = 0.0f;
};

}  // namespace engine
