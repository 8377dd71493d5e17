/*
 * Builds a size record in two steps, allocation and then initWithDictionary; the new reference
 * goes to the autorelease pool on success and is dropped on failure.
 */
#include "Data/EnemySize.h"

#include "Data/MasterRow.h"

EnemySize* EnemySize::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new EnemySize();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

EnemySize::EnemySize() = default;
EnemySize::~EnemySize() = default;

bool EnemySize::initWithDictionary(const engine::Dictionary* row) {
    // Counts as success, so an empty row still yields a record.
    if (MasterRow::isEmpty(row)) return true;
    m_name = MasterRow::readText(row, "name");
    m_scale = MasterRow::readFloat(row, "scale");
    m_strongRate = MasterRow::readFloat(row, "strong_rate");
    return true;
}
