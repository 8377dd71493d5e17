/*
 * Checks how the stores of presents, facilities and public switches take in the rows of a server
 * answer. The tests work on process-wide singletons, which the PlayerTest fixture empties before
 * and after each one. They feed JSON with repeated keys, missing or wrongly typed fields and
 * elements that are no objects, then read the result back through the getters. The stores treat
 * repeats differently: presents and switches keep the first row of a key, while facilities take
 * the last.
 */
#include <gtest/gtest.h>

#include "Data/PlayerFactory.h"
#include "Data/PresentManager.h"
#include "Data/PublicSwitchManager.h"
#include "engine/base/Log.h"
#include "PlayerTestSupport.h"

using player_test::json;
using player_test::PlayerTest;

// Ids are ordered as text, so "10" and "11" come before "9" because '1' sorts below '9'. Of the
// five elements three remain: the second "9" is a repeat and the bare 7 is no object.
TEST_F(PlayerTest, PresentsByIdInByteWiseOrder) {
    PresentManager* pm = PresentManager::sharedInstance();
    pm->addPresentsWithJson(json(R"([
      {"id": "9", "thing_type": "Card", "thing_id": 5001, "quantity": 1, "summary": "ようこそ", "created_at": 1700000000},
      {"id": "10", "thing_type": "Currency", "thing_id": 2, "quantity": 500.5, "summary": "ボーナス", "created_at": 4102444800},
      {"id": "9", "thing_type": "Item", "thing_id": 1, "quantity": 1, "summary": "", "created_at": 0},
      {"id": "11", "thing_type": null, "thing_id": "x"},
      7
    ])"));
    engine::Array* list = pm->getPresentListAsCcarray();
    ASSERT_EQ(list->count(), 3u);
    EXPECT_EQ(engine::as<Present>(list->objectAtIndex(0))->getId(), "10");
    EXPECT_EQ(engine::as<Present>(list->objectAtIndex(2))->getId(), "9");
    Present* nine = pm->getPresentInfo("9");
    EXPECT_EQ(nine->getThingType(), "Card");  // an existing id keeps its present
    EXPECT_EQ(nine->getThingId(), 5001);
    EXPECT_EQ(nine->getSummary(), "ようこそ");
    // The fraction of 500.5 is dropped. The time 4102444800 is above 2147483647, so it has to pass
    // through without being cut to 32 bits.
    EXPECT_EQ(pm->getPresentInfo("10")->getQuantity(), 500);
    EXPECT_EQ(pm->getPresentInfo("10")->getCreatedAt(), 4102444800L);
    // A null type reads as empty text and the text "x" reads as the number 0; the row itself is
    // kept.
    EXPECT_EQ(pm->getPresentInfo("11")->getThingType(), "");
    EXPECT_EQ(pm->getPresentInfo("11")->getThingId(), 0);
    pm->removePresent("10");
    // Removing an unknown id changes nothing, so one of the three presents is gone and two are
    // left.
    pm->removePresent("nope");
    EXPECT_EQ(pm->getPresentList().size(), 2u);
    pm->removePresentList();
    EXPECT_EQ(pm->getPresentListAsCcarray()->count(), 0u);
}

TEST_F(PlayerTest, FacilitiesByFactoryId) {
    PlayerFactory* pf = PlayerFactory::sharedInstance();
    // With no row for id 3 the caller gets a default factory, not null: its level is 1 and its own
    // factory id stays 0, not the 3 asked for. Asking again gives the same object.
    Factory* f3 = pf->getFactoryWithId(3);
    EXPECT_EQ(f3->getLevel(), 1);
    EXPECT_EQ(f3->getFactoryId(), 0);
    EXPECT_EQ(pf->getFactoryWithId(3), f3);

    pf->initWithJson(json(R"([{"id": "a", "factory_id": 1, "level": 4}, {"id": "b", "factory_id": 2},
                               {"id": "c", "factory_id": 1, "level": 9}, "junk"])"));
    // Rows "a" and "c" share factory id 1 and "junk" is skipped, which leaves two. Row "b" has no
    // level and gets 1.
    EXPECT_EQ(pf->getFactories()->count(), 2u);
    EXPECT_EQ(pf->getFactoryWithId(1)->getLevel(), 9);  // a later row of one id replaces
    EXPECT_EQ(pf->getFactoryWithId(2)->getLevel(), 1);
    EXPECT_EQ(pf->getFactoryWithId(2)->getId(), "b");
    // Loading an answer also drops the default factory given out for id 3, so pointers from before
    // initWithJson must not be used after it.
    EXPECT_NE(pf->getFactoryWithId(3), f3);

    // The capture has to exist before the call whose message it should catch.
    engine::Log::Capture log;
    pf->initWithJson(json("[]"));
    EXPECT_EQ(pf->getFactories()->count(), 0u);
    EXPECT_TRUE(log.contains("Factory::initWithJson() array is empty."));
}

// An entry is public when its type is "public" and its android text differs from the host's bundle
// version. For "1.2.0", category 8 names that version and is not public, while category 7 names
// "1.1.0" and is. The ios text "9.9" of category 8 plays no part in the answer.
TEST_F(PlayerTest, PublicSwitchesHideEntriesOnlyWhenPublicForAnotherVersion) {
    PublicSwitchManager* ps = PublicSwitchManager::sharedInstance();
    m_host.bundleVersionValue = "1.2.0";
    EXPECT_FALSE(ps->isPublic(7));
    EXPECT_TRUE(ps->initWithJson(json(R"([
      {"id": "s1", "publiccategory_id": 8, "publictype": "public", "ios": "9.9", "android": "1.2.0"},
      {"id": "s2", "publiccategory_id": 7, "publictype": "public", "ios": "", "android": "1.1.0"},
      {"id": "s3", "publiccategory_id": 7, "publictype": "limited", "android": "1.1.0"},
      {"id": "s4", "publiccategory_id": 9, "publictype": "private", "android": ""},
      {"id": "s5", "publiccategory_id": 10, "publictype": "limited", "android": ""},
      {"id": "s6", "publiccategory_id": 11, "publictype": 2},
      "junk"
    ])")));
    EXPECT_FALSE(ps->isPublic(8));  // names this version
    EXPECT_TRUE(ps->isPublic(7));   // the first row of category 7 stays
    EXPECT_EQ(ps->getPublicSwitch(7)->getId(), "s2");
    // The texts "private" and "limited" both read as type 1; a number in place of the text gives
    // 0.
    EXPECT_EQ(ps->getPublicSwitch(9)->getType(), 1);
    EXPECT_EQ(ps->getPublicSwitch(10)->getType(), 1);
    EXPECT_EQ(ps->getPublicSwitch(11)->getType(), 0);
    EXPECT_EQ(ps->getPublicSwitch(8)->getVersion_iOS(), "9.9");
    EXPECT_FALSE(ps->isPublic(9));
    EXPECT_FALSE(ps->isPublic(11));
    EXPECT_EQ(ps->getPublicSwitch(12), nullptr);
    m_host.bundleVersionValue = "1.3.0";
    // The host's version is read at each question: category 8 turns public without loading the
    // rows again.
    EXPECT_TRUE(ps->isPublic(8));
    // Not an array: false and the switches stay.
    EXPECT_FALSE(ps->initWithJson(json(R"({"id": "s9"})")));
    EXPECT_NE(ps->getPublicSwitch(7), nullptr);
    // An empty array is still an array, so the call succeeds and removes the switches.
    EXPECT_TRUE(ps->initWithJson(json("[]")));
    EXPECT_EQ(ps->getPublicSwitch(7), nullptr);
}
