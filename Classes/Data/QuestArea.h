// One row of the master table "questareas".
#pragma once

#include <string>

#include "engine/base/Values.h"

class QuestArea : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static QuestArea* createWithDictionary(const engine::Dictionary* row);
    QuestArea();
    ~QuestArea() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);

    virtual unsigned getQuestCategoryId() const { return m_questCategoryId; }
    virtual const std::string& getCategoryType() const { return m_categoryType; }
    virtual unsigned getCategoryId() const { return m_categoryId; }
    virtual unsigned getAreaNo() const { return m_areaNo; }
    virtual const std::string& getName() const { return m_name; }
    virtual unsigned getStageTotal() const { return m_stageTotal; }

protected:
    unsigned m_questCategoryId = 0;
    std::string m_categoryType;
    unsigned m_categoryId = 0;
    unsigned m_areaNo = 0;
    std::string m_name;
    unsigned m_stageTotal = 0;
};
