/*
 * Supplies the weapon side of the shared equipment store: the single manager and the step from a
 * weapon's server id to its master id.
 */
#include "Data/WeaponEquipmentManager.h"

#include "Data/WeaponManager.h"

bool WeaponFittingKind::heldMasterId(const std::string& weaponId, int& masterId) {
    Weapon* weapon = WeaponManager::sharedInstance()->getWeapon(weaponId);
    if (!weapon) return false;
    masterId = weapon->getWeaponId();
    return true;
}

WeaponEquipmentManager* WeaponEquipmentManager::sharedInstance() {
    static auto* instance = new WeaponEquipmentManager();
    return instance;
}
