/*
 * Shows one page at a time inside a frame and slides to its neighbours on arrow presses, swipes or
 * a timer. init runs the subclass hooks in a fixed order: first page, frame, pages, then arrows
 * and overlay, each step relying on the earlier ones. Arrows, swipes and the timer all end in
 * scrollImage, which changes m_imageIndex, refreshes arrows and markers and starts the moves.
 * m_isScrolling blocks further requests until the first finished move clears it. Leaving the scene
 * empties the page and marker lists, after which the page count is 0.
 */
#include "Misc/SpriteScrollViewLayer.h"

#include <algorithm>
#include <cmath>

#include "Misc/misc.h"
#include "engine/base/Log.h"
#include "engine/platform/Texture2D.h"
#include "engine/platform/TextureCache.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Touch.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

// Holds the pages and draws them only inside its stencil's rectangle (the
// stencil is a plain rectangle: no alpha test is needed).
class PageClippingNode : public engine::Node {
public:
    static PageClippingNode* create(engine::Node* stencil) {
        auto* node = new PageClippingNode();
        if (!node->init()) {
            delete node;
            return nullptr;
        }
        node->m_stencil = stencil;
        // The stencil is not added as a child, so this reference keeps it alive until the
        // destructor.
        if (stencil) stencil->retain();
        node->autorelease();
        return node;
    }
    ~PageClippingNode() override {
        if (m_stencil) m_stencil->release();
    }
    void visit(engine::Renderer& renderer, const engine::AffineTransform& parentWorld) override {
        if (!isVisible()) return;
        if (!m_stencil) {
            engine::Node::visit(renderer, parentWorld);
            return;
        }
        // The stencil is placed as if it were a child of this node, so its position counts in the
        // same space as the pages.
        engine::AffineTransform world = parentWorld.concat(nodeToParentTransform()).concat(m_stencil->nodeToParentTransform());
        const engine::Size& size = m_stencil->getContentSize();
        engine::Vec2 a = world.apply(engine::Vec2(0, 0));
        engine::Vec2 b = world.apply(engine::Vec2(size.width, size.height));
        // Two opposite corners describe the area as long as nothing rotates it; min and fabs keep
        // the size positive when a negative scale swaps them.
        engine::Rect clip(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
        renderer.pushScissor(clip);
        engine::Node::visit(renderer, parentWorld);
        // Must match the push, or nodes drawn later would be clipped too.
        renderer.popScissor();
    }
    std::string className() const override { return "ClippingNode"; }

private:
    engine::Node* m_stencil = nullptr;
};

void showPicture(engine::Sprite* sprite, const char* path) {
    engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(path);
    if (!sprite || !texture || sprite->getTexture() == texture) return;
    sprite->setTexture(texture);
    // The rectangle is set anew because the new picture may differ in size. When the texture fails
    // to load, the old picture stays.
    sprite->setTextureRect(engine::Rect(0, 0, texture->getContentSize().width, texture->getContentSize().height));
}

}  // namespace

SpriteScrollViewLayer::SpriteScrollViewLayer() = default;

SpriteScrollViewLayer::~SpriteScrollViewLayer() {
    // onExit nulls both lists after releasing them, so these releases only act when the layer goes
    // without having left a scene, such as after a failed init.
    if (m_images) m_images->release();
    if (m_markers) m_markers->release();
}

