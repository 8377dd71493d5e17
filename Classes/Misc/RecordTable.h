// The list of a lottery or shop screen: a vertical table view filled from the
// top with one cell per record, drawn by the screen's cell builder, and a
// vertical scroll bar refreshed on every scroll. The screen owns the table's
// source and clears it from the view (`detachTable`) when it leaves the stage.
#pragma once

#include <functional>
#include <memory>

#include "Misc/TableViewController.h"

class RecordTable : public TableViewController {
public:
    using Builder = std::function<void(engine::TableViewCell* cell, unsigned index)>;
    using Touched = std::function<void(unsigned index)>;

    RecordTable(const engine::Size& cellSize, unsigned count, Builder builder, Touched touched = nullptr);

    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
    unsigned numberOfCellsInTableView(engine::TableView* table) override { return m_count; }
    void tableCellTouched(engine::TableView* table, engine::TableViewCell* cell) override;
    void setCount(unsigned count) { m_count = count; }

    // A table of `viewSize` (design units) at the screen point `position` under `parent`, touch
    // priority `priority`, with its scroll bar; null when it cannot be made.
    static engine::TableView* attach(engine::Node* parent, RecordTable* source, const engine::Vec2& viewSize,
                                     const engine::Vec2& position, int priority, int z = 2);

private:
    unsigned m_count;
    Builder m_builder;
    Touched m_touched;
};
