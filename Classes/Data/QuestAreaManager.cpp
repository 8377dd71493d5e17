#include "Data/QuestAreaManager.h"

#include "Data/QuestManager.h"
#include "Data/QuestStageManager.h"
#include "Data/SQLiteManager.h"

QuestArea* QuestAreaManager::getQuestArea(int questCategoryId, int categoryId, int areaNo) {
    engine::Dictionary* row = SQLiteManager::sharedInstance()->selectSingleRow(
        "select * from questareas where questcategory_id == ? and category_id == ? and area_no == ?",
        {questCategoryId, categoryId, areaNo});
    return QuestArea::createWithDictionary(row);
}

int QuestAreaManager::getQuestAreaCount(int questCategoryId, int categoryId) {
    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows(
        "select * from questareas where questcategory_id == ? and category_id == ?", {questCategoryId, categoryId});
    if (!rows) return 0;
    int count = static_cast<int>(rows->count());
    rows->release();
    return count;
}

int QuestAreaManager::getAreaQuestCount(int questCategoryId, int categoryId, int areaNo) {
    QuestArea* area = getQuestArea(questCategoryId, categoryId, areaNo);
    int total = 0;
    for (unsigned stageNo = 1; area && stageNo <= area->getStageTotal(); ++stageNo) {
        QuestStage* stage = QuestStageManager::getQuestStage(questCategoryId, categoryId, areaNo, static_cast<int>(stageNo));
        if (stage) total += static_cast<int>(stage->getQuestTotal());
    }
    return total;
}

int QuestAreaManager::getAreaMaxQuestLevel(int questCategoryId, int categoryId, int areaNo) {
    QuestArea* area = getQuestArea(questCategoryId, categoryId, areaNo);
    if (!area) return 0;
    int lastStage = static_cast<int>(area->getStageTotal());
    QuestStage* stage = QuestStageManager::getQuestStage(questCategoryId, categoryId, areaNo, lastStage);
    if (!stage) return 0;
    QuestData* quest = QuestManager::sharedInstance()->getQuest(questCategoryId, categoryId, areaNo, lastStage,
                                                               static_cast<int>(stage->getQuestTotal()));
    return quest ? static_cast<int>(quest->getQuestLevel()) : 0;
}

int QuestAreaManager::getAreaMinQuestLevel(int questCategoryId, int categoryId, int areaNo) {
    QuestArea* area = getQuestArea(questCategoryId, categoryId, areaNo);
    if (!area) return 0;
    QuestData* quest = QuestManager::sharedInstance()->getQuest(questCategoryId, categoryId, areaNo,
                                                               static_cast<int>(area->getStageTotal()), 1);
    return quest ? static_cast<int>(quest->getQuestLevel()) : 0;
}