bool SpriteScrollViewLayer::init() {
    if (!engine::Layer::init()) return false;
    m_isScrolling = false;
    m_imageIndex = setPage();

    m_background = createBackground();
    // The frame gives the clip area, page positions, markers and touch area their size, so init
    // fails without it. The default createBackground and createImages both return null, so a
    // subclass has to supply them.
    if (!m_background) {
        engine::log("SpriteScrollViewLayer::init: no frame");
        return false;
    }
    addChild(m_background);

    createClippingMaskLayer();
    m_clippingNode = PageClippingNode::create(m_clippingMaskLayer);
    if (!m_clippingNode) return false;
    addChild(m_clippingNode);

    engine::Array* images = createImages();
    if (!images) return false;
    m_images = images;
    m_images->retain();
    for (engine::Ref* page : *m_images) {
        if (auto* node = dynamic_cast<engine::Node*>(page)) m_clippingNode->addChild(node);
    }
    // The first page asked for stays inside the page list.
    int count = getPageCount();
    // Asking for page 5 of 3 falls back to page 0. An empty list is accepted and also leaves the
    // index at 0.
    if (m_imageIndex < 0 || m_imageIndex >= count) {
        if (count > 0) engine::log("SpriteScrollViewLayer: first page %d outside %d pages", m_imageIndex, count);
        m_imageIndex = 0;
    }
    resetImage();

    m_markers = engine::Array::create();
    m_markers->retain();
    for (int i = 0; i < count; ++i) {
        engine::Sprite* marker = engine::Sprite::create(kMarkerPicture);
        // A missing marker picture ends the row early, and paging still works with fewer markers
        // or none.
        if (!marker) break;
        marker->setAnchorPoint(engine::Vec2(0, 0));
        m_background->addChild(marker);
        m_markers->addObject(marker);
    }
    updateMarkers();

    createArrowButton(m_background);
    updateButtonVisible();
    createOverlay();

    setTouchEnabled(true);
    // update runs only when scheduled here, so other layers have no timed paging.
    if (getIsAutoScroll()) scheduleUpdate();
    return true;
}

int SpriteScrollViewLayer::getPageCount() const { return m_images ? static_cast<int>(m_images->count()) : 0; }

int SpriteScrollViewLayer::getImageIndex() const { return m_imageIndex; }

void SpriteScrollViewLayer::createClippingMaskLayer() {
    m_clippingMaskLayer = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0));
    if (!m_clippingMaskLayer || !m_background) return;
    // Copies the frame's size and position, so the frame must exist before this call.
    m_clippingMaskLayer->setContentSize(m_background->getContentSize());
    m_clippingMaskLayer->setPosition(m_background->getPosition());
}

void SpriteScrollViewLayer::createArrowButton(engine::Sprite* frame) {
    if (!frame) return;
    const engine::Size& size = frame->getContentSize();
    m_leftArrow = misc::createControlButton(kLeftArrowPicture);
    m_rightArrow = misc::createControlButton(kRightArrowPicture);
    if (m_leftArrow) {
        m_leftArrow->setPosition(engine::Vec2(misc::getScreenRate(20), size.height * 0.5f));
        m_leftArrow->addTargetWithActionForControlEvents(
            this, engine::cccontrol_selector(&SpriteScrollViewLayer::onLeftArrow), engine::ControlEvent::TOUCH_UP_INSIDE);
        m_leftArrow->setTouchPriority(kArrowTouchPriority);
        // Added to this layer, not to the frame: the frame only supplies the size.
        addChild(m_leftArrow);
    }
    if (m_rightArrow) {
        m_rightArrow->setPosition(engine::Vec2(size.width - misc::getScreenRate(20), size.height * 0.5f));
        m_rightArrow->addTargetWithActionForControlEvents(
            this, engine::cccontrol_selector(&SpriteScrollViewLayer::onRightArrow), engine::ControlEvent::TOUCH_UP_INSIDE);
        m_rightArrow->setTouchPriority(kArrowTouchPriority);
        addChild(m_rightArrow);
    }
}

void SpriteScrollViewLayer::onPushedLeft() {
    misc::playSe(kArrowSe);
    scrollImage(-1);
}

void SpriteScrollViewLayer::onPushedRight() {
    misc::playSe(kArrowSe);
    scrollImage(1);
}

void SpriteScrollViewLayer::onScrollFinished() { m_isScrolling = false; }

void SpriteScrollViewLayer::createOverlay() {}

engine::Sprite* SpriteScrollViewLayer::createBackground() { return nullptr; }

engine::Array* SpriteScrollViewLayer::createImages() { return nullptr; }

int SpriteScrollViewLayer::setPage() { return 0; }

bool SpriteScrollViewLayer::getIsAutoMargin() { return true; }

float SpriteScrollViewLayer::getMarkersVerticalPosition() { return 0.0f; }

bool SpriteScrollViewLayer::getIsAutoScroll() { return false; }

