#include "Others/Invite_CampaignLayer.h"

Invite_CampaignLayer* Invite_CampaignLayer::create() {
    auto* layer = new Invite_CampaignLayer();
    if (!layer->initAsWindow("Invite_CampaignLayer")) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}
