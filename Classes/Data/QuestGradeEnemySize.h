// One row of the master table "questgrades_enemysizes": the chance of an enemy size in a grade.
#pragma once

#include <string>

#include "engine/base/Values.h"

class QuestGradeEnemySize : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static QuestGradeEnemySize* createWithDictionary(const engine::Dictionary* row);
    QuestGradeEnemySize();
    ~QuestGradeEnemySize() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);

    virtual unsigned getQuestGradeId() const { return m_questGradeId; }
    virtual unsigned getEnemySizeId() const { return m_enemySizeId; }
    virtual unsigned getProbability() const { return m_probability; }

protected:
    unsigned m_questGradeId = 0;
    unsigned m_enemySizeId = 0;
    unsigned m_probability = 0;
};
