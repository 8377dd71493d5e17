// The equip-target picker: every held unit as a card, for a free weapon or
// force chip picked in an equipment list opened without a unit. Units whose
// slots of the item's class are full, or that already carry an item of the
// same kind, are marked and refused; a tap on any other unit fits the item
// to it with a "card/equip" request and goes back to the list.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Misc/TableViewController.h"
#include "Misc/SortLayer.h"
#include "engine/base/Ref.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpResponse.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"

namespace engine {
class TableView;
}
class EquipmentUnitListLayer;
class LightLoadingLayer;
class Unit;

class EquipmentUnitListTVC : public TableViewController {
public:
    EquipmentUnitListTVC(const engine::Size& cellSize, EquipmentUnitListLayer* layer);
    // The rows as the unit list builds them: the player's unit list in its stored order, units unknown to the
    // unit store left out.
    void refreshDataManager();
    const std::vector<std::string>& rows() const { return m_rows; }
    Unit* unitAt(int row) const;
    void changeModeStatus() { m_robotForm = !m_robotForm; }
    bool isRobotForm() const { return m_robotForm; }

    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
    unsigned numberOfCellsInTableView(engine::TableView* table) override;
    void tableCellTouched(engine::TableView* table, engine::TableViewCell* cell) override;
    void tableCellHighlight(engine::TableView* table, engine::TableViewCell* cell) override;

private:
    std::vector<std::string> m_rows;  // playercard ids
    engine::WeakRef<EquipmentUnitListLayer> m_layer;
    bool m_robotForm = true;
};

class EquipmentUnitListLayer : public engine::Layer, public SortedInterface {
public:
    static constexpr int kBackButtonTag = 99999;
    static constexpr int kBgm = 9005;
    static constexpr int kTapSe = 9006;
    static constexpr int kAgreeSe = 9005;
    static constexpr int kCancelSe = 9001;

    static EquipmentUnitListLayer* create(int cls, const std::string& itemId);
    ~EquipmentUnitListLayer() override;
    bool init(int cls, const std::string& itemId);
    void onEnter() override;
    void onExit() override;

    // The mark of a unit's card ("" for none): slots full, or an item of the same kind carried.
    std::string markOf(const std::string& unitId) const;
    void onCardTapped(int row);
    void onPushedCell(const std::string& unitId);
    void putEquip();
    void putEquipComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);

    void refreshCell();
    void updateCell();
    bool sortingItems(int order) override;

    void onSwitchList(engine::Ref*, engine::ControlEvent);
    void onSort(engine::Ref*, engine::ControlEvent);
    void onBack(engine::Ref*, engine::ControlEvent);
    // No card here has a more button; kept for a card that would: the detail of the unit at row tag − 400.
    void onMore(engine::Ref* sender, engine::ControlEvent);
    void showUnitDetailLayer(const std::string& unitId);

    int getEquipmentClass() const { return m_class; }
    const std::string& getItemId() const { return m_itemId; }
    const std::string& getUnitId() const { return m_unitId; }
    const std::vector<std::string>& getEquipItemList() const { return m_equipList; }
    EquipmentUnitListTVC* getController() const { return m_controller.get(); }
    engine::TableView* getTableView() const { return m_tableView; }
    const std::string& getLastEquipBody() const { return m_lastBody; }

private:
    using engine::Layer::init;
    void enableUpdateCell(float dt);
    void goBack();

    int m_class = 0;
    std::string m_itemId;
    std::string m_unitId;
    std::vector<std::string> m_equipList;
    std::unique_ptr<EquipmentUnitListTVC> m_controller;
    engine::TableView* m_tableView = nullptr;
    engine::WeakRef<LightLoadingLayer> m_busy;
    std::string m_lastBody;
    bool m_leaving = false;
};

class EquipmentUnitListScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 10;
    static EquipmentUnitListScene* create(int cls, const std::string& itemId);
    EquipmentUnitListLayer* getLayer() const;
};
