/*
 * Copies the columns of one enemy row into typed fields through the MasterRow readers; the getters
 * then serve those copies, so the row is not needed afterwards.
 */
#include "Data/Enemy.h"

#include "Data/MasterRow.h"

Enemy* Enemy::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new Enemy();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    // The record still holds its reference from new, so this release destroys it.
    record->release();
    return nullptr;
}

Enemy::Enemy() = default;
Enemy::~Enemy() = default;

bool Enemy::initWithDictionary(const engine::Dictionary* row) {
    // An empty row counts as success, so createWithDictionary returns a record of zeros and empty
    // texts, not null.
    if (MasterRow::isEmpty(row)) return true;
    m_name = MasterRow::readText(row, "name");
    m_summary = MasterRow::readText(row, "summary");
    m_sp = MasterRow::readUnsigned(row, "sp");
    m_lifePoint = MasterRow::readUnsigned(row, "life_point");
    m_attackPoint = MasterRow::readUnsigned(row, "attack_point");
    m_defensePoint = MasterRow::readUnsigned(row, "defense_point");
    m_attackLimit = MasterRow::readUnsigned(row, "attack_limit");
    m_moveSpeed = MasterRow::readUnsigned(row, "move_speed");
    m_attackSpeed = MasterRow::readFloat(row, "attack_speed");
    m_toughness = MasterRow::readUnsigned(row, "toughness");
    m_kickBack = MasterRow::readUnsigned(row, "kickback");
    m_reach = MasterRow::readUnsigned(row, "reach");
    m_critical = MasterRow::readFloat(row, "critical");
    return true;
}
