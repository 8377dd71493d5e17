// One row of the master table "questthings": one possible drop of a quest.
#pragma once

#include <string>

#include "engine/base/Values.h"

class QuestThing : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static QuestThing* createWithDictionary(const engine::Dictionary* row);
    QuestThing();
    ~QuestThing() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);

    virtual unsigned getQuestCategoryId() const { return m_questCategoryId; }
    virtual const std::string& getCategoryType() const { return m_categoryType; }
    virtual unsigned getCategoryId() const { return m_categoryId; }
    virtual unsigned getAreaNo() const { return m_areaNo; }
    virtual unsigned getStageNo() const { return m_stageNo; }
    virtual unsigned getQuestNo() const { return m_questNo; }
    virtual const std::string& getThingType() const { return m_thingType; }
    virtual unsigned getThingId() const { return m_thingId; }
    virtual unsigned getQuantityMin() const { return m_quantityMin; }
    virtual unsigned getQuantityMax() const { return m_quantityMax; }
    virtual unsigned getDropRateMin() const { return m_dropRateMin; }
    virtual unsigned getDropRateMax() const { return m_dropRateMax; }

protected:
    unsigned m_questCategoryId = 0;
    std::string m_categoryType;
    unsigned m_categoryId = 0;
    unsigned m_areaNo = 0;
    unsigned m_stageNo = 0;
    unsigned m_questNo = 0;
    std::string m_thingType;
    unsigned m_thingId = 0;
    unsigned m_quantityMin = 0;
    unsigned m_quantityMax = 0;
    unsigned m_dropRateMin = 0;
    unsigned m_dropRateMax = 0;
};
