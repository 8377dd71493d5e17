// Which weapon is fitted to which unit: the "playercards_playerpassiveskills"
// rows in the order of the answer.
#pragma once

#include <string>
#include <vector>

#include "Data/EquipmentStore.h"
#include "Data/WeaponEquipment.h"

struct WeaponFittingKind {
    using Fitting = WeaponEquipment;
    static constexpr const char* kThingKey = "playerpassiveskill_id";
    static std::string thingIdOf(const WeaponEquipment* fitting) { return fitting->getWeaponId(); }
    // The master weapon id of a held weapon; false when it is not held.
    static bool heldMasterId(const std::string& weaponId, int& masterId);
};

// initWithJson, initWithArray, getEquipUnit, count, countUnitEquip, isEquip,
// removeAll and getFittings come from EquipmentStore.
class WeaponEquipmentManager : public EquipmentStore<WeaponFittingKind> {
public:
    static WeaponEquipmentManager* sharedInstance();

    // New array of texts: the weapon id of every fitting, in order (autoreleased).
    engine::Array* getWeaponList() const { return thingList(); }
    // New array of texts: the weapon ids fitted to the unit, in order (autoreleased).
    engine::Array* getWeaponListUnit(const std::string& unitId) const { return thingListOfUnit(unitId); }
    // The same ids without engine objects.
    const std::vector<std::string>& getWeaponIdsOfUnit(const std::string& unitId) const {
        return thingIdsOfUnit(unitId);
    }

protected:
    WeaponEquipmentManager() = default;
};
