// The home screen. For now the layer only shows its name.
#pragma once

#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

class MypageLayer : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(MypageLayer)
    bool init() override;
};

class MypageScene : public engine::Scene {
public:
    // The scene with a new home layer.
    static MypageScene* create();
};
