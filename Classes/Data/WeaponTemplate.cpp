/*
 * Turns one row of the weapon table into a record: numbers and texts are taken over, columns of
 * words become small codes, and comma lists become arrays. An empty row counts as success and
 * leaves the defaults. The arrays are reference counted, so they are replaced through their
 * setters.
 */
#include "Data/WeaponTemplate.h"

#include "Data/MasterRow.h"

namespace {

// The match is exact, so "Item" gives 3 but "item" gives 0, the same value the field has by
// default.
int wordOfParameterType(const std::string& word) {
    if (word == "Cardstatus") return 1;
    if (word == "Currency") return 2;
    if (word == "Item") return 3;
    return 0;
}

int wordOfSelectType(const std::string& word) {
    if (word == "all") return 1;
    if (word == "self") return 2;
    return 0;
}

int wordOfTriggerType(const std::string& word) {
    if (word == "start") return 1;
    if (word == "dead") return 2;
    return 0;
}

}  // namespace

WeaponTemplate* WeaponTemplate::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new WeaponTemplate();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    // The record still has its one reference from new here, so this release destroys it.
    record->release();
    return nullptr;
}

WeaponTemplate::WeaponTemplate() {
    // Both arrays exist from the start, so a record of an empty row hands out empty arrays and not
    // null.
    m_targetElementsIds = new engine::Array();
    m_calcElementIds = new engine::Array();
}

WeaponTemplate::~WeaponTemplate() {
    if (m_targetElementsIds) m_targetElementsIds->release();
    if (m_calcElementIds) m_calcElementIds->release();
}

bool WeaponTemplate::initWithDictionary(const engine::Dictionary* row) { return initWithRow(row); }

bool WeaponTemplate::initWithRow(const MasterRow::Row& row) {
    if (MasterRow::isEmpty(row)) return true;
    m_weaponName = MasterRow::readText(row, "name");
    m_summary = MasterRow::readText(row, "summary");
    m_rarity = MasterRow::readUnsigned(row, "passiveskillrarity_id");
    m_levelLimit = MasterRow::readUnsigned(row, "level_limit");
    m_parameterType = wordOfParameterType(MasterRow::readText(row, "parameter_type"));
    m_parameterId = MasterRow::readUnsigned(row, "parameter_id");
    m_selectType = wordOfSelectType(MasterRow::readText(row, "selecttype"));
    setTargetElementsIds(MasterRow::splitCommaList(MasterRow::readText(row, "target_element_ids")));
    m_effectValue = MasterRow::readFloat(row, "effectvalue");
    m_effectValueLimit = MasterRow::readFloat(row, "effectvalue_limit");
    m_triggerRate = MasterRow::readFloat(row, "triggerrate");
    m_triggerRateLimit = MasterRow::readFloat(row, "triggerrate_limit");
    m_triggerType = wordOfTriggerType(MasterRow::readText(row, "triggertype"));
    m_calucrationId = MasterRow::readUnsigned(row, "calculation_id");
    setcalcElementIds(MasterRow::splitCommaList(MasterRow::readText(row, "calculation_element_ids")));
    return true;
}

void WeaponTemplate::setTargetElementsIds(engine::Array* value) {
    // The new array is retained before the old one is released, so that setting the array already
    // held does not destroy it in between.
    if (value) value->retain();
    if (m_targetElementsIds) m_targetElementsIds->release();
    m_targetElementsIds = value;
}

void WeaponTemplate::setcalcElementIds(engine::Array* value) {
    if (value) value->retain();
    if (m_calcElementIds) m_calcElementIds->release();
    m_calcElementIds = value;
}
