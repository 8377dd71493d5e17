// The data source of the mission list: the quests of one story stage that
// the player's progress allows, one row each with its name and the four
// difficulty marks; a tap opens mission preparation for the row's quest.
#pragma once

#include <vector>

#include "Misc/TableViewController.h"

namespace engine {
class Sprite;
}

class MissionTVC : public TableViewController {
public:
    static constexpr int kMarkTag = 20;  // tags 20..23: the difficulty marks of a cell
    static constexpr int kBackgroundTag = 30;
    static constexpr int kTapSe = 9006;

    MissionTVC(const engine::Size& cellSize, int questCategoryId, int areaNo, int stageNo);
    // The quests of the stage of an event's own category.
    MissionTVC(const engine::Size& cellSize, int questCategoryId, int categoryId, int areaNo, int stageNo);
    ~MissionTVC() override;

    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
    void tableCellTouched(engine::TableView* table, engine::TableViewCell* cell) override;

    // The quest numbers listed, in order.
    std::vector<int> listedQuestNumbers() const;
    // The listing rule over the master data and the player's progress.
    static std::vector<int> questNumbersFor(int questCategoryId, int areaNo, int stageNo);
    static std::vector<int> questNumbersFor(int questCategoryId, int categoryId, int areaNo, int stageNo);

protected:
    // The story list marks its first row for the tutorial; event lists do not.
    virtual bool marksForTutorial() const { return true; }
    // The area picture handed to the preparation.
    virtual engine::Sprite* mapForPreparation() const;

private:
    int m_questCategoryId;
    int m_categoryId = 1;
    int m_areaNo;
    int m_stageNo;
    bool m_playedSe = false;
};
