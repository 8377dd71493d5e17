// The developer-only screens the title's developer entries open, asked of the
// scene registry (Misc/SceneRoad.h), where their areas register them. Each
// factory answers a new scene (autoreleased), or null when it cannot be made.
//
// The developer entries exist in every build; the title shows the menu that
// reaches them only in a development build (ROBOLANE_DEVELOPER_SCREENS).
#pragma once

namespace engine {
class Scene;
}

namespace DeveloperScenes {

// True in a development build: the title offers its developer menu.
bool isMenuEnabled();

engine::Scene* battleCheck();
engine::Scene* ssbaTest();
engine::Scene* commandSkillTest();
engine::Scene* uniteSkillTest();
engine::Scene* baseBgTest();
engine::Scene* motionCheck();
engine::Scene* firstUnitSelection();
// Screens of the mission road that nothing else opens.
engine::Scene* todayEventsMission();
engine::Scene* difficultySelection();
engine::Scene* chainMissionSelection();
// The early friend and invitation layers.
engine::Scene* friendPrototypes();

}  // namespace DeveloperScenes