// Gives the place of page `index` while page `page` is shown. It divides sizes by the screen rate
// to work in design units and converts back at the end. With a 600 wide frame and 500 wide pages
// the margin is 50 and the step 500 + 25 + 10 = 535, so the shown page is at x 50, the next at 585
// and the previous at -485.
engine::Vec2 SpriteScrollViewLayer::getImagePosition(int index, int page) const {
    auto* self = const_cast<SpriteScrollViewLayer*>(this);
    float r = misc::getScreenRate(1.0f);
    if (r <= 0.0f || !m_background || !m_images) return engine::Vec2(0, 0);
    auto* sprite = dynamic_cast<engine::Node*>(m_images->objectAtIndex(static_cast<std::size_t>(index)));
    if (!sprite) return engine::Vec2(0, 0);
    float frameW = m_background->getContentSize().width / r;
    float frameH = m_background->getContentSize().height / r;
    float w = sprite->getContentSize().width / r;
    float h = sprite->getContentSize().height / r;
    float m = 0.0f;
    float y = 0.0f;
    if (self->getIsAutoMargin()) {
        m = (frameW - w) * 0.5f;
        // Three quarters of the spare height go below the page: a 300 high page in a 400 high
        // frame sits at y 75, above the centre.
        y = (frameH - h) * 0.5f + (frameH - h) * 0.25f;
    } else {
        // Without the automatic margin the page starts at the left edge and touches the frame's
        // top, with neighbours 10 units apart.
        y = frameH - h;
    }
    float x = m + (w + m * 0.5f + 10.0f) * static_cast<float>(index - page);
    return misc::getScreenXyIgnoredBorder(x, y);
}

void SpriteScrollViewLayer::resetImage() {
    if (!m_images) return;
    int i = 0;
    for (engine::Ref* page : *m_images) {
        if (auto* node = dynamic_cast<engine::Node*>(page)) {
            node->setPosition(getImagePosition(i, m_imageIndex));
            node->setVisible(i == m_imageIndex);
        }
        ++i;
    }
}

void SpriteScrollViewLayer::updateButtonVisible() {
    int last = getPageCount() - 1;
    // With no pages `last` is -1 and with one it is 0, so both arrows are hidden in either case.
    if (m_leftArrow) m_leftArrow->setVisible(m_imageIndex > 0 && last > 0);
    if (m_rightArrow) m_rightArrow->setVisible(m_imageIndex < last);
}

void SpriteScrollViewLayer::updateMarkers() {
    if (!m_markers || m_markers->count() == 0 || !m_background) return;
    float r = misc::getScreenRate(1.0f);
    if (r <= 0.0f) return;
    auto* first = dynamic_cast<engine::Sprite*>(m_markers->objectAtIndex(0));
    if (!first) return;
    float frameW = m_background->getContentSize().width / r;
    float n = static_cast<float>(m_markers->count());
    float step = first->getContentSize().width / r + 8.0f;
    // Centres the row; the last marker has no gap after it, hence the minus 8. Five markers 20
    // wide in a 600 wide frame have a step of 28 and a row of 132, so the first is at x 234.
    float x0 = (frameW - (step * n - 8.0f)) * 0.5f;
    float y = getMarkersVerticalPosition();
    int i = 0;
    for (engine::Ref* object : *m_markers) {
        if (auto* marker = dynamic_cast<engine::Sprite*>(object)) {
            marker->setPosition(misc::getScreenXyIgnoredBorder(x0 + step * static_cast<float>(i), y));
            showPicture(marker, i == m_imageIndex ? kMarkerPicture : kNoMarkerPicture);
        }
        ++i;
    }
}

void SpriteScrollViewLayer::scrollImage(int delta) {
    if (m_isScrolling) return;
    // Restarts the wait, so after a manual turn the next timed one is a full interval away.
    m_autoScrollTime = 0.0f;
    engine::log("SpriteScrollViewLayer::scrollImage(%d)", delta);
    int count = getPageCount();
    if (count == 0) return;
    m_imageIndex += delta;
    if (m_imageIndex < 0) {
        // There is no wrapping backwards: going left from page 0 stays there and moves nothing.
        m_imageIndex = 0;
        return;
    }
    if (m_imageIndex >= count) {
        // Going past the end runs back to page 0. The index equals or exceeds the count here, so
        // it isn't 0 and passes the check in resetImagePageIndex, even with a single page.
        resetImagePageIndex();
        return;
    }
    updateButtonVisible();
    updateMarkers();
    engine::log("m_imageIndex=%d", m_imageIndex);
    int i = 0;
    for (engine::Ref* page : *m_images) {
        if (auto* node = dynamic_cast<engine::Node*>(page)) {
            // The old page vanishes at once and only the new one is seen sliding in. Hidden pages
            // move as well, so each is in place for the next turn.
            node->setVisible(i == m_imageIndex);
            node->runAction(engine::Sequence::create(
                engine::MoveTo::create(kPageMoveTime, getImagePosition(i, m_imageIndex)),
                engine::CallFunc::create(this, engine::callfunc_selector(&SpriteScrollViewLayer::onSpriteScrollActionFinished))));
        }
        ++i;
    }
    m_isScrolling = true;
}

