// The small banners of the home screen: one page per open banner of the
// small size; a tap on a banner opens the place the banner names.
#pragma once

#include "Misc/SpriteScrollViewLayer.h"

class SmallCampaignLayer : public SpriteScrollViewLayer {
public:
    static constexpr const char* kFramePicture = "dlc/campaign/background_small.png";
    static constexpr int kBannerTouchPriority = -127;
    static constexpr int kBannerTagBase = 100;
    static constexpr int kBannerSe = 9005;
    // Where a banner leads.
    enum Move {
        kMoveLobi = 1,
        kMoveMedalExchange = 2,
        kMoveInviteCode = 3,
        kMoveGacha = 4,
        kMoveCampaignCode = 5,
    };
    static constexpr const char* kOpenBannersSql =
        "select * from banners where bannersize = 1 and datetime('now','+9 hours') between "
        "coalesce(started_at, datetime('now','+9 hours')) and coalesce(ended_at, datetime('now','+9 hours')) "
        "order by sort";

    static SmallCampaignLayer* create();

    void createOverlay() override;
    engine::Sprite* createBackground() override;
    engine::Array* createImages() override;

    void onPushedBanner(engine::Ref* sender, engine::ControlEvent event);
    // What a tap on a banner of the tag does (the button's action).
    static void openBanner(int tag);
};
