// Developer screen: plays an animation by number (1 to 9999) or by name at
// the centre of the screen.
#pragma once

#include <string>

#include "Misc/DeveloperTestLayer.h"

class SsbaTestLayer : public DeveloperTestLayer {
public:
    ENGINE_CREATE_FUNC(SsbaTestLayer)
    bool init() override;
    void onExit() override;
    void onPushedSetId(engine::Ref* sender, engine::ControlEvent event);
    void onIdEntered(engine::Ref* text);
    void onPushedPlay(engine::Ref* sender, engine::ControlEvent event);
    // The number of an animation id (1 to 9999), or 0 for a named one.
    static int animationNumber(const std::string& id);
    const std::string& getId() const { return m_id; }
    void setId(const std::string& id) { m_id = id; }

private:
    std::string m_id = "2000";
};

class SsbaTestScene {
public:
    static engine::Scene* create() { return DeveloperTestLayer::sceneOf<SsbaTestLayer>(); }
};
