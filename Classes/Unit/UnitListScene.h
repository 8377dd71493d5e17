// The unit list: every held unit as a card in one horizontally scrolling
// row. A row of mode buttons decides what a tap on a card does (detail,
// level training, skill training, customisation, sale selection); a sixth
// mode, reached from party editing, picks up to five units for one party and
// sends the party to the server.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpResponse.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
class TableView;
class TableViewCell;
}  // namespace engine
class Deck;
class LightLoadingLayer;
class ScrollBar;
class Unit;
class UnitListTVC;
class ZVLabel;

enum UnitListMode {
    kUnitListModeDetail = 100,
    kUnitListModeReinforce = 101,
    kUnitListModeSkillUp = 102,
    kUnitListModeEvolution = 103,
    kUnitListModeSell = 104,
    kUnitListModePartyEdit = 105,
};

class UnitListLayer : public engine::Layer {
public:
    static constexpr int kCountTag = 10000;
    static constexpr int kModeButtonTag = 100;  // + mode - 100
    static constexpr int kSellDecisionTag = 200;
    static constexpr int kPartyLeftTag = 300;
    static constexpr int kBackButtonTag = 99999;
    static constexpr int kDefaultSortOrder = 19;
    static constexpr int kBgm = 9005;
    static constexpr int kTapSe = 9006;
    static constexpr int kAgreeSe = 9005;
    static constexpr int kCancelSe = 9001;
    static constexpr const char* kTagPostDeck = "POST_DECK";
    static constexpr const char* kPathDeckOrganize = "deck/organize";

    static UnitListLayer* create(UnitListMode mode, int deckNo, int fromPartySelection, const std::string& unitId);
    UnitListLayer();
    ~UnitListLayer() override;
    bool init(UnitListMode mode, int deckNo, int fromPartySelection, const std::string& unitId);
    void onEnter() override;
    void onExit() override;

    // ---- refreshes asked for by the windows laid over the list ----
    // Re-sorts with the stored order and rebuilds the cards in place.
    void updateCell();
    // Rebuilds the rows from the stores, reloads the cards and empties the sale selection.
    void refreshCell();
    void refreshUnitAmount();
    void updateCellOnce(int row);
    void showUnitDetailLayer(const std::string& unitId);
    void changeMode(UnitListMode mode);

    // ---- buttons ----
    void onUnit(engine::Ref*, engine::ControlEvent);
    void onReinforce(engine::Ref*, engine::ControlEvent);
    void onSkillUp(engine::Ref*, engine::ControlEvent);
    void onEvolution(engine::Ref*, engine::ControlEvent);
    void onSell(engine::Ref*, engine::ControlEvent);
    void onSwitchList(engine::Ref*, engine::ControlEvent);
    void onSort(engine::Ref*, engine::ControlEvent);
    void onMore(engine::Ref* sender, engine::ControlEvent);
    void onAgreeSell(engine::Ref*, engine::ControlEvent);
    void showSellUnitLayer();
    // Party mode.
    void onAllReset(engine::Ref*, engine::ControlEvent);
    void partyReset();
    void onOrganization(engine::Ref*, engine::ControlEvent);
    void onBack(engine::Ref*, engine::ControlEvent);
    void putDeck();
    void putDeckComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void refreshPartyEditUI();

    // ---- the cards (called by the controller) ----
    void decorateCard(engine::TableViewCell* cell, int row, Unit* unit);
    void onCardTapped(int row);

    // ---- inspection ----
    UnitListMode getMode() const { return m_mode; }
    int getDeckNo() const { return m_deckNo; }
    int getFromPartySelection() const { return m_fromPartySelection; }
    const std::string& getUnitId() const { return m_unitId; }
    const std::vector<std::string>& getSellSelection() const { return m_sellSelection; }
    Deck* getEditedParty() const { return m_party; }
    UnitListTVC* getController() const { return m_controller.get(); }
    engine::TableView* getTableView() const { return m_tableView; }
    engine::ControlButton* getModeButton(int mode) const;
    engine::ControlButton* getSellDecisionButton() const { return m_sellDecision; }
    int getUnitCount() const { return m_unitCount; }
    int getUnitLimit() const { return m_unitLimit; }
    // The unit whose detail was opened last ("" before any).
    const std::string& getLastDetailId() const { return m_lastDetailId; }

private:
    using engine::Layer::init;
    void createTable();
    void createModeButtons();
    void createPartyEditUI();
    void addSwitchAndSort(engine::Node* parent);
    engine::ControlButton* addButton(const char* picture, const engine::Vec2& position, engine::SEL_CCControlHandler h,
                                     int tag, float designWidth);
    void switchTo(UnitListMode mode);
    void showBusy();
    void enableUpdateCell(float dt);
    void refreshSellDecision();
    void goBackToPartyEditing();

    UnitListMode m_mode = kUnitListModeDetail;
    int m_deckNo = -1;
    int m_fromPartySelection = 0;
    std::string m_unitId;
    int m_unitCount = 0;
    int m_unitLimit = 0;
    std::unique_ptr<UnitListTVC> m_controller;
    engine::TableView* m_tableView = nullptr;   // child
    Deck* m_party = nullptr;                    // retained (party mode)
    std::vector<std::string> m_sellSelection;
    engine::ControlButton* m_sellDecision = nullptr;  // child
    ZVLabel* m_partyLeft = nullptr;                    // child
    engine::WeakRef<LightLoadingLayer> m_busy;         // the overlay this list put up
    bool m_leaving = false;
    std::string m_lastDetailId;
};

class UnitListScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 10;

    static UnitListScene* create(UnitListMode mode);
    static UnitListScene* createFromUnitEdit(int deckNo, int fromPartySelection, const std::string& unitId);
    static UnitListScene* createFromEquipment(const std::string& unitId, UnitListMode mode);
    UnitListMode getMode() const { return m_mode; }
    UnitListLayer* getLayer() const;

private:
    static UnitListScene* make(UnitListMode mode, int deckNo, int fromPartySelection, const std::string& unitId);
    UnitListMode m_mode = kUnitListModeDetail;
};
