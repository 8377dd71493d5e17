/*
 * Feeds an engine table view from the controller's DataManager and keeps an optional scroll bar in
 * step with it. attachTable wires and places the view, then loads the rows; the table calls back
 * for the row count, cell size and cells, and its scrolling refreshes the bar. The view keeps this
 * controller as source and delegate, so detachTable has to run before the controller is destroyed.
 */
#include "Misc/TableViewController.h"

#include <cstdio>

#include "Misc/ScrollBar.h"
#include "Misc/TableViewCell.h"
#include "engine/text/LabelTTF.h"

TableViewController::TableViewController(const engine::Size& cellSize)
    : m_dataManager(std::make_unique<DataManager>()), m_cellSize(cellSize) {}

TableViewController::~TableViewController() = default;

engine::TableView* TableViewController::attachTable(engine::Node* parent, const TablePlace& place) {
    if (!parent) return nullptr;
    engine::TableView* view = engine::TableView::create(this, place.viewSize);
    if (!view) return nullptr;
    view->setDirection(place.direction);
    view->setVerticalFillOrder(place.fillOrder);
    view->setDelegate(this);
    // Tests whether a priority was given, not its value, so an explicit 0 is still applied.
    if (place.touchPriority) view->setTouchPriority(*place.touchPriority);
    view->setPosition(place.position);
    parent->addChild(view, place.z);
    if (place.scrollBarKind != 0) {
        if (ScrollBar* bar = ScrollBar::create(view, place.scrollBarKind)) {
            setScrollBar(bar);
            if (place.scrollBarZ) bar->setZOrder(*place.scrollBarZ);
        }
    }
    // Comes last so that the delegate, fill order and bar are in place when the cells are built.
    view->reloadData();
    return view;
}

void TableViewController::detachTable(engine::TableView* view) {
    if (!view) return;
    view->setDataSource(nullptr);
    view->setDelegate(nullptr);
}

void TableViewController::setScrollBar(ScrollBar* bar) { m_scrollBar.reset(bar); }

ScrollBar* TableViewController::getScrollBar() const { return m_scrollBar.get(); }

engine::Size TableViewController::cellSizeForTable(engine::TableView* table) { return m_cellSize; }

engine::TableViewCell* TableViewController::tableCellAtIndex(engine::TableView* table, unsigned idx) {
    // A queued cell of another type fails the cast and is replaced by a new one, just like an
    // empty queue.
    auto* cell = dynamic_cast<TableViewCell*>(table ? table->dequeueCell() : nullptr);
    if (!cell) cell = TableViewCell::create();
    if (!cell) return nullptr;
    cell->setContentSize(m_cellSize);
    char text[32];
    std::snprintf(text, sizeof text, "Cell %d", m_dataManager->getData(static_cast<int>(idx)));
    if (cell->getLabel()) cell->getLabel()->setString(text);
    return cell;
}

unsigned TableViewController::numberOfCellsInTableView(engine::TableView* table) {
    return static_cast<unsigned>(m_dataManager->getSize());
}

void TableViewController::scrollViewDidScroll(engine::ScrollView* view) {
    if (ScrollBar* bar = m_scrollBar.get()) bar->Refresh();
}

void TableViewController::tableCellUnhighlight(engine::TableView* table, engine::TableViewCell* cell) {
    if (cell) cell->removeChildByTag(kHighlightTag, true);
}
