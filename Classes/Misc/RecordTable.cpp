#include "Misc/RecordTable.h"

#include "Misc/ScrollBar.h"
#include "Misc/misc.h"

RecordTable::RecordTable(const engine::Size& cellSize, unsigned count, Builder builder, Touched touched)
    : TableViewController(cellSize), m_count(count), m_builder(std::move(builder)), m_touched(std::move(touched)) {}

engine::TableViewCell* RecordTable::tableCellAtIndex(engine::TableView* table, unsigned idx) {
    engine::TableViewCell* cell = table ? table->dequeueCell() : nullptr;
    if (cell) cell->removeAllChildrenWithCleanup(true);
    else cell = engine::TableViewCell::create();
    if (!cell) return nullptr;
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
    engine::TableView* view = engine::TableView::create(source, engine::Size(size.x, size.y));
    if (!view) return nullptr;
    view->setDirection(engine::ScrollViewDirection::VERTICAL);
    view->setVerticalFillOrder(engine::TableViewVerticalFillOrder::TOP_DOWN);
    view->setDelegate(source);
    view->setPosition(position);
    view->setTouchPriority(priority);
    parent->addChild(view, z);
    view->reloadData();
    if (ScrollBar* bar = ScrollBar::create(view, 1)) {
        bar->setZOrder(5);
        source->setScrollBar(bar);
        bar->Refresh();
    }
    return view;
}

void RecordTable::detach(engine::TableView* view) {
    if (!view) return;
    view->setDataSource(nullptr);
    view->setDelegate(nullptr);
}
