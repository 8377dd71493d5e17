// Developer screen: cycles the base background through its back light, core
// pattern, equipment level and base level.
#pragma once

#include <string>

#include "Misc/DeveloperTestLayer.h"

namespace engine {
class ControlButton;
}

class BaseBgTestLayer : public DeveloperTestLayer {
public:
    ENGINE_CREATE_FUNC(BaseBgTestLayer)
    bool init() override;
    void onPushedLight(engine::Ref* sender, engine::ControlEvent event);
    void onPushedCore(engine::Ref* sender, engine::ControlEvent event);
    void onPushedEquipment(engine::Ref* sender, engine::ControlEvent event);
    void onPushedBase(engine::Ref* sender, engine::ControlEvent event);
    // The button titles of the current settings.
    std::string lightText() const;
    std::string coreText() const;
    std::string equipmentText() const;
    std::string baseText() const;
    int getBase() const { return m_base; }
    int getEquipment() const { return m_equipment; }
    int getCore() const { return m_core; }
    bool getLight() const { return m_light; }

private:
    void rebuild();
    int m_base = 1;
    int m_equipment = 1;
    int m_core = 0;
    bool m_light = false;
    engine::ControlButton* m_buttons[4] = {nullptr, nullptr, nullptr, nullptr};
};

class BaseBgTestScene {
public:
    static engine::Scene* create() { return DeveloperTestLayer::sceneOf<BaseBgTestLayer>(); }
};
