/*
 * Connects the home screen with the rest of the game: it registers the two scenes reached by
 * destination and forwards each request for another window to the class or namespace that builds
 * it. Callers thus get plain engine scenes and layers and need not include the concrete types. The
 * functions keep no state, and registerScenes has to run before either destination is used.
 */
#include "Home/MypageRoad.h"

#include "Friend/FriendRoad.h"
#include "Home/LogLayer.h"
#include "Home/LoginBonusScene.h"
#include "Home/MypageScene.h"
#include "Home/PresentboxScene.h"
#include "Home/SelectAreaScene.h"
#include "Misc/SceneRoad.h"
#include "Others/OthersRoad.h"
#include "Shop/ShopRoad.h"
#include "Unit/UnitRoad.h"
#include "engine/scene/Scene.h"

namespace MypageRoad {

void registerScenes() {
    // The home takes no argument, so the number passed with the destination is ignored.
    SceneRoad::registerDestination(SceneRoad::kDestinationMypage, "MypageScene",
                                   [](int) -> engine::Scene* { return MypageScene::create(); });
    SceneRoad::registerDestination(SceneRoad::kDestinationSelectArea, "SelectAreaScene", [](int areaNo) -> engine::Scene* {
        // Without an area number the map opens on the area getPlayerQuestAreaNo gives; a number
        // that was passed is used as it stands.
        if (areaNo == SceneRoad::kNoArgument) areaNo = SelectAreaScene::getPlayerQuestAreaNo();
        return SelectAreaScene::create(areaNo);
    });
}

engine::Scene* createMypageScene(const std::string& unitId) { return MypageScene::create(unitId); }
void addBannerSparkle(engine::Node* banner, int tag) { MypageLayer::addBannerSparkle(banner, tag); }
engine::Layer* createLogLayer(const std::string& text) { return LogLayer::createWithString(text); }

engine::Scene* createLoginBonusScene() { return LoginBonusScene::create(); }
engine::Scene* createPresentboxScene() { return PresentboxScene::create(); }
engine::Scene* createFriendMenuScene() { return FriendRoad::createFriendMenuScene(); }

engine::Scene* createUnitEditSceneFromPartySelection(int deckNo, int from, const std::string& unitId) {
    return UnitRoad::createUnitEditSceneFromPartySelection(deckNo, from, unitId);
}

engine::Layer* createUnitDetailLayer(const std::string& unitId, int from) {
    return UnitRoad::createUnitDetailLayer(unitId, from);
}

engine::Layer* createPurchaseList() { return ShopRoad::createPurchaseList(); }
engine::Layer* createPurchaseLayer() { return ShopRoad::createPurchaseLayer(); }
engine::Layer* createInviteCampaignLayer() { return OthersRoad::createInviteCampaignLayer(); }

}  // namespace MypageRoad
