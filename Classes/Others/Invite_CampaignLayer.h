// The invite and campaign codes screen. For now it only shows its name.
#pragma once

#include "Title/StandInLayer.h"

class Invite_CampaignLayer : public StandInLayer {
public:
    static Invite_CampaignLayer* create();
};
