#include "Title/SceneRoad.h"

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace SceneRoad {

void replaceScene(engine::Scene* scene) {
    if (scene) engine::Director::getInstance()->replaceScene(scene);
}

void replaceSceneWithDoor(engine::Scene* scene, DoorKind kind) {
    (void)kind;
    replaceScene(scene);
}

}  // namespace SceneRoad
