#include "Mission/MissionStandIns.h"

#include "Mission/SpecialEventsMissionScene.h"
#include "Title/StandInLayer.h"
#include "engine/scene/Scene.h"

namespace MissionStandIns {

namespace {
engine::Scene* standInScene(const std::string& name) {
    engine::Scene* scene = engine::Scene::create();
    addStandInLayer(scene, name);
    return scene;
}
}  // namespace

engine::Scene* specialEventsMissionScene(int questCategoryId, int categoryId, int areaNo, int stageNo) {
    return SpecialEventsMissionScene::create(nullptr, questCategoryId, categoryId, areaNo, stageNo);
}

engine::Layer* purchaseList() { return StandInLayer::create("PurchaseList"); }

}  // namespace MissionStandIns
