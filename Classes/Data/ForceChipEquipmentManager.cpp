/*
 * Ties the fitting store to the held chips: isEquip compares master ids fetched from
 * ForceChipManager, so the chips must be loaded before it can answer true.
 */
#include "Data/ForceChipEquipmentManager.h"

#include "Data/ForceChipManager.h"

bool ForceChipFittingKind::heldMasterId(const std::string& chipId, int& masterId) {
    ForceChip* chip = ForceChipManager::sharedInstance()->getForceChip(chipId);
    if (!chip) return false;
    masterId = chip->getForceChipId();
    return true;
}

ForceChipEquipmentManager* ForceChipEquipmentManager::sharedInstance() {
    static auto* instance = new ForceChipEquipmentManager();
    return instance;
}
