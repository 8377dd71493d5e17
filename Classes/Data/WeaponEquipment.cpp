/*
 * Turns a row of texts into an autoreleased fitting record; a null row still gives a record, with
 * its ids empty, so callers must look at the ids and not at the pointer.
 */
#include "Data/WeaponEquipment.h"

#include <string>

WeaponEquipment* WeaponEquipment::createWithDictionary(const engine::Dictionary* row) {
    auto* fitting = new WeaponEquipment();
    if (row) {
        // Rows of the store's fields hold them in this order.
        static const std::string kId = "id", kUnitId = "playercard_id", kThingId = "playerpassiveskill_id";
        fitting->m_uniqueId = row->valueForKeyAt(0, kId)->getString();
        fitting->m_unitId = row->valueForKeyAt(1, kUnitId)->getString();
        fitting->m_weaponId = row->valueForKeyAt(2, kThingId)->getString();
    }
    fitting->autorelease();
    return fitting;
}
