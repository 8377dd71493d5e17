/*
 * Registers two scene factories by name and plays skill cut-ins without a running battle model.
 * The factories ignore their integer argument and create a scene when called. The team cut-in
 * resolves its skill id to member unit ids and fills the picture cache with them before it is
 * shown.
 */
#include "Battle/BattleRoad.h"

#include <cstdint>
#include <vector>

#include "Battle/BattleCheckScene.h"
#include "Battle/BattleModel.h"
#include "Battle/BattleScene.h"
#include "Battle/BattleStageLoader.h"
#include "Battle/BattleTeamSkills.h"
#include "Battle/SkillEffectLayer.h"
#include "Misc/SceneRoad.h"

namespace BattleRoad {

void registerScenes() {
    SceneRoad::registerDestination(SceneRoad::kDestinationBattle, "BattleScene",
                                   [](int) -> engine::Scene* { return BattleScene::create(); });
    SceneRoad::registerDestination(SceneRoad::kDestinationBattleCheck, "BattleCheckScene",
                                   [](int) -> engine::Scene* { return BattleCheckScene::create(); });
}

void playCommandSkillEffect(int skillId) { CommandSkillEffectLayer::show(skillId, 1); }

void playWeaponSkillEffects() {
    std::vector<battle::SseInfo> queue;
    for (int i = 1; i <= 5; ++i) queue.push_back(battle::SseInfo{static_cast<uint32_t>(i), static_cast<uint32_t>(1000 + i), 0});
    StartupSkillEffectLayer::show(queue);
}

void playTeamSkillEffect(int skillId) {
    UniteSkillEffectLayer::clearCache();
    // The stage is local and just carries the team skills from the loader to the director.
    battle::BattleStage stage;
    battle::BattleStageLoader::loadTeamSkills(stage);
    battle::UniteSkillDirector members;
    members.init(stage.teamSkills);
    std::vector<int> ids = members.getCastReqUnitIds(skillId);
    int count = static_cast<int>(ids.size());
    // Places count from 1: three members give (3, 1, id), (3, 2, id) and (3, 3, id).
    for (int i = 0; i < count; ++i) UniteSkillEffectLayer::makeCache(count, i + 1, ids[i]);
    if (count > 0) UniteSkillEffectLayer::show(count, skillId, 480, 320);
}

void clearTeamSkillPictures() { UniteSkillEffectLayer::clearCache(); }

}  // namespace BattleRoad
