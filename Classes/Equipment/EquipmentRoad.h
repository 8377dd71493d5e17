// The equipment screens' face to other areas.
#pragma once

#include <string>

namespace engine {
class Scene;
}

namespace EquipmentRoad {

// The equipment list of `equipmentClass` (0 weapons, 1 force chips) for the
// unit `unitId`, opened from `from` (the unit detail's opener values).
engine::Scene* createEquipmentListScene(int equipmentClass, const std::string& unitId, int from);
// The equip-target unit list of `equipmentClass` for the equipment `itemId`.
engine::Scene* createEquipmentUnitListScene(int equipmentClass, const std::string& itemId);

}  // namespace EquipmentRoad
