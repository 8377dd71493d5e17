// One row of the master table "cardskillspecials": the special effect of a skill.
#pragma once

#include <string>

#include "engine/base/Values.h"

class UnitSkillSpecial : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static UnitSkillSpecial* createWithDictionary(const engine::Dictionary* row);
    UnitSkillSpecial();
    ~UnitSkillSpecial() override;
    // Fails on a missing or empty row.
    virtual bool initWithDictionary(const engine::Dictionary* row);

    virtual unsigned getId() const { return m_id; }
    virtual unsigned getSkillId() const { return m_skillId; }
    virtual unsigned getSkillSpecialId() const { return m_skillSpecialId; }
    virtual int getTargetCount() const { return m_targetCount; }
    virtual float getTriggerRate() const { return m_triggerRate; }
    virtual float getTriggerRateLimit() const { return m_triggerRateLimit; }
    virtual float getEffectValue() const { return m_effectValue; }
    virtual float getEffectValueLimit() const { return m_effectValueLimit; }
    virtual int getEffectTime() const { return m_effectTime; }
    virtual int getEffectTimeLimit() const { return m_effectTimeLimit; }

    // The skill's special row (the last one when several match), autoreleased;
    // null when the skill has none.
    static UnitSkillSpecial* getUnitSkillSpecial(unsigned skillId);

protected:
    unsigned m_id = 0;
    unsigned m_skillId = 0;
    unsigned m_skillSpecialId = 0;
    int m_targetCount = 0;
    float m_triggerRate = 0.0f;
    float m_triggerRateLimit = 0.0f;
    float m_effectValue = 0.0f;
    float m_effectValueLimit = 0.0f;
    int m_effectTime = 0;
    int m_effectTimeLimit = 0;
};
