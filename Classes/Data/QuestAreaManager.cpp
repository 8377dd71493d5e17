/*
 * Answers questions about an area by combining its row with its stages and quests. The count and
 * level methods first load the area through getQuestArea, take its stage total, and go on to
 * QuestStageManager or QuestManager from there.
 */
#include "Data/QuestAreaManager.h"

#include <climits>

#include "Data/QuestManager.h"
#include "Data/QuestStageManager.h"
#include "Data/SQLiteManager.h"

QuestArea* QuestAreaManager::getQuestArea(int questCategoryId, int categoryId, int areaNo) {
    engine::Dictionary* row = SQLiteManager::sharedInstance()->selectSingleRow(
        "select * from questareas where questcategory_id == ? and category_id == ? and area_no == ?",
        {questCategoryId, categoryId, areaNo});
    // A query without a match still yields a record, so callers recognise a missing area by its
    // stage total of 0, not by null.
    return QuestArea::createWithDictionary(row);
}

int QuestAreaManager::getQuestAreaCount(int questCategoryId, int categoryId) {
    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows(
        "select * from questareas where questcategory_id == ? and category_id == ?", {questCategoryId, categoryId});
    if (!rows) return 0;
    int count = static_cast<int>(rows->count());
    // The row array belongs to this method and must be released, so the count is taken first.
    rows->release();
    return count;
}

int QuestAreaManager::getAreaQuestCount(int questCategoryId, int categoryId, int areaNo) {
    QuestArea* area = getQuestArea(questCategoryId, categoryId, areaNo);
    // Covers a missing area too, whose default record has a stage total of 0.
    if (!area || area->getStageTotal() == 0) return 0;
    long long stages = area->getStageTotal();
    long long total = 0;
    if (questCategoryId == 3) {
        // Every stage number reads the same stage (stage 1 of area 1).
        QuestStage* stage = QuestStageManager::getQuestStage(questCategoryId, categoryId, areaNo, 1);
        // Since each stage has the same quest total, one lookup is multiplied: 4 stages of 5
        // quests give 20.
        if (stage) total = stages * static_cast<long long>(stage->getQuestTotal());
    } else {
        // A stage total beyond the area's last stage row (a "-1" reads as
        // 4294967295) adds only stages without rows, which count nothing: walk
        // up to the last stage row only.
        engine::Dictionary* row = SQLiteManager::sharedInstance()->selectSingleRow(
            "select max(stage_no) as stage_no from queststages where questcategory_id == ? and category_id == ? and "
            "area_no == ?",
            {questCategoryId, categoryId, areaNo});
        // SQL's max gives a single row even when no stage matches, so the query needs no separate
        // existence check.
        long long lastStage = row ? row->valueForKey("stage_no")->longValue() : 0;
        // The smaller number wins: a total of 4294967295 with last stage 5 walks stages 1 to 5, a
        // total of 3 walks 1 to 3.
        if (lastStage < stages) stages = lastStage;
        for (long long stageNo = 1; stageNo <= stages; ++stageNo) {
            QuestStage* stage =
                QuestStageManager::getQuestStage(questCategoryId, categoryId, areaNo, static_cast<int>(stageNo));
            if (stage) total += static_cast<long long>(stage->getQuestTotal());
        }
    }
    // The sum is kept in 64 bits so that it can be compared before narrowing: 3000000000 returns
    // 2147483647 instead of wrapping to a negative count.
    if (total > INT_MAX) return INT_MAX;
    return static_cast<int>(total);
}

// Goes from area to last stage to last quest, using each level's total as the number of the next;
// a null at any step gives 0.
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

// Needs no stage record, because the quest number is fixed at 1 and the area alone supplies the
// stage number.
int QuestAreaManager::getAreaMinQuestLevel(int questCategoryId, int categoryId, int areaNo) {
    QuestArea* area = getQuestArea(questCategoryId, categoryId, areaNo);
    if (!area) return 0;
    QuestData* quest = QuestManager::sharedInstance()->getQuest(questCategoryId, categoryId, areaNo,
                                                               static_cast<int>(area->getStageTotal()), 1);
    return quest ? static_cast<int>(quest->getQuestLevel()) : 0;
}
