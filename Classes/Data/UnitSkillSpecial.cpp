/*
 * Reads a skill's special-effect row from the master database into a reference-counted record.
 * getUnitSkillSpecial queries by skill id and passes the row to createWithDictionary, which
 * returns a record only if initWithDictionary accepts it. Nothing is cached here, so each lookup
 * runs a query and yields a separate record.
 */
#include "Data/UnitSkillSpecial.h"

#include "Data/MasterRow.h"
#include "Data/SQLiteManager.h"

UnitSkillSpecial* UnitSkillSpecial::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new UnitSkillSpecial();
    if (record->initWithDictionary(row)) {
        // Gives up the reference held since new; a caller that keeps the record must retain it.
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

UnitSkillSpecial::UnitSkillSpecial() = default;
UnitSkillSpecial::~UnitSkillSpecial() = default;

bool UnitSkillSpecial::initWithDictionary(const engine::Dictionary* row) {
    // Refusing an empty row turns a skill without a special row into null instead of a record full
    // of zeros.
    if (MasterRow::isEmpty(row)) return false;
    m_id = MasterRow::readUnsigned(row, "id");
    m_skillId = MasterRow::readUnsigned(row, "cardskill_id");
    m_skillSpecialId = MasterRow::readUnsigned(row, "skillspecial_id");
    m_triggerRate = MasterRow::readFloat(row, "triggerrate");
    m_triggerRateLimit = MasterRow::readFloat(row, "triggerrate_limit");
    m_effectValue = MasterRow::readFloat(row, "effectvalue");
    m_effectValueLimit = MasterRow::readFloat(row, "effectvalue_limit");
    m_effectTime = MasterRow::readInt(row, "effecttime");
    m_effectTimeLimit = MasterRow::readInt(row, "effecttime_limit");
    return true;
}

UnitSkillSpecial* UnitSkillSpecial::getUnitSkillSpecial(unsigned skillId) {
    return createWithDictionary(SQLiteManager::sharedInstance()->selectSingleRow(
        "select * from cardskillspecials where cardskill_id == ?", {skillId}));
}
