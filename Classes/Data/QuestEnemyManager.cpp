/*
 * Queries the enemy rows of a quest grade, either turning those of one wave into QuestEnemy
 * records or just counting the rows of all waves. Both methods own the array that selectRows
 * returns and release it before they return.
 */
#include "Data/QuestEnemyManager.h"

#include "Data/SQLiteManager.h"

engine::Array* QuestEnemyManager::getQuestEnemyList(int questCategoryId, int categoryId, int areaNo, int stageNo,
                                                    int questNo, int questGradeId, int wave) {
    auto* list = engine::Array::create();
    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows(
        "select * from quests_enemies where questcategory_id == ? and category_id == ? and area_no == ? and "
        "stage_no == ? and quest_no == ? and questgrade_id == ? and wave == ?",
        {questCategoryId, categoryId, areaNo, stageNo, questNo, questGradeId, wave});
    // A null result means there is nothing to release, and the list made above goes back empty.
    if (!rows) return list;
    for (engine::Ref* object : *rows) {
        QuestEnemy* enemy = QuestEnemy::createWithDictionary(engine::as<engine::Dictionary>(object));
        if (enemy) list->addObject(enemy);
    }
    // The list holds records built from the rows, not the rows themselves, so the query result can
    // go.
    rows->release();
    return list;
}

int QuestEnemyManager::getQuestEnemyCount(int questCategoryId, int categoryId, int areaNo, int stageNo, int questNo,
                                          int questGradeId) {
    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows(
        "select * from quests_enemies where questcategory_id == ? and category_id == ? and area_no == ? and "
        "stage_no == ? and quest_no == ? and questgrade_id == ?",
        {questCategoryId, categoryId, areaNo, stageNo, questNo, questGradeId});
    if (!rows) return 0;
    // The count must be taken before the release, since the array may be gone afterwards.
    int count = static_cast<int>(rows->count());
    rows->release();
    return count;
}
