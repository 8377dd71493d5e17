// One row of the master table "enemybosses": the extra values of a boss.
#pragma once

#include <string>

#include "engine/base/Values.h"

class EnemyBoss : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static EnemyBoss* createWithDictionary(const engine::Dictionary* row);
    EnemyBoss();
    ~EnemyBoss() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);

    virtual unsigned getid() const { return m_id; }
    virtual unsigned getEnemyId() const { return m_enemyId; }
    virtual unsigned getEnemyBossBerserkId() const { return m_enemyBossBerserkId; }
    virtual unsigned getPierceAttackPoint() const { return m_pierceAttackPoint; }
    virtual float getPierceAttackRate() const { return m_pierceAttackRate; }
    virtual unsigned getPierceAttackReach() const { return m_pierceAttackReach; }
    virtual unsigned getPierceMotionType() const { return m_pierceMotionType; }
    virtual float getEnemyScale() const { return m_enemyScale; }

protected:
    unsigned m_id = 0;
    unsigned m_enemyId = 0;
    unsigned m_enemyBossBerserkId = 0;
    unsigned m_pierceAttackPoint = 0;
    float m_pierceAttackRate = 0.0f;
    unsigned m_pierceAttackReach = 0;
    unsigned m_pierceMotionType = 0;
    float m_enemyScale = 0.0f;
};
