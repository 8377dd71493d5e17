/*
 * Reads the damage row of a skill straight from the database and wraps it in an autoreleased
 * record. Nothing is cached: each getUnitSkillDamage call runs a query and makes a new object,
 * which a caller must retain to keep.
 */
#include "Data/UnitSkillDamage.h"

#include "Data/MasterRow.h"
#include "Data/SQLiteManager.h"

UnitSkillDamage* UnitSkillDamage::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new UnitSkillDamage();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

UnitSkillDamage::UnitSkillDamage() = default;
UnitSkillDamage::~UnitSkillDamage() = default;

bool UnitSkillDamage::initWithDictionary(const engine::Dictionary* row) {
    // Failure makes createWithDictionary release the record and return null, which is how a skill
    // without damage is told from one with zero values.
    if (MasterRow::isEmpty(row)) return false;
    m_id = MasterRow::readUnsigned(row, "id");
    m_skillId = MasterRow::readUnsigned(row, "cardskill_id");
    m_effectValue = MasterRow::readFloat(row, "effectvalue");
    m_effectValueLimit = MasterRow::readFloat(row, "effectvalue_limit");
    return true;
}

UnitSkillDamage* UnitSkillDamage::getUnitSkillDamage(unsigned skillId) {
    return createWithDictionary(SQLiteManager::sharedInstance()->selectSingleRow(
        "select * from cardskilldamages where cardskill_id == ?", {skillId}));
}
