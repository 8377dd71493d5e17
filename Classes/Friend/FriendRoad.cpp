#include "Friend/FriendRoad.h"

#include "Base/AnotherBaseScene.h"
#include "Data/PlayerModel.h"
#include "Title/SceneRoad.h"
#include "engine/scene/Scene.h"

namespace FriendRoad {

engine::Scene* createAnotherBaseScene(PlayerModel* player) {
    return AnotherBaseScene::create(player);
}

void visitBase(PlayerModel* player) {
    if (engine::Scene* scene = createAnotherBaseScene(player))
        SceneRoad::replaceSceneWithDoor(scene, SceneRoad::kDoorVisit);
}

}  // namespace FriendRoad
