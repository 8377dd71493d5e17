/*
 * Turns one boss row into a record of typed fields, in the same two steps as Enemy: the factory
 * allocates, and the virtual initialiser reads the columns.
 */
#include "Data/EnemyBoss.h"

#include "Data/MasterRow.h"

EnemyBoss* EnemyBoss::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new EnemyBoss();
    if (record->initWithDictionary(row)) {
        // Passes the reference from new to the pool; a caller that keeps the record must retain
        // it.
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

EnemyBoss::EnemyBoss() = default;
EnemyBoss::~EnemyBoss() = default;

bool EnemyBoss::initWithDictionary(const engine::Dictionary* row) {
    // Returning true here makes a missing row look like a boss with all values 0, including its
    // ids.
    if (MasterRow::isEmpty(row)) return true;
    m_id = MasterRow::readUnsigned(row, "id");
    m_enemyId = MasterRow::readUnsigned(row, "enemy_id");
    m_enemyBossBerserkId = MasterRow::readUnsigned(row, "enemybossberserk_id");
    m_pierceAttackPoint = MasterRow::readUnsigned(row, "pierce_attack_point");
    m_pierceAttackRate = MasterRow::readFloat(row, "pierce_attack_rate");
    m_pierceAttackReach = MasterRow::readUnsigned(row, "pierce_attack_reach");
    m_pierceMotionType = MasterRow::readUnsigned(row, "pierce_motiontype");
    m_enemyScale = MasterRow::readFloat(row, "enemyscale");
    return true;
}
