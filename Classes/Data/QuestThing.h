// One row of the master table "questthings": one possible drop of a quest.
#pragma once

#include <string>

#include "Data/QuestKeyedRecord.h"
#include "engine/base/Values.h"

class QuestThing : public QuestKeyedRecord {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static QuestThing* createWithDictionary(const engine::Dictionary* row);
    QuestThing();
    ~QuestThing() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);

    virtual const std::string& getThingType() const { return m_thingType; }
    virtual unsigned getThingId() const { return m_thingId; }
    virtual unsigned getQuantityMin() const { return m_quantityMin; }
    virtual unsigned getQuantityMax() const { return m_quantityMax; }
    virtual unsigned getDropRateMin() const { return m_dropRateMin; }
    virtual unsigned getDropRateMax() const { return m_dropRateMax; }

protected:
    std::string m_thingType;
    unsigned m_thingId = 0;
    unsigned m_quantityMin = 0;
    unsigned m_quantityMax = 0;
    unsigned m_dropRateMin = 0;
    unsigned m_dropRateMax = 0;
};
