#include "Data/WeaponManager.h"

#include "Data/JsonRead.h"

WeaponManager* WeaponManager::sharedInstance() {
    static WeaponManager* instance = new WeaponManager();
    return instance;
}

WeaponManager::~WeaponManager() { removeWeaponList(); }

void WeaponManager::removeWeaponList() {
    for (auto& entry : m_weapons) entry.second->release();
    m_weapons.clear();
}

bool WeaponManager::initWithJsonValue(const picojson::value& rows) {
    if (!m_weapons.empty()) removeWeaponList();
    const picojson::array* list = JsonRead::asArray(&rows);
    if (!list) return true;
    for (const picojson::value& row : *list) {
        if (!row.is<picojson::object>()) continue;
        std::string id = JsonRead::textOf(row, "id");
        if (m_weapons.count(id)) continue;
        Weapon* weapon = Weapon::createWithJsonValue(row);
        weapon->retain();
        m_weapons.emplace(std::move(id), weapon);
    }
    return true;
}

Weapon* WeaponManager::getWeapon(const std::string& weaponId) const {
    auto it = m_weapons.find(weaponId);
    return it == m_weapons.end() ? nullptr : it->second;
}
