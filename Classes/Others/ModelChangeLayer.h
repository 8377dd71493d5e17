// The device data-transfer pop-up. For now it only shows its name.
#pragma once

#include "Title/StandInLayer.h"

class ModelChangeLayer : public StandInLayer {
public:
    enum MODEL_CHANGE_MODE {
        kModelChangeModeReceive = 0,  // move data to this device
        kModelChangeModeSend = 1,
    };
    static ModelChangeLayer* create(MODEL_CHANGE_MODE mode);
    MODEL_CHANGE_MODE getMode() const { return m_mode; }

private:
    MODEL_CHANGE_MODE m_mode = kModelChangeModeReceive;
};
