// One row of the master table "cardrarities": what a rarity allows and costs.
#pragma once

#include <string>

#include "Data/MasterRow.h"
#include "engine/base/Values.h"

class UnitRarity : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static UnitRarity* createWithDictionary(const engine::Dictionary* row);
    UnitRarity();
    ~UnitRarity() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);
    // The same from a dictionary or straight from a statement row.
    bool initWithRow(const MasterRow::Row& row);

    virtual const std::string& getRarityName() const { return m_rarityName; }
    virtual int getlevelLimit() const { return m_levelLimit; }
    virtual int getCost() const { return m_cost; }
    virtual int getVigilityLimit() const { return m_vigilityLimit; }
    virtual int getRuseSlotLimit() const { return m_ruseSlotLimit; }
    virtual int getPassiveSkillSlotLimit() const { return m_passiveSkillSlotLimit; }
    virtual int getPrice() const { return m_price; }
    virtual int getVigilityPrice() const { return m_vigilityPrice; }

protected:
    std::string m_rarityName;
    int m_levelLimit = 0;
    int m_cost = 0;
    int m_vigilityLimit = 0;
    int m_ruseSlotLimit = 0;
    int m_passiveSkillSlotLimit = 0;
    int m_price = 0;
    int m_vigilityPrice = 0;
};
