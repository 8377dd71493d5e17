// One row of the master table "cardlevels": the gold of one unit level.
#pragma once

#include <string>

#include "Data/MasterRow.h"
#include "engine/base/Values.h"

class UnitLevelupData : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static UnitLevelupData* createWithDictionary(const engine::Dictionary* row);
    UnitLevelupData();
    ~UnitLevelupData() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);
    // The same from a dictionary or straight from a statement row.
    bool initWithRow(const MasterRow::Row& row);

    virtual unsigned getID() const { return m_iD; }
    virtual unsigned getLevel() const { return m_level; }
    virtual unsigned getGold() const { return m_gold; }
    virtual unsigned getGoldSum() const { return m_goldSum; }

protected:
    unsigned m_iD = 0;
    unsigned m_level = 0;
    unsigned m_gold = 0;
    unsigned m_goldSum = 0;
};
