// Developer screen: shows the command-skill cut-in of a skill id.
#pragma once

#include <string>

#include "Misc/DeveloperTestLayer.h"

class CommandSkillTestLayer : public DeveloperTestLayer {
public:
    ENGINE_CREATE_FUNC(CommandSkillTestLayer)
    bool init() override;
    void onPushedSetId(engine::Ref* sender, engine::ControlEvent event);
    // Callback given to askId(); an object that is not an engine::String leaves the id as it was.
    void onIdEntered(engine::Ref* text);
    void onPushedPlay(engine::Ref* sender, engine::ControlEvent event);
    int getSkillId() const { return m_skillId; }

private:
    // Preset so that play has an id before one is typed.
    int m_skillId = 1001;
};

class CommandSkillTestScene {
public:
    static engine::Scene* create() { return DeveloperTestLayer::sceneOf<CommandSkillTestLayer>(); }
};
