#include "Mission/MissionStandIns.h"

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

engine::Scene* specialEventsMissionScene(int, int, int, int) { return standInScene("SpecialEventsMissionScene"); }

engine::Layer* purchaseList() { return StandInLayer::create("PurchaseList"); }

}  // namespace MissionStandIns
