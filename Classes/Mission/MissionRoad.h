// The mission screens' face to other areas: the event list the others open,
// the shop menu the preparation lays over itself, and the registration of the
// mission screens reached by name (Misc/SceneRoad.h).
#pragma once

#include <string>

#include <picojson.h>

namespace engine {
class Layer;
class Node;
class Scene;
class Sprite;
}  // namespace engine

namespace MissionRoad {

// Registers the mission screens reached by name (start-up).
void registerScenes();

// The screens of the mission road; `map` is the area map picture to show
// behind them (none: the one cached last).
// The mission list of a stage.
engine::Scene* missionSelectionScene(int questCategoryId, int areaNo, int stageNo, engine::Sprite* map = nullptr);
// The event mission list of an event key.
engine::Scene* specialEventsMissionScene(int questCategoryId, int categoryId, int areaNo, int stageNo);
// The preparation of a quest.
engine::Scene* readyToMissionScene(int questCategoryId, int categoryId, int areaNo, int stageNo, int questNo);
// The preparation of a raid quest, with the boss pass `raidPassId` ("" for none).
engine::Scene* raidReadyToMissionScene(int questCategoryId, int categoryId, int areaNo, int stageNo, int questNo,
                                       const std::string& raidPassId);
// The raid event list of the raid answer.
engine::Scene* raidEventsMissionScene(const picojson::value& answer);
// The raid information window of the raid answer (the home lays it over itself).
engine::Layer* createRaidInformationLayer(const picojson::value& answer);
// The chain mission selection.
engine::Scene* chainMissionSelectionScene();
// The stage's picture and element icon inside a stage pin of a map; answers
// the element icon (or null).
engine::Sprite* addStageArt(engine::Node* pin, int stageNo, int elementId);
// The shop menu laid over the screen that opens it.
engine::Layer* purchaseList();

}  // namespace MissionRoad
