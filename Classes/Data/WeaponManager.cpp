/*
 * Keeps the single store of the player's weapons, refilled as a whole from an answer; a lookup
 * hands out the store's own record, so callers should not keep the pointer across a refill.
 */
#include "Data/WeaponManager.h"

WeaponManager* WeaponManager::sharedInstance() {
    static WeaponManager* instance = new WeaponManager();
    return instance;
}

void WeaponManager::removeWeaponList() { m_weapons.clear(); }

bool WeaponManager::initWithJsonValue(const picojson::value& rows) {
    RecordRows::fillById(m_weapons, rows);
    return true;
}

bool WeaponManager::initWithJsonValue(const picojson::value& rows, RecordRows::RecordsById<Weapon>* read) {
    if (!read) return initWithJsonValue(rows);
    read->fill(m_weapons, rows);
    return true;
}

Weapon* WeaponManager::getWeapon(const std::string& weaponId) const { return m_weapons.find(weaponId); }
