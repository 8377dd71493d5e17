// One row of the master table "cardskillstatuses": the status change of a skill.
#pragma once

#include <string>

#include "engine/base/Values.h"

class UnitSkillStatus : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static UnitSkillStatus* createWithDictionary(const engine::Dictionary* row);
    UnitSkillStatus();
    ~UnitSkillStatus() override;
    // Fails on a missing or empty row.
    virtual bool initWithDictionary(const engine::Dictionary* row);

    virtual unsigned getId() const { return m_id; }
    virtual unsigned getSkillId() const { return m_skillId; }
    virtual const std::string& getParameterType() const { return m_parameterType; }
    virtual unsigned getParameterId() const { return m_parameterId; }
    virtual const std::string& getTarget() const { return m_target; }
    virtual engine::Array* getTargetElementIds() const { return m_targetElementIds; }
    virtual unsigned getCalculationId() const { return m_calculationId; }
    virtual float getEffectValue() const { return m_effectValue; }
    virtual float getEffectValueLimit() const { return m_effectValueLimit; }

    // The skill's status row (the last one when several match), autoreleased;
    // null when the skill has none.
    static UnitSkillStatus* getUnitSkillStatus(unsigned skillId);

protected:
    unsigned m_id = 0;
    unsigned m_skillId = 0;
    std::string m_parameterType;
    unsigned m_parameterId = 0;
    std::string m_target;
    engine::Array* m_targetElementIds = nullptr;
    unsigned m_calculationId = 0;
    float m_effectValue = 0.0f;
    float m_effectValueLimit = 0.0f;
    void setTargetElementIds(engine::Array* value);
};
