// The home screen. For now it is a stand-in that shows its name.
#pragma once

#include "engine/scene/Scene.h"

class MypageScene : public engine::Scene {
public:
    // The scene with the home screen's stand-in.
    static MypageScene* create();
};
