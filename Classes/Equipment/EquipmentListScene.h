// The equipment list: the common frame of the weapon list and the force-chip
// list. One horizontally scrolling row of cards in three modes (equip, tune,
// sell), the holding count, the free slots of the unit being equipped, a
// one-second long press on a card, the equip, unequip and move operation
// with its questions and its "card/equip" request, and the way back to the
// screen that opened the list. The weapon and force-chip lists supply their
// cards' contents, sorting and popups.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Equipment/EquipmentRules.h"
#include "Misc/TableViewController.h"
#include "Misc/SortLayer.h"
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
class EquipmentListLayer;
class LightLoadingLayer;
class ZVLabel;

enum kEquipmentListMode {
    kEquipmentListModeEquip = 0,
    kEquipmentListModeTuning = 1,
    kEquipmentListModeSale = 2,
};

// Where the list was opened from (its back button leads back there).
enum kEquipmentListFrom {
    kEquipmentListFromOthers = 0,
    kEquipmentListFromUnitList = 2,
    kEquipmentListFromPartyListSelection = 3,
    kEquipmentListFromPartyList = 4,
    kEquipmentListFromUnitEditSelection = 5,
    kEquipmentListFromUnitEdit = 6,
    kEquipmentListFromEquipTarget = 7,
    kEquipmentListFromItemUnitList = 8,
    kEquipmentListFromHome = 9,
};

// What a card shows besides its frame, buttons and marks.
struct EquipmentCardFacts {
    bool held = false;
    std::string picture;          // large picture
    std::string pictureFallback;  // when the picture is missing
    std::string name;
    std::string summary;
    int rarity = 0;
    float starsY = 335;
    bool levelBlock = true;       // "lv" picture with "level/limit"; else the power line
    std::string levelText;        // "%d/%d" or "強化値 : %d"
    std::string thumbnailFallback;
    const char* frameKey = nullptr;   // tutorial keys of the first card
    const char* statusKey = nullptr;
    const char* buttonKey = nullptr;
};

class EquipmentListTVC : public TableViewController {
public:
    static constexpr int kCardButtonTag = 400;  // + row
    static constexpr int kCardButtonPriority = -129;

    EquipmentListTVC(const engine::Size& cellSize, int mode, EquipmentListLayer* layer);

    virtual engine::Size getCellSize() const { return m_cellSize; }
    virtual void setCellSize(const engine::Size& size) { m_cellSize = size; }
    virtual void createCellContent(engine::TableView* table, engine::TableViewCell* cell, const std::string& index);
    // Rows: every held item of the class in unique-id order.
    virtual void refreshDataManager() = 0;
    virtual EquipmentCardFacts factsOf(const std::string& itemId) const = 0;

    void setMode(int mode) { m_mode = mode; }
    int getMode() const { return m_mode; }
    const std::vector<std::string>& rows() const { return m_rows; }
    void setRows(std::vector<std::string> rows);
    std::string idAt(int row) const;

    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
    unsigned numberOfCellsInTableView(engine::TableView* table) override;
    void tableCellTouched(engine::TableView* table, engine::TableViewCell* cell) override;
    void tableCellHighlight(engine::TableView* table, engine::TableViewCell* cell) override;

protected:
    EquipmentListLayer* layer() const { return m_layer.get(); }
    std::vector<std::string> m_rows;  // unique ids
    engine::WeakRef<EquipmentListLayer> m_layer;
    int m_mode = 0;
};

class EquipmentListLayer : public engine::Layer, public SortedInterface {
public:
    static constexpr int kModeButtonTag = 0;  // + mode
    static constexpr int kDecisionTag = 200;
    static constexpr int kButtonPriority = -128;
    static constexpr int kTouchPriority = -300;  // sees every touch first, swallows none
    static constexpr int kHoldingLimit = 100;
    static constexpr int kLongPressFrames = 60;
    static constexpr int kTapSe = 9006;
    static constexpr int kAgreeSe = 9005;
    static constexpr int kCancelSe = 9001;

    // Set when the table is built; the first card built registers its tutorial nodes and clears it.
    static bool m_canMarkButtonForTutorial;

    ~EquipmentListLayer() override;
    void onEnter() override;
    void onExit() override;

