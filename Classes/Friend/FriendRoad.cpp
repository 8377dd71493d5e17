/*
 * Forwards requests for friend scenes and nodes to the classes that build them. The create
 * functions return what was built and leave the running scene alone, while visitBase builds a
 * scene and also switches to it.
 */
#include "Friend/FriendRoad.h"

#include "Base/BaseRoad.h"
#include "Data/PlayerModel.h"
#include "Friend/FriendCaseListLayer.h"
#include "Friend/FriendMenuScene.h"
#include "Friend/FriendPrototypeScene.h"
#include "Misc/SceneRoad.h"
#include "engine/scene/Scene.h"

namespace FriendRoad {

void registerScenes() {
    SceneRoad::registerDestination(SceneRoad::kDestinationFriendPrototypes, "Scene",
                                   [](int) { return FriendPrototypeScene::create(); });
}

engine::Scene* createAnotherBaseScene(PlayerModel* player) { return BaseRoad::createAnotherBaseScene(player); }

engine::Scene* createFriendMenuScene() { return FriendMenuScene::create(); }

engine::Node* createFriendCaseList(int kind) { return FriendCaseListLayer::create(static_cast<kFriendCaseList>(kind)); }

void visitBase(PlayerModel* player) {
    // Without a base scene the current screen stays as it is.
    if (engine::Scene* scene = createAnotherBaseScene(player))
        SceneRoad::replaceSceneWithDoor(scene, SceneRoad::kDoorVisit);
}

}  // namespace FriendRoad
