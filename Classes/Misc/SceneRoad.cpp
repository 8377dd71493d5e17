/*
 * Keeps a table of scene factories indexed by destination and carries out scene changes through
 * the director or the door layer. goTo and goToWithDoor have sceneFor build the scene and hand the
 * result on; a null scene ends there, since both replace functions ignore it. A destination must
 * be registered before it can be opened.
 */
#include "Misc/SceneRoad.h"

#include <array>

#include "Misc/DoorEffectLayer.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace SceneRoad {

namespace {

struct Entry {
    std::string sceneClass;
    SceneFactory factory;
};

// Built on the first call, so even a registration made during static initialization finds a
// constructed table.
std::array<Entry, kDestinationCount>& entries() {
    static std::array<Entry, kDestinationCount> table;
    return table;
}

// Guards the array index: kDestinationCount itself is refused, being one past the last entry.
bool valid(Destination destination) { return destination >= 0 && destination < kDestinationCount; }

}  // namespace

void replaceScene(engine::Scene* scene) {
    if (scene) engine::Director::getInstance()->replaceScene(scene);
}

void replaceSceneWithDoor(engine::Scene* scene, DoorKind kind) {
    if (!scene) return;
    DoorEffectLayer* door = DoorEffectLayer::sharedInstance();
    // While a door run is in progress the scene is still replaced, but plainly, without starting a
    // second run.
    if (!door || door->isRunningDoor()) {
        replaceScene(scene);
        return;
    }
    // The cast relies on DoorKind and NextScene having the same numeric values.
    door->replaceSceneWithDoor(scene, static_cast<DoorEffectLayer::NextScene>(kind));
}

void registerDestination(Destination destination, const std::string& sceneClass, SceneFactory factory) {
    if (!valid(destination)) return;
    entries()[destination] = Entry{sceneClass, std::move(factory)};
}

bool hasDestination(Destination destination) {
    return valid(destination) && static_cast<bool>(entries()[destination].factory);
}

engine::Scene* sceneFor(Destination destination, int argument) {
    if (!hasDestination(destination)) {
        engine::log("SceneRoad::sceneFor: no screen is registered for destination %d", static_cast<int>(destination));
        return nullptr;
    }
    engine::Scene* scene = entries()[destination].factory(argument);
    if (!scene) engine::log("SceneRoad::sceneFor: %s could not be made", entries()[destination].sceneClass.c_str());
    return scene;
}

// Compares class names, so a scene opened without goTo counts too, as do two destinations
// registered with the same class.
bool isShowing(Destination destination) {
    if (!valid(destination) || entries()[destination].sceneClass.empty()) return false;
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    return running && running->className() == entries()[destination].sceneClass;
}

void goTo(Destination destination, int argument) { replaceScene(sceneFor(destination, argument)); }

void goToWithDoor(Destination destination, DoorKind kind, int argument) {
    replaceSceneWithDoor(sceneFor(destination, argument), kind);
}

}  // namespace SceneRoad
