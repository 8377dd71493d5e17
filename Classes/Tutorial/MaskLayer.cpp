/*
 * Stacks three children over the screen, the cover at z 100, the spot at 101 and the pointer at
 * 102, and keeps the geometry in a plain area node. setParams fills that node and places the
 * pointer, so it has to run before drawBrendArea, which builds the spot from the area. getHitRect
 * reads the same node, which keeps the touch rectangle and the lit spot on one centre.
 */
#include "Tutorial/MaskLayer.h"

#include <cmath>

#include "Misc/misc.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/sprite/Sprite.h"

MaskLayer* MaskLayer::create(const std::string& pointerPicture) {
    auto* layer = new MaskLayer();
    if (!layer->initWithPicture(pointerPicture)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool MaskLayer::initWithPicture(const std::string& pointerPicture) {
    if (!engine::Layer::init()) return false;
    m_pointerPicture = pointerPicture;
    engine::Size display = engine::Director::getInstance()->getWinSize();
    engine::LayerColor* cover =
        engine::LayerColor::create(engine::Color4B(0, 0, 0, kCoverOpacity), display.width, display.height);
    if (cover) addChild(cover, 100);
    m_area = engine::Node::create();
    addChild(m_area);
    m_pointer = engine::Sprite::create(pointerPicture);
    // A picture that cannot be loaded gives an empty sprite, since the other methods use m_pointer
    // unconditionally.
    if (!m_pointer) m_pointer = engine::Sprite::create();
    m_pointer->setRotation(180.0f);
    m_pointer->setVisible(false);
    addChild(m_pointer, 102);
    return true;
}

void MaskLayer::setParams(const engine::Vec2& anchor, const engine::Vec2& position, const engine::Size& size,
                          float /*scale*/, float angle, bool hitAreaOn) {
    m_hitAreaOn = hitAreaOn;
    // Converts the anchored position to the centre: anchor (0, 0), position (100, 50) and size
    // (200, 80) give (200, 90).
    engine::Vec2 centre(position.x - size.width * (anchor.x - 0.5f), position.y - size.height * (anchor.y - 0.5f));
    m_area->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    m_area->setPosition(centre);
    m_area->setContentSize(size);
    m_pointer->setAnchorPoint(engine::Vec2(0.43f, 0.5f));
    m_pointer->setRotation(-(angle * 57.29578f + 90.0f));
    engine::Size picture = m_pointer->getContentSize();
    // This is 0.4 of the picture's diagonal: a 30 by 40 picture stands 20 from the centre, in the
    // direction of the angle.
    float length = std::sqrt(0.16f * picture.width * picture.width + 0.16f * picture.height * picture.height);
    m_pointer->setPosition(
        engine::Vec2(centre.x + std::cos(angle) * length, centre.y + std::sin(angle) * length));
}

void MaskLayer::animPointer() {
    m_pointer->stopAllActions();
    // The current position becomes the middle of the swing, so setParams must have placed the
    // pointer first.
    engine::Vec2 at = m_pointer->getPosition();
    float swing = misc::getScreenRate(kPointerSwing);
    m_pointer->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::MoveTo::create(kPointerSwingSeconds, engine::Vec2(at.x, at.y + swing)),
        engine::MoveTo::create(kPointerSwingSeconds, engine::Vec2(at.x, at.y - swing)))));
}

void MaskLayer::drawBrendArea(bool animate) {
    setVisible(true);
    if (animate) animPointer();
    m_pointer->setVisible(animate);
    if (m_spot) m_spot->removeFromParent();
    m_spot = engine::DrawNode::create();
    const engine::Size& size = m_area->getContentSize();
    float w = size.width, h = size.height;
    m_spot->setPosition(m_area->getPosition());
    m_spot->setAnchorPoint(m_area->getAnchorPoint());
    if (w < h) {
        m_spot->setScaleX(h > 0 ? w / h : 1.0f);
        m_spot->setScaleY(1.0f);
    } else {
        m_spot->setScaleX(1.0f);
        // A 200 by 100 area gets a dot of radius 130 squashed by 0.5, an ellipse reaching 130
        // sideways and 65 up and down. A zero width keeps scale 1 instead of dividing by zero.
        m_spot->setScaleY(w > 0 ? h / w : 1.0f);
    }
    m_spot->drawDot(engine::Vec2(0, 0), kSpotRadiusRate * w, engine::Color4F(1, 1, 1, 1));
    // White with these factors doubles what is already drawn, which roughly cancels the half-dark
    // cover below. The spot must therefore be drawn after the cover.
    m_spot->setBlendFunc(engine::BlendFunc{engine::blend::DST_COLOR, engine::blend::ONE});
    addChild(m_spot, 101);
}

// Only visibility changes: the area and the hit flag stay, so getHitRect still answers for the
// last target.
void MaskLayer::hide() { setVisible(false); }

engine::Rect MaskLayer::getHitRect() const {
    if (!m_hitAreaOn) return engine::Rect(0, 0, 0, 0);
    const engine::Size& size = m_area->getContentSize();
    const engine::Vec2& centre = m_area->getPosition();
    return engine::Rect(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height);
}
