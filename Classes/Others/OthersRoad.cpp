#include "Others/OthersRoad.h"

#include "Gacha/GachaMenuScene.h"
#include "Item/ItemListScene.h"
#include "Mission/MissionStandIns.h"
#include "Mission/ReadyToMissionScene.h"
#include "Shop/PurchaseList.h"
#include "Story/StorySelectionScene.h"
#include "Title/TitleScene.h"
#include "Unit/UnitRoad.h"

namespace OthersRoad {

engine::Scene* createItemListScene() { return ItemListScene::create(); }
engine::Scene* createEquipmentListScene(int equipmentClass) {
    return UnitRoad::createEquipmentListScene(equipmentClass, std::string(), 0);
}
engine::Scene* createUnitEditScene() { return UnitRoad::createUnitEditScene(1, std::string()); }
engine::Scene* createUnitListScene() { return UnitRoad::createUnitListScene(100); }
engine::Layer* createPurchaseList() { return PurchaseList::create(); }
engine::Scene* createMedalShopScene() { return GachaMenuScene::create(true); }
engine::Scene* createGachaMenuScene(int tab) { return GachaMenuScene::createWithCurrencyTab(tab); }
engine::Scene* createStorySelectionScene() { return StorySelectionScene::create(); }
engine::Scene* createTitleScene() { return TitleScene::create(); }
engine::Scene* createEventMissionScene(int questCategoryId, int categoryId, int areaNo, int stageNo) {
    if (questCategoryId == 4) return ReadyToMissionScene::create(nullptr, 4, categoryId, areaNo, stageNo, 1);
    return MissionStandIns::specialEventsMissionScene(questCategoryId, categoryId, areaNo, stageNo);
}

}  // namespace OthersRoad
