// The screens the friends screens open that are built elsewhere, made in one
// place: another player's base.
#pragma once

namespace engine {
class Node;
class Scene;
}  // namespace engine
class PlayerModel;

namespace FriendRoad {

// Registers the developer entry of the early friend and invitation layers (start-up).
void registerScenes();

// The visited base of `player` (the profile answer's player); null without one.
engine::Scene* createAnotherBaseScene(PlayerModel* player);
// Replaces the running scene by that base under the visit door.
void visitBase(PlayerModel* player);
// The friend menu.
engine::Scene* createFriendMenuScene();
// A list of friend cells of the kind `kind` (a friend-case list kind; the
// rescue list shows the rescuers this way).
engine::Node* createFriendCaseList(int kind);

}  // namespace FriendRoad
