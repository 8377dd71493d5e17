#include "Battle/BattleRoad.h"

#include "Battle/BattleCheckScene.h"
#include "Battle/BattleScene.h"
#include "Misc/SceneRoad.h"

namespace BattleRoad {

void registerScenes() {
    SceneRoad::registerDestination(SceneRoad::kDestinationBattle, "BattleScene",
                                   [](int) -> engine::Scene* { return BattleScene::create(); });
    SceneRoad::registerDestination(SceneRoad::kDestinationBattleCheck, "BattleCheckScene",
                                   [](int) -> engine::Scene* { return BattleCheckScene::create(); });
}

}  // namespace BattleRoad
