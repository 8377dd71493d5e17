// Today's day-of-week special missions as a list: the stage of today's
// category on the left, every quest of it on the right (no progress rule);
// a tap opens mission preparation for the row's quest. The area map's
// day-of-week door goes to the preparation directly, so only the developer
// menu shows this list; it has no scene of its own.
#pragma once

#include <memory>

#include "Misc/TableViewController.h"
#include "engine/scene/Layer.h"

namespace engine {
class TableView;
}
class ScrollBar;

class TodayEventsTVC : public TableViewController {
public:
    static constexpr int kQuestCategoryId = 3;
    static constexpr int kBackgroundTag = 30;

    // `categoryId` is today's: the day of the week + 1.
    TodayEventsTVC(const engine::Size& cellSize, int categoryId);
    ~TodayEventsTVC() override;

    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
    void tableCellTouched(engine::TableView* table, engine::TableViewCell* cell) override;

    int getCategoryId() const { return m_categoryId; }

private:
    int m_categoryId;
};

class TodayEventsMissionLayer : public engine::Layer {
public:
    static constexpr int kCancelSe = 9001;

    static TodayEventsMissionLayer* create();
    ~TodayEventsMissionLayer() override;
    bool init() override;
    void onExit() override;

    void onPushedHeaderBack();

    TodayEventsTVC* getController() const { return m_controller.get(); }
    engine::TableView* getTableView() const { return m_tableView; }

private:
    std::unique_ptr<TodayEventsTVC> m_controller;
    engine::TableView* m_tableView = nullptr;  // child
};
