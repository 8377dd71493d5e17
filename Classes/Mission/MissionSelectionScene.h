// The mission list of one story stage: the stage on the left (pin, picture,
// element, name, clear rate), the quests the player may play on the right.
#pragma once

#include <memory>

#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace engine {
class Sprite;
class TableView;
}  // namespace engine
class MissionTVC;

class MissionSelectionLayer : public engine::Layer {
public:
    static constexpr int kMissionBgm = 9007;
    static constexpr int kCancelSe = 9001;
    // Set just before the list is first filled; the first cell built
    // registers its background for the tutorial and clears it.
    static bool m_canMarkButtonForTutorial;

    static MissionSelectionLayer* create(int questCategoryId, int areaNo, int stageNo);
    MissionSelectionLayer();
    ~MissionSelectionLayer() override;
    virtual bool init(int questCategoryId, int areaNo, int stageNo);
    void onEnter() override;
    void onExit() override;

    void onPushedHeaderBack();

    // ---- inspection ----
    int getAreaNo() const { return m_areaNo; }
    int getStageNo() const { return m_stageNo; }
    int getClearRate() const { return m_clearRate; }
    MissionTVC* getController() const { return m_controller.get(); }
    engine::TableView* getTableView() const { return m_tableView; }

    // The clear rate of a stage from the cleared flags of all its quests.
    static int stageClearRate(int questCategoryId, int areaNo, int stageNo);
    static int stageClearRate(int questCategoryId, int categoryId, int areaNo, int stageNo);
    // The stage's name plate with its clear rate, on `panel` (also the event list's).
    static void addStagePlate(engine::Node* panel, const std::string& stageName, int clearRate);

private:
    using engine::Layer::init;
    int m_questCategoryId = 1;
    int m_areaNo = 1;
    int m_stageNo = 1;
    int m_clearRate = 0;
    std::unique_ptr<MissionTVC> m_controller;
    engine::TableView* m_tableView = nullptr;  // child
};

class MissionSelectionScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 10;
    // The zoomed area picture of the area map, kept across the mission screens (retained).
    static engine::Sprite* m_backgroundMapCache;

    // The scene of a stage; a non-null map replaces the cached picture. Null
    // when the layer cannot be made.
    static MissionSelectionScene* create(engine::Sprite* map, int questCategoryId, int areaNo, int stageNo);
    MissionSelectionLayer* getLayer() const;
    // Releases the cached picture (tests, end of the mission screens).
    static void clearCache();
};

// Shared by the mission screens: makes `map` the cache held in `cache`
// (releasing the old one) and puts the cached picture first in `scene`.
void placeMissionBackground(engine::Scene* scene, engine::Sprite*& cache, engine::Sprite* map);
// Takes the cached picture out of its scene and releases it.
void releaseMissionBackground(engine::Sprite*& cache);
// The stage's picture and element icon inside a stage pin; answers the element icon (or null).
engine::Sprite* addStageArt(engine::Node* pin, int stageNo, int elementId);
