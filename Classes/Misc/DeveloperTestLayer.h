// Base of the developer test screens: the grey background, text buttons at
// design points and the id dialog; every screen leaves to the title.
#pragma once

#include <string>

#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
}

class DeveloperTestLayer : public engine::Layer {
public:
    static constexpr float kButtonFontSize = 32.0f;
    bool init() override;

    // A text button at a design point; `z` its order.
    engine::ControlButton* addButton(const std::string& text, float x, float y, engine::SEL_CCControlHandler action,
                                     float fontSize = kButtonFontSize, int z = 1);
    // The id dialog (one send button) with `text` as its initial text; `entered` receives what was typed.
    void askId(const std::string& text, engine::SEL_CallFuncO entered);
    // Back to the title.
    virtual void onPushedBack(engine::Ref* sender, engine::ControlEvent event);

    // A scene holding one layer of the same stem.
    template <class L>
    static engine::Scene* sceneOf() {
        L* layer = L::create();
        engine::Scene* scene = layer ? engine::Scene::create() : nullptr;
        if (scene) scene->addChild(layer, 0, 1);
        return scene;
    }

protected:
    bool m_greyBackground = true;
};
