#include "Home/MypageRoad.h"

#include "Shop/PurchaseLayer.h"
#include "Shop/PurchaseList.h"
#include "Friend/FriendMenuScene.h"
#include "Home/LoginBonusScene.h"
#include "Home/PresentboxScene.h"

#include "Others/Invite_CampaignLayer.h"
#include "Unit/UnitRoad.h"
#include "engine/scene/Scene.h"

namespace MypageRoad {

engine::Scene* createLoginBonusScene() { return LoginBonusScene::create(); }
engine::Scene* createPresentboxScene() { return PresentboxScene::create(); }
engine::Scene* createFriendMenuScene() { return FriendMenuScene::create(); }

engine::Scene* createUnitEditSceneFromPartySelection(int deckNo, int from, const std::string& unitId) {
    return UnitRoad::createUnitEditSceneFromPartySelection(deckNo, from, unitId);
}

engine::Layer* createUnitDetailLayer(const std::string& unitId, int from) {
    return UnitRoad::createUnitDetailLayer(unitId, from);
}

engine::Layer* createPurchaseList() { return PurchaseList::create(); }
engine::Layer* createPurchaseLayer() { return PurchaseLayer::create(); }
engine::Layer* createInviteCampaignLayer() { return Invite_CampaignLayer::create(); }

}  // namespace MypageRoad
