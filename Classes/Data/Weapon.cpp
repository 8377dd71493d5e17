#include "Data/Weapon.h"

#include "Data/JsonRead.h"

Weapon* Weapon::createWithJsonValue(const picojson::value& row) {
    // When the server names it, the time the weapon was got (the lists' newest-first order).
    Weapon* weapon = newWithValues(JsonRead::intOf(row, "level"), JsonRead::intOf(row, "passiveskill_id"),
                                   JsonRead::intOf(row, "created_at"));
    weapon->autorelease();
    return weapon;
}

Weapon* Weapon::newWithValues(int level, int weaponId, int acquisitionDate) {
    Weapon* weapon = new Weapon();
    weapon->m_level = level;
    weapon->m_weaponId = weaponId;
    weapon->m_acquisitionDate = acquisitionDate;
    return weapon;
}
