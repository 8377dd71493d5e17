#include "Data/WeaponEquipment.h"

WeaponEquipment* WeaponEquipment::createWithDictionary(const engine::Dictionary* row) {
    auto* fitting = new WeaponEquipment();
    if (row) {
        fitting->m_uniqueId = row->valueForKey("id")->getString();
        fitting->m_unitId = row->valueForKey("playercard_id")->getString();
        fitting->m_weaponId = row->valueForKey("playerpassiveskill_id")->getString();
    }
    fitting->autorelease();
    return fitting;
}
