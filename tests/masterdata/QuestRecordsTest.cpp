/*
 * Checks the quest tables from several sides: quests by position or level, their clear flags,
 * areas and stages, and the enemies, generals and drops that belong to them. Quests live in a
 * start-up manager, and clear records arrive as JSON and set flags on those loaded objects, so a
 * reload loses them. The other getters are static and answer a missing row with a blank record,
 * null, 0 or an empty array, depending on the getter.
 */
#include <string>

#include <gtest/gtest.h>
#include <picojson.h>

#include "Data/QuestAreaManager.h"
#include "Data/QuestEnemyGeneralManager.h"
#include "Data/QuestEnemyManager.h"
#include "Data/QuestGradeEnemySizeManager.h"
#include "Data/QuestGradeThingCoefficientManager.h"
#include "Data/QuestManager.h"
#include "Data/QuestStageManager.h"
#include "Data/QuestThingManager.h"
#include "MasterDataTestSupport.h"

using namespace masterdata_test;

namespace {

class QuestRecordsTest : public MasterDataTest {
protected:
    QuestManager* quests() { return QuestManager::sharedInstance(); }
};

// On bad JSON the expectation records a failure with the parser's message but does not stop the
// test, and the value is still returned.
picojson::value parse(const std::string& text) {
    picojson::value v;
    std::string error = picojson::parse(v, text);
    EXPECT_TRUE(error.empty()) << error;
    return v;
}

// Writes clear records for one stage, with consecutive levels from firstLevel and grades 1 to 4
// for each, cut off after count records. With firstLevel 7, two quests and a count of 7, it gives
// level 7 in grades 1 to 4 and level 8 in grades 1 to 3.
std::string stageRecords(int stageNo, int areaNo, int firstLevel, int quests, int count) {
    std::string json = "[";
    int n = 0;
    for (int q = 0; q < quests; ++q) {
        for (int grade = 1; grade <= 4; ++grade) {
            // This leaves only the grade loop. The quest loop may go on, but n no longer changes,
            // so each later pass stops here at once.
            if (n == count) break;
            // One step both counts the record and puts a comma before each one except the first.
            if (n++) json += ",";
            json += R"({"questcategory_id":1,"category_id":1,"area_no":)" + std::to_string(areaNo) +
                    R"(,"stage_no":)" + std::to_string(stageNo) + R"(,"quest_level":)" +
                    std::to_string(firstLevel + q) + R"(,"questgrade_id":)" + std::to_string(grade) +
                    R"(,"cleared_count":1})";
        }
    }
    return json + "]";
}

}  // namespace

TEST_F(QuestRecordsTest, QuestsInTableOrderWithTheirKeys) {
    EXPECT_EQ(quests()->getQuestList()->count(), 32u);
    // The five-number form finds a quest by position: quest category, category, area, stage and
    // quest number. The three-number form used further down takes a level in place of the last
    // three.
    QuestData* quest = quests()->getQuest(1, 1, 1, 3, 2);
    ASSERT_NE(quest, nullptr);
    EXPECT_EQ(quest->getQuestCategoryId(), 1u);
    EXPECT_EQ(quest->getCategoryType(), "Commontag");
    EXPECT_EQ(quest->getCategoryId(), 1u);
    EXPECT_EQ(quest->getAreaNo(), 1u);
    EXPECT_EQ(quest->getStageNo(), 3u);
    EXPECT_EQ(quest->getQuestNo(), 2u);
    EXPECT_EQ(quest->getQuestLevel(), 8u);
    EXPECT_EQ(quest->getName(), "ゼルヴァ平原 3-2");
    EXPECT_EQ(quest->getBgName(), 2);
    EXPECT_EQ(quest->getWave(), 2);
    EXPECT_EQ(quest->getCost(), 13);
    // Grades run from 1 to 4; 0 and 5 lie just outside and must answer false without reading past
    // the flags.
    for (int grade = 0; grade <= 5; ++grade) EXPECT_FALSE(quest->getIsCleared(grade));
    EXPECT_FALSE(quest->getIsAllCleared());
    EXPECT_EQ(quests()->getWaveMax(1, 1, 1, 1, 1), 3);
    // A quest that does not exist has 0 waves, so this call is possible without looking the quest
    // up first.
    EXPECT_EQ(quests()->getWaveMax(1, 1, 9, 1, 1), 0);
    EXPECT_EQ(quests()->getQuest(1, 1, 9, 1, 1), nullptr);
}

