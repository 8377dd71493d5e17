#include "Data/Weapon.h"

#include "Data/JsonRead.h"

Weapon* Weapon::createWithJsonValue(const picojson::value& row) {
    Weapon* weapon = new Weapon();
    weapon->m_level = JsonRead::intOf(row, "level");
    weapon->m_weaponId = JsonRead::intOf(row, "passiveskill_id");
    weapon->autorelease();
    return weapon;
}
