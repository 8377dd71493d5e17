// The scenes and windows the home screen and its page rows open that are
// built elsewhere: each is made here, so the home can be used while they
// show only their names (a stand-in screen goes back to the screen before
// it, a stand-in window closes).
#pragma once

#include <string>

namespace engine {
class Layer;
class Scene;
}  // namespace engine

namespace MypageRoad {

// A scene showing the name of the screen it stands for.
engine::Scene* createStandInScene(const std::string& name);
// A modal window showing the name of what it stands for.
engine::Layer* createStandInWindow(const std::string& name);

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
