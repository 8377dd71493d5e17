// The dimming of the tutorial overlay: a half-dark cover over the display,
// a lit spot over the node a script points at, and a pointer moving up and
// down beside it. The area is the node's centre and unscaled size; touches
// inside it pass only while the hit area is on.
#pragma once

#include <string>

#include "engine/scene/Layer.h"

namespace engine {
class DrawNode;
class Sprite;
}  // namespace engine

class MaskLayer : public engine::Layer {
public:
    static constexpr int kCoverOpacity = 128;
    static constexpr float kSpotRadiusRate = 0.65f;
    static constexpr float kPointerSwing = 25.0f;
    static constexpr float kPointerSwingSeconds = 0.3f;

    static MaskLayer* create(const std::string& pointerPicture);
    bool initWithPicture(const std::string& pointerPicture);

    // Anchor, position (overlay space) and unscaled size of the node, its
    // scale, the pointer's angle (radians) and whether touches inside pass.
    void setParams(const engine::Vec2& anchor, const engine::Vec2& position, const engine::Size& size, float scale,
                   float angle, bool hitAreaOn);
    void animPointer();
    // Shows the mask with a new spot over the area; the pointer moves and
    // shows only when `animate`.
    void drawBrendArea(bool animate);
    void hide();
    // The area when the hit area is on, else the empty rectangle.
    engine::Rect getHitRect() const;

    const std::string& getPointerPicture() const { return m_pointerPicture; }
    engine::Node* getArea() const { return m_area; }
    engine::Sprite* getPointer() const { return m_pointer; }
    engine::DrawNode* getSpot() const { return m_spot; }
    bool isHitAreaOn() const { return m_hitAreaOn; }

private:
    std::string m_pointerPicture;
    engine::Node* m_area = nullptr;
    engine::Sprite* m_pointer = nullptr;
    engine::DrawNode* m_spot = nullptr;
    bool m_hitAreaOn = false;
};
