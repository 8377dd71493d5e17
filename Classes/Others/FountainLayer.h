// Developer demo: a touch throws sixteen coins that fall and bounce, then a
// dialog counts them; its button clears them for another throw.
#pragma once

#include <vector>

#include "engine/scene/Layer.h"

namespace engine {
class Sprite;
}
class HeaderFooterLayer;

// One coin: its sprite and speeds in display units a second.
class FountainItem {
public:
    engine::Sprite* sprite = nullptr;  // child of the fountain
    float vx = 0;
    float vy = 0;
    // One frame: move, fall, and below `floor` bounce (vertical × −0.5, horizontal × 0.5).
    void step(float dt, float gravity, float floor);
};

class FountainLayer : public engine::Layer {
public:
    static constexpr int kCoins = 16;
    static constexpr float kDialogDelay = 3.0f;
    ENGINE_CREATE_FUNC(FountainLayer)
    bool init() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void update(float dt) override;
    void showResult(float dt);
    void onResultClosed();
    bool isRunning() const { return m_running; }
    const std::vector<FountainItem>& getCoins() const { return m_coins; }

private:
    std::vector<FountainItem> m_coins;
    bool m_running = false;
    HeaderFooterLayer* m_header = nullptr;
    float m_scale = 4;
};
