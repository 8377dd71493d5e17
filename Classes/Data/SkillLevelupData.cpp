/*
 * Turns a row of the skill level table into a reference-counted record. The factory passes the row
 * to the initialiser, and the dictionary and statement routes meet in initWithRow, which copies
 * the columns.
 */
#include "Data/SkillLevelupData.h"

#include "Data/MasterRow.h"

SkillLevelupData* SkillLevelupData::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new SkillLevelupData();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

SkillLevelupData::SkillLevelupData() = default;
SkillLevelupData::~SkillLevelupData() = default;

bool SkillLevelupData::initWithDictionary(const engine::Dictionary* row) { return initWithRow(row); }

bool SkillLevelupData::initWithRow(const MasterRow::Row& row) {
    // An empty row still counts as success, so the factory returns a record of zeros instead of
    // null.
    if (MasterRow::isEmpty(row)) return true;
    m_iD = MasterRow::readUnsigned(row, "id");
    m_level = MasterRow::readUnsigned(row, "skill_level");
    m_stone = MasterRow::readUnsigned(row, "exp");
    m_stoneSum = MasterRow::readUnsigned(row, "exp_sum");
    return true;
}
