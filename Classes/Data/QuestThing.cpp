/*
 * Turns one drop row into an autoreleased record. The columns that identify the quest are left to
 * readQuestKeys, and the initialiser itself reads what drops, its quantity range and its rate
 * range.
 */
#include "Data/QuestThing.h"

#include "Data/MasterRow.h"

QuestThing* QuestThing::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new QuestThing();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

QuestThing::QuestThing() = default;
QuestThing::~QuestThing() = default;

bool QuestThing::initWithDictionary(const engine::Dictionary* row) {
    // Reporting success keeps the factory from discarding the record.
    if (MasterRow::isEmpty(row)) return true;
    readQuestKeys(row);
    m_thingType = MasterRow::readText(row, "thing_type");
    m_thingId = MasterRow::readUnsigned(row, "thing_id");
    m_quantityMin = MasterRow::readUnsigned(row, "quantity_min");
    m_quantityMax = MasterRow::readUnsigned(row, "quantity_max");
    m_dropRateMin = MasterRow::readUnsigned(row, "droprate_min");
    m_dropRateMax = MasterRow::readUnsigned(row, "droprate_max");
    return true;
}
