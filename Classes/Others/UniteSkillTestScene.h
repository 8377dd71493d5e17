// Developer screen: shows a team-skill cut-in with its members' portraits, or
// the weapon-skill start-up queue.
#pragma once

#include <string>

#include "Misc/DeveloperTestLayer.h"

namespace engine {
class ControlButton;
}

// Starts in team mode with id 2001, so a selection stands before any button is pressed. The two
// button pointers are plain and null by default; this declaration takes no ownership through them.
class UniteSkillTestLayer : public DeveloperTestLayer {
public:
    ENGINE_CREATE_FUNC(UniteSkillTestLayer)
    bool init() override;
    void onExit() override;
    void onPushedSetId(engine::Ref* sender, engine::ControlEvent event);
    void onIdEntered(engine::Ref* text);
    void onPushedMode(engine::Ref* sender, engine::ControlEvent event);
    void onPushedPlay(engine::Ref* sender, engine::ControlEvent event);
    int getSkillId() const { return m_skillId; }
    bool isTeamMode() const { return m_team; }

private:
    int m_skillId = 2001;
    bool m_team = true;
    engine::ControlButton* m_idButton = nullptr;
    engine::ControlButton* m_modeButton = nullptr;
};

// Not a scene itself: create() has sceneOf wrap the layer and returns that scene, so no object of
// this type is needed.
class UniteSkillTestScene {
public:
    static engine::Scene* create() { return DeveloperTestLayer::sceneOf<UniteSkillTestLayer>(); }
};
