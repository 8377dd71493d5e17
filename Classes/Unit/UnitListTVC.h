// The rows of the unit list: one card per held unit, in the order the last
// sort left the player's unit list. The controller owns its rows (the unit's
// id and its place in the player's list), so a card always names the unit it
// shows, whatever other lists do.
#pragma once

#include <string>
#include <vector>

#include "Misc/TableViewController.h"
#include "engine/base/Ref.h"

class UnitListLayer;
class Unit;

class UnitListTVC : public TableViewController {
public:
    static constexpr int kMoreButtonTag = 400;  // + row index
    static constexpr int kMoreTouchPriority = -129;

    struct Row {
        std::string id;  // playercard id
        int index;       // place in PlayerModel::getPlayerUnit
    };

    UnitListTVC(const engine::Size& cellSize, UnitListLayer* layer);

    // Rebuilds the rows from the player's unit list (units the unit store does not know are left out).
    void refreshDataManager();
    const std::vector<Row>& rows() const { return m_rows; }
    // The unit of a row, looked up by id in the unit store (null when gone).
    Unit* unitAt(int row) const;
    // The row showing `id`, or -1.
    int rowOf(const std::string& id) const;

    void setMode(int mode) { m_mode = mode; }
    int getMode() const { return m_mode; }
    // Flips the form whose stats the cards show.
    void changeModeStatus() { m_robotForm = !m_robotForm; }
    bool isRobotForm() const { return m_robotForm; }

    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
    unsigned numberOfCellsInTableView(engine::TableView* table) override;
    void tableCellTouched(engine::TableView* table, engine::TableViewCell* cell) override;
    void tableCellHighlight(engine::TableView* table, engine::TableViewCell* cell) override;

    // Cards built so far (inspection).
    int builtCards() const { return m_built; }

private:
    std::vector<Row> m_rows;
    engine::WeakRef<UnitListLayer> m_layer;
    int m_mode = 100;
    bool m_robotForm = true;
    int m_built = 0;
};
