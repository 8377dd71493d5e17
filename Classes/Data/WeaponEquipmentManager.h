// Which weapon is fitted to which unit: the "playercards_playerpassiveskills"
// rows in the order of the answer.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <picojson.h>

#include "Data/WeaponEquipment.h"

class WeaponEquipmentManager {
public:
    static WeaponEquipmentManager* sharedInstance();
    virtual ~WeaponEquipmentManager();

    // False (and no change) when the value is not an array; else its rows
    // ("id", "playercard_id", "playerpassiveskill_id" texts) become fitting
    // dictionaries for initWithArray. True.
    bool initWithJson(const picojson::value& rows);
    // Replaces the fittings with one per dictionary, in order. True.
    bool initWithArray(const engine::Array* rows);
    // New array of texts: the weapon id of every fitting, in order (autoreleased).
    engine::Array* getWeaponList() const;
    // New array of texts: the weapon ids fitted to the unit, in order (autoreleased).
    engine::Array* getWeaponListUnit(const std::string& unitId) const;
    // The same ids without engine objects.
    const std::vector<std::string>& getWeaponIdsOfUnit(const std::string& unitId) const;
    // The unit carrying the weapon (first fitting); "" when it is not fitted.
    std::string getEquipUnit(const std::string& weaponId) const;
    int count() const { return static_cast<int>(m_fittings.size()); }
    int countUnitEquip(const std::string& unitId) const;
    // True when the unit carries a weapon of the same kind as the given
    // held one (the given one included); false when it is not held.
    bool isEquip(const std::string& unitId, const std::string& weaponId) const;
    void removeAll();

    const std::vector<WeaponEquipment*>& getFittings() const { return m_fittings; }

protected:
    WeaponEquipmentManager() = default;
    std::vector<WeaponEquipment*> m_fittings;
    // Unit server id -> fitted ids, in fitting order.
    std::unordered_map<std::string, std::vector<std::string>> m_byUnit;
};
