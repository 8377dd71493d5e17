// A layer that shows the name of the screen it stands for. Screens whose
// real content is built elsewhere start as a scene holding one of these, so
// that the road from screen to screen can be followed and tested.
#pragma once

#include <string>

#include "engine/scene/Layer.h"

class StandInLayer : public engine::Layer {
public:
    static StandInLayer* create(const std::string& name);
    bool initWithName(const std::string& name);
    const std::string& getName() const { return m_name; }
    std::string describeSelf() const override;

private:
    std::string m_name;
};

// Adds a stand-in layer named `name` to `scene` (nothing when it cannot be made).
void addStandInLayer(engine::Node* scene, const std::string& name);
