/*
 * Scrolls a picture without end by moving two copies of it and, each frame, putting a copy that
 * has left on the left behind the other.
 */
#include "Battle/ScrollLayer.h"

#include "engine/sprite/Sprite.h"

ScrollLayer* ScrollLayer::create(const std::string& picture, const engine::Vec2& point, float factor) {
    auto* layer = new ScrollLayer();
    if (layer->initWithPicture(picture, point, factor)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool ScrollLayer::initWithPicture(const std::string& picture, const engine::Vec2& point, float factor) {
    if (!engine::Layer::init()) return false;
    m_first = engine::Sprite::create(picture);
    if (!m_first) return false;
    // Both copies share one texture, so the picture is loaded once.
    m_second = engine::Sprite::createWithTexture(m_first->getTexture());
    if (!m_second) return false;
    m_factor = factor;
    float width = m_first->getContentSize().width;
    // Positions are sprite centres: with width 1000 and point.x 0 they are 500 and 1500, so the
    // edges meet at 1000.
    m_first->setPosition(point.x + width / 2, point.y);
    m_second->setPosition(m_first->getPositionX() + width, point.y);
    addChild(m_first);
    addChild(m_second);
    scheduleUpdate();
    return true;
}

void ScrollLayer::setScroll(float dx) {
    m_first->setPositionX(m_first->getPositionX() + dx * m_factor);
    m_second->setPositionX(m_second->getPositionX() + dx * m_factor);
}

void ScrollLayer::update(float) { wrap(); }

// One sprite a frame: the one whose right edge has reached the left border
// goes after the other.
void ScrollLayer::wrap() {
    float width = m_first->getContentSize().width;
    if (m_first->getPositionX() + width / 2 <= 0) {
        // Placed from the other copy, not from its own position, so no gap builds up: with width
        // 1000, centres -500 and 500 become 1500 and 500.
        m_first->setPositionX(m_second->getPositionX() + width);
    } else if (m_second->getPositionX() + width / 2 <= 0) {
        m_second->setPositionX(m_first->getPositionX() + width);
    }
}
