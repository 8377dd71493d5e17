// The battle screen: a scene holding one BattleLayer.
#pragma once

#include "engine/scene/Scene.h"

class BattleScene : public engine::Scene {
public:
    // The battle of the quest selected in QuestStatusManager (with the
    // mission-resume store); a battle that cannot be built shows the error
    // dialog that leads back to the title.
    static BattleScene* create();
};
