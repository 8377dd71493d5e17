// Scene changes shared by the title, the loading scene and the header: the
// plain replacement and the replacement under the battle door.
#pragma once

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

}  // namespace SceneRoad
