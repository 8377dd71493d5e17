/*
 * Selects the enemy size rows of one grade and converts each into a record in a new array.
 */
#include "Data/QuestGradeEnemySizeManager.h"

#include "Data/SQLiteManager.h"

engine::Array* QuestGradeEnemySizeManager::getQuestGradeEnemySizes(int questGradeId) {
    // Made with new and not autoreleased, so the reference passes to the caller on both return
    // paths.
    auto* list = new engine::Array();
    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows(
        "select * from questgrades_enemysizes where questgrade_id == ?", {questGradeId});
    if (!rows) return list;
    for (engine::Ref* object : *rows) {
        QuestGradeEnemySize* size = QuestGradeEnemySize::createWithDictionary(engine::as<engine::Dictionary>(object));
        if (size) list->addObject(size);
    }
    rows->release();
    return list;
}
