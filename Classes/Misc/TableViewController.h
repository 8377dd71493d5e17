// Base of every list's controller: the data source and delegate of an engine
// table view, with its own row store (DataManager), a fixed cell size and an
// optional scroll bar refreshed on every scroll. `attachTable` makes the
// list's table view with this controller as its source and delegate, and
// `detachTable` unhooks it again when the list leaves the stage.
#pragma once

#include <memory>
#include <optional>

#include "Misc/DataManager.h"
#include "engine/base/Ref.h"
#include "engine/ui/TableView.h"

class ScrollBar;

class TableViewController : public engine::TableViewDataSource, public engine::TableViewDelegate {
public:
    // Tag of the overlay that highlighting cells add (removed on unhighlight).
    static constexpr int kHighlightTag = 50;

    // Where and how `attachTable` lays a list's table view out.
    struct TablePlace {
        engine::Size viewSize;  // display points
        engine::Vec2 position;
        int z = 0;
        engine::ScrollViewDirection direction = engine::ScrollViewDirection::VERTICAL;
        engine::TableViewVerticalFillOrder fillOrder = engine::TableViewVerticalFillOrder::TOP_DOWN;
        std::optional<int> touchPriority;  // the table's default when unset
        int scrollBarKind = 1;             // a ScrollBar kind; 0 for a list without one
        std::optional<int> scrollBarZ;     // the bar's own depth in the view, when it needs one
    };

    explicit TableViewController(const engine::Size& cellSize);
    ~TableViewController() override;

    // A table view fed by this controller, placed under `parent`, with its scroll bar (held by this
    // controller) and its rows loaded; null when it cannot be made.
    engine::TableView* attachTable(engine::Node* parent, const TablePlace& place);
    // Unhooks the view from its source and delegate (before the controller goes); null is allowed.
    static void detachTable(engine::TableView* view);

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
