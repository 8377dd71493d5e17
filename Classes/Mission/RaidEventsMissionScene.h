// The raid boss list: the boss passes the server hands the player, each with
// the raid quest's name, its finder and the minutes left; a tap opens the
// raid preparation of that pass. The current raid quest's area and stage
// stand on the left.
#pragma once

#include <memory>
#include <string>

#include <picojson.h>

#include "Misc/TableViewController.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace engine {
class TableView;
}

class RaidEventsTVC : public TableViewController {
public:
    static constexpr int kCellPartsTag = 40;

    explicit RaidEventsTVC(const engine::Size& cellSize);
    ~RaidEventsTVC() override;
    // Rows in the order of the "raid" entries: the event id and the pass id.
    void makeListData();
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
    void tableCellTouched(engine::TableView* table, engine::TableViewCell* cell) override;

    int eventIdAt(int row) const;
    std::string passIdAt(int row) const;
};

class RaidEventsMissionLayer : public engine::Layer {
public:
    static RaidEventsMissionLayer* create(const picojson::value& answer);
    virtual bool init(const picojson::value& answer);
    void onExit() override;
    void onPushedHeaderBack();

    engine::TableView* getTableView() const { return m_table; }
    RaidEventsTVC* getController() const { return m_controller.get(); }
    const std::string& getAreaName() const { return m_areaName; }
    const std::string& getStageName() const { return m_stageName; }

    // The "raid" entries of the screen shown (shared with the cells).
    static const picojson::value& entries();

private:
    using engine::Layer::init;
    std::unique_ptr<RaidEventsTVC> m_controller;
    engine::TableView* m_table = nullptr;  // child
    std::string m_areaName;
    std::string m_stageName;
};

class RaidEventsMissionScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 10;
    static RaidEventsMissionScene* create(const picojson::value& answer);
    RaidEventsMissionLayer* getLayer() const;
};
