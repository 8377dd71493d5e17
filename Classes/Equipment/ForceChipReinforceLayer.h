// Force-chip tuning: the window for one chip. The player chooses how many
// custom parts of the chip's element and quality to use; each previews five
// more power, never past the chip's limit; the server applies the tuning.
#pragma once

#include <string>

#include "Equipment/EquipmentRules.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpResponse.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
// Only pointers to these types appear below, so forward declarations are enough here; code that
// calls into them must include their own headers.
class ControlButton;
class Sprite;
}
class ZVLabel;

class ForceChipReinforceLayer : public engine::Layer {
public:
    // Lower values are offered touches first, so a control of this window that must react before
    // the window itself needs a priority below -129.
    static constexpr int kTouchPriority = -129;
    static constexpr const char* kPath = "rune/strengthen";
    static constexpr const char* kTag = "RUNE_STRENGTHEN";

    // The result can be null, and the chip list tests it before adding the window. The list also
    // makes sure beforehand that the chip is held and below its power limit.
    static ForceChipReinforceLayer* createWithUniqueId(const std::string& uniqueId);
    bool initWithUniqueId(const std::string& uniqueId);
    // Returning true claims each touch offered to this layer, wherever on the screen it lands.
    bool ccTouchBegan(engine::Touch*, engine::Event*) override { return true; }
    void onExit() override;

    // The default arguments let code run a handler without a sender, as if its button had been
    // pressed. Plus and minus default to the touch-down event, tune and cancel to a release inside
    // the button.
    void onClickPlus(engine::Ref* = nullptr, engine::ControlEvent = engine::ControlEvent::TOUCH_DOWN);
    void onClickMinus(engine::Ref* = nullptr, engine::ControlEvent = engine::ControlEvent::TOUCH_DOWN);
    void onClickReinforce(engine::Ref* = nullptr, engine::ControlEvent = engine::ControlEvent::TOUCH_UP_INSIDE);
    void onClickCancel(engine::Ref* = nullptr, engine::ControlEvent = engine::ControlEvent::TOUCH_UP_INSIDE);
    void reinforceRequestComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void update();

    // The reference points into this layer, so it follows later changes of the preview and must
    // not outlive the window.
    const EquipmentRules::ChipPreview& getPreview() const { return m_preview; }
    int getItemId() const { return m_itemId; }
    int getActiveQuality() const { return m_quality; }
    engine::ControlButton* getPlusButton() const { return m_plus; }
    engine::ControlButton* getMinusButton() const { return m_minus; }
    engine::ControlButton* getTuneButton() const { return m_tune; }
    ZVLabel* getPowerLabel() const { return m_powerLabel; }
    ZVLabel* getRarityLabel() const { return m_rarityLabel; }
    ZVLabel* getCountLabel() const { return m_countLabel; }
    bool isBusy() const { return m_busy; }
    // The request body for the current count.
    std::string requestBody() const;

private:
    int m_rarity = 0;
    EquipmentRules::ChipPreview m_preview;
    int m_itemId = 0;
    int m_quality = 0;
    int m_elementId = 0;
    int m_chipId = 0;
    std::string m_uniqueId;
    // The control and label pointers start null, so their getters return null until the controls
    // have been made.
    engine::ControlButton* m_plus = nullptr;
    engine::ControlButton* m_minus = nullptr;
    engine::ControlButton* m_tune = nullptr;
    engine::ControlButton* m_cancel = nullptr;
    engine::Sprite* m_background = nullptr;
    ZVLabel* m_rarityLabel = nullptr;
    ZVLabel* m_powerLabel = nullptr;
    ZVLabel* m_countLabel = nullptr;
    bool m_busy = false;
};
