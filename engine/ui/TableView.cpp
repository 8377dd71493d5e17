/*
 * Maps list indices to places along the scroll axis and keeps cells in the container for the
 * indices the view covers. reloadData asks the data source for count and sizes, sizes the
 * container and triggers a layout pass; each scroll repeats that pass, which recycles cells gone
 * out of sight and requests the ones now needed. A retained cell sits either in the map of shown
 * cells or in the reuse queue, and its reference moves with it. Touches are resolved through the
 * same positions, not by testing child nodes. Nothing appears until the first reloadData, since
 * the count starts at zero.
 */
#include "engine/ui/TableView.h"

#include <algorithm>
#include <cstdio>

#include "engine/scene/Touch.h"

namespace engine {

std::string TableViewCell::describeSelf() const {
    if (m_idx == kInvalidIndex) return "idx=-";
    // The longest result, "idx=4294967294", needs 15 bytes with its terminator, so 32 cannot
    // truncate it.
    char text[32];
    std::snprintf(text, sizeof text, "idx=%u", m_idx);
    return text;
}

// Sets the data source without querying it, so the caller still has to call reloadData. The
// returned table is autoreleased: retain it or add it to a parent to keep it.
TableView* TableView::create(TableViewDataSource* dataSource, const Size& viewSize, Node* container) {
    TableView* table = new TableView();
    if (table->initWithViewSize(viewSize, container)) {
        table->autorelease();
        table->setDataSource(dataSource);
        return table;
    }
    delete table;
    return nullptr;
}

TableView::TableView() = default;

TableView::~TableView() {
    // Map and queue each own one reference per cell, separate from the one the container holds on
    // its children.
    for (auto& used : m_cellsUsed) used.second->release();
    for (TableViewCell* cell : m_cellsFreed) cell->release();
}

bool TableView::initWithViewSize(const Size& viewSize, Node* container) {
    if (!ScrollView::initWithViewSize(viewSize, container)) return false;
    m_direction = ScrollViewDirection::VERTICAL;
    m_savingMemory = true;
    return true;
}

void TableView::setDelegate(TableViewDelegate* delegate) {
    m_tableDelegate.reset(delegate);
    ScrollView::setDelegate(delegate);
}

void TableView::setVerticalFillOrder(TableViewVerticalFillOrder order) {
    if (m_fillOrder == order) return;
    m_fillOrder = order;
    // Before the first load there are no positions to redo, so the new order is just stored.
    if (m_loaded) reloadData();
}

Size TableView::cellSize(unsigned idx) {
    TableViewDataSource* source = m_dataSource.get();
    return source ? source->tableCellSizeForIndex(this, idx) : Size();
}

// Builds the running sum that the index lookups search. Sizes 40, 60 and 50 give 0, 40, 100, 150:
// one start per cell plus the total length, so the size of cell i is entry i+1 minus entry i.
// Without a data source the result is the single entry 0.
void TableView::updateCellPositions() {
    TableViewDataSource* source = m_dataSource.get();
    m_count = source ? source->numberOfCellsInTableView(this) : 0;
    m_positions.assign(static_cast<std::size_t>(m_count) + 1, 0.0f);
    float along = 0.0f;
    for (unsigned i = 0; i < m_count; ++i) {
        m_positions[i] = along;
        Size size = cellSize(i);
        along += isVertical() ? size.height : size.width;
    }
    m_positions[m_count] = along;
}

void TableView::updateContentSize() {
    float length = m_positions.empty() ? 0.0f : m_positions.back();
    Size size = isVertical() ? Size(getViewSize().width, length) : Size(length, getViewSize().height);
    if (m_container) m_container->setContentSize(size);
    Vec2 offset;
    if (!m_loaded) {
        offset = isVertical() ? Vec2(0.0f, minContainerOffset().y) : Vec2(0.0f, 0.0f);
        m_loaded = true;
    } else {
        // Rows may have gone since the last load, so the old offset can lie beyond the new
        // content.
        offset = clampedOffset(getContentOffset());
    }
    if (m_container) m_container->setPosition(offset);
}

// Stored starts run from the first cell, while container y grows upwards, so top-down lists are
// mirrored. With heights 40, 60 and 50, index 1 starts at 40 and gets y = 150 - 40 - 60 = 50. An
// index out of range gives (0, 0), the same as a valid corner, so callers check the index
// themselves.
Vec2 TableView::offsetFromIndex(unsigned idx) const {
    if (idx >= m_count || m_positions.size() <= idx) return Vec2();
    if (!isVertical()) return Vec2(m_positions[idx], 0.0f);
    float y = m_positions[idx];
    if (m_fillOrder == TableViewVerticalFillOrder::TOP_DOWN) {
        float height = m_positions[idx + 1] - m_positions[idx];
        float total = m_container ? m_container->getContentSize().height : m_positions.back();
        y = total - y - height;
    }
    return Vec2(0.0f, y);
}

// Inverse of offsetFromIndex. With heights 40, 60 and 50 top-down, y = 60 becomes 90 from the top;
// the first start above 90 is entry 2, so the answer is index 1. A cell owns its start but not its
// end, and a cell of zero size is never returned.
unsigned TableView::indexFromOffset(const Vec2& point) const {
    if (m_count == 0) return TableViewCell::kInvalidIndex;
    float along = isVertical() ? point.y : point.x;
    if (isVertical() && m_fillOrder == TableViewVerticalFillOrder::TOP_DOWN) {
        float total = m_container ? m_container->getContentSize().height : m_positions.back();
        along = total - along;
    }
    if (along < 0.0f || along >= m_positions.back()) return TableViewCell::kInvalidIndex;
    // Last start not above `along`.
    auto it = std::upper_bound(m_positions.begin(), m_positions.begin() + m_count, along);
    return static_cast<unsigned>((it - m_positions.begin()) - 1);
}

TableViewCell* TableView::cellAtIndex(unsigned idx) const {
    auto it = m_cellsUsed.find(idx);
    return it == m_cellsUsed.end() ? nullptr : it->second;
}

// Takes the cell that has waited longest. The table no longer owns it afterwards; returning it
// from tableCellAtIndex makes updateCellAtIndex retain it again.
TableViewCell* TableView::dequeueCell() {
    if (m_cellsFreed.empty()) return nullptr;
    TableViewCell* cell = m_cellsFreed.front();
    m_cellsFreed.pop_front();
    cell->autorelease();  // hands the queue's reference over
    return cell;
}

void TableView::moveCellOutOfSight(TableViewCell* cell) {
    // The delegate is told first, while the cell still has its index and parent.
    if (TableViewDelegate* delegate = m_tableDelegate.get()) delegate->tableCellWillRecycle(this, cell);
    // The lookup goes by the cell's own index, so this must run before reset(), and map keys must
    // agree with getIdx().
    auto it = m_cellsUsed.find(cell->getIdx());
    if (it != m_cellsUsed.end() && it->second == cell) m_cellsUsed.erase(it);
    // The used map's reference moves to the queue.
    m_cellsFreed.push_back(cell);
    cell->reset();
    if (m_touchedCell.get() == cell) m_touchedCell.reset();
    if (cell->getParent() == m_container) m_container->removeChild(cell, true);
}

void TableView::placeCell(unsigned idx, TableViewCell* cell) {
    // offsetFromIndex gives the lower left corner, so the anchor has to be there too.
    cell->setAnchorPoint(Vec2(0.0f, 0.0f));
    cell->setPosition(offsetFromIndex(idx));
    cell->setIdx(idx);
    if (cell->getParent() != m_container) {
        if (cell->getParent()) cell->removeFromParentAndCleanup(false);
        m_container->addChild(cell);
    }
}

void TableView::updateCellAtIndex(unsigned idx) {
    if (idx >= m_count || !m_container) return;
    TableViewDataSource* source = m_dataSource.get();
    if (!source) return;
    // The old cell is queued before the data source is asked, so dequeueCell can hand that same
    // cell back.
    if (TableViewCell* old = cellAtIndex(idx)) moveCellOutOfSight(old);
    TableViewCell* cell = source->tableCellAtIndex(this, idx);
    // The index then stays without a cell, and the next layout pass that covers it asks again.
    if (!cell) return;
    // A cell still shown at another index moves here.
    for (auto it = m_cellsUsed.begin(); it != m_cellsUsed.end(); ++it) {
        if (it->second == cell) {
            m_cellsUsed.erase(it);
            cell->release();
            break;
        }
    }
    // A cell handed back from the queue without dequeueCell leaves the queue.
    auto queued = std::find(m_cellsFreed.begin(), m_cellsFreed.end(), cell);
    if (queued != m_cellsFreed.end()) {
        m_cellsFreed.erase(queued);
        cell->release();
    }
    cell->retain();
    m_cellsUsed[idx] = cell;
    placeCell(idx, cell);
}

// Works out the visible span as lo to hi in the units of m_positions. Four cells of 50 top-down in
// a view of 100 with offset y = -75 give bottom 75 and top 175, so lo = 25 and hi = 125. The first
// end above 25 is that of cell 0 and the last start below 125 is that of cell 2, so cells 0 to 2
// are shown. The flag turns away nested calls made by data source or delegate callbacks.
void TableView::layoutCells() {
    if (m_layingOut || !m_container) return;
    m_layingOut = true;
    // Must come before the clamps below, where m_count - 1 would wrap round.
    if (m_count == 0) {
        m_layingOut = false;
        return;
    }
    Vec2 offset = getContentOffset();
    const Size& view = getViewSize();
    float lo = 0.0f;
    float hi = 0.0f;
    if (isVertical()) {
        float bottom = -offset.y;  // container y at the view's lower edge
        float top = bottom + view.height;
        if (m_fillOrder == TableViewVerticalFillOrder::TOP_DOWN) {
            float total = m_container->getContentSize().height;
            lo = total - top;
            hi = total - bottom;
        } else {
            lo = bottom;
            hi = top;
        }
    } else {
        lo = -offset.x;
        hi = lo + view.width;
    }
    // First cell that ends after lo, last cell that starts before hi.
    unsigned start = static_cast<unsigned>(
        std::upper_bound(m_positions.begin() + 1, m_positions.end(), lo) - (m_positions.begin() + 1));
    // When scrolled past either end, the clamps keep the nearest end cell in place, so the range
    // is never empty.
    if (start >= m_count) start = m_count - 1;
    unsigned end = static_cast<unsigned>(std::lower_bound(m_positions.begin(), m_positions.begin() + m_count, hi) -
                                         m_positions.begin());
    end = end == 0 ? 0 : end - 1;
    if (end >= m_count) end = m_count - 1;
    if (end < start) end = start;

    if (m_savingMemory) {
        // Collected first because moveCellOutOfSight erases from the map being walked.
        std::vector<TableViewCell*> outside;
        for (auto& used : m_cellsUsed)
            if (used.first < start || used.first > end) outside.push_back(used.second);
        for (TableViewCell* cell : outside) moveCellOutOfSight(cell);
    }
    for (unsigned i = start; i <= end; ++i)
        if (!cellAtIndex(i)) updateCellAtIndex(i);
    m_layingOut = false;
}

void TableView::onScrolled() {
    // Cells are brought up to date before the base class handles the scroll.
    layoutCells();
    ScrollView::onScrolled();
}

void TableView::reloadData() {
    std::vector<TableViewCell*> shown;
    for (auto& used : m_cellsUsed) shown.push_back(used.second);
    for (TableViewCell* cell : shown) moveCellOutOfSight(cell);
    m_cellsUsed.clear();
    m_touchedCell.reset();
    updateCellPositions();
    updateContentSize();
    if (m_count > 0) onScrolled();
}

void TableView::insertCellAtIndex(unsigned idx) {
    TableViewDataSource* source = m_dataSource.get();
    // The data source must already include the new row; m_count still holds the old count here.
    unsigned newCount = source ? source->numberOfCellsInTableView(this) : 0;
    if (idx >= newCount) return;
    // Cells at idx and after move one place on.
    std::map<unsigned, TableViewCell*> moved;
    for (auto& used : m_cellsUsed) {
        // Inserting at 2 with 1, 2 and 3 shown gives keys 1, 3 and 4, leaving 2 free for the new
        // cell.
        unsigned i = used.first >= idx ? used.first + 1 : used.first;
        moved[i] = used.second;
    }
    m_cellsUsed.swap(moved);
    updateCellPositions();
    updateContentSize();
    // Every shown cell is placed again, even those before idx: top-down positions depend on the
    // total height, which has changed. This also brings each cell's own index back in line with
    // its key.
    for (auto& used : m_cellsUsed) placeCell(used.first, used.second);
    updateCellAtIndex(idx);
    onScrolled();
}

void TableView::removeCellAtIndex(unsigned idx) {
    // Recycled before the keys shift, while its index still matches its key.
    if (TableViewCell* cell = cellAtIndex(idx)) moveCellOutOfSight(cell);
    std::map<unsigned, TableViewCell*> moved;
    for (auto& used : m_cellsUsed) {
        unsigned i = used.first > idx ? used.first - 1 : used.first;
        moved[i] = used.second;
    }
    m_cellsUsed.swap(moved);
    updateCellPositions();
    updateContentSize();
    for (auto& used : m_cellsUsed) placeCell(used.first, used.second);
    onScrolled();
}

void TableView::LongTapAction() {
    TableViewCell* cell = m_touchedCell.get();
    // Forgotten before the callbacks, so the later lift finds no pressed cell and reports nothing.
    m_touchedCell.reset();
    TableViewDelegate* delegate = m_tableDelegate.get();
    if (!delegate) return;
    // The handlers may close what holds this table (and so its cells).
    RetainScope keepTable(this);
    RetainScope keepCell(cell);
    delegate->tableCellUnhighlight(this, cell);
    // Read again because the first handler may have replaced or dropped the weakly held delegate.
    if ((delegate = m_tableDelegate.get())) delegate->tableCellTouched(this, cell);
}

// ---- touches ----

bool TableView::ccTouchBegan(Touch* touch, Event* event) {
    if (!isVisible()) return false;
    bool claimed = ScrollView::ccTouchBegan(touch, event);
    if (claimed && m_container) {
        // Cell positions are measured in the container's space, so the scroll offset is already
        // accounted for.
        Vec2 point = m_container->convertToNodeSpace(touch->getLocation());
        unsigned idx = indexFromOffset(point);
        TableViewCell* cell = idx == TableViewCell::kInvalidIndex ? nullptr : cellAtIndex(idx);
        m_touchedCell.reset(cell);
        if (cell) {
            if (TableViewDelegate* delegate = m_tableDelegate.get()) delegate->tableCellHighlight(this, cell);
        }
    }
    return claimed;
}

void TableView::ccTouchMoved(Touch* touch, Event* event) {
    ScrollView::ccTouchMoved(touch, event);
    TableViewCell* cell = m_touchedCell.get();
    // Once the touch counts as a drag the cell is dropped for good; moving back does not press it
    // again.
    if (cell && isTouchMoved()) {
        m_touchedCell.reset();
        if (TableViewDelegate* delegate = m_tableDelegate.get()) delegate->tableCellUnhighlight(this, cell);
    }
}

void TableView::ccTouchEnded(Touch* touch, Event* event) {
    // The handlers may close what holds this table.
    retain();
    TableViewCell* cell = m_touchedCell.get();
    m_touchedCell.reset();
    if (cell && touch == m_touch) {
        Ref* keep = cell;
        // The unhighlight handler may reload the table or drop the cell, which must survive until
        // the second call.
        keep->retain();
        if (TableViewDelegate* delegate = m_tableDelegate.get()) {
            delegate->tableCellUnhighlight(this, cell);
            // A lift outside the view ends the highlight without counting as a tap.
            if (isTouchInsideView(touch) && (delegate = m_tableDelegate.get()))
                delegate->tableCellTouched(this, cell);
        }
        keep->release();
    }
    ScrollView::ccTouchEnded(touch, event);
    release();
}

// A cancelled touch only removes the highlight; tableCellTouched is not called.
void TableView::ccTouchCancelled(Touch* touch, Event* event) {
    TableViewCell* cell = m_touchedCell.get();
    m_touchedCell.reset();
    if (cell) {
        if (TableViewDelegate* delegate = m_tableDelegate.get()) delegate->tableCellUnhighlight(this, cell);
    }
    ScrollView::ccTouchCancelled(touch, event);
}

}  // namespace engine
