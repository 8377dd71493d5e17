// One row of the master table "cards_cardskills": the link of a card to a skill.
#pragma once

#include <string>

#include "Data/MasterRow.h"
#include "engine/base/Values.h"

class UnitSkillData : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static UnitSkillData* createWithDictionary(const engine::Dictionary* row);
    UnitSkillData();
    ~UnitSkillData() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);
    // The same from a dictionary or straight from a statement row.
    bool initWithRow(const MasterRow::Row& row);

    virtual unsigned getID() const { return m_iD; }
    virtual unsigned getCardId() const { return m_cardId; }
    virtual unsigned getCardSkillId() const { return m_cardSkillId; }
    virtual unsigned getCardCount() const { return m_cardCount; }

protected:
    unsigned m_iD = 0;
    unsigned m_cardId = 0;
    unsigned m_cardSkillId = 0;
    unsigned m_cardCount = 0;
};
