/*
 * Turns one level row into a reference-counted record; initWithDictionary passes its row on to
 * initWithRow, so both kinds of row source share the same column reads.
 */
#include "Data/UnitLevelupData.h"

#include "Data/MasterRow.h"

UnitLevelupData* UnitLevelupData::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new UnitLevelupData();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

UnitLevelupData::UnitLevelupData() = default;
UnitLevelupData::~UnitLevelupData() = default;

bool UnitLevelupData::initWithDictionary(const engine::Dictionary* row) { return initWithRow(row); }

bool UnitLevelupData::initWithRow(const MasterRow::Row& row) {
    if (MasterRow::isEmpty(row)) return true;
    m_iD = MasterRow::readUnsigned(row, "id");
    m_level = MasterRow::readUnsigned(row, "level");
    // Both gold values come from columns named for experience: "exp" and "exp_sum".
    m_gold = MasterRow::readUnsigned(row, "exp");
    m_goldSum = MasterRow::readUnsigned(row, "exp_sum");
    return true;
}
