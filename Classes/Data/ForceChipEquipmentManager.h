// Which force chip is fitted to which unit: the "playercards_playerrunes"
// rows in the order of the answer.
#pragma once

#include <string>
#include <vector>

#include "Data/EquipmentStore.h"
#include "Data/ForceChipEquipment.h"

struct ForceChipFittingKind {
    using Fitting = ForceChipEquipment;
    static constexpr const char* kThingKey = "playerrune_id";
    static std::string thingIdOf(const ForceChipEquipment* fitting) { return fitting->getChipId(); }
    // The master chip id of a held force chip; false when it is not held.
    static bool heldMasterId(const std::string& chipId, int& masterId);
};

// initWithJson, initWithArray, getEquipUnit, count, countUnitEquip, isEquip,
// removeAll and getFittings come from EquipmentStore.
class ForceChipEquipmentManager : public EquipmentStore<ForceChipFittingKind> {
public:
    static ForceChipEquipmentManager* sharedInstance();

    // New array of texts: the force chip id of every fitting, in order (autoreleased).
    engine::Array* getChipList() const { return thingList(); }
    // New array of texts: the force chip ids fitted to the unit, in order (autoreleased).
    engine::Array* getChipListUnit(const std::string& unitId) const { return thingListOfUnit(unitId); }
    // The same ids without engine objects.
    const std::vector<std::string>& getChipIdsOfUnit(const std::string& unitId) const {
        return thingIdsOfUnit(unitId);
    }

protected:
    ForceChipEquipmentManager() = default;
};
