// One row of the master table "quests_enemygenerals": the enemy general of a quest grade.
#pragma once

#include <string>

#include "engine/base/Values.h"

class QuestEnemyGeneral : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static QuestEnemyGeneral* createWithDictionary(const engine::Dictionary* row);
    QuestEnemyGeneral();
    ~QuestEnemyGeneral() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);

    virtual unsigned getQuestCategoryId() const { return m_questCategoryId; }
    virtual const std::string& getCategoryType() const { return m_categoryType; }
    virtual unsigned getCategoryId() const { return m_categoryId; }
    virtual unsigned getAreaNo() const { return m_areaNo; }
    virtual unsigned getStageNo() const { return m_stageNo; }
    virtual unsigned getQuestNo() const { return m_questNo; }
    virtual unsigned getQuestGradeId() const { return m_questGradeId; }
    virtual unsigned getGeneralNo() const { return m_generalNo; }
    virtual unsigned getEnemyGeneralLifePoint() const { return m_enemyGeneralLifePoint; }
    virtual float getEnemyGeneralPosition() const { return m_enemyGeneralPosition; }

protected:
    unsigned m_questCategoryId = 0;
    std::string m_categoryType;
    unsigned m_categoryId = 0;
    unsigned m_areaNo = 0;
    unsigned m_stageNo = 0;
    unsigned m_questNo = 0;
    unsigned m_questGradeId = 0;
    unsigned m_generalNo = 0;
    unsigned m_enemyGeneralLifePoint = 0;
    float m_enemyGeneralPosition = 0.0f;
};