TEST_F(QuestRecordsTest, QuestLevelsAreLoweredToTheHighestStoryOrSpecialLevel) {
    // These two maxima are the limits applied in the cases below: 12 for quest category 1 and 9
    // for quest category 2.
    EXPECT_EQ(quests()->getMaxNormalQuestLevel(), 12);
    EXPECT_EQ(quests()->getMaxSPQuestLevel(), 9);
    struct Case {
        int questCategory, category, level;
        int expectArea, expectStage, expectQuest;  // 0: no quest
    };
    // A level above the limit is lowered to it: 99 in category 1 becomes 12 and finds area 2,
    // stage 2, quest 2, and 50 in category 2 becomes 9. A level below the limit is not moved to a
    // neighbour, so level 5 in category 2 finds nothing. Quest category 3 has no such lowering,
    // and level 0 is not raised to 1.
    const Case cases[] = {
        {1, 1, 1, 1, 1, 1},  {1, 1, 9, 2, 1, 1},  {1, 1, 12, 2, 2, 2}, {1, 1, 99, 2, 2, 2},
        {2, 1, 2, 1, 1, 2},  {2, 1, 3, 1, 1, 3},  {2, 1, 50, 3, 1, 1}, {2, 1, 5, 0, 0, 0}, {3, 4, 2, 1, 1, 2},
        {3, 4, 5, 0, 0, 0},  {6, 2, 1, 1, 1, 1},  {1, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.questCategory) + "/" + std::to_string(c.level));
        QuestData* quest = quests()->getQuest(c.questCategory, c.category, c.level);
        if (c.expectArea == 0) {
            EXPECT_EQ(quest, nullptr);
            continue;
        }
        ASSERT_NE(quest, nullptr);
        EXPECT_EQ(quest->getAreaNo(), static_cast<unsigned>(c.expectArea));
        EXPECT_EQ(quest->getStageNo(), static_cast<unsigned>(c.expectStage));
        EXPECT_EQ(quest->getQuestNo(), static_cast<unsigned>(c.expectQuest));
    }
}

