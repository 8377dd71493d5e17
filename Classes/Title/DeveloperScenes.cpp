/*
 * Ties each developer screen to its destination in the scene registry and settles at compile time
 * whether the menu is offered. A null from the registry is passed on as it is, and
 * TitleLayer::leaveTo then stays on the title.
 */
#include "Title/DeveloperScenes.h"

#include "Misc/SceneRoad.h"

namespace DeveloperScenes {

bool isMenuEnabled() {
#ifdef ROBOLANE_DEVELOPER_SCREENS
    // The macro has to be defined when this source is compiled. It switches only this answer: the
    // factories below are built either way.
    return true;
#else
    return false;
#endif
}

engine::Scene* battleCheck() { return SceneRoad::sceneFor(SceneRoad::kDestinationBattleCheck); }
engine::Scene* ssbaTest() { return SceneRoad::sceneFor(SceneRoad::kDestinationSsbaTest); }
engine::Scene* commandSkillTest() { return SceneRoad::sceneFor(SceneRoad::kDestinationCommandSkillTest); }
engine::Scene* uniteSkillTest() { return SceneRoad::sceneFor(SceneRoad::kDestinationUniteSkillTest); }
engine::Scene* baseBgTest() { return SceneRoad::sceneFor(SceneRoad::kDestinationBaseBgTest); }
engine::Scene* motionCheck() { return SceneRoad::sceneFor(SceneRoad::kDestinationMotionCheck); }
engine::Scene* firstUnitSelection() { return SceneRoad::sceneFor(SceneRoad::kDestinationFirstUnitSelection); }
engine::Scene* todayEventsMission() { return SceneRoad::sceneFor(SceneRoad::kDestinationTodayEventsMission); }
engine::Scene* difficultySelection() { return SceneRoad::sceneFor(SceneRoad::kDestinationDifficultySelection); }
engine::Scene* chainMissionSelection() { return SceneRoad::sceneFor(SceneRoad::kDestinationChainMissionSelection); }
engine::Scene* friendPrototypes() { return SceneRoad::sceneFor(SceneRoad::kDestinationFriendPrototypes); }

}  // namespace DeveloperScenes
