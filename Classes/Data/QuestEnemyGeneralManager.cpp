/*
 * Fetches a single row by the five quest numbers and the grade and wraps it in a
 * QuestEnemyGeneral.
 */
#include "Data/QuestEnemyGeneralManager.h"

#include "Data/SQLiteManager.h"

QuestEnemyGeneral* QuestEnemyGeneralManager::getQuestEnemyGeneral(int questCategoryId, int categoryId, int areaNo,
                                                                  int stageNo, int questNo, int questGradeId) {
    engine::Dictionary* row = SQLiteManager::sharedInstance()->selectSingleRow(
        "select * from quests_enemygenerals where questcategory_id == ? and category_id == ? and area_no == ? and "
        "stage_no == ? and quest_no == ? and questgrade_id == ?",
        {questCategoryId, categoryId, areaNo, stageNo, questNo, questGradeId});
    // The row goes on unchecked because the initialiser accepts an empty one, so callers get
    // zeros, not null.
    return QuestEnemyGeneral::createWithDictionary(row);
}
