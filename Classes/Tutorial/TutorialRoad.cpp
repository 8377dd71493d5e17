/*
 * Connects the tutorial to other areas through callbacks: a factory for the first-unit selection
 * scene, which ignores its integer argument, and two forwarders that pass event names and keyed
 * nodes on to TutorialLayer.
 */
#include "Tutorial/TutorialRoad.h"

#include "Misc/SceneRoad.h"
#include "Misc/TutorialLink.h"
#include "Tutorial/SelectFirstUnitScene.h"
#include "Tutorial/TutorialLayer.h"

namespace TutorialRoad {

void registerScenes() {
    SceneRoad::registerDestination(SceneRoad::kDestinationFirstUnitSelection, "SelectFirstUnitScene",
                                   [](int) -> engine::Scene* { return SelectFirstUnitScene::create(); });
    TutorialLink::install([](const std::string& name) { TutorialLayer::sendEvent(name); },
                          [](const std::string& key, engine::Node* node) { TutorialLayer::registerNode(key, node); });
}

}  // namespace TutorialRoad
