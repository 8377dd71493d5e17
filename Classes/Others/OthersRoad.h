// The screens the others menu opens that are built elsewhere, made in one
// place.
#pragma once

namespace engine {
class Layer;
class Scene;
}  // namespace engine

namespace OthersRoad {

// Registers the others menu and the developer test screens, reached by name (start-up).
void registerScenes();

engine::Scene* createItemListScene();
// The equipment list of `equipmentClass` (0 weapons, 1 force chips) without a unit.
engine::Scene* createEquipmentListScene(int equipmentClass);
engine::Scene* createUnitEditScene();
engine::Scene* createUnitListScene();
engine::Layer* createPurchaseList();
// The lottery menu on its medal-shop tab, or on the currency tab `tab`.
engine::Scene* createMedalShopScene();
engine::Scene* createGachaMenuScene(int tab);
engine::Scene* createStorySelectionScene();
engine::Scene* createTitleScene();
// The event quests a banner leads to: the preparation of quest 1 for single-quest events
// (category 4), else the event's mission list.
engine::Scene* createEventMissionScene(int questCategoryId, int categoryId, int areaNo, int stageNo);

// The windows of the others area other screens lay over themselves (the
// caller adds them as its child): the invitation and campaign codes, the
// device data transfer (`mode` 0 to this device, 1 from it), the terms of
// use and the support inquiry.
engine::Layer* createInviteCampaignLayer();
engine::Layer* createModelChangeLayer(int mode);
engine::Layer* createUserAgreementLayer();
engine::Layer* createInquiryLayer();

}  // namespace OthersRoad