TEST_F(QuestRecordsTest, GradeClearRecordsSetOnlyTheirGrade) {
    // The list mixes good records with ones that must be passed over: a bare number, a quest that
    // does not exist, a grade out of range and an id given as text. One bad entry neither stops
    // the rest nor changes the answer from true.
    EXPECT_TRUE(quests()->setQuestClearedCount(parse(R"([
        {"questcategory_id":1,"category_id":1,"quest_level":1,"questgrade_id":3,"cleared_count":2},
        {"questcategory_id":1,"category_id":1,"quest_level":2,"questgrade_id":1,"cleared_count":0},
        {"questcategory_id":1,"category_id":1,"quest_level":3,"questgrade_id":5,"cleared_count":1},
        {"questcategory_id":1,"category_id":1,"quest_level":99,"questgrade_id":2,"cleared_count":1.5},
        {"questcategory_id":1,"category_id":1,"quest_level":4,"questgrade_id":1,"cleared_count":0.5},
        {"questcategory_id":"1","category_id":1,"quest_level":5,"questgrade_id":1,"cleared_count":1},
        7, {"questcategory_id":9,"category_id":9,"quest_level":1,"questgrade_id":1,"cleared_count":1}])")));
    QuestData* first = quests()->getQuest(1, 1, 1, 1, 1);
    // Only grade 3 was reported, so grade 1 stays open even though it is the lower one.
    EXPECT_FALSE(first->getIsCleared(1));
    EXPECT_TRUE(first->getIsCleared(3));
    // Without a grade the question is whether the quest was cleared in at least one, so grade 3
    // alone is enough.
    EXPECT_TRUE(quests()->getCleared(1, 1, 1, 1, 1));
    EXPECT_FALSE(quests()->getCleared(1, 1, 1, 1, 2));   // cleared_count 0
    EXPECT_FALSE(quests()->getCleared(1, 1, 1, 1, 3));   // grade 5 ignored
    // Here 1.5 counts as 1 and sets the flag, whereas the 0.5 of level 4 counts as 0 and does not.
    EXPECT_TRUE(quests()->getQuest(1, 1, 2, 2, 2)->getIsCleared(2));  // level 99 lowered to 12
    EXPECT_FALSE(quests()->getCleared(1, 1, 1, 2, 1));   // integer part of 0.5 is 0
    EXPECT_FALSE(quests()->getCleared(1, 1, 1, 2, 2));   // a text id reads as 0: no such quest
    EXPECT_FALSE(quests()->getCleared(7, 7, 7, 7, 7));
    // Flags are only ever set; a reload forgets them.
    quests()->setQuestClearedCount(parse("[]"));
    // An empty list leaves earlier flags alone; it does not mean that nothing is cleared.
    EXPECT_TRUE(quests()->getCleared(1, 1, 1, 1, 1));
    // The reload replaces the quest objects, so the pointer in first must not be used after this
    // call.
    EXPECT_TRUE(quests()->initWithDB());
    EXPECT_FALSE(quests()->getCleared(1, 1, 1, 1, 1));
}

TEST_F(QuestRecordsTest, AStageIsCompleteWhenEveryGradeOfEveryQuestIsCleared) {
    // Area 1, stage 3 holds two quests (levels 7 and 8).
    EXPECT_TRUE(quests()->setStageClearedCount(parse(stageRecords(3, 1, 7, 2, 7))));
    // Two quests with four grades need 2 x 4 = 8 cleared records. Seven came in, so neither quest
    // is marked.
    EXPECT_FALSE(quests()->getQuest(1, 1, 1, 3, 1)->getIsAllCleared());
    EXPECT_FALSE(quests()->getQuest(1, 1, 1, 3, 2)->getIsAllCleared());
    EXPECT_TRUE(quests()->setStageClearedCount(parse(stageRecords(3, 1, 7, 2, 8))));
    // The eighth record completes the stage, but the mark goes only to its last quest. Code that
    // asks whether a stage is complete has to look at quest 2 here, not at quest 1.
    EXPECT_FALSE(quests()->getQuest(1, 1, 1, 3, 1)->getIsAllCleared());
    EXPECT_TRUE(quests()->getQuest(1, 1, 1, 3, 2)->getIsAllCleared());
    // Stage 1 of area 1 has three quests: eight cleared grades are not enough.
    EXPECT_TRUE(quests()->setStageClearedCount(parse(stageRecords(1, 1, 1, 3, 8))));
    // Three quests need 3 x 4 = 12 records. The eight given cover quests 1 and 2 in full, yet
    // those are not marked either, because completion is judged for the stage as a whole.
    for (int q = 1; q <= 3; ++q) EXPECT_FALSE(quests()->getQuest(1, 1, 1, 1, q)->getIsAllCleared());
    // JSON that is not a list is ignored and still answered with true.
    EXPECT_TRUE(quests()->setStageClearedCount(parse(R"({"not":"a list"})")));
}

TEST_F(QuestRecordsTest, AreasAndStages) {
    QuestArea* area = QuestAreaManager::getQuestArea(1, 1, 2);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->getQuestCategoryId(), 1u);
    EXPECT_EQ(area->getCategoryType(), "Commontag");
    EXPECT_EQ(area->getCategoryId(), 1u);
    EXPECT_EQ(area->getAreaNo(), 2u);
    EXPECT_EQ(area->getName(), "コルタ渓谷");
    EXPECT_EQ(area->getStageTotal(), 2u);
    // A missing area gives a blank record, so callers have to look at its contents to notice it.
    QuestArea* none = QuestAreaManager::getQuestArea(1, 1, 7);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getStageTotal(), 0u);
    EXPECT_EQ(none->getName(), "");
    EXPECT_EQ(QuestAreaManager::getQuestAreaCount(1, 1), 2);
    EXPECT_EQ(QuestAreaManager::getQuestAreaCount(3, 5), 1);
    EXPECT_EQ(QuestAreaManager::getQuestAreaCount(4, 1), 0);
    // Area 1 holds stages of 3, 3 and 2 quests, which makes 8, with levels 1 to 8. Area 2
    // continues with four quests at levels 9 to 12.
    EXPECT_EQ(QuestAreaManager::getAreaQuestCount(1, 1, 1), 8);
    EXPECT_EQ(QuestAreaManager::getAreaQuestCount(1, 1, 2), 4);
    EXPECT_EQ(QuestAreaManager::getAreaQuestCount(1, 1, 3), 0);
    EXPECT_EQ(QuestAreaManager::getAreaMaxQuestLevel(1, 1, 1), 8);
    EXPECT_EQ(QuestAreaManager::getAreaMaxQuestLevel(1, 1, 2), 12);
    // Despite the method's name this is not the lowest level of the area, which would be 1: stage
    // 3 starts at level 7.
    EXPECT_EQ(QuestAreaManager::getAreaMinQuestLevel(1, 1, 1), 7);   // quest 1 of the last stage
    EXPECT_EQ(QuestAreaManager::getAreaMinQuestLevel(1, 1, 2), 11);
    EXPECT_EQ(QuestAreaManager::getAreaMinQuestLevel(1, 1, 3), 0);

    QuestStage* stage = QuestStageManager::getQuestStage(1, 1, 1, 3);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->getStageNo(), 3u);
    EXPECT_EQ(stage->getelementId(), 5u);
    EXPECT_EQ(stage->getName(), "ゼルヴァ平原 第3区画");
    EXPECT_EQ(stage->getQuestTotal(), 2u);
    // Day-of-week specials always read area 1, stage 1.
    QuestStage* day = QuestStageManager::getQuestStage(3, 4, 7, 9);
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->getName(), "水曜ミッション");  // category 4: Wednesday (1 is Sunday)
    // The call asked for area 7 and stage 9; the record shows that both numbers were replaced by
    // 1.
    EXPECT_EQ(day->getAreaNo(), 1u);
    EXPECT_EQ(day->getQuestTotal(), 2u);
}

