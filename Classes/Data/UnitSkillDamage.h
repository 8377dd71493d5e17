// One row of the master table "cardskilldamages": the damage effect of a skill.
#pragma once

#include <string>

#include "engine/base/Values.h"

class UnitSkillDamage : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static UnitSkillDamage* createWithDictionary(const engine::Dictionary* row);
    UnitSkillDamage();
    ~UnitSkillDamage() override;
    // Fails on a missing or empty row.
    virtual bool initWithDictionary(const engine::Dictionary* row);

    virtual unsigned getId() const { return m_id; }
    virtual unsigned getSkillId() const { return m_skillId; }
    virtual float getEffectValue() const { return m_effectValue; }
    virtual float getEffectValueLimit() const { return m_effectValueLimit; }

    // The skill's damage row (the last one when several match), autoreleased;
    // null when the skill has none.
    static UnitSkillDamage* getUnitSkillDamage(unsigned skillId);

protected:
    unsigned m_id = 0;
    unsigned m_skillId = 0;
    float m_effectValue = 0.0f;
    float m_effectValueLimit = 0.0f;
};
