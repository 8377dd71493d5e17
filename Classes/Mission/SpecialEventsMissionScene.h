// The mission list of an event stage (questcategory 2 or 5): the story list's
// two halves with the event's own picture and its real category; a row opens
// mission preparation of its quest. Back leads to the area map.
#pragma once

#include <memory>

#include "Mission/MissionTVC.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace engine {
class Sprite;
class TableView;
}  // namespace engine

class SpecialEventsTVC : public MissionTVC {
public:
    SpecialEventsTVC(const engine::Size& cellSize, int questCategoryId, int categoryId, int areaNo, int stageNo)
        : MissionTVC(cellSize, questCategoryId, categoryId, areaNo, stageNo) {}

protected:
    bool marksForTutorial() const override { return false; }
    engine::Sprite* mapForPreparation() const override { return nullptr; }
};

class SpecialEventsMissionLayer : public engine::Layer {
public:
    static SpecialEventsMissionLayer* create(int questCategoryId, int categoryId, int areaNo, int stageNo);
    virtual bool init(int questCategoryId, int categoryId, int areaNo, int stageNo);
    void onExit() override;
    void onPushedHeaderBack();

    // "dlc/select_area/<eventpin>" of the first current banner of size 2 and
    // sort 1, when it names a plain picture that exists; else the default banner.
    static std::string eventPicture();

    SpecialEventsTVC* getController() const { return m_controller.get(); }
    engine::TableView* getTableView() const { return m_table; }
    int getClearRate() const { return m_clearRate; }
    const std::string& getPicture() const { return m_picture; }

private:
    using engine::Layer::init;
    int m_areaNo = 1;
    int m_clearRate = 0;
    std::string m_picture;
    std::unique_ptr<SpecialEventsTVC> m_controller;
    engine::TableView* m_table = nullptr;  // child
};

class SpecialEventsMissionScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 10;
    static engine::Sprite* m_backgroundMapCache;  // retained

    static SpecialEventsMissionScene* create(engine::Sprite* map, int questCategoryId, int categoryId, int areaNo,
                                             int stageNo);
    SpecialEventsMissionLayer* getLayer() const;
    static void clearCache();
};