void SpriteScrollViewLayer::resetImagePageIndex() {
    if (m_isScrolling || m_imageIndex == 0) return;
    m_imageIndex = 0;
    updateButtonVisible();
    updateMarkers();
    int i = 0;
    for (engine::Ref* page : *m_images) {
        if (auto* node = dynamic_cast<engine::Node*>(page)) {
            // All pages are shown for the run back, so they pass through the frame on the way to
            // the first; the clipping hides those outside.
            node->setVisible(true);
            node->runAction(engine::Sequence::create(
                engine::MoveTo::create(kRunBackTime, getImagePosition(i, 0)),
                engine::CallFunc::create(this, engine::callfunc_selector(&SpriteScrollViewLayer::onSpriteScrollActionFinished))));
        }
        ++i;
    }
    m_isScrolling = true;
}

void SpriteScrollViewLayer::onSpriteScrollActionFinished() {
    // Each page's move ends with this call. The first call clears the flag and notifies, the
    // others return here, so one slide gives one onScrollFinished.
    if (!m_isScrolling) return;
    // Cleared before the hook, so an override needn't call the base and may start another scroll.
    m_isScrolling = false;
    onScrollFinished();
}

// A positive dx spreads the arrows apart: (10, 5) moves the left one 10 to the left, the right one
// 10 to the right and both up by 5.
void SpriteScrollViewLayer::adjustArrowPosition(float dx, float dy) {
    if (m_leftArrow) m_leftArrow->setPosition(m_leftArrow->getPosition() + engine::Vec2(-dx, dy));
    if (m_rightArrow) m_rightArrow->setPosition(m_rightArrow->getPosition() + engine::Vec2(dx, dy));
}

void SpriteScrollViewLayer::update(float dt) {
    m_autoScrollTime += dt;
    // Goes through the arrow's handler, so a timed turn also plays the arrow sound and runs back
    // after the last page. scrollImage resets the timer.
    if (m_autoScrollTime > kAutoScrollInterval) onPushedRight();
}

void SpriteScrollViewLayer::onExit() {
    if (m_images) {
        // Emptying the array affects everyone who shares it, so a subclass that kept a pointer to
        // it finds no pages either.
        m_images->removeAllObjects();
        m_images->release();
        m_images = nullptr;
    }
    if (m_markers) {
        m_markers->removeAllObjects();
        m_markers->release();
        m_markers = nullptr;
    }
    engine::Layer::onExit();
}

bool SpriteScrollViewLayer::isInsideFrame(const engine::Vec2& point) const {
    if (!m_background) return false;
    engine::Vec2 local = m_background->convertToNodeSpace(point);
    const engine::Size& size = m_background->getContentSize();
    return local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height;
}

bool SpriteScrollViewLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    if (!touch || !isVisible()) return false;
    // Touches outside the frame are not claimed and stay available to others.
    return isInsideFrame(touch->getLocation());
}

void SpriteScrollViewLayer::ccTouchMoved(engine::Touch* touch, engine::Event*) {
    if (!touch || !isInsideFrame(touch->getLocation())) return;
    // Compares with the previous move event, not with the touch's start, so a quick swipe turns
    // the page and a slow drag doesn't. Further large moves of the same swipe are ignored while
    // the slide runs.
    float dx = touch->getLocation().x - touch->getPreviousLocation().x;
    if (dx > kSwipeThreshold) scrollImage(-1);
    else if (dx < -kSwipeThreshold) scrollImage(1);
}

// Nothing is left to do at the end of a touch, as pages turn during the move.
void SpriteScrollViewLayer::ccTouchEnded(engine::Touch*, engine::Event*) {}

void SpriteScrollViewLayer::ccTouchCancelled(engine::Touch*, engine::Event*) {}
