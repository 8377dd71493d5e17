// The left half of the medal tab: one banner per unit that can be had for
// medals, the price of the banner shown and an exchange button. A held unit
// at its rarity's rank limit cannot be exchanged. A successful exchange plays
// the medal effect.
#pragma once

#include <string>
#include <vector>

#include "Misc/SpriteScrollViewLayer.h"

class ZVLabel;

class MedalUnitShopLayer : public SpriteScrollViewLayer {
public:
    static constexpr const char* kFramePicture = "dlc/medal_shop/medal_frame.png.png";
    static constexpr int kMaxBanners = 99;

    static MedalUnitShopLayer* create();
    ~MedalUnitShopLayer() override;

    void onScrollFinished() override;
    void createOverlay() override;
    engine::Sprite* createBackground() override;
    engine::Array* createImages() override;
    float getMarkersVerticalPosition() override { return -24.0f; }
    bool getIsAutoScroll() override;
    bool getIsAutoMargin() override { return true; }
    void onExit() override;

    void onPushedExchange(engine::Ref* sender, engine::ControlEvent event);
    void showDialog();
    void onPushedAgreeExhange();
    void onPushedDisAgreeExhange();
    void onRespondExchange();
    void onFinishedIncVigSfx();

    // ---- inspection ----
    engine::Array* getArticles() const { return m_articles; }
    // The article of each banner, by index (banner n with the n-th unit article in rareshoparticle_id order).
    const std::vector<int>& getBannerArticles() const { return m_bannerArticles; }
    bool isExchangeable() const { return m_exchangeable; }
    engine::ControlButton* getExchangeButton() const { return m_button; }
    ZVLabel* getPriceLabel() const { return m_priceLabel; }
    ZVLabel* getRankLabel() const { return m_rankLabel; }
    int getDialogCardId() const { return m_cardId; }
    // The article shown on the current page, or null.
    engine::Dictionary* currentArticle() const;

private:
    engine::Array* m_articles = nullptr;
    engine::ControlButton* m_button = nullptr;
    ZVLabel* m_priceLabel = nullptr;
    ZVLabel* m_rankLabel = nullptr;
    std::string m_name;
    int m_rarity = 0;
    bool m_exchangeable = true;
    int m_cardId = 0;
    int m_articleIndex = -1;
    bool m_heldBeforeExchange = false;
    std::vector<int> m_bannerArticles;
};
