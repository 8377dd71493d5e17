// One row of the master table "cardskilllevels": the skill stones of one skill level.
#pragma once

#include <string>

#include "Data/MasterRow.h"
#include "engine/base/Values.h"

class SkillLevelupData : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static SkillLevelupData* createWithDictionary(const engine::Dictionary* row);
    SkillLevelupData();
    ~SkillLevelupData() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);
    // The same from a dictionary or straight from a statement row.
    bool initWithRow(const MasterRow::Row& row);

    virtual unsigned getID() const { return m_iD; }
    virtual unsigned getLevel() const { return m_level; }
    virtual unsigned getStone() const { return m_stone; }
    virtual unsigned getStoneSum() const { return m_stoneSum; }

protected:
    unsigned m_iD = 0;
    unsigned m_level = 0;
    unsigned m_stone = 0;
    unsigned m_stoneSum = 0;
};
