// One row of the master table "enemybossberserkrates": one step of a berserk mode.
#pragma once

#include <string>

#include "engine/base/Values.h"

class EnemyBossBerserkRate : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static EnemyBossBerserkRate* createWithDictionary(const engine::Dictionary* row);
    EnemyBossBerserkRate();
    ~EnemyBossBerserkRate() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);

    virtual unsigned getId() const { return m_id; }
    virtual unsigned getEnemyBossBersekId() const { return m_enemyBossBersekId; }
    virtual float getHpRate() const { return m_hpRate; }
    virtual float getAttackRate() const { return m_attackRate; }

protected:
    unsigned m_id = 0;
    unsigned m_enemyBossBersekId = 0;
    float m_hpRate = 0.0f;
    float m_attackRate = 0.0f;
};
