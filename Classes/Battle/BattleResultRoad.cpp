// The result screens a won battle lays over itself.
#include "Battle/BattleResultRoad.h"

#include "Battle/BattleResultScene.h"
#include "Battle/RaidResultScene.h"

namespace BattleResultRoad {

engine::Scene* createBattleResultScene(const BattleResultInput& input) {
    return BattleResultScene::createWithJsonValue(input.answer, input.things, input.elementId, input.raidEncount);
}

engine::Scene* createRaidBattleResultScene(const BattleResultInput& input) {
    return RaidBattleResultScene::createWithJsonValue(input.answer, input.things, input.elementId);
}

}  // namespace BattleResultRoad