TEST_F(QuestRecordsTest, WavesGeneralsSizesAndDrops) {
    // The last two numbers are the grade and the wave. The objects in the array are cast without a
    // check, so the size is asserted first to keep the indexes in range.
    engine::Array* wave1 = QuestEnemyManager::getQuestEnemyList(1, 1, 1, 1, 1, 1, 1);
    ASSERT_EQ(wave1->count(), 2u);
    auto* enemy = static_cast<QuestEnemy*>(wave1->objectAtIndex(0));
    EXPECT_EQ(enemy->getQuestGradeId(), 1u);
    EXPECT_EQ(enemy->getWaveNo(), 1u);
    EXPECT_FLOAT_EQ(enemy->getSortieTime(), 0.5f);
    EXPECT_EQ(enemy->getEnemyId(), 2u);
    EXPECT_EQ(enemy->getcardId(), 1001u);
    EXPECT_EQ(enemy->getTransformType(), 2);
    EXPECT_EQ(enemy->getLevel(), 1u);
    EXPECT_EQ(enemy->getEnemyCount(), 1u);
    EXPECT_EQ(enemy->getAttackElements(), 2);
    EXPECT_EQ(enemy->getWeaponId(), 2u);
    EXPECT_EQ(enemy->getProtectorId(), 1);
    engine::Array* wave3 = QuestEnemyManager::getQuestEnemyList(1, 1, 1, 1, 1, 1, 3);
    ASSERT_EQ(wave3->count(), 3u);
    EXPECT_EQ(static_cast<QuestEnemy*>(wave3->objectAtIndex(2))->getEnemyId(), 16u);  // the boss comes last
    EXPECT_EQ(QuestEnemyManager::getQuestEnemyList(1, 1, 1, 1, 1, 1, 4)->count(), 0u);
    // The count takes no wave number and answers for the grade as a whole, so its 7 is more than
    // the 2 and 3 entries of the single waves above. A grade without enemies gives 0.
    EXPECT_EQ(QuestEnemyManager::getQuestEnemyCount(1, 1, 1, 1, 1, 1), 7);
    EXPECT_EQ(QuestEnemyManager::getQuestEnemyCount(1, 1, 1, 1, 1, 9), 0);

    QuestEnemyGeneral* general = QuestEnemyGeneralManager::getQuestEnemyGeneral(1, 1, 1, 1, 1, 2);
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->getQuestGradeId(), 0u);
    EXPECT_EQ(general->getGeneralNo(), 1u);
    EXPECT_EQ(general->getEnemyGeneralLifePoint(), 6100u);
    EXPECT_FLOAT_EQ(general->getEnemyGeneralPosition(), 0.9f);
    // The result is dereferenced at once, which works because a missing general is a blank record
    // with 0 life points and not null.
    EXPECT_EQ(QuestEnemyGeneralManager::getQuestEnemyGeneral(1, 1, 9, 9, 9, 1)->getEnemyGeneralLifePoint(), 0u);

    engine::Array* sizes = QuestGradeEnemySizeManager::getQuestGradeEnemySizes(1);
    ASSERT_NE(sizes, nullptr);
    // A count of 1 means that the caller holds the only reference, so each array from this getter
    // has to be released once, the empty one included. The enemy and drop lists are not released
    // by their callers.
    EXPECT_EQ(sizes->getReferenceCount(), 1u);
    ASSERT_EQ(sizes->count(), 3u);
    EXPECT_EQ(static_cast<QuestGradeEnemySize*>(sizes->objectAtIndex(0))->getProbability(), 10000u);
    EXPECT_EQ(static_cast<QuestGradeEnemySize*>(sizes->objectAtIndex(2))->getProbability(), 500u);
    EXPECT_EQ(static_cast<QuestGradeEnemySize*>(sizes->objectAtIndex(2))->getEnemySizeId(), 4u);
    sizes->release();
    engine::Array* noSizes = QuestGradeEnemySizeManager::getQuestGradeEnemySizes(9);
    EXPECT_EQ(noSizes->count(), 0u);
    noSizes->release();

    QuestGradeThingCoefficient* coefficient = QuestGradeThingCoefficientManager::getCoefficient(2, "Item", 4003);
    ASSERT_NE(coefficient, nullptr);
    EXPECT_EQ(coefficient->getThingType(), "Item");
    EXPECT_EQ(coefficient->getQuantityCoefficient(), 200u);
    EXPECT_EQ(coefficient->getDropRateCoefficient(), 300u);
    EXPECT_EQ(QuestGradeThingCoefficientManager::getCoefficient(2, "Item", 9999), nullptr);
    // The whole text, quotes included, is compared as one thing type and so matches no row. If it
    // were pasted into the statement, its OR part could match rows and the result would not be
    // null.
    EXPECT_EQ(QuestGradeThingCoefficientManager::getCoefficient(2, "Item' OR '1'='1", 4003), nullptr);

    engine::Array* drops = QuestThingManager::getQuestThings(1, 1, 1, 1, 1);
    // The size is asserted before entries 0 and 4 are read. Both the types and the order are
    // checked, so the drops must keep currency first and the passive skill last.
    ASSERT_EQ(drops->count(), 5u);
    auto* gold = static_cast<QuestThing*>(drops->objectAtIndex(0));
    EXPECT_EQ(gold->getThingType(), "Currency");
    EXPECT_EQ(gold->getThingId(), 2u);
    EXPECT_EQ(gold->getQuantityMin(), 100u);
    EXPECT_EQ(gold->getQuantityMax(), 300u);
    EXPECT_EQ(gold->getDropRateMax(), 100u);
    EXPECT_EQ(static_cast<QuestThing*>(drops->objectAtIndex(4))->getThingType(), "Passiveskill");
    // A stage without drops gives an empty array, so callers can loop over the result without a
    // null check.
    EXPECT_EQ(QuestThingManager::getQuestThings(1, 1, 9, 1, 1)->count(), 0u);
}
