// The base screens' face to other areas: another player's base, and the
// registration of the player's own base, reached by name (Misc/SceneRoad.h),
// and of the footer's rule for its animated base button; the power core's
// timer the login restores, and the base background the developer's
// background test shows.
#pragma once

#include <string>

class PlayerModel;
namespace engine {
class Node;
class Scene;
}

namespace BaseRoad {

// The base of another player (the profile answer's player) to visit; null without one.
engine::Scene* createAnotherBaseScene(PlayerModel* player);

// Registers the base and the footer's base-button rule (start-up).
void registerScenes();

// The power core's timer of the player `playerId`, restored from the settings store (at login).
void restoreCoreTimer(const std::string& playerId);

// The base background at the levels `baseLevel` and `equipmentLevel` with the core pattern
// `corePattern` (0 to 3), its back light on or off; null when it cannot be made.
engine::Node* createBackground(int baseLevel, int equipmentLevel, int corePattern, bool backlight);

}  // namespace BaseRoad
