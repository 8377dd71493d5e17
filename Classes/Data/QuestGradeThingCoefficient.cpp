/*
 * Builds an autoreleased QuestGradeThingCoefficient from one table row, with the thing named by a
 * type text and a numeric id together.
 */
#include "Data/QuestGradeThingCoefficient.h"

#include "Data/MasterRow.h"

QuestGradeThingCoefficient* QuestGradeThingCoefficient::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new QuestGradeThingCoefficient();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

QuestGradeThingCoefficient::QuestGradeThingCoefficient() = default;
QuestGradeThingCoefficient::~QuestGradeThingCoefficient() = default;

bool QuestGradeThingCoefficient::initWithDictionary(const engine::Dictionary* row) {
    // An empty row counts as success and would give coefficients of 0, so getCoefficient tests for
    // it before it calls createWithDictionary.
    if (MasterRow::isEmpty(row)) return true;
    m_questGradeId = MasterRow::readUnsigned(row, "questgrade_id");
    m_thingType = MasterRow::readText(row, "thing_type");
    m_thingId = MasterRow::readUnsigned(row, "thing_id");
    m_quantityCoefficient = MasterRow::readUnsigned(row, "quantity_coefficient");
    m_dropRateCoefficient = MasterRow::readUnsigned(row, "droprate_coefficient");
    return true;
}
