// The common pulsing background behind most menu screens: the backdrop and,
// above it, a picture whose opacity pulses with a period of 100 frames. The
// pulse counter (1 to 100) is shared by every instance and goes on across
// screens.
#pragma once

#include <cstdint>

#include "engine/scene/Layer.h"

class BackGroundLayer : public engine::Layer {
public:
    static constexpr const char* kBackdropPicture = "dlc/misc/bg/matbg.png";
    static constexpr const char* kPulsePicture = "dlc/misc/bg/background.png";
    static constexpr int kPulseTag = 1;

    ENGINE_CREATE_FUNC(BackGroundLayer)
    bool init() override;
    void updateBackground(float dt);

    // Opacity of the pulsing picture at a counter value.
    static uint8_t opacityAt(int counter);
    static int getCounter();
    static void setCounter(int counter);
};
