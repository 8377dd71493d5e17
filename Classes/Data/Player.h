// The one player of this device: the process-wide player model.
#pragma once

#include "Data/PlayerModel.h"

class Player : public PlayerModel {
public:
    // Made on first use with the initial values; never destroyed.
    static PlayerModel* sharedInstance();

private:
    Player() = default;
};
