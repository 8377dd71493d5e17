// Screens the mission road opens that are built elsewhere (the event list
// and the shop menu), reached through these names.
#pragma once

#include <string>

#include <picojson.h>

namespace engine {
class Layer;
class Scene;
}  // namespace engine

namespace MissionStandIns {

// The event mission list of an event key (the real screen now; its callers
// keep this name).
engine::Scene* specialEventsMissionScene(int questCategoryId, int categoryId, int areaNo, int stageNo);
// The shop menu laid over the screen that opens it.
engine::Layer* purchaseList();

}  // namespace MissionStandIns
