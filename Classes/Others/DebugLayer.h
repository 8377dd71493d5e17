// Developer readout: a white box in the lower left showing the free memory
// the platform reports, refreshed every second.
#pragma once

#include <string>

#include "engine/scene/Layer.h"

namespace engine {
class LabelTTF;
}

class DebugLayer : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(DebugLayer)
    bool init() override;
    // Adds a readout to `node` at z-order 10.
    static DebugLayer* setDebugLayer(engine::Node* node);
    static std::string getFreeMemory();
    void refresh(float dt);
    engine::LabelTTF* getLabel() const { return m_label; }

private:
    engine::LabelTTF* m_label = nullptr;
};
