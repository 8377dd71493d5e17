// Reads the chances of enemy sizes of a quest grade ("questgrades_enemysizes").
#pragma once

#include "Data/QuestGradeEnemySize.h"
#include "engine/base/Values.h"

class QuestGradeEnemySizeManager {
public:
    // The grade's rows in table order. The caller owns one reference to the
    // array (empty when there are no rows) and releases it.
    static engine::Array* getQuestGradeEnemySizes(int questGradeId);
};
