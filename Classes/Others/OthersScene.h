// The others menu. For now the scene only shows its name.
#pragma once

#include "engine/scene/Scene.h"

class OthersScene : public engine::Scene {
public:
    static OthersScene* create();
};
