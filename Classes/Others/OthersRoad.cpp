/*
 * Gathers the creation of screens in thin functions, so that a menu can open them without
 * including their headers. registerScenes works the other way round: it gives SceneRoad factories
 * for the others menu and the test screens, which can then be reached by destination. The
 * remaining functions forward to another area's road, to SceneRoad or to a layer's own create, and
 * they keep nothing themselves.
 */
#include "Others/OthersRoad.h"

#include "Gacha/GachaRoad.h"
#include "Item/ItemRoad.h"
#include "Misc/SceneRoad.h"
#include "Mission/MissionRoad.h"
#include "Others/BaseBgTestScene.h"
#include "Others/CommandSkillTestScene.h"
#include "Others/InquiryLayer.h"
#include "Others/Invite_CampaignLayer.h"
#include "Others/ModelChangeLayer.h"
#include "Others/MotionCheckScene.h"
#include "Others/OthersScene.h"
#include "Others/SsbaTestScene.h"
#include "Others/UniteSkillTestScene.h"
#include "Others/UserAgreementLayer.h"
#include "Shop/ShopRoad.h"
#include "Story/StoryRoad.h"
#include "Unit/UnitRoad.h"

namespace OthersRoad {

// Only stores factories; each scene is built when its destination is asked for. The factories
// ignore their int argument, so these screens cannot be opened on a particular tab or entry.
void registerScenes() {
    SceneRoad::registerDestination(SceneRoad::kDestinationOthers, "OthersScene",
                                   [](int) -> engine::Scene* { return OthersScene::create(); });
    SceneRoad::registerDestination(SceneRoad::kDestinationSsbaTest, "Scene", [](int) { return SsbaTestScene::create(); });
    SceneRoad::registerDestination(SceneRoad::kDestinationCommandSkillTest, "Scene",
                                   [](int) { return CommandSkillTestScene::create(); });
    SceneRoad::registerDestination(SceneRoad::kDestinationUniteSkillTest, "Scene",
                                   [](int) { return UniteSkillTestScene::create(); });
    SceneRoad::registerDestination(SceneRoad::kDestinationBaseBgTest, "Scene", [](int) { return BaseBgTestScene::create(); });
    SceneRoad::registerDestination(SceneRoad::kDestinationMotionCheck, "Scene", [](int) { return MotionCheckScene::create(); });
}

engine::Scene* createItemListScene() { return ItemRoad::createItemListScene(); }
engine::Scene* createEquipmentListScene(int equipmentClass) {
    return UnitRoad::createEquipmentListScene(equipmentClass, std::string(), 0);
}
engine::Scene* createUnitEditScene() { return UnitRoad::createUnitEditScene(1, std::string()); }
engine::Scene* createUnitListScene() { return UnitRoad::createUnitListScene(100); }
engine::Layer* createPurchaseList() { return ShopRoad::createPurchaseList(); }
engine::Scene* createMedalShopScene() { return GachaRoad::createMedalShopScene(); }
// Goes through the destination instead of a direct call, so that destination has to be registered
// before this is used.
engine::Scene* createGachaMenuScene(int tab) { return SceneRoad::sceneFor(SceneRoad::kDestinationGachaMenu, tab); }
engine::Scene* createStorySelectionScene() { return StoryRoad::createStorySelectionScene(); }
engine::Scene* createTitleScene() { return SceneRoad::sceneFor(SceneRoad::kDestinationTitle); }
engine::Scene* createEventMissionScene(int questCategoryId, int categoryId, int areaNo, int stageNo) {
    // Category 4 skips the list and goes straight to preparation, with the quest number fixed at
    // 1. A category of 3, for example, is passed on unchanged to the list.
    if (questCategoryId == 4) return MissionRoad::readyToMissionScene(4, categoryId, areaNo, stageNo, 1);
    return MissionRoad::specialEventsMissionScene(questCategoryId, categoryId, areaNo, stageNo);
}

engine::Layer* createInviteCampaignLayer() { return Invite_CampaignLayer::create(); }
// Takes an int so that the header need not know the layer's enum. The cast checks nothing, so pass
// only 0 or 1: the layer's init also calculates positions from this number.
engine::Layer* createModelChangeLayer(int mode) {
    return ModelChangeLayer::create(static_cast<ModelChangeLayer::MODEL_CHANGE_MODE>(mode));
}
engine::Layer* createUserAgreementLayer() { return UserAgreementLayer::create(); }
engine::Layer* createInquiryLayer() { return InquiryLayer::create(); }

}  // namespace OthersRoad
