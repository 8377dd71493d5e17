/*
 * Forwards two calls to the create functions of the event mission list and the shop menu, passing
 * no map picture to the list.
 */
#include "Mission/MissionStandIns.h"

#include "Mission/SpecialEventsMissionScene.h"
#include "Shop/PurchaseList.h"
#include "engine/scene/Scene.h"

namespace MissionStandIns {

engine::Scene* specialEventsMissionScene(int questCategoryId, int categoryId, int areaNo, int stageNo) {
    return SpecialEventsMissionScene::create(nullptr, questCategoryId, categoryId, areaNo, stageNo);
}

engine::Layer* purchaseList() { return PurchaseList::create(); }

}  // namespace MissionStandIns
