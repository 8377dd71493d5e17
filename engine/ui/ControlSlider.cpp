#include "engine/ui/ControlSlider.h"

#include <algorithm>

#include "engine/scene/Touch.h"
#include "engine/sprite/Sprite.h"

namespace engine {

ControlSlider* ControlSlider::create(const std::string& track, const std::string& progress, const std::string& thumb) {
    auto* slider = new ControlSlider();
    if (!slider->initWithFiles(track, progress, thumb)) {
        delete slider;
        return nullptr;
    }
    slider->autorelease();
    return slider;
}

bool ControlSlider::initWithFiles(const std::string& track, const std::string& progress, const std::string& thumb) {
    if (!Control::init()) return false;
    m_track = Sprite::create(track);
    m_progress = Sprite::create(progress);
    m_thumb = Sprite::create(thumb);
    if (!m_track || !m_progress || !m_thumb) return false;
    Size size = m_track->getContentSize();
    setContentSize(size);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    m_track->setAnchorPoint(Vec2(0, 0));
    m_track->setPosition(0, 0);
    addChild(m_track, 0);
    m_progress->setAnchorPoint(Vec2(0, 0));
    m_progress->setPosition(0, (size.height - m_progress->getContentSize().height) * 0.5f);
    addChild(m_progress, 1);
    m_thumb->setPosition(0, size.height * 0.5f);
    addChild(m_thumb, 2);
    needsLayout();
    return true;
}

void ControlSlider::setMinimumValue(float value) {
    m_min = value;
    if (m_max < m_min) m_max = m_min;
    setValue(m_value);
    needsLayout();
}

void ControlSlider::setMaximumValue(float value) {
    m_max = value;
    if (m_min > m_max) m_min = m_max;
    setValue(m_value);
    needsLayout();
}

void ControlSlider::setValue(float value) {
    value = std::max(m_min, std::min(m_max, value));
    if (value == m_value) return;
    m_value = value;
    needsLayout();
    sendActionsForControlEvents(ControlEvent::VALUE_CHANGED);
}

void ControlSlider::needsLayout() {
    if (!m_track || !m_thumb || !m_progress) return;
    float width = m_track->getContentSize().width;
    float t = m_max > m_min ? (m_value - m_min) / (m_max - m_min) : 0.0f;
    m_thumb->setPositionX(width * t);
    const Size& p = m_progress->getContentSize();
    if (p.width > 0) m_progress->setScaleX(width * t / p.width);
}

float ControlSlider::valueForLocation(const Vec2& parentPoint) const {
    Vec2 local = convertToNodeSpace(getParent() ? getParent()->convertToWorldSpace(parentPoint) : parentPoint);
    float width = m_track ? m_track->getContentSize().width : 0.0f;
    float t = width > 0 ? std::max(0.0f, std::min(1.0f, local.x / width)) : 0.0f;
    return m_min + (m_max - m_min) * t;
}

bool ControlSlider::ccTouchBegan(Touch* touch, Event*) {
    if (m_tracking || !canClaimTouch(touch)) return false;
    m_tracking = true;
    setHighlighted(true);
    setValue(valueForLocation(getTouchLocation(touch)));
    return true;
}

void ControlSlider::ccTouchMoved(Touch* touch, Event*) {
    if (m_tracking && m_enabled) setValue(valueForLocation(getTouchLocation(touch)));
}

void ControlSlider::ccTouchEnded(Touch*, Event*) {
    m_tracking = false;
    setHighlighted(false);
}

void ControlSlider::ccTouchCancelled(Touch*, Event*) {
    m_tracking = false;
    setHighlighted(false);
}

}  // namespace engine
