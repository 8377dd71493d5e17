// The base screens' face to other areas: another player's base, and the
// registration of the player's own base, reached by name (Misc/SceneRoad.h),
// and of the footer's rule for its animated base button.
#pragma once

class PlayerModel;
namespace engine {
class Scene;
}

namespace BaseRoad {

// The base of another player (the profile answer's player) to visit; null without one.
engine::Scene* createAnotherBaseScene(PlayerModel* player);

// Registers the base and the footer's base-button rule (start-up).
void registerScenes();

}  // namespace BaseRoad
