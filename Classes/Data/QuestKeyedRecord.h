// Base of the master records filed under a quest: the six key columns that
// name the quest (category id and type, category, area, stage and quest
// numbers), shared by quests, their drops, enemies and generals.
#pragma once

#include <string>

#include "Data/MasterRow.h"
#include "engine/base/Values.h"

class QuestKeyedRecord : public engine::Ref {
public:
    virtual unsigned getQuestCategoryId() const { return m_questCategoryId; }
    virtual const std::string& getCategoryType() const { return m_categoryType; }
    virtual unsigned getCategoryId() const { return m_categoryId; }
    virtual unsigned getAreaNo() const { return m_areaNo; }
    virtual unsigned getStageNo() const { return m_stageNo; }
    virtual unsigned getQuestNo() const { return m_questNo; }

protected:
    // Reads "questcategory_id", "category_type", "category_id", "area_no",
    // "stage_no" and "quest_no" of the row (missing values read as 0 or "").
    void readQuestKeys(const MasterRow::Row& row);

    unsigned m_questCategoryId = 0;
    std::string m_categoryType;
    unsigned m_categoryId = 0;
    unsigned m_areaNo = 0;
    unsigned m_stageNo = 0;
    unsigned m_questNo = 0;
};
