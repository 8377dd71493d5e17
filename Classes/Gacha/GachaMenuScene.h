// The lottery menu. For now the scene only shows its name.
#pragma once

#include "engine/scene/Scene.h"

class GachaMenuScene : public engine::Scene {
public:
    static GachaMenuScene* create(bool lastTab);

private:
    bool m_lastTab = false;
};
