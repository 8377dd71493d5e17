#include "Data/Weapon.h"

#include "Data/JsonRead.h"

Weapon* Weapon::createWithJsonValue(const picojson::value& row) {
    Weapon* weapon = new Weapon();
    weapon->m_level = JsonRead::intOf(row, "level");
    weapon->m_weaponId = JsonRead::intOf(row, "passiveskill_id");
    // When the server names it, the time the weapon was got (the lists' newest-first order).
    weapon->m_acquisitionDate = JsonRead::intOf(row, "created_at");
    weapon->autorelease();
    return weapon;
}
