/*
 * Names stories and decides which scene comes after one. sceneForEnd maps an end type to a scene,
 * and its type 3 shares nextStageScene with the reward screen. nextStageScene reads the selection
 * in QuestStatusManager without changing it. The remaining functions pass calls on, so that other
 * areas need not include the story classes.
 */
#include "Story/StoryRoad.h"

#include <cstdio>

#include "Data/QuestArea.h"
#include "Data/QuestAreaManager.h"
#include "Data/QuestStatusManager.h"
#include "Misc/LoadingScene.h"
#include "Misc/SceneRoad.h"
#include "Mission/MissionRoad.h"
#include "Story/RescueListLayer.h"
#include "Story/RewardScene.h"
#include "Story/StoryScene.h"
#include "Story/StorySelectionScene.h"

namespace StoryRoad {

// Quest category 1, category 2 and level 3 give "1_2_3"; the separators keep different keys apart.
std::string questStoryName(int questCategoryId, int categoryId, int questLevel) {
    char name[64];
    std::snprintf(name, sizeof name, "%d_%d_%d", questCategoryId, categoryId, questLevel);
    return name;
}

std::string stageStoryName(int questCategoryId, int categoryId, int areaNo, int stageNo) {
    char name[64];
    std::snprintf(name, sizeof name, "%d%d%d%d", questCategoryId, categoryId, areaNo, stageNo);
    return name;
}

// Callers must be ready for null, both for types without a case and for a scene that could not be
// created. StoryLayer::finish handles type 5 before it asks here.
engine::Scene* sceneForEnd(int endType) {
    switch (endType) {
        case 0:
            return StorySelectionScene::create();
        case 1:
            return LoadingScene::create(kNextSceneBattle);
        case 2:
            return SceneRoad::sceneFor(SceneRoad::kDestinationTitle);
        case 3:
            return nextStageScene();
        case 4:
            return SceneRoad::sceneFor(SceneRoad::kDestinationBattle);
        case 6:
            return RewardScene::create();
        default:
            return nullptr;
    }
}

engine::Scene* nextStageScene() {
    QuestStatusManager* selection = QuestStatusManager::sharedInstance();
    int category = selection->getSelectQuestCategoryId();
    int categoryId = selection->getSelectCategoryId();
    int areaNo = selection->getSelectAreaNo();
    int stageNo = selection->getSelectStageNo();
    // An area that does not exist counts as one with no stages, so the same test serves the
    // selected area and the one after it.
    auto stagesOf = [&](int no) {
        QuestArea* area = QuestAreaManager::getQuestArea(category, categoryId, no);
        return area ? static_cast<int>(area->getStageTotal()) : 0;
    };
    int stageTotal = stagesOf(areaNo);
    // With no stages known there is nothing to count on from, so the area map opens without a
    // given area.
    if (stageTotal <= 0) return SceneRoad::sceneFor(SceneRoad::kDestinationSelectArea);
    // With 5 stages in area 2, stage 3 leads to stage 4 of area 2. Stage 5 leads to the map at
    // area 3, or at area 2 when area 3 has no stages.
    if (stageNo >= stageTotal) {
        // After the last area there is no next one: its own map again.
        bool next = stagesOf(areaNo + 1) > 0;
        return SceneRoad::sceneFor(SceneRoad::kDestinationSelectArea, next ? areaNo + 1 : areaNo);
    }
    return MissionRoad::missionSelectionScene(category, areaNo, stageNo + 1);
}

engine::Scene* createStoryScene(const std::string& name, int endType) { return StoryScene::create(name, endType); }

bool isStoryScene(engine::Scene* scene) { return dynamic_cast<StoryScene*>(scene) != nullptr; }

engine::Scene* createStorySelectionScene() { return StorySelectionScene::create(); }

engine::Layer* createRescueListLayer(int storyFollows) { return RescueListLayer::create(storyFollows); }

std::string thingName(const std::string& thingType, int thingId) { return RewardLayer::thingName(thingType, thingId); }

}  // namespace StoryRoad
