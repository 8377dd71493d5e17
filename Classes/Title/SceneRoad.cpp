/*
 * Swaps the running scene, plainly or through the shared door layer; a null scene is ignored.
 */
#include "Title/SceneRoad.h"

#include "Misc/DoorEffectLayer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace SceneRoad {

void replaceScene(engine::Scene* scene) {
    if (scene) engine::Director::getInstance()->replaceScene(scene);
}

void replaceSceneWithDoor(engine::Scene* scene, DoorKind kind) {
    if (!scene) return;
    DoorEffectLayer* door = DoorEffectLayer::sharedInstance();
    // Without a door layer, or during another door run, the scene still changes, just without the
    // effect.
    if (!door || door->isRunningDoor()) {
        replaceScene(scene);
        return;
    }
    // The cast needs DoorKind to keep the same numbers as DoorEffectLayer::NextScene.
    door->replaceSceneWithDoor(scene, static_cast<DoorEffectLayer::NextScene>(kind));
}

}  // namespace SceneRoad
