/*
 * Copies one item evolution row from a dictionary into a reference-counted record, with its three
 * columns read as unsigned numbers.
 */
#include "Data/ItemEvolution.h"

#include "Data/MasterRow.h"

ItemEvolution* ItemEvolution::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new ItemEvolution();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    // The record still holds the reference from new, so a failed one is released here instead of
    // being handed to the pool.
    record->release();
    return nullptr;
}

ItemEvolution::ItemEvolution() = default;
ItemEvolution::~ItemEvolution() = default;

bool ItemEvolution::initWithDictionary(const engine::Dictionary* row) {
    if (MasterRow::isEmpty(row)) return true;
    m_id = MasterRow::readUnsigned(row, "id");
    m_elementId = MasterRow::readUnsigned(row, "element_id");
    m_itemQualityId = MasterRow::readUnsigned(row, "itemquality_id");
    return true;
}
