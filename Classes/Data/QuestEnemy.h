// One row of the master table "quests_enemies": one scheduled enemy of one wave.
#pragma once

#include <string>

#include "Data/QuestKeyedRecord.h"
#include "engine/base/Values.h"

class QuestEnemy : public QuestKeyedRecord {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static QuestEnemy* createWithDictionary(const engine::Dictionary* row);
    QuestEnemy();
    ~QuestEnemy() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);

    virtual unsigned getQuestGradeId() const { return m_questGradeId; }
    virtual unsigned getWaveNo() const { return m_waveNo; }
    virtual float getSortieTime() const { return m_sortieTime; }
    virtual unsigned getEnemyId() const { return m_enemyId; }
    virtual unsigned getcardId() const { return m_cardId; }
    virtual int getTransformType() const { return m_transformType; }
    virtual unsigned getLevel() const { return m_level; }
    virtual unsigned getEnemyCount() const { return m_enemyCount; }
    virtual int getAttackElements() const { return m_attackElements; }
    virtual unsigned getWeaponId() const { return m_weaponId; }
    virtual int getProtectorId() const { return m_protectorId; }

protected:
    unsigned m_questGradeId = 0;
    unsigned m_waveNo = 0;
    float m_sortieTime = 0.0f;
    unsigned m_enemyId = 0;
    unsigned m_cardId = 0;
    int m_transformType = 2;
    unsigned m_level = 0;
    unsigned m_enemyCount = 0;
    int m_attackElements = 1;
    unsigned m_weaponId = 0;
    int m_protectorId = 0;
};
