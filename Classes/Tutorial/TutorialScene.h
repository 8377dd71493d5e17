// The screen the scripted tutorial leads the player to. For now the scene
// only shows its name.
#pragma once

#include "engine/scene/Scene.h"

class TutorialScene : public engine::Scene {
public:
    static TutorialScene* create();
};
