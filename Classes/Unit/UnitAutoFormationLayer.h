// Auto formation: a popup over party editing proposing a party for each of
// the five elements, shown as small info boxes with their summed energy
// bonus; confirmed, the proposal becomes the party of the page shown.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpResponse.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
class Sprite;
}  // namespace engine
class Unit;

// One unit of the box: its card picture, stars, level, HP, attack and defence of both forms.
class UnitInfoBoxLayer : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(UnitInfoBoxLayer)
    bool init() override;
    void setUnit(Unit* unit);
};

class UnitAutoFormationLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -129;
    static constexpr int kElementTagBase = 10;  // + element
    static constexpr int kCursorTag = 16;
    static constexpr int kBonusPictureTag = 18;
    static constexpr int kBonusValueTag = 19;
    static constexpr int kOrganizeTag = 20;
    static constexpr int kNoneTag = 21;
    static constexpr const char* kTagPostDeck = "POST_DECK";

    // What the proposal needs of one held unit.
    struct Candidate {
        std::string id;
        int cardId;
        int element;
        int weaponType;  // robot form
        int attack;      // robot form
    };
    // The proposals for the elements 1..5 (index element - 1), at most five ids each, from the
    // held units in ascending id order: two strongest of weapon type 1, then the strongest of
    // distinct cards of the element, then the strongest of cards not yet in the party.
    static std::vector<std::vector<std::string>> propose(const std::vector<Candidate>& units);
    // The held units as candidates, in the unit store's order.
    static std::vector<Candidate> heldUnits();

    static UnitAutoFormationLayer* show();
    ENGINE_CREATE_FUNC(UnitAutoFormationLayer)
    bool init() override;
    bool ccTouchBegan(engine::Touch*, engine::Event*) override { return true; }

    void close();
    void onPushedCancel() { close(); }
    void onPushedElement(engine::Ref* sender, engine::ControlEvent);
    void onCloseButton(engine::Ref*, engine::ControlEvent) { close(); }
    void showUnitConfirmationLayerCancel(engine::Ref*, engine::ControlEvent);
    void showUnitConfirmationLayerDecide(engine::Ref*, engine::ControlEvent);
    void onOrganization();
    void putDeck();
    void putDeckComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void updateUnitInfoes();

    // ---- inspection ----
    int getSelectedElement() const { return m_element; }
    const std::vector<std::string>& proposal(int element) const;
    int getShownBonus() const { return m_shownBonus; }
    std::size_t infoBoxCount() const { return m_infoBoxes.size(); }
    engine::ControlButton* getOrganizeButton() const { return m_organize; }

private:
    std::vector<std::vector<std::string>> m_proposals;
    int m_element = 5;
    std::vector<UnitInfoBoxLayer*> m_infoBoxes;  // children
    std::vector<engine::ControlButton*> m_elementButtons;  // children
    engine::ControlButton* m_organize = nullptr;           // child
    engine::Sprite* m_cursor = nullptr;                    // child
    int m_shownBonus = 0;
    bool m_closed = false;
};
