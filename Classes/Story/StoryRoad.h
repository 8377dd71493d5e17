// The story's face to other areas: the story player, where a story leads
// when it ends, and the way on to the next stage that the story's end and the
// reward screen share.
#pragma once

#include <string>

namespace engine {
class Layer;
class Scene;
}  // namespace engine

namespace StoryRoad {

// The story name of a quest, played before its battle: "%d_%d_%d" of quest
// category, category and quest level.
std::string questStoryName(int questCategoryId, int categoryId, int questLevel);
// The story name of a stage, played after its battle: "%d%d%d%d" of quest
// category, category, area and stage. Stored content is named this way, so
// two keys may give one name (1,1,1,11 and 1,1,11,1 are both "11111").
std::string stageStoryName(int questCategoryId, int categoryId, int areaNo, int stageNo);

// The screen of a story's end type (null for none: the tutorial's 5 and
// unknown types).
engine::Scene* sceneForEnd(int endType);
// After the selected quest's stage: the mission list of the same area at
// the next stage, or, after the area's last stage, the area map at the next
// area (the same area when there is no next one).
engine::Scene* nextStageScene();

// The story player of the story `name`, followed by the scene of `endType`.
engine::Scene* createStoryScene(const std::string& name, int endType);
// Whether `scene` is the story player.
bool isStoryScene(engine::Scene* scene);
// The story selection.
engine::Scene* createStorySelectionScene();
// The list of the rescue partners of the finished mission, laid over the
// result screen; `storyFollows` 1 when the stage's story comes next.
engine::Layer* createRescueListLayer(int storyFollows);
// The name the reward screens give a thing of `thingType` and `thingId`.
std::string thingName(const std::string& thingType, int thingId);

}  // namespace StoryRoad
