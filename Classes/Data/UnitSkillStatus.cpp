/*
 * Reads a skill's status-change row from the master database into a reference-counted record that
 * also owns an array of target element ids. getUnitSkillStatus queries by skill id and
 * createWithDictionary turns the row into an autoreleased record, or null if there is no usable
 * row. Each lookup queries again and builds a new record.
 */
#include "Data/UnitSkillStatus.h"

#include "Data/MasterRow.h"
#include "Data/SQLiteManager.h"

UnitSkillStatus* UnitSkillStatus::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new UnitSkillStatus();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

UnitSkillStatus::UnitSkillStatus() {
    // The reference from new belongs to the record and is given back by the setter or the
    // destructor, so no extra retain is needed.
    m_targetElementIds = new engine::Array();
}

UnitSkillStatus::~UnitSkillStatus() {
    if (m_targetElementIds) m_targetElementIds->release();
}

bool UnitSkillStatus::initWithDictionary(const engine::Dictionary* row) {
    if (MasterRow::isEmpty(row)) return false;
    m_id = MasterRow::readUnsigned(row, "id");
    m_skillId = MasterRow::readUnsigned(row, "cardskill_id");
    m_parameterType = MasterRow::readText(row, "parameter_type");
    m_parameterId = MasterRow::readUnsigned(row, "parameter_id");
    m_target = MasterRow::readText(row, "target");
    // The array split from the column text replaces the constructor's empty one, which the setter
    // releases.
    setTargetElementIds(MasterRow::splitCommaList(MasterRow::readText(row, "target_element_ids")));
    m_calculationId = MasterRow::readUnsigned(row, "calculation_id");
    m_effectValue = MasterRow::readFloat(row, "effectvalue");
    m_effectValueLimit = MasterRow::readFloat(row, "effectvalue_limit");
    return true;
}

void UnitSkillStatus::setTargetElementIds(engine::Array* value) {
    // The new array is retained first, so passing the array already held cannot destroy it.
    if (value) value->retain();
    if (m_targetElementIds) m_targetElementIds->release();
    m_targetElementIds = value;
}

UnitSkillStatus* UnitSkillStatus::getUnitSkillStatus(unsigned skillId) {
    return createWithDictionary(SQLiteManager::sharedInstance()->selectSingleRow(
        "select * from cardskillstatuses where cardskill_id == ?", {skillId}));
}
