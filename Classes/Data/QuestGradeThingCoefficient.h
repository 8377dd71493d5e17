// One row of the master table "questgradethingcoefficients": grade factors of a drop.
#pragma once

#include <string>

#include "engine/base/Values.h"

class QuestGradeThingCoefficient : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static QuestGradeThingCoefficient* createWithDictionary(const engine::Dictionary* row);
    QuestGradeThingCoefficient();
    ~QuestGradeThingCoefficient() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);

    virtual unsigned getQuestGradeId() const { return m_questGradeId; }
    virtual const std::string& getThingType() const { return m_thingType; }
    virtual unsigned getThingId() const { return m_thingId; }
    virtual unsigned getQuantityCoefficient() const { return m_quantityCoefficient; }
    virtual unsigned getDropRateCoefficient() const { return m_dropRateCoefficient; }

protected:
    unsigned m_questGradeId = 0;
    std::string m_thingType;
    unsigned m_thingId = 0;
    unsigned m_quantityCoefficient = 0;
    unsigned m_dropRateCoefficient = 0;
};
