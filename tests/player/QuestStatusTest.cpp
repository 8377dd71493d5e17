/*
 * Checks the store of quest progress: how rows are replaced and found, which areas they open, and
 * that the current selection is kept apart from them. The area test also relies on the quests rows
 * of the small master database, where area 1 has levels 1 and 5, area 2 has 6 and 11, and area 3
 * has 12. Changing those rows changes what that test must expect.
 */
#include <gtest/gtest.h>

#include "Data/QuestStatusManager.h"
#include "PlayerTestSupport.h"

using player_test::json;
using player_test::PlayerTest;

// A row is found only when category id, type and type id all match; otherwise the result is null.
// The text "junk" is skipped, so three rows remain.
TEST_F(PlayerTest, ProgressRowsAreReplacedByEveryAnswer) {
    QuestStatusManager* q = QuestStatusManager::sharedInstance();
    EXPECT_TRUE(q->setQuestStatusWithJson(json(R"([
      {"questcategory_id": 1, "category_type": "Commontag", "category_id": 1, "quest_level": 10},
      {"questcategory_id": 1, "category_type": "Commontag", "category_id": 2, "quest_level": 3},
      {"questcategory_id": 3, "category_type": "Event", "category_id": 4, "quest_level": 1},
      "junk"
    ])")));
    ASSERT_NE(q->getQuestStatusList(), nullptr);
    EXPECT_EQ(q->getQuestStatusList()->count(), 3u);
    QuestStatus* story = q->getQuestStatus(1, "Commontag", 1);
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->getQuestLevel(), 10);
    EXPECT_EQ(q->getQuestStatus(1, "Commontag", 2)->getQuestLevel(), 3);
    EXPECT_EQ(q->getQuestStatus(1, "Event", 1), nullptr);
    // A value that is not an array empties the list.
    EXPECT_TRUE(q->setQuestStatusWithJson(json(R"({"a": 1})")));
    // The list is still there and only its rows are gone, so callers can count it without a null
    // check.
    ASSERT_NE(q->getQuestStatusList(), nullptr);
    EXPECT_EQ(q->getQuestStatusList()->count(), 0u);
    EXPECT_EQ(q->getQuestStatus(1, "Commontag", 1), nullptr);
}

// For category 1 the last argument is an area number. Progress 10 makes 11 the next level, which
// lies in area 2, so areas 1 and 2 give the row and area 3 gives null. The row with category_id 2
// comes first and has level 12: if it were taken, area 3 would open, so the checks show that it is
// passed over.
TEST_F(PlayerTest, AreasOpenUpToTheAreaOfTheNextQuest) {
    QuestStatusManager* q = QuestStatusManager::sharedInstance();
    q->setQuestStatusWithJson(json(R"([
      {"questcategory_id": 1, "category_type": "Commontag", "category_id": 2, "quest_level": 12},
      {"questcategory_id": 1, "category_type": "Commontag", "category_id": 1, "quest_level": 10},
      {"questcategory_id": 3, "category_type": "Event", "category_id": 4, "quest_level": 1}
    ])"));
    // Quest level 11 lies in area 2.
    EXPECT_NE(q->getQuestStatusSelectArea(1, "Commontag", 1), nullptr);
    EXPECT_EQ(q->getQuestStatusSelectArea(1, "Commontag", 2)->getCategoryId(), 1);
    EXPECT_EQ(q->getQuestStatusSelectArea(1, "Commontag", 3), nullptr);
    // Other categories match by their own id; category 2 never.
    EXPECT_EQ(q->getQuestStatusSelectArea(3, "Event", 4)->getCategoryId(), 4);
    EXPECT_EQ(q->getQuestStatusSelectArea(3, "Event", 5), nullptr);
    // The type has to match too: category 3 has a row with id 4, but under "Event".
    EXPECT_EQ(q->getQuestStatusSelectArea(3, "Commontag", 4), nullptr);
    // Past the last quest the level is clamped, so the last area stays open.
    q->setQuestStatusWithJson(json(R"([
      {"questcategory_id": 1, "category_type": "Commontag", "category_id": 1, "quest_level": 12}
    ])"));
    // Level 12 is the highest in the table, so the next level, 13, is brought back to 12, which
    // lies in area 3.
    EXPECT_NE(q->getQuestStatusSelectArea(1, "Commontag", 3), nullptr);
    // The largest int has no successor in its type, so adding one before limiting the value would
    // overflow.
    q->setQuestStatusWithJson(json(R"([
      {"questcategory_id": 1, "category_type": "Commontag", "category_id": 1, "quest_level": 2147483647}
    ])"));
    EXPECT_NE(q->getQuestStatusSelectArea(1, "Commontag", 3), nullptr);
}

// Area, stage and quest number get the different values 2, 3 and 4, so a setter or getter that
// mixes them up shows.
TEST_F(PlayerTest, TheSelectionIsKeptAsWritten) {
    QuestStatusManager* q = QuestStatusManager::sharedInstance();
    q->setSelectQuestCategoryId(1);
    q->setSelectCategoryType("Commontag");
    q->setSelectCategoryId(1);
    q->setSelectAreaNo(2);
    q->setSelectStageNo(3);
    q->setSelectQuestNo(4);
    q->setSelectQuestGradeId(2);
    q->setSelectQuestLevel(11);
    q->setSelectQuestRaidPass("pass");
    // Replaces the progress rows with none; the selected values must survive, since they are not
    // derived from those rows.
    q->setQuestStatusWithJson(json("[]"));  // an answer after the battle
    EXPECT_EQ(q->getSelectQuestCategoryId(), 1);
    EXPECT_EQ(q->getSelectCategoryType(), "Commontag");
    EXPECT_EQ(q->getSelectCategoryId(), 1);
    EXPECT_EQ(q->getSelectAreaNo(), 2);
    EXPECT_EQ(q->getSelectStageNo(), 3);
    EXPECT_EQ(q->getSelectQuestNo(), 4);
    EXPECT_EQ(q->getSelectQuestGradeId(), 2);
    EXPECT_EQ(q->getSelectQuestLevel(), 11);
    EXPECT_EQ(q->getSelectQuestRaidPass(), "pass");
}
