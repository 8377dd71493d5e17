/*
 * Feeds a table view with one cell per record and puts a scroll bar on it. The table asks for a
 * cell by index and the builder callback draws it; a touch travels back as the cell's index to the
 * second callback. attach needs the source's count and callbacks ready, because the view takes its
 * rows from them.
 */
#include "Misc/RecordTable.h"

#include "Misc/ScrollBar.h"
#include "Misc/misc.h"

RecordTable::RecordTable(const engine::Size& cellSize, unsigned count, Builder builder, Touched touched)
    : TableViewController(cellSize), m_count(count), m_builder(std::move(builder)), m_touched(std::move(touched)) {}

engine::TableViewCell* RecordTable::tableCellAtIndex(engine::TableView* table, unsigned idx) {
    engine::TableViewCell* cell = table ? table->dequeueCell() : nullptr;
    // A reused cell still carries the nodes of its former record, which would show beneath the new
    // ones if they were not removed.
    if (cell) cell->removeAllChildrenWithCleanup(true);
    else cell = engine::TableViewCell::create();
    if (!cell) return nullptr;
    // Set before the builder runs, so that it can place nodes against the cell's size.
    cell->setContentSize(getCellSize());
    if (m_builder) m_builder(cell, idx);
    return cell;
}

void RecordTable::tableCellTouched(engine::TableView*, engine::TableViewCell* cell) {
    if (m_touched && cell) m_touched(cell->getIdx());
}

engine::TableView* RecordTable::attach(engine::Node* parent, RecordTable* source, const engine::Vec2& viewSize,
                                       const engine::Vec2& position, int priority, int z) {
    engine::Vec2 size = misc::getScreenXyIgnoredBorder(viewSize.x, viewSize.y);
    TablePlace place;
    place.viewSize = engine::Size(size.x, size.y);
    place.position = position;
    place.z = z;
    place.touchPriority = priority;
    place.scrollBarKind = 0;  // its bar comes after the rows, shown at once
    engine::TableView* view = source ? source->attachTable(parent, place) : nullptr;
    if (!view) return nullptr;
    // The bar measures the content when it is made, so the view has to exist first.
    if (ScrollBar* bar = ScrollBar::create(view, 1)) {
        bar->setZOrder(5);
        source->setScrollBar(bar);
        // Also cancels the fade-out that create scheduled, so the bar stays visible.
        bar->Refresh();
    }
    return view;
}
