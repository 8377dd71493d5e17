#include "Mission/MissionStandIns.h"

#include "Misc/LoadingScene.h"
#include "Title/SceneRoad.h"
#include "Title/StandInLayer.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Scene.h"

namespace MissionStandIns {

namespace {
engine::Scene* standInScene(const std::string& name) {
    engine::Scene* scene = engine::Scene::create();
    addStandInLayer(scene, name);
    return scene;
}
}  // namespace

engine::Scene* specialEventsMissionScene(int, int, int, int) { return standInScene("SpecialEventsMissionScene"); }

engine::Scene* raidEventsMissionScene(const picojson::value&) { return standInScene("RaidEventsMissionScene"); }

engine::Scene* storyScene(const std::string& name, int) {
    engine::Scene* scene = standInScene("StoryScene");
    if (!scene) return nullptr;
    scene->runAction(engine::Sequence::create(
        engine::DelayTime::create(kStoryDelay),
        engine::CallFunc::create([] { SceneRoad::replaceScene(LoadingScene::create(kNextSceneBattle)); })));
    return scene;
}

engine::Layer* purchaseList() { return StandInLayer::create("PurchaseList"); }

}  // namespace MissionStandIns
