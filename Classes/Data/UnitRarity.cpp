/*
 * Builds a reference-counted rarity record from one row, with initWithDictionary handing over to
 * initWithRow for the column reads.
 */
#include "Data/UnitRarity.h"

#include "Data/MasterRow.h"

UnitRarity* UnitRarity::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new UnitRarity();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

UnitRarity::UnitRarity() = default;
UnitRarity::~UnitRarity() = default;

bool UnitRarity::initWithDictionary(const engine::Dictionary* row) { return initWithRow(row); }

// The row's "id" is not kept in the record; UnitRarityManager reads it separately to use as the
// map key.
bool UnitRarity::initWithRow(const MasterRow::Row& row) {
    if (MasterRow::isEmpty(row)) return true;
    m_rarityName = MasterRow::readText(row, "name");
    m_levelLimit = MasterRow::readInt(row, "level_limit");
    m_cost = MasterRow::readInt(row, "cost");
    m_vigilityLimit = MasterRow::readInt(row, "vigility_limit");
    // The column is spelled "runeslot_limit", while the field and its getter say "ruse"; search
    // for both when changing it.
    m_ruseSlotLimit = MasterRow::readInt(row, "runeslot_limit");
    m_passiveSkillSlotLimit = MasterRow::readInt(row, "passiveskillslot_limit");
    m_price = MasterRow::readInt(row, "price");
    m_vigilityPrice = MasterRow::readInt(row, "vigility_price");
    return true;
}
