// Reads the enemies scheduled in a quest's waves ("quests_enemies").
#pragma once

#include "Data/QuestEnemy.h"
#include "engine/base/Values.h"

class QuestEnemyManager {
public:
    // The wave's enemies in table order (autoreleased; empty when there are
    // none or the query fails).
    static engine::Array* getQuestEnemyList(int questCategoryId, int categoryId, int areaNo, int stageNo, int questNo,
                                            int questGradeId, int wave);
    // Number of enemy rows of the grade over all waves; 0 when the query fails.
    static int getQuestEnemyCount(int questCategoryId, int categoryId, int areaNo, int stageNo, int questNo,
                                  int questGradeId);
};
