/*
 * Turns a master row that ties a card to a thing and a quantity into a reference-counted record,
 * with dictionary and statement rows both read by initWithRow.
 */
#include "Data/UnitEvolutionData.h"

#include "Data/MasterRow.h"

UnitEvolutionData* UnitEvolutionData::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new UnitEvolutionData();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

UnitEvolutionData::UnitEvolutionData() = default;
UnitEvolutionData::~UnitEvolutionData() = default;

bool UnitEvolutionData::initWithDictionary(const engine::Dictionary* row) { return initWithRow(row); }

bool UnitEvolutionData::initWithRow(const MasterRow::Row& row) {
    // An empty row leaves the fields untouched and still succeeds, so the factory returns a
    // record, not null.
    if (MasterRow::isEmpty(row)) return true;
    m_id = MasterRow::readUnsigned(row, "id");
    m_unitId = MasterRow::readUnsigned(row, "card_id");
    m_thingType = MasterRow::readText(row, "thing_type");
    m_thingId = MasterRow::readUnsigned(row, "thing_id");
    m_quantity = MasterRow::readUnsigned(row, "quantity");
    return true;
}
