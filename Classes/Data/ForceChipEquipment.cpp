#include "Data/ForceChipEquipment.h"

ForceChipEquipment* ForceChipEquipment::createWithDictionary(const engine::Dictionary* row) {
    auto* fitting = new ForceChipEquipment();
    if (row) {
        fitting->m_uniqueId = row->valueForKey("id")->getString();
        fitting->m_unitId = row->valueForKey("playercard_id")->getString();
        fitting->m_chipId = row->valueForKey("playerrune_id")->getString();
    }
    fitting->autorelease();
    return fitting;
}
