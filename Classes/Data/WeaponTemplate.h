// One row of the master table "passiveskills": a weapon and its passive skill.
#pragma once

#include <string>

#include "Data/MasterRow.h"
#include "engine/base/Values.h"

class WeaponTemplate : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static WeaponTemplate* createWithDictionary(const engine::Dictionary* row);
    WeaponTemplate();
    ~WeaponTemplate() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);
    // The same from a dictionary or straight from a statement row.
    bool initWithRow(const MasterRow::Row& row);

    virtual const std::string& getWeaponName() const { return m_weaponName; }
    virtual const std::string& getSummary() const { return m_summary; }
    virtual unsigned getRarity() const { return m_rarity; }
    virtual unsigned getLevelLimit() const { return m_levelLimit; }
    virtual int getParameterType() const { return m_parameterType; }
    virtual unsigned getParameterId() const { return m_parameterId; }
    virtual int getSelectType() const { return m_selectType; }
    virtual engine::Array* getTargetElementsIds() const { return m_targetElementsIds; }
    virtual float getEffectValue() const { return m_effectValue; }
    virtual float getEffectValueLimit() const { return m_effectValueLimit; }
    virtual float getTriggerRate() const { return m_triggerRate; }
    virtual float getTriggerRateLimit() const { return m_triggerRateLimit; }
    virtual int getTriggerType() const { return m_triggerType; }
    virtual unsigned getCalucrationId() const { return m_calucrationId; }
    virtual engine::Array* getcalcElementIds() const { return m_calcElementIds; }

protected:
    std::string m_weaponName;
    std::string m_summary;
    unsigned m_rarity = 0;
    unsigned m_levelLimit = 0;
    int m_parameterType = 0;
    unsigned m_parameterId = 0;
    int m_selectType = 0;
    engine::Array* m_targetElementsIds = nullptr;
    float m_effectValue = 0.0f;
    float m_effectValueLimit = 0.0f;
    float m_triggerRate = 0.0f;
    float m_triggerRateLimit = 0.0f;
    int m_triggerType = 0;
    unsigned m_calucrationId = 0;
    engine::Array* m_calcElementIds = nullptr;
    void setTargetElementsIds(engine::Array* value);
    void setcalcElementIds(engine::Array* value);
};
