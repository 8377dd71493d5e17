// Screens the mission road opens that are built elsewhere: until they exist,
// each is a scene (or layer) showing its name, so the road can be followed.
// The story stand-in goes on to the battle by itself, as the story player
// does when its script ends.
#pragma once

#include <string>

#include <picojson.h>

namespace engine {
class Layer;
class Scene;
}  // namespace engine

namespace MissionStandIns {

// Seconds the story stand-in shows before the battle loads.
constexpr float kStoryDelay = 1.0f;

// The event mission list of an event key.
engine::Scene* specialEventsMissionScene(int questCategoryId, int categoryId, int areaNo, int stageNo);
// The raid boss list of a "raid/raidbosses" answer.
engine::Scene* raidEventsMissionScene(const picojson::value& answer);
// The story `name` played before a quest, then the battle's loading scene.
engine::Scene* storyScene(const std::string& name, int endType);
// The shop menu laid over the screen that opens it.
engine::Layer* purchaseList();

}  // namespace MissionStandIns
