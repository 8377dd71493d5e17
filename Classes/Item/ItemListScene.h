// The player's held items ("所有アイテム一覧"): one row per held stack with its
// picture, name, summary and quantity, a sell button on every row and a use
// button on rank-up items, which opens the unit chooser. Back leads to the
// others menu.
#pragma once

#include <memory>
#include <string>

#include "Misc/TableViewController.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"

namespace engine {
class TableView;
}
class ItemListLayer;
class ScrollBar;

// Rows: the item ids (as texts) of the held stacks in store order, leaving out
// skill-support and battle items.
class ItemListTVC : public TableViewController {
public:
    static constexpr int kUseTagBase = 100;
    static constexpr int kSellTagBase = 200;
    static constexpr int kUseTouchPriority = -128;
    static constexpr int kSellTouchPriority = -129;

    ItemListTVC(const engine::Size& cellSize, ItemListLayer* layer);

    void setCellSize(const engine::Size& size) { m_cellSize = size; }
    void makeListData();
    void refreshDataManager();
    // The item id of a row; 0 out of range.
    int itemIdAt(int row) const;

    void createCellContent(engine::TableView* table, engine::TableViewCell* cell, const std::string& indexText);
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
    void tableCellTouched(engine::TableView* table, engine::TableViewCell* cell) override {}

private:
    engine::WeakRef<ItemListLayer> m_layer;
};

class ItemListLayer : public engine::Layer {
public:
    static ItemListLayer* create();
    ~ItemListLayer() override;
    bool init() override;
    void onEnter() override;
    void onExit() override;

    virtual ItemListTVC* getItemListTVC() { return m_controller.get(); }
    virtual void onClickBack();
    virtual void onClickSell(engine::Ref* sender);
    virtual void onClickUse(engine::Ref* sender);
    void refreshCell();

    engine::TableView* getTableView() const { return m_table; }

private:
    void createItemListTable();
    void onUseButton(engine::Ref* sender, engine::ControlEvent) { onClickUse(sender); }
    void onSellButton(engine::Ref* sender, engine::ControlEvent) { onClickSell(sender); }
    friend class ItemListTVC;

    engine::Size m_cellSize;
    engine::Size m_tableSize;
    std::unique_ptr<ItemListTVC> m_controller;
    engine::TableView* m_table = nullptr;
    bool m_built = false;
};

class ItemListScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 10;
    static ItemListScene* create();
    ItemListLayer* getLayer() const;
};
