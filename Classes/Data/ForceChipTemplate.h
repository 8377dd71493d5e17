// One row of the master table "runes": a force chip.
#pragma once

#include <string>

#include "Data/MasterRow.h"
#include "engine/base/Values.h"

class ForceChipTemplate : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static ForceChipTemplate* createWithDictionary(const engine::Dictionary* row);
    ForceChipTemplate();
    ~ForceChipTemplate() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);
    // The same from a dictionary or straight from a statement row.
    bool initWithRow(const MasterRow::Row& row);

    virtual const std::string& getForceChipName() const { return m_forceChipName; }
    virtual unsigned getElementId() const { return m_elementId; }
    virtual const std::string& getParameter_type() const { return m_parameter_type; }
    virtual unsigned getRuneEffectId() const { return m_runeEffectId; }
    virtual unsigned getSalePrice() const { return m_salePrice; }
    virtual const std::string& getSummary() const { return m_summary; }

protected:
    std::string m_forceChipName;
    unsigned m_elementId = 0;
    std::string m_parameter_type;
    unsigned m_runeEffectId = 0;
    unsigned m_salePrice = 0;
    std::string m_summary;
};
