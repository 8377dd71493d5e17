/*
 * Turns plain integers and unit ids into scenes, so that callers need neither the screen classes
 * nor their mode enums. The factories hand their arguments straight on to a scene class or to
 * another road. The exception is createEquipmentWayBack, which picks the screen to return to from
 * the opener number the equipment list was given, partly through the other factories here.
 */
#include "Unit/UnitRoad.h"

#include "Equipment/EquipmentRoad.h"
#include "Home/MypageRoad.h"
#include "Item/ItemRoad.h"
#include "Misc/SceneRoad.h"
#include "Unit/UnitAutoFormationLayer.h"
#include "Unit/UnitEditScene.h"
#include "Unit/UnitListScene.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Scene.h"

namespace UnitRoad {

void registerScenes() {
    // A caller that names the list without a mode passes kNoArgument and gets the detail mode. Any
    // other number is cast unchecked, so it must be a UnitListMode value.
    SceneRoad::registerDestination(SceneRoad::kDestinationUnitList, "UnitListScene", [](int mode) -> engine::Scene* {
        return UnitListScene::create(mode == SceneRoad::kNoArgument ? kUnitListModeDetail : static_cast<UnitListMode>(mode));
    });
}

engine::Scene* createUnitListScene(int mode) { return UnitListScene::create(static_cast<UnitListMode>(mode)); }

engine::Scene* createUnitListSceneFromUnitEdit(int deckNo, int fromPartySelection, const std::string& unitId) {
    return UnitListScene::createFromUnitEdit(deckNo, fromPartySelection, unitId);
}

engine::Scene* createUnitListSceneFromEquipment(const std::string& unitId, int mode) {
    return UnitListScene::createFromEquipment(unitId, static_cast<UnitListMode>(mode));
}

engine::Scene* createUnitEditScene(int page, const std::string& unitId) { return UnitEditScene::create(page, unitId); }

engine::Scene* createUnitEditSceneFromPartySelection(int page, int flag, const std::string& unitId) {
    return UnitEditScene::createFromPartySelection(page, flag, unitId);
}

engine::Scene* createEquipmentListScene(int equipmentClass, const std::string& unitId, int from) {
    return EquipmentRoad::createEquipmentListScene(equipmentClass, unitId, from);
}

// Openers 3 and 4 return to the unit list, 5 and 6 to party editing; within each pair the lower
// number is the one that came from mission preparation. Values outside 2 to 9 give null, which the
// caller must handle.
engine::Scene* createEquipmentWayBack(const std::string& unitId, int from) {
    switch (from) {
        case 2:
            return createUnitListSceneFromEquipment(unitId, 100);
        case 3:
            return createUnitListSceneFromUnitEdit(1, 1, unitId);
        case 4:
            return createUnitListSceneFromUnitEdit(1, 0, unitId);
        case 5:
            return createUnitEditSceneFromPartySelection(1, 1, unitId);
        case 6:
            return createUnitEditScene(1, unitId);
        case 7:
            // Nothing opens the picker's detail; its list class is not known here: the weapon picker.
            return EquipmentRoad::createEquipmentUnitListScene(0, "");
        case 8: {
            // The item id is not among the arguments, so it is read from the user defaults. A
            // missing key reads as 0, and without a positive id the others destination opens
            // instead of the chooser.
            int itemId = engine::UserDefault::getInstance()->getIntegerForKey("useItemId", 0);
            if (itemId <= 0) return SceneRoad::sceneFor(SceneRoad::kDestinationOthers);
            return createItemUnitListScene(itemId, unitId);
        }
        case 9:
            return MypageRoad::createMypageScene(unitId);
        default:
            return nullptr;
    }
}

engine::Scene* createItemUnitListScene(int itemId, const std::string& unitId) {
    return ItemRoad::createItemUnitListScene(itemId, unitId);
}

void showAutoFormation() { UnitAutoFormationLayer::show(); }

}  // namespace UnitRoad
