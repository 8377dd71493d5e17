// The campaign pictures of the premium lottery, shown in the window of the
// lottery menu: pictures only, advancing by themselves when there are more
// than one.
#pragma once

#include "Misc/SpriteScrollViewLayer.h"

class CampaignLayer : public SpriteScrollViewLayer {
public:
    static constexpr const char* kFramePicture = "dlc/gacha/menu/gacha_frame.png";
    // Pages tried at most, per picture name pattern.
    static constexpr int kMaxPages = 99;

    static CampaignLayer* create();

    void createOverlay() override;
    engine::Sprite* createBackground() override;
    engine::Array* createImages() override;
    float getMarkersVerticalPosition() override { return -24.0f; }
    bool getIsAutoScroll() override { return m_pageCount > 1; }

private:
    int m_pageCount = 0;
};
