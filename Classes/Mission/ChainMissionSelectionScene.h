// A placeholder for chain missions: a sample title and description, three
// item icons and the mission list of the first story stage. The area map's
// chain-mission door exists but no button calls it; the developer menu opens
// the screen directly.
#pragma once

#include <memory>

#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace engine {
class TableView;
}
class MissionTVC;

class ChainMissionSelectionLayer : public engine::Layer {
public:
    static ChainMissionSelectionLayer* create();
    ~ChainMissionSelectionLayer() override;
    bool init() override;
    void onExit() override;

    void onPushedHeaderBack();

    MissionTVC* getController() const { return m_controller.get(); }
    engine::TableView* getTableView() const { return m_tableView; }

private:
    std::unique_ptr<MissionTVC> m_controller;
    engine::TableView* m_tableView = nullptr;  // child
};

class ChainMissionSelectionScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 10;
    static ChainMissionSelectionScene* create();
    ChainMissionSelectionLayer* getLayer() const;
};
