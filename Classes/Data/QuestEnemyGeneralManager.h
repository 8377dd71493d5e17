// Reads the enemy general of a quest grade ("quests_enemygenerals").
#pragma once

#include "Data/QuestEnemyGeneral.h"

class QuestEnemyGeneralManager {
public:
    // Autoreleased record (defaults when there is no row).
    static QuestEnemyGeneral* getQuestEnemyGeneral(int questCategoryId, int categoryId, int areaNo, int stageNo,
                                                   int questNo, int questGradeId);
};
