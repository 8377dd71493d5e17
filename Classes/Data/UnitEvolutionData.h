// One row of the master table "cardevolutionthings": one requirement of customising a unit.
#pragma once

#include <string>

#include "Data/MasterRow.h"
#include "engine/base/Values.h"

class UnitEvolutionData : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static UnitEvolutionData* createWithDictionary(const engine::Dictionary* row);
    UnitEvolutionData();
    ~UnitEvolutionData() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);
    // The same from a dictionary or straight from a statement row.
    bool initWithRow(const MasterRow::Row& row);

    virtual unsigned getId() const { return m_id; }
    virtual unsigned getUnitId() const { return m_unitId; }
    virtual const std::string& getThingType() const { return m_thingType; }
    virtual unsigned getThingId() const { return m_thingId; }
    virtual unsigned getQuantity() const { return m_quantity; }

protected:
    unsigned m_id = 0;
    unsigned m_unitId = 0;
    std::string m_thingType;
    unsigned m_thingId = 0;
    unsigned m_quantity = 0;
};
