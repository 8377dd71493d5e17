// One row of the master table "enemies": the fighting values of an enemy.
#pragma once

#include <string>

#include "engine/base/Values.h"

class Enemy : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static Enemy* createWithDictionary(const engine::Dictionary* row);
    Enemy();
    ~Enemy() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);

    virtual const std::string& getName() const { return m_name; }
    virtual const std::string& getSummary() const { return m_summary; }
    virtual unsigned getSp() const { return m_sp; }
    virtual unsigned getLifePoint() const { return m_lifePoint; }
    virtual unsigned getAttackPoint() const { return m_attackPoint; }
    virtual unsigned getDefensePoint() const { return m_defensePoint; }
    virtual unsigned getAttackLimit() const { return m_attackLimit; }
    virtual unsigned getMoveSpeed() const { return m_moveSpeed; }
    virtual float getAttackSpeed() const { return m_attackSpeed; }
    virtual unsigned getToughness() const { return m_toughness; }
    virtual unsigned getKickBack() const { return m_kickBack; }
    virtual unsigned getReach() const { return m_reach; }
    virtual float getCritical() const { return m_critical; }

protected:
    std::string m_name;
    std::string m_summary;
    unsigned m_sp = 0;
    unsigned m_lifePoint = 0;
    unsigned m_attackPoint = 0;
    unsigned m_defensePoint = 0;
    unsigned m_attackLimit = 0;
    unsigned m_moveSpeed = 0;
    float m_attackSpeed = 0.0f;
    unsigned m_toughness = 0;
    unsigned m_kickBack = 0;
    unsigned m_reach = 0;
    float m_critical = 0.0f;
};
