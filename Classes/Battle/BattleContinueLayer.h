// The continue offer over a lost battle: what a refusal loses, the price of
// one continue (one Zelt coin) and the energy the fight restarts with. A
// continue pays through "player/thinguse" and restarts the battle; a player
// without coins may open the coin shop and comes back to the offer; a
// refusal reports the defeat ("quest/out") and returns to the missions. A
// battle given up goes straight to the refusal at the first touch.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <picojson.h>

#include "engine/network/HttpClient.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/Control.h"

namespace engine {
class Array;
class ControlButton;
class Dictionary;
class Sprite;
}  // namespace engine
class BattleLayer;
class ZVLabel;

class BattleContinueLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -129;
    static constexpr int kButtonTouchPriority = -200;
    enum State { kStateMade = 0, kStateEntered = 1, kStateWindow = 2, kStateContent = 3 };

    static BattleContinueLayer* create(int continueVy, const std::map<int, int>& gotItems, engine::Dictionary* things,
                                       engine::Array* playerIds, bool gaveUp);
    ~BattleContinueLayer() override;
    bool init(int continueVy, const std::map<int, int>& gotItems, engine::Dictionary* things, engine::Array* playerIds,
              bool gaveUp);
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    // Every touch is taken; the first one ended after the failure picture
    // opens the window (or, after a give-up, refuses at once).
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;

    void showWindow();
    void showContent();
    void showItemes();
    void showContinueMessage();
    void showButtons();
    static std::string setComma(int value);

    void onContinue();
    void onCancel();
    void onContinueButton(engine::Ref*, engine::ControlEvent) { onContinue(); }
    void onCancelButton(engine::Ref*, engine::ControlEvent) { onCancel(); }
    void useZeltCoin();
    void useZeltCoinComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void toContinue();
    void toCoinShop();
    void questOutRequest();
    void questOutRequestCompleted(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void returnMission();

    // ---- inspection ----
    int getState() const { return m_state; }
    int getContinueVy() const { return m_continueVy; }
    int getPrice() const { return m_price; }
    int getCoinsHeld() const { return m_coinsHeld; }
    bool isGaveUp() const { return m_gaveUp; }
    BattleLayer* getBattle() const { return m_battle; }
    engine::ControlButton* getContinueButton() const { return m_continueButton; }
    engine::ControlButton* getCancelButton() const { return m_cancelButton; }
    engine::Node* getWindow() const { return m_window; }
    engine::Layer* getCoinShop() const { return m_coinShop; }
    // The texts of the message lines, in order (tests).
    std::string messageText() const;
    // Quantities shown of gold, skill stones, the five material groups and the four items.
    int shownGold() const { return m_gold; }
    int shownStones() const { return m_stones; }
    int shownMaterial(int group) const { return group >= 0 && group < 5 ? m_materials[group] : 0; }
    int shownDevelopItem(int k) const { return k >= 0 && k < 4 ? m_developItems[k] : 0; }

private:
    void setButtonsEnabled(bool enabled);
    void sendPayment();
    void refusedPayment(const picojson::value& answer);
    void offerCoinShop();
    static constexpr int kErrNotEnoughCurrency = 1002001;
    ZVLabel* addLineLabel(const std::string& text, float size, const engine::Vec2& at, bool cyan);

    BattleLayer* m_battle = nullptr;  // the parent of the scene (not retained)
    int m_state = kStateMade;
    int m_continueVy = 0;
    int m_price = 1;
    int m_coinsHeld = 0;
    std::map<int, int> m_gotItems;
    engine::Dictionary* m_things = nullptr;  // retained
    engine::Array* m_playerIds = nullptr;    // retained
    int m_reserved = 100;
    engine::Sprite* m_failedPicture = nullptr;
    engine::Sprite* m_window = nullptr;
    engine::ControlButton* m_continueButton = nullptr;
    engine::ControlButton* m_cancelButton = nullptr;
    ZVLabel* m_coinsLabel = nullptr;
    engine::Layer* m_coinShop = nullptr;  // retained while open
    std::vector<ZVLabel*> m_lines;
    bool m_gaveUp = false;
    bool m_touchRegistered = false;
    bool m_refused = false;   // the refusal's report was started
    bool m_paying = false;    // the payment is in flight
    bool m_leaving = false;
    int m_gold = 0, m_stones = 0;
    int m_materials[5] = {0, 0, 0, 0, 0};
    int m_developItems[4] = {0, 0, 0, 0};
};

class BattleContinueScene : public engine::Scene {
public:
    static constexpr int kSceneTag = 1;
    static BattleContinueScene* create(int continueVy, const std::map<int, int>& gotItems, engine::Dictionary* things,
                                       engine::Array* playerIds, bool gaveUp);
    BattleContinueLayer* getLayer() const { return m_layer; }

private:
    BattleContinueLayer* m_layer = nullptr;
};
