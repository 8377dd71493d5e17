// The title screen: the first screen after start-up and the place every
// restart leads back to. For now the layer only shows its name.
#pragma once

#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

class TitleLayer : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(TitleLayer)
    bool init() override;
};

class TitleScene : public engine::Scene {
public:
    // Tag of the title layer inside the scene.
    static constexpr int kTitleLayerTag = 100;

    // The scene with its title layer at tag 100 (without it when the layer
    // cannot be made).
    static TitleScene* create();
};
