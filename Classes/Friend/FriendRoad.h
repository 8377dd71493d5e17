// The screens the friends screens open that are built elsewhere, made in one
// place: another player's base.
#pragma once

namespace engine {
class Scene;
}
class PlayerModel;

namespace FriendRoad {

// The visited base of `player` (the profile answer's player); null without one.
engine::Scene* createAnotherBaseScene(PlayerModel* player);
// Replaces the running scene by that base under the visit door.
void visitBase(PlayerModel* player);

}  // namespace FriendRoad
