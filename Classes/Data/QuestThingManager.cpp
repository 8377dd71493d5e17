/*
 * Fetches the drop rows of one quest and converts each into a record held by the returned array. A
 * failed query gives the same empty list as a quest without drops.
 */
#include "Data/QuestThingManager.h"

#include "Data/SQLiteManager.h"

engine::Array* QuestThingManager::getQuestThings(int questCategoryId, int categoryId, int areaNo, int stageNo,
                                                 int questNo) {
    auto* list = engine::Array::create();
    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows(
        "select * from questthings where questcategory_id == ? and category_id == ? and area_no == ? and "
        "stage_no == ? and quest_no == ?",
        {questCategoryId, categoryId, areaNo, stageNo, questNo});
    if (!rows) return list;
    for (engine::Ref* object : *rows) {
        QuestThing* thing = QuestThing::createWithDictionary(engine::as<engine::Dictionary>(object));
        if (thing) list->addObject(thing);
    }
    // The row array belongs to this method and is released once every row is converted.
    rows->release();
    return list;
}
