// An endless horizontal strip of one picture: two sprites side by side that
// move by the camera's movement times a speed factor; a sprite that has left
// the screen on the left is put back after the other one.
#pragma once

#include <string>

#include "engine/scene/Layer.h"

namespace engine {
class Sprite;
}

class ScrollLayer : public engine::Layer {
public:
    // Null when the picture cannot be loaded.
    static ScrollLayer* create(const std::string& picture, const engine::Vec2& point, float factor);
    bool initWithPicture(const std::string& picture, const engine::Vec2& point, float factor);

    // Moves both sprites by dx x the factor.
    void setScroll(float dx);
    void update(float dt) override;

    engine::Sprite* first() const { return m_first; }
    engine::Sprite* second() const { return m_second; }
    float factor() const { return m_factor; }

private:
    void wrap();

    engine::Sprite* m_first = nullptr;   // children of the layer
    engine::Sprite* m_second = nullptr;
    float m_factor = 0.0f;
};
