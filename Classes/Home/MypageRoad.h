// The scenes and windows the home screen and its page rows open that are
// built elsewhere: each is made here.
#pragma once

#include <string>

namespace engine {
class Layer;
class Scene;
}  // namespace engine

namespace MypageRoad {

engine::Scene* createLoginBonusScene();
engine::Scene* createPresentboxScene();
engine::Scene* createFriendMenuScene();
// Party editing on party `deckNo` (1 to 7); `from` names the opener.
engine::Scene* createUnitEditSceneFromPartySelection(int deckNo, int from, const std::string& unitId);
// The unit detail of `unitId`, opened from `from` (8 the leader picture, 9
// the equipment list's way back).
engine::Layer* createUnitDetailLayer(const std::string& unitId, int from);
engine::Layer* createPurchaseList();
engine::Layer* createPurchaseLayer();
engine::Layer* createInviteCampaignLayer();

}  // namespace MypageRoad
