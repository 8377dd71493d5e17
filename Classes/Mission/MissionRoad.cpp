/*
 * Forwards plain function calls to the create functions of the mission screens, so that callers
 * need only the small header and not the screen classes. registerScenes is the exception: it hands
 * SceneRoad one lambda for each of three destinations, and the screen is built when the lambda is
 * called, not at registration. The lambdas ignore their int argument.
 */
#include "Mission/MissionRoad.h"

#include "Misc/SceneRoad.h"
#include "Mission/ChainMissionSelectionScene.h"
#include "Mission/DifficultySelectionLayer.h"
#include "Mission/MissionSelectionScene.h"
#include "Mission/RaidEventsMissionScene.h"
#include "Mission/RaidInformationLayer.h"
#include "Mission/RaidReadyToMissionScene.h"
#include "Mission/ReadyToMissionScene.h"
#include "Mission/SpecialEventsMissionScene.h"
#include "Mission/TodayEventsMissionLayer.h"
#include "Shop/ShopRoad.h"
#include "engine/scene/Scene.h"

namespace MissionRoad {

void registerScenes() {
    // Developer entries: screens of the mission road that nothing else opens.
    SceneRoad::registerDestination(SceneRoad::kDestinationTodayEventsMission, "Scene", [](int) -> engine::Scene* {
        // The layer comes first, so a failed layer gives a null scene instead of an empty one.
        TodayEventsMissionLayer* layer = TodayEventsMissionLayer::create();
        engine::Scene* scene = layer ? engine::Scene::create() : nullptr;
        if (scene) scene->addChild(layer);
        return scene;
    });
    SceneRoad::registerDestination(SceneRoad::kDestinationDifficultySelection, "Scene", [](int) {
        engine::Scene* scene = DifficultySelectionLayer::createScene();
        // Relies on createScene putting the layer in as the first child. The mission id has to be
        // set here because createScene takes no arguments; the cast skips the call if the first
        // child is another type.
        if (scene)
            if (auto* layer = dynamic_cast<DifficultySelectionLayer*>(scene->getChildren().front()))
                layer->setMisssionId(1);
        return scene;
    });
    SceneRoad::registerDestination(SceneRoad::kDestinationChainMissionSelection, "ChainMissionSelectionScene",
                                   [](int) -> engine::Scene* { return ChainMissionSelectionScene::create(); });
}

// The map is last here, where it can default to null, but first in create.
engine::Scene* missionSelectionScene(int questCategoryId, int areaNo, int stageNo, engine::Sprite* map) {
    return MissionSelectionScene::create(map, questCategoryId, areaNo, stageNo);
}

// Passes no map picture, whereas a touch in the mission list hands over the picture that list has
// cached.
engine::Scene* readyToMissionScene(int questCategoryId, int categoryId, int areaNo, int stageNo, int questNo) {
    return ReadyToMissionScene::create(nullptr, questCategoryId, categoryId, areaNo, stageNo, questNo);
}

engine::Scene* raidReadyToMissionScene(int questCategoryId, int categoryId, int areaNo, int stageNo, int questNo,
                                       const std::string& raidPassId) {
    return RaidReadyToMissionScene::create(nullptr, questCategoryId, categoryId, areaNo, stageNo, questNo, raidPassId);
}

engine::Scene* raidEventsMissionScene(const picojson::value& answer) { return RaidEventsMissionScene::create(answer); }

engine::Layer* createRaidInformationLayer(const picojson::value& answer) { return RaidInformationLayer::create(answer); }

engine::Scene* chainMissionSelectionScene() { return ChainMissionSelectionScene::create(); }

// The leading :: picks the global function of the same name; without it the call would find this
// one again and recurse without end.
engine::Sprite* addStageArt(engine::Node* pin, int stageNo, int elementId) {
    return ::addStageArt(pin, stageNo, elementId);
}

engine::Scene* specialEventsMissionScene(int questCategoryId, int categoryId, int areaNo, int stageNo) {
    return SpecialEventsMissionScene::create(nullptr, questCategoryId, categoryId, areaNo, stageNo);
}

engine::Layer* purchaseList() { return ShopRoad::createPurchaseList(); }

}  // namespace MissionRoad
