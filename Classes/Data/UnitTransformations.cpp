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

const std::shared_ptr<const std::string>& UnitTransformations::noName() {
    static const std::shared_ptr<const std::string> empty = std::make_shared<const std::string>();
    return empty;
}

UnitTransformations* UnitTransformations::copy() const {
    UnitTransformations* record = newCopy();
    record->autorelease();
    return record;
}

UnitTransformations* UnitTransformations::newCopy() const {
    auto* record = new UnitTransformations();
    record->m_cardId = m_cardId;
    record->m_transformationType = m_transformationType;
    record->m_transFormName = m_transFormName;
    record->m_unitWeaponId = m_unitWeaponId;
    record->m_unitProtectorId = m_unitProtectorId;
    record->m_baseAttack = m_baseAttack;
    record->m_baseDefense = m_baseDefense;
    record->m_attackLimit = m_attackLimit;
    record->m_moveSpeed = m_moveSpeed;
    record->m_attackSpeed = m_attackSpeed;
    record->m_toughness = m_toughness;
    record->m_knockBack = m_knockBack;
    record->m_reach = m_reach;
    record->m_critical = m_critical;
    return record;
}
UnitTransformations::~UnitTransformations() = default;

bool UnitTransformations::initWithDictionary(const engine::Dictionary* row) { return initWithRow(row); }

bool UnitTransformations::initWithRow(const MasterRow::Row& row) {
    if (MasterRow::isEmpty(row)) return true;
    m_cardId = MasterRow::readInt(row, "card_id");
    m_transformationType = MasterRow::readInt(row, "transformation_no");
    m_transFormName = std::make_shared<const std::string>(MasterRow::readText(row, "name"));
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