    virtual engine::Array* getsellEquipmentList() const { return m_sellSelection; }
    virtual int getListMode() const { return m_mode; }
    virtual int getFrom() const { return m_from; }
    virtual void setFrom(int from) { m_from = from; }
    virtual const std::string& getUnitId() const { return m_unitId; }
    virtual void setUnitId(const std::string& id) { m_unitId = id; }
    virtual const std::vector<std::string>& getEquipItemList() const { return m_equipList; }
    virtual void setEquipItemList(std::vector<std::string> list) { m_equipList = std::move(list); }
    virtual EquipmentListTVC* getEquipmentListTVC() const { return m_controller.get(); }
    virtual void onSort(engine::Ref*, engine::ControlEvent) = 0;
    virtual void createHeaderFooter() = 0;
    virtual void onPushedHeaderBack();
    virtual void showReinforceLayer(int row) = 0;
    virtual void showSellLayer() = 0;
    virtual bool init(int cls, int mode);
    bool sortingItems(int order) override;
    virtual void sortingEquipments(int) {}

    // ---- what the class decides ----
    int getEquipmentClass() const { return m_class; }
    // True when the item can be opened for tuning (else the list says why).
    virtual bool mayTune(const std::string&) { return true; }
    virtual void showDetail(const std::string& itemId) = 0;
    virtual void openTuning(const std::string& itemId) = 0;
    virtual const char* refusalText() const = 0;

    // ---- equip ----
    void onPushedEquip(engine::Ref* sender, const std::string& itemId);
    void putEquip();
    void putEquipComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void onPushedNoOnDialog() {}
    // True when the card's select button for `itemId` is refused for the unit being equipped.
    bool isRefused(const std::string& itemId) const;

    // ---- refreshing ----
    void updateCell();
    void updateCellOnce(int row);
    void refreshCell();
    void refreshContent();
    void changeMode(int mode);
    void refreshDecision();
    // After the holdings changed (a sale, a tuning): the rows again in the stored order, the holding count.
    void reloadRows();
    virtual void reapplyOrder() {}
    void refreshHolding();

    // ---- buttons ----
    void onList(engine::Ref*, engine::ControlEvent);
    void onReinforce(engine::Ref*, engine::ControlEvent);
    void onSell(engine::Ref*, engine::ControlEvent);
    void onPushedReinForce(engine::Ref* sender, engine::ControlEvent);
    void onPushedEquipButton(engine::Ref* sender, engine::ControlEvent) { onPushedEquip(sender, ""); }
    void onClickAgree(engine::Ref*, engine::ControlEvent);
    void onBack();

    // ---- a tap on a card (from the controller) ----
    void onCardTapped(int row);

    // ---- long press ----
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;
    bool isLongPress() const { return m_longPress; }
    void clearLongPress() { m_longPress = false; }
    void longPressStep(float dt);

    // ---- inspection ----
    engine::TableView* getTableView() const { return m_tableView; }
    ZVLabel* getFreeSlotLabel() const { return m_freeSlots; }
    ZVLabel* getHoldingLabel() const { return m_holding; }
    engine::ControlButton* getModeButton(int mode) const;
    engine::ControlButton* getDecisionButton() const { return m_decision; }
    const std::string& getCarrier() const { return m_carrier; }
    const std::string& getMovedItem() const { return m_moved; }
    // The body of the last "card/equip" request made.
    const std::string& getLastEquipBody() const { return m_lastBody; }

protected:
    EquipmentListLayer();
    virtual EquipmentListTVC* createController(const engine::Size& cellSize) = 0;
    void createEquipmentSelectionTable();
    engine::ControlButton* addButton(const char* picture, const engine::Vec2& at, engine::SEL_CCControlHandler handler,
                                     int tag, float designWidth);
    void showBusy();
    void enableUpdateCell(float dt);
    void stopLongPress();

    int m_class = 0;
    int m_mode = 0;
    int m_from = 0;
    std::string m_unitId;
    std::string m_carrier;
    std::vector<std::string> m_equipList;
    std::string m_moved;
    EquipmentRules::EquipPlan m_plan;
    engine::Array* m_sellSelection = nullptr;  // retained
    ZVLabel* m_freeSlots = nullptr;            // child
    ZVLabel* m_holding = nullptr;              // child
    int m_longPressFrames = 0;
    bool m_longPress = false;
    bool m_counting = false;
    std::unique_ptr<EquipmentListTVC> m_controller;
    engine::TableView* m_tableView = nullptr;  // child
    engine::ControlButton* m_decision = nullptr;
    engine::WeakRef<LightLoadingLayer> m_busy;
    std::string m_lastBody;
    bool m_leaving = false;
};

class EquipmentListScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 10;
    // The weapon list (class 0) or the force-chip list (1) in mode 0 for `unitId`; null for other classes.
    static EquipmentListScene* create(int cls, const std::string& unitId, int from);
    static EquipmentListScene* createWithUnitId(int cls, const std::string& unitId, int from) {
        return create(cls, unitId, from);
    }
    EquipmentListLayer* getLayer() const;
};
