// The mission area map. For now the scene only shows its name.
#pragma once

#include "engine/scene/Scene.h"

class SelectAreaScene : public engine::Scene {
public:
    static SelectAreaScene* create(int areaNo);

    // The story area the player has reached; 1 until the map is built.
    static int getPlayerQuestAreaNo();
    int getAreaNo() const { return m_areaNo; }

private:
    int m_areaNo = 1;
};
