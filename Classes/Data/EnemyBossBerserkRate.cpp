/*
 * Holds the two rates of one berserk step, together with the id of the berserk mode it belongs to.
 */
#include "Data/EnemyBossBerserkRate.h"

#include "Data/MasterRow.h"

EnemyBossBerserkRate* EnemyBossBerserkRate::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new EnemyBossBerserkRate();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

EnemyBossBerserkRate::EnemyBossBerserkRate() = default;
EnemyBossBerserkRate::~EnemyBossBerserkRate() = default;

bool EnemyBossBerserkRate::initWithDictionary(const engine::Dictionary* row) {
    // Success with both rates at 0.0, not 1.0, so code that multiplies by them gets 0 from an
    // empty row.
    if (MasterRow::isEmpty(row)) return true;
    m_id = MasterRow::readUnsigned(row, "id");
    m_enemyBossBersekId = MasterRow::readUnsigned(row, "enemybossberserk_id");
    m_hpRate = MasterRow::readFloat(row, "hp_rate");
    m_attackRate = MasterRow::readFloat(row, "attack_rate");
    return true;
}
