// One page per party (seven), on mission preparation: the page shown when
// the mission starts becomes the party of the battle, and a button on each
// page opens party editing on that party.
#pragma once

#include "Misc/SpriteScrollViewLayer.h"

class PartySelectionLayer : public SpriteScrollViewLayer {
public:
    static constexpr const char* kFramePicture = "dlc/campaign/party_selection/background.png";
    static constexpr const char* kPagePicture = "dlc/campaign/party_selection/image.png";
    static constexpr const char* kEmptySlotPicture = "dlc/thumbnail/noimage.png";
    static constexpr const char* kEditButtonPicture = "dlc/mission/ready_to/unit_btn.png";
    static constexpr const char* kDeckNoKey = "deck_No";
    static constexpr int kPartyCount = 7;
    static constexpr int kSlotCount = 5;
    static constexpr int kEditButtonTouchPriority = -1;
    static constexpr int kEditSe = 9005;

    static PartySelectionLayer* create();

    void createOverlay() override;
    engine::Sprite* createBackground() override;
    engine::Array* createImages() override;
    // The party stored under "deck_No"; a value outside the seven parties
    // opens the first.
    int setPage() override;
    bool getIsAutoMargin() override { return false; }

    void onUnitEdit(engine::Ref* sender, engine::ControlEvent event);
    // The party editor on party `deckNo` (1 to 7), entered from the pages.
    static void openPartyEditor(int deckNo);

private:
    engine::Sprite* createPage(int deckIndex);
};
