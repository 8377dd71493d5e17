// Base of every list's controller: the data source and delegate of an engine
// table view, with its own row store (DataManager), a fixed cell size and an
// optional scroll bar refreshed on every scroll.
#pragma once

#include <memory>

#include "Misc/DataManager.h"
#include "engine/base/Ref.h"
#include "engine/ui/TableView.h"

class ScrollBar;

class TableViewController : public engine::TableViewDataSource, public engine::TableViewDelegate {
public:
    // Tag of the overlay that highlighting cells add (removed on unhighlight).
    static constexpr int kHighlightTag = 50;

    explicit TableViewController(const engine::Size& cellSize);
    ~TableViewController() override;

    // This controller's rows.
    DataManager* getDataManager() const { return m_dataManager.get(); }
    const engine::Size& getCellSize() const { return m_cellSize; }
    // Held weakly; refreshed on every scroll.
    void setScrollBar(ScrollBar* bar);
    ScrollBar* getScrollBar() const;

    // ---- data source ----
    engine::Size cellSizeForTable(engine::TableView* table) override;
    // A queued cell or a new TableViewCell labelled "Cell %d" with the row's id.
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
    unsigned numberOfCellsInTableView(engine::TableView* table) override;

    // ---- delegate ----
    void scrollViewDidScroll(engine::ScrollView* view) override;
    void scrollViewDidZoom(engine::ScrollView* view) override {}
    void tableCellTouched(engine::TableView* table, engine::TableViewCell* cell) override {}
    void tableCellHighlight(engine::TableView* table, engine::TableViewCell* cell) override {}
    // Removes the cell's child with tag kHighlightTag.
    void tableCellUnhighlight(engine::TableView* table, engine::TableViewCell* cell) override;

protected:
    std::unique_ptr<DataManager> m_dataManager;
    engine::Size m_cellSize;
    engine::WeakRef<ScrollBar> m_scrollBar;
};
