// Reads stages of the quest tree ("queststages").
#pragma once

#include "Data/QuestStage.h"

class QuestStageManager {
public:
    // The stage's row as an autoreleased record (defaults when there is none).
    // Day-of-week specials (quest category 3) always read area 1, stage 1.
    static QuestStage* getQuestStage(int questCategoryId, int categoryId, int areaNo, int stageNo);
};
