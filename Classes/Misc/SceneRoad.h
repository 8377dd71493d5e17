// Scene changes and the screens reached by name.
//
// Every scene change of the game goes through here: the plain replacement
// and the replacement under the battle door. A part of the game that must
// open a screen it does not own (the header and footer, dialogs, the
// transport's error paths, the loading scene, the title's developer menu)
// names the screen by its destination; the area that owns the screen
// registers the factory for it once at start-up (app/ registers every
// area's, and so does the test support), so this layer never includes a
// screen.
#pragma once

#include <climits>
#include <functional>
#include <string>

namespace engine {
class Scene;
}

namespace SceneRoad {

// Door runs (the transition kinds of the door layer).
enum DoorKind {
    kDoorBattleStart = 1,
    kDoorBattle = 2,
    kDoorVisit = 3,
};

// Replaces the running scene; nothing for a null scene.
void replaceScene(engine::Scene* scene);
// Replaces the running scene with `scene` and plays the door run over it.
void replaceSceneWithDoor(engine::Scene* scene, DoorKind kind);

// The screens reached by name. The argument a factory takes is named with
// the destination; kNoArgument asks for the destination's default.
constexpr int kNoArgument = INT_MIN;

enum Destination {
    kDestinationTitle = 0,
    kDestinationMypage,
    // The area map; argument: the area (default: the area the player has reached).
    kDestinationSelectArea,
    // The unit list; argument: its mode (default: the detail mode).
    kDestinationUnitList,
    // The lottery menu; argument: the currency tab (default: the tab touched last).
    kDestinationGachaMenu,
    // The unit-get screen of the tutorial's free draw.
    kDestinationGachaGet,
    kDestinationOthers,
    // The player's own base; argument: the friend gauge it shows (default:
    // the one it showed last).
    kDestinationBase,
    // The battle of the selected quest.
    kDestinationBattle,
    // The developer-only screens of the title's developer menu.
    kDestinationBattleCheck,
    kDestinationSsbaTest,
    kDestinationCommandSkillTest,
    kDestinationUniteSkillTest,
    kDestinationBaseBgTest,
    kDestinationMotionCheck,
    kDestinationFirstUnitSelection,
    kDestinationTodayEventsMission,
    kDestinationDifficultySelection,
    kDestinationChainMissionSelection,
    kDestinationFriendPrototypes,
    kDestinationCount
};

using SceneFactory = std::function<engine::Scene*(int argument)>;

// Registers the factory of `destination`, whose scenes are of the class
// `sceneClass` (a later registration replaces an earlier one).
void registerDestination(Destination destination, const std::string& sceneClass, SceneFactory factory);
bool hasDestination(Destination destination);
// A new scene of `destination` (autoreleased), or null (logged) when none is
// registered or the factory made none.
engine::Scene* sceneFor(Destination destination, int argument = kNoArgument);
// Whether the running scene is one of `destination`'s class.
bool isShowing(Destination destination);
// Replaces the running scene with a new one of `destination` (nothing when
// none can be made), plainly or under the door.
void goTo(Destination destination, int argument = kNoArgument);
void goToWithDoor(Destination destination, DoorKind kind, int argument = kNoArgument);

}  // namespace SceneRoad
