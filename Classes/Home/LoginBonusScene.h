// The login bonus: once per new login count, the stamp cards of the login
// prizes the server granted (beginner, everyday, premium, in that order),
// each followed by a speech balloon naming today's prize. The server has
// credited the prizes already; the screen only shows them and leads home.
#pragma once

#include <string>

#include "engine/base/Values.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace engine {
class Sprite;
}
class SSPlayer;

class LoginBonusLayer : public engine::Layer {
public:
    // Card kinds by "loginbonus_type".
    static constexpr int kTypeEveryday = 1;
    static constexpr int kTypePremium = 2;
    static constexpr int kTypeBeginner = 3;
    static constexpr int kStampSe = 9038;
    static constexpr int kBonusSe = 9039;
    static constexpr float kSparkleInterval = 0.5f;

    static LoginBonusLayer* create();
    ~LoginBonusLayer() override;
    bool init() override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;

    void showBeginnerBonus();
    void showBeginnerBonusText();
    void showEverydayBonus();
    void showEverydayBonusText();
    void showPremiumBonus();
    void showPremiumBonusText();
    // The stamp on today's icon.
    void nextDay();
    void playSe();
    // The name of a prize row's thing; "Unknown" for a type without names.
    static std::string createText(engine::Dictionary* thing);
    // The balloon's text for one card kind, with the thing's name and count.
    static std::string balloonText(int type, const std::string& name, int quantity);
    // The final-prize line of a beginner or premium card.
    static std::string finalPrizeText(int daysLeft, const std::string& name);

    // ---- inspection ----
    int getStep() const { return m_step; }
    int getCurrentDay() const { return m_day; }
    engine::Sprite* getCard(int type) const;
    engine::Sprite* getBalloon() const { return m_balloon; }
    bool hasCards() const { return m_beginner || m_everyday || m_premium; }
    bool isSparkling() const { return m_sparkling; }

private:
    // The prize card of a row: the card picture, its icons and, for beginner
    // and premium, the final prize.
    engine::Sprite* showCard(engine::Dictionary* row, bool everyday, const engine::Vec2& at);
    void showBalloon(int type);
    void removeCard(engine::Sprite*& card);
    void removeBalloon();
    void goHome();
    void stopSparkles();
    engine::Dictionary* rowOf(int type) const;

    engine::Dictionary* m_beginnerRow = nullptr;  // retained
    engine::Dictionary* m_everydayRow = nullptr;  // retained
    engine::Dictionary* m_premiumRow = nullptr;   // retained
    int m_step = 0;
    int m_day = 0;
    int m_prizeId = 0;
    int m_shownType = 0;
    bool m_leaving = false;
    bool m_sparkling = false;
    engine::Sprite* m_beginner = nullptr;  // children
    engine::Sprite* m_everyday = nullptr;
    engine::Sprite* m_premium = nullptr;
    engine::Sprite* m_balloon = nullptr;
    engine::Sprite* m_navigator = nullptr;
    engine::Vec2 m_stampPoint;
    float m_sparkleTime = 0.0f;
    bool m_sparkleAbove = false;
};

class LoginBonusScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 10;
    static LoginBonusScene* create();
    LoginBonusLayer* getLayer() const;
};
