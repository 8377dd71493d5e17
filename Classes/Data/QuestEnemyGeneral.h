// One row of the master table "quests_enemygenerals": the enemy general of a quest grade.
#pragma once

#include <string>

#include "Data/QuestKeyedRecord.h"
#include "engine/base/Values.h"

class QuestEnemyGeneral : public QuestKeyedRecord {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static QuestEnemyGeneral* createWithDictionary(const engine::Dictionary* row);
    QuestEnemyGeneral();
    ~QuestEnemyGeneral() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);

    virtual unsigned getQuestGradeId() const { return m_questGradeId; }
    virtual unsigned getGeneralNo() const { return m_generalNo; }
    virtual unsigned getEnemyGeneralLifePoint() const { return m_enemyGeneralLifePoint; }
    virtual float getEnemyGeneralPosition() const { return m_enemyGeneralPosition; }

protected:
    unsigned m_questGradeId = 0;
    unsigned m_generalNo = 0;
    unsigned m_enemyGeneralLifePoint = 0;
    float m_enemyGeneralPosition = 0.0f;
};
