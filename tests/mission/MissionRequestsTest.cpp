// Every request of the mission road against its exact text.
#include <gtest/gtest.h>

#include "Data/Deck.h"
#include "Network/MissionRequests.h"
#include "engine/base/Ref.h"

using namespace MissionRequests;

// Whole strings are compared, so the order of the query members counts as well as their values.
// The area path ends at area_no, and the stage path is the same with stage_no added.
TEST(MissionRequests, ClearedAreaAndStagePaths) {
    EXPECT_EQ(clearedAreasPath(1, "Commontag", 1, 2),
              "quest/cleared_areas.json?questcategory_id=1&category_type=Commontag&category_id=1&area_no=2");
    EXPECT_EQ(clearedStagesPath(3, "Commontag", 5, 1, 1),
              "quest/cleared_stages.json?questcategory_id=3&category_type=Commontag&category_id=5&area_no=1&stage_no=1");
    // A category type from the master data cannot add query members.
    EXPECT_EQ(clearedStagesPath(2, "Event&x=1 ", 1, 1, 1),
              "quest/cleared_stages.json?questcategory_id=2&category_type=Event%26x%3d1%20&category_id=1&area_no=1&stage_no=1");
}

// Deck and slot numbers count from 0 in the client and from 1 in the body: deck 2 is sent as "3",
// and slot 0 fills key "1". Unset slots still appear, as empty strings, so the body has five keys.
TEST(MissionRequests, DeckOrganizeBody) {
    Deck* deck = Deck::create();
    deck->setDeckUnit(0, "101");
    deck->setDeckUnit(2, "7\"x");
    EXPECT_EQ(deckOrganizeBody(2, deck),
              R"({"decks":[{"deck_no":"3","playercard_ids":{"1":"101","2":"","3":"7\"x","4":"","5":""}}]})");
    // A null deck is a valid argument and gives five empty slots under the asked number.
    EXPECT_EQ(deckOrganizeBody(0, nullptr),
              R"({"decks":[{"deck_no":"1","playercard_ids":{"1":"","2":"","3":"","4":"","5":""}}]})");
    // No frame loop runs in these tests, so the pool is drained by hand, after the last use of
    // deck.
    engine::AutoreleasePool::getInstance()->clear();
}

TEST(MissionRequests, ApRecoveryBody) {
    EXPECT_EQ(apRecoveryBody("9001"),
              R"({"things":{"Currency":[{"id":"9001","quantity":1,"usetype":1,"options":{"reason":"ap_recovery"}}]}})");
    // The raid preparation's form has no options.
    EXPECT_EQ(apRecoveryBody("9001", false), R"({"things":{"Currency":[{"id":"9001","quantity":1,"usetype":1}]}})");
    engine::AutoreleasePool::getInstance()->clear();
}

TEST(MissionRequests, QuestEnterBody) {
    EXPECT_EQ(questEnterBody(1, "Commontag", 1, 4, 2),
              R"({"questcategory_id":1,"category_type":"Commontag","category_id":1,"quest_level":4,"questgrade_level":2})");
    // The raid body is the plain body with raidbosspass_id added at its end. The two raw literals
    // join into one string without a break.
    EXPECT_EQ(raidQuestEnterBody(6, "Event", 2, 1, 1, "00000001000000000000000a"),
              R"({"questcategory_id":6,"category_type":"Event","category_id":2,"quest_level":1,"questgrade_level":1,)"
              R"("raidbosspass_id":"00000001000000000000000a"})");
    engine::AutoreleasePool::getInstance()->clear();
}
