// The player's progress in one quest category ("playerqueststatuses" row).
#pragma once

#include <string>

#include <picojson.h>

#include "engine/base/Ref.h"

// A mutable holder of one progress row: zeros and an empty type until the factory or the setters
// fill it. The setters change this object in memory and nothing else.
class QuestStatus : public engine::Ref {
public:
    // "questcategory_id", "category_id", "quest_level" as numbers and
    // "category_type" as text; autoreleased.
    static QuestStatus* createWithJsonValue(const picojson::value& row);
    QuestStatus() = default;

    virtual int getQuestCategoryId() const { return m_questCategoryId; }
    virtual void setQuestCategoryId(int id) { m_questCategoryId = id; }
    virtual std::string getCategoryType() const { return m_categoryType; }
    virtual void setCategoryType(std::string type) { m_categoryType = std::move(type); }
    virtual int getCategoryId() const { return m_categoryId; }
    virtual void setCategoryId(int id) { m_categoryId = id; }
    virtual int getQuestLevel() const { return m_questLevel; }
    virtual void setQuestLevel(int level) { m_questLevel = level; }

protected:
    int m_questCategoryId = 0;
    std::string m_categoryType;
    int m_categoryId = 0;
    // QuestStatusManager adds one to this before asking for the area, and does so only for rows
    // with category id 1.
    int m_questLevel = 0;
};
