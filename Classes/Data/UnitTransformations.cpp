/*
 * Holds the values of one form of a card, filled from a database row or copied from another
 * record. Both initialisers end in initWithRow, whether the row is a dictionary or comes straight
 * from a statement. The name is a shared pointer to constant text, so copies share one string
 * instead of duplicating it. copy and newCopy differ only in who owns the result.
 */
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
    // Created at the first call and kept for the whole run, so every caller shares one empty
    // string and the returned reference stays valid.
    static const std::shared_ptr<const std::string> empty = std::make_shared<const std::string>();
    return empty;
}

UnitTransformations* UnitTransformations::copy() const {
    // The same duplicate as newCopy, but autoreleased: a caller that keeps it must retain it.
    UnitTransformations* record = newCopy();
    record->autorelease();
    return record;
}

UnitTransformations* UnitTransformations::newCopy() const {
    // The caller owns the reference from new and has to release it.
    auto* record = new UnitTransformations();
    record->copyValues(*this);
    return record;
}

void UnitTransformations::copyValues(const UnitTransformations& other) {
    // Values are copied one by one, leaving the target's reference count alone. A field added to
    // the class must be added here too, or copies keep its default.
    m_cardId = other.m_cardId;
    m_transformationType = other.m_transformationType;
    // Copies the pointer, not the text; the text is constant, so neither record can alter the
    // other's name.
    m_transFormName = other.m_transFormName;
    m_unitWeaponId = other.m_unitWeaponId;
    m_unitProtectorId = other.m_unitProtectorId;
    m_baseAttack = other.m_baseAttack;
    m_baseDefense = other.m_baseDefense;
    m_attackLimit = other.m_attackLimit;
    m_moveSpeed = other.m_moveSpeed;
    m_attackSpeed = other.m_attackSpeed;
    m_toughness = other.m_toughness;
    m_knockBack = other.m_knockBack;
    m_reach = other.m_reach;
    m_critical = other.m_critical;
}

UnitTransformations::~UnitTransformations() = default;

bool UnitTransformations::initWithDictionary(const engine::Dictionary* row) { return initWithRow(row); }

bool UnitTransformations::initWithRow(const MasterRow::Row& row) {
    // An empty row is accepted and leaves the fields as they were, so createWithDictionary returns
    // a record of defaults for it.
    if (MasterRow::isEmpty(row)) return true;
    m_cardId = MasterRow::readInt(row, "card_id");
    // Together with the card id this forms the key UnitTransformationManager files the record
    // under, and install reads it only once. Filling a cached record from another row would leave
    // it under its old key.
    m_transformationType = MasterRow::readInt(row, "transformation_no");
    // A new string is made instead of changing the old one, so copies taken earlier keep their
    // name.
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
