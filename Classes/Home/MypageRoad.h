// The scenes and windows the home screen and its page rows open that are
// built elsewhere: each is made here.
#pragma once

#include <string>

namespace engine {
class Layer;
class Node;
class Scene;
}  // namespace engine

namespace MypageRoad {

// Registers the home screen and the area map, reached by name (start-up).
void registerScenes();

// The home screen with the detail of `unitId` open.
engine::Scene* createMypageScene(const std::string& unitId);
// The game log ticker showing `text` (another player's base shows one).
engine::Layer* createLogLayer(const std::string& text);
// The sparkle the home's banners wear, added to `banner` under `tag`.
void addBannerSparkle(engine::Node* banner, int tag);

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
