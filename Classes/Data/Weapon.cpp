#include "Data/Weapon.h"

#include "Data/JsonRead.h"
#include "Data/WeaponTemplateManager.h"

Weapon* Weapon::createWithJsonValue(const picojson::value& row) {
    // When the server names it, the time the weapon was got (the lists' newest-first order).
    Weapon* weapon = newWithValues(JsonRead::intOf(row, "level"), JsonRead::intOf(row, "passiveskill_id"),
                                   JsonRead::intOf(row, "created_at"));
    weapon->autorelease();
    return weapon;
}

Weapon* Weapon::newWithValues(int level, int weaponId, int acquisitionDate) {
    // A level past the weapon's level limit (shown as "level/limit") is held at the limit.
    if (const WeaponTemplate* t = WeaponTemplateManager::sharedInstance()->getWeaponTemplate(weaponId))
        if (t->getLevelLimit() > 0 && level > 0 && static_cast<unsigned>(level) > t->getLevelLimit())
            level = static_cast<int>(t->getLevelLimit());
    Weapon* weapon = new Weapon();
    weapon->m_level = level;
    weapon->m_weaponId = weaponId;
    weapon->m_acquisitionDate = acquisitionDate;
    return weapon;
}
