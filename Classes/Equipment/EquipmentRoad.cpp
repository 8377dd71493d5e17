/*
 * Passes each request unchanged to the create() of the matching scene, so that callers need only
 * the light header and not the scene classes.
 */
#include "Equipment/EquipmentRoad.h"

#include "Equipment/EquipmentListScene.h"
#include "Equipment/EquipmentUnitListScene.h"

namespace EquipmentRoad {

engine::Scene* createEquipmentListScene(int equipmentClass, const std::string& unitId, int from) {
    return EquipmentListScene::create(equipmentClass, unitId, from);
}

engine::Scene* createEquipmentUnitListScene(int equipmentClass, const std::string& itemId) {
    return EquipmentUnitListScene::create(equipmentClass, itemId);
}

}  // namespace EquipmentRoad
