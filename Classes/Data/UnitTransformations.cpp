#include "Data/UnitTransformations.h"

#include "Data/MasterRow.h"

UnitTransformations* UnitTransformations::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new UnitTransformations();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

UnitTransformations::UnitTransformations() = default;
UnitTransformations::~UnitTransformations() = default;

bool UnitTransformations::initWithDictionary(const engine::Dictionary* row) { return initWithRow(row); }

bool UnitTransformations::initWithRow(const MasterRow::Row& row) {
    if (MasterRow::isEmpty(row)) return true;
    m_cardId = MasterRow::readInt(row, "card_id");
    m_transformationType = MasterRow::readInt(row, "transformation_no");
    m_transFormName = MasterRow::readText(row, "name");
    m_unitWeaponId = MasterRow::readInt(row, "cardweapon_id");
    m_unitProtectorId = MasterRow::readInt(row, "cardprotector_id");
    m_baseAttack = MasterRow::readInt(row, "attack_point");
    m_baseDefense = MasterRow::readInt(row, "defense_point");
    m_attackLimit = MasterRow::readInt(row, "attack_limit");
    m_moveSpeed = MasterRow::readFloat(row, "move_speed");
    m_attackSpeed = MasterRow::readFloat(row, "attack_speed");
    m_toughness = MasterRow::readInt(row, "toughness");
    m_knockBack = MasterRow::readFloat(row, "kickback");
    m_reach = MasterRow::readFloat(row, "reach");
    m_critical = MasterRow::readFloat(row, "critical");
    return true;
}
