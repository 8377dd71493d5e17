/*
 * Holds the id and summary text of one berserk row, filled once by the initialiser.
 */
#include "Data/EnemyBossBerserk.h"

#include "Data/MasterRow.h"

EnemyBossBerserk* EnemyBossBerserk::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new EnemyBossBerserk();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

EnemyBossBerserk::EnemyBossBerserk() = default;
EnemyBossBerserk::~EnemyBossBerserk() = default;

bool EnemyBossBerserk::initWithDictionary(const engine::Dictionary* row) {
    // An empty row is accepted, so an id of 0 is how a caller can notice that nothing was read.
    if (MasterRow::isEmpty(row)) return true;
    m_id = MasterRow::readUnsigned(row, "id");
    m_summary = MasterRow::readText(row, "summary");
    return true;
}
