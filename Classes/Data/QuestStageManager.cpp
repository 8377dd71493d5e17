/*
 * Looks up one stage by its four-part key and wraps the row in a record.
 */
#include "Data/QuestStageManager.h"

#include "Data/SQLiteManager.h"

QuestStage* QuestStageManager::getQuestStage(int questCategoryId, int categoryId, int areaNo, int stageNo) {
    // Area and stage are overwritten before the query: (3, 5, 4, 2) is looked up as (3, 5, 1, 1).
    if (questCategoryId == 3) {
        areaNo = 1;
        stageNo = 1;
    }
    engine::Dictionary* row = SQLiteManager::sharedInstance()->selectSingleRow(
        "select * from queststages where questcategory_id == ? and category_id == ? and area_no == ? and stage_no == ?",
        {questCategoryId, categoryId, areaNo, stageNo});
    return QuestStage::createWithDictionary(row);
}
