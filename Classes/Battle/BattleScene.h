// The battle screen. For now the scene only shows its name.
#pragma once

#include "engine/scene/Scene.h"

class BattleScene : public engine::Scene {
public:
    static BattleScene* create();
};
