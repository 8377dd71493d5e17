// Table view: a scroll view that shows a list of cells made on demand by a
// data source, one row (vertical) or one column (horizontal) per index.
//
// Cells out of sight are taken off the container and kept in a reuse queue
// (when the saving-memory switch is on, the default); the data source takes
// them back with dequeueCell(). Vertical lists fill from the top down (index 0
// at the top, the default) or from the bottom up.
//
// Touches: a touch that begins on a cell highlights it; a drag unhighlights
// it; lifting the finger inside the view unhighlights it and reports it as
// touched. LongTapAction() delivers the same pair at once (for a held cell)
// and forgets the pressed cell, so the later lift reports nothing.
//
// The data source and the delegate are held weakly (see WeakListener).
#pragma once

#include <climits>
#include <deque>
#include <map>
#include <vector>

#include "engine/ui/ScrollView.h"

namespace engine {

class TableView;

class TableViewCell : public Node {
public:
    ENGINE_CREATE_FUNC(TableViewCell)
    static constexpr unsigned kInvalidIndex = UINT_MAX;
    unsigned getIdx() const { return m_idx; }
    void setIdx(unsigned idx) { m_idx = idx; }
    // Back to "no index" (when the cell goes to the reuse queue).
    virtual void reset() { m_idx = kInvalidIndex; }
    std::string describeSelf() const override;

private:
    unsigned m_idx = kInvalidIndex;
};

class TableViewDataSource : public WeakListener {
public:
    // Size of the cell at `idx`; by default cellSizeForTable.
    virtual Size tableCellSizeForIndex(TableView* table, unsigned idx) { return cellSizeForTable(table); }
    virtual Size cellSizeForTable(TableView* table) { return Size(); }
    // A cell for `idx` (a dequeued one or a new one, autoreleased).
    virtual TableViewCell* tableCellAtIndex(TableView* table, unsigned idx) = 0;
    virtual unsigned numberOfCellsInTableView(TableView* table) = 0;
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    void scrollViewDidScroll(ScrollView* view) override {}
    // `cell` may be null (LongTapAction without a pressed cell).
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) = 0;
    virtual void tableCellHighlight(TableView* table, TableViewCell* cell) {}
    virtual void tableCellUnhighlight(TableView* table, TableViewCell* cell) {}
    // The cell is about to go to the reuse queue.
    virtual void tableCellWillRecycle(TableView* table, TableViewCell* cell) {}
};

enum class TableViewVerticalFillOrder { TOP_DOWN, BOTTOM_UP };

class TableView : public ScrollView {
public:
    static TableView* create(TableViewDataSource* dataSource, const Size& viewSize, Node* container = nullptr);
    TableView();
    ~TableView() override;
    virtual bool initWithViewSize(const Size& viewSize, Node* container = nullptr) override;

    void setDataSource(TableViewDataSource* dataSource) { m_dataSource.reset(dataSource); }
    TableViewDataSource* getDataSource() const { return m_dataSource.get(); }
    // Also the scroll delegate.
    void setDelegate(TableViewDelegate* delegate);
    TableViewDelegate* getDelegate() const { return m_tableDelegate.get(); }

    void setVerticalFillOrder(TableViewVerticalFillOrder order);
    TableViewVerticalFillOrder getVerticalFillOrder() const { return m_fillOrder; }

    // Asks the data source again for the count, the sizes and the visible
    // cells (every shown cell goes to the reuse queue first). The first load
    // shows the start of the list; later loads keep the offset, put back into
    // range.
    void reloadData();
    // A shown cell at `idx`, or null.
    TableViewCell* cellAtIndex(unsigned idx) const;
    // A cell from the reuse queue (autoreleased), or null.
    TableViewCell* dequeueCell();
    // Asks the data source for the cell at `idx` again.
    void updateCellAtIndex(unsigned idx);
    // After the data source grew by one row at `idx` / lost the row at `idx`.
    void insertCellAtIndex(unsigned idx);
    void removeCellAtIndex(unsigned idx);
    // The index at a point of the container's space, or kInvalidIndex.
    unsigned indexFromOffset(const Vec2& point) const;
    // Lower left corner of the cell at `idx` in the container's space.
    Vec2 offsetFromIndex(unsigned idx) const;

    // Unhighlight then touched for the pressed cell (possibly none), which is
    // then forgotten.
    void LongTapAction();
    TableViewCell* getTouchedCell() const { return m_touchedCell.get(); }

    // On (the default): cells scrolled out of sight go to the reuse queue on
    // each scroll; off: they stay where they are.
    void setIsSavingMemory(bool saving) { m_savingMemory = saving; }
    bool getIsSavingMemory() const { return m_savingMemory; }

    // Inspection.
    std::size_t usedCellCount() const { return m_cellsUsed.size(); }
    std::size_t freedCellCount() const { return m_cellsFreed.size(); }
    unsigned getNumberOfCells() const { return m_count; }

    bool ccTouchBegan(Touch* touch, Event* event) override;
    void ccTouchMoved(Touch* touch, Event* event) override;
    void ccTouchEnded(Touch* touch, Event* event) override;
    void ccTouchCancelled(Touch* touch, Event* event) override;

protected:
    void onScrolled() override;
    void layoutCells();
    void updateCellPositions();
    void updateContentSize();
    void moveCellOutOfSight(TableViewCell* cell);
    void placeCell(unsigned idx, TableViewCell* cell);
    Size cellSize(unsigned idx);
    bool isVertical() const { return m_direction != ScrollViewDirection::HORIZONTAL; }

    ListenerRef<TableViewDataSource> m_dataSource;
    ListenerRef<TableViewDelegate> m_tableDelegate;
    TableViewVerticalFillOrder m_fillOrder = TableViewVerticalFillOrder::TOP_DOWN;
    std::map<unsigned, TableViewCell*> m_cellsUsed;  // retained
    std::deque<TableViewCell*> m_cellsFreed;         // retained
    std::vector<float> m_positions;                  // start of each cell along the axis, plus the end
    WeakRef<TableViewCell> m_touchedCell;
    unsigned m_count = 0;
    bool m_savingMemory = true;
    bool m_loaded = false;
    bool m_layingOut = false;
};

}  // namespace engine
