/*
 * Copies the three ids of a fitting dictionary into a record; a null row leaves them empty.
 */
#include "Data/ForceChipEquipment.h"

#include <string>

ForceChipEquipment* ForceChipEquipment::createWithDictionary(const engine::Dictionary* row) {
    auto* fitting = new ForceChipEquipment();
    if (row) {
        // Rows of the store's fields hold them in this order.
        static const std::string kId = "id", kUnitId = "playercard_id", kThingId = "playerrune_id";
        // Positions 0, 1 and 2 follow EquipmentStore::kFields, so a change of order there must be
        // made here too.
        fitting->m_uniqueId = row->valueForKeyAt(0, kId)->getString();
        fitting->m_unitId = row->valueForKeyAt(1, kUnitId)->getString();
        fitting->m_chipId = row->valueForKeyAt(2, kThingId)->getString();
    }
    fitting->autorelease();
    return fitting;
}
