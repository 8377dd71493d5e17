// A horizontal slider: a track, the filled part up to the knob and the knob.
// Touching or dragging along it moves the value between its minimum and
// maximum and sends VALUE_CHANGED for every change.
#pragma once

#include <string>

#include "engine/ui/Control.h"

namespace engine {

class Sprite;

class ControlSlider : public Control {
public:
    // Null when a picture is missing.
    static ControlSlider* create(const std::string& track, const std::string& progress, const std::string& thumb);
    bool initWithFiles(const std::string& track, const std::string& progress, const std::string& thumb);

    void setMinimumValue(float value);
    void setMaximumValue(float value);
    float getMinimumValue() const { return m_min; }
    float getMaximumValue() const { return m_max; }
    // Clamped to the range; sends VALUE_CHANGED when it changes.
    void setValue(float value);
    float getValue() const { return m_value; }
    // The value at a point of the parent's space (along the track).
    float valueForLocation(const Vec2& parentPoint) const;

    bool ccTouchBegan(Touch* touch, Event* event) override;
    void ccTouchMoved(Touch* touch, Event* event) override;
    void ccTouchEnded(Touch* touch, Event* event) override;
    void ccTouchCancelled(Touch* touch, Event* event) override;

    Sprite* getThumb() const { return m_thumb; }

protected:
    void needsLayout() override;

private:
    Sprite* m_track = nullptr;     // child
    Sprite* m_progress = nullptr;  // child
    Sprite* m_thumb = nullptr;     // child
    float m_min = 0.0f;
    float m_max = 1.0f;
    float m_value = 0.0f;
    bool m_tracking = false;
};

}  // namespace engine
