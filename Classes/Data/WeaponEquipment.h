// One fitting of a weapon to a unit ("playercards_playerpassiveskills" row): the fitting's
// server id, the unit's server id and the weapon's server id.
#pragma once

#include <string>

#include "engine/base/Values.h"

class WeaponEquipment : public engine::Ref {
public:
    // From a fitting dictionary of texts "id", "playercard_id",
    // "playerpassiveskill_id"; autoreleased.
    static WeaponEquipment* createWithDictionary(const engine::Dictionary* row);
    WeaponEquipment() = default;

    virtual std::string getUniqueId() const { return m_uniqueId; }
    virtual void setUniqueId(std::string id) { m_uniqueId = std::move(id); }
    virtual std::string getUnitId() const { return m_unitId; }
    virtual void setUnitId(std::string id) { m_unitId = std::move(id); }
    virtual std::string getWeaponId() const { return m_weaponId; }
    virtual void setWeaponId(std::string id) { m_weaponId = std::move(id); }

protected:
    std::string m_uniqueId;
    std::string m_unitId;
    std::string m_weaponId;
};
