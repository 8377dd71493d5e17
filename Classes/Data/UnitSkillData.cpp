/*
 * Builds a reference-counted record linking a card to a skill, with the column reads gathered in
 * initWithRow for both row sources.
 */
#include "Data/UnitSkillData.h"

#include "Data/MasterRow.h"

UnitSkillData* UnitSkillData::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new UnitSkillData();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

UnitSkillData::UnitSkillData() = default;
UnitSkillData::~UnitSkillData() = default;

bool UnitSkillData::initWithDictionary(const engine::Dictionary* row) { return initWithRow(row); }

bool UnitSkillData::initWithRow(const MasterRow::Row& row) {
    // An empty row still counts as success, so the caller gets a record with zero ids rather than
    // null.
    if (MasterRow::isEmpty(row)) return true;
    m_iD = MasterRow::readUnsigned(row, "id");
    m_cardId = MasterRow::readUnsigned(row, "card_id");
    m_cardSkillId = MasterRow::readUnsigned(row, "cardskill_id");
    m_cardCount = MasterRow::readUnsigned(row, "cardcount");
    return true;
}
