#include "Friend/FriendRoad.h"

#include "Data/PlayerModel.h"
#include "Home/MypageRoad.h"
#include "Title/SceneRoad.h"
#include "engine/scene/Scene.h"

namespace FriendRoad {

engine::Scene* createAnotherBaseScene(PlayerModel* player) {
    if (!player) return nullptr;
    return MypageRoad::createStandInScene("AnotherBaseScene");
}

void visitBase(PlayerModel* player) {
    if (engine::Scene* scene = createAnotherBaseScene(player))
        SceneRoad::replaceSceneWithDoor(scene, SceneRoad::kDoorVisit);
}

}  // namespace FriendRoad
