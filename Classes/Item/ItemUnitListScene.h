// The unit chooser of a rank-up item: every held unit in a horizontal list,
// the ones the item cannot rank up covered with the reason. A valid unit asks
// for confirmation, sends the rank-up, plays the rank-up effect, shows the
// new rank and returns to the item list. Each card also opens the detail.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Misc/TableViewController.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpResponse.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"

namespace engine {
class TableView;
}
class ItemUnitListLayer;
class Unit;

class ItemUnitListTVC : public TableViewController {
public:
    static constexpr int kMoreTagBase = 400;
    static constexpr int kMoreTouchPriority = -128;

    ItemUnitListTVC(const engine::Size& cellSize, ItemUnitListLayer* layer);

    virtual DataManager* getDataManager() { return TableViewController::getDataManager(); }
    // Rows at creation: every held unit in the order of the store's ids.
    void makeInitialRows();
    // After a sort: the player's unit list in its stored order (units the store knows).
    void refreshDataManager();
    void changeModeStatus() { m_listMode = m_listMode == 1 ? 0 : 1; }
    int getListMode() const { return m_listMode; }
    const std::vector<std::string>& rows() const { return m_rows; }
    Unit* unitAt(int row) const;
    int rowOf(const std::string& unitId) const;

    void createCellContent(engine::TableViewCell* cell, unsigned idx);
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
    unsigned numberOfCellsInTableView(engine::TableView* table) override;
    void tableCellTouched(engine::TableView* table, engine::TableViewCell* cell) override;
    void tableCellHighlight(engine::TableView* table, engine::TableViewCell* cell) override;

private:
    std::vector<std::string> m_rows;
    engine::WeakRef<ItemUnitListLayer> m_layer;
    int m_listMode = 1;  // 1 robot form, 0 vehicle form
};

class ItemUnitListLayer : public engine::Layer {
public:
    static constexpr const char* kTag = "CARD_VIGILITY";
    static constexpr const char* kPath = "card/vigility";
    static constexpr const char* kUseItemKey = "useItemId";
    static constexpr int kBgm = 9005;

    static ItemUnitListLayer* create(const std::string& unitId, int itemId);
    ~ItemUnitListLayer() override;
    virtual bool init(int itemId);
    void onEnter() override;
    void onExit() override;

    virtual ItemUnitListTVC* getItemUnitListTVC() { return m_controller.get(); }
    virtual int getItemId() { return m_itemId; }

    // The rarity the item works on ("itemvigilities"), 0 when the item has no row.
    static int itemRarity(int itemId);
    // The body of the rank-up request (the card id the server reads, and the chosen unit).
    static std::string vigilityBody(const Unit* unit);

    void onClickBack();
    void onClickSwitchList();
    void onClickSort();
    void onClickMore(engine::Ref* sender);
    void showUnitDetailLayer(const std::string& unitId);
    void onPushedCell(const std::string& unitId);
    void onClickUse();
    void useRequestComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void onIncVigSfxFinished();
    void updateCell();
    void refreshCell();
    void enableUpdateCell(float dt);

    // The cover text of a unit's card; empty when the item works on it.
    std::string coverText(const Unit* unit) const;

    // ---- inspection ----
    engine::TableView* getTableView() const { return m_table; }
    const std::string& getChosenUnitId() const { return m_chosenUnitId; }
    const std::string& getResultMessage() const { return m_message; }

private:
    void createUnitSelectionTable();
    void onSwitchButton(engine::Ref*, engine::ControlEvent) { onClickSwitchList(); }
    void onSortButton(engine::Ref*, engine::ControlEvent) { onClickSort(); }
    void onMoreButton(engine::Ref* sender, engine::ControlEvent) { onClickMore(sender); }
    friend class ItemUnitListTVC;

    int m_itemId = 0;
    int m_itemRarity = 0;
    std::string m_unitId;        // reopened in the detail on entry
    std::string m_chosenUnitId;
    std::string m_message;       // kept between the answer and the end of the effect
    std::unique_ptr<ItemUnitListTVC> m_controller;
    engine::TableView* m_table = nullptr;
    bool m_built = false;
    bool m_updating = false;
};

class ItemUnitListScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 10;
    static ItemUnitListScene* create(int itemId, const std::string& unitId);
    ItemUnitListLayer* getLayer() const;
};
