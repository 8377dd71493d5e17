// Opening a battle for a quest named by its key, as mission preparation does
// before it opens the battle: the quest selection and a fresh mission-resume
// save. The program's development option and the tests use it until the
// mission screens exist.
#pragma once

#include <string>

struct BattleQuestKey {
    int questCategoryId = 0;
    int categoryId = 0;
    int areaNo = 0;
    int stageNo = 0;
    int questNo = 0;
    int questGradeId = 1;
};

namespace BattleQuestEntry {

// "CATEGORY,ID,AREA,STAGE,QUEST[,GRADE]" (whole numbers from 1; grade 1 when
// left out); false for any other text.
bool parseKey(const std::string& text, BattleQuestKey& key);
// Selects the quest in QuestStatusManager and writes the resume save of a
// mission that starts at wave 1 with the current party. False (nothing
// changed) when the master data has no such quest.
bool prepare(const BattleQuestKey& key);

}  // namespace BattleQuestEntry
