/*
 * Checks parties of units from the single slot up to the manager that holds seven of them. Rows
 * travel from JSON through jsonToCcarray into an array of dictionaries, and initWithArray places
 * them in the slots, counting from one in the rows and from zero in the code. The bonus and the
 * random fill also read the units in UnitManager, so those tests load units first. The random fill
 * draws on the shared generator, which has to be seeded again before each draw that should repeat.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Deck.h"
#include "Data/DeckManager.h"
#include "Data/UnitManager.h"
#include "PlayerTestSupport.h"

using player_test::json;
using player_test::PlayerTest;

namespace {

// Joins the five slots with bars, leaving an empty slot as nothing between them: x in slot 0 and y
// in slot 4 give x||||y.
std::string slots(const Deck* deck) {
    std::string out;
    for (int i = 0; i < 5; ++i) out += (i ? "|" : "") + deck->getDeckUnit(i);
    return out;
}

// Both numbers are texts that count from one, so deck 2 with number 5 ends in getDeck(1), slot 4.
engine::Dictionary* row(const char* deckNo, const char* no, const char* id) {
    engine::Dictionary* d = engine::Dictionary::create();
    d->setObject(engine::String::create(deckNo), "deck_no");
    d->setObject(engine::String::create(no), "no");
    d->setObject(engine::String::create(id), "playercard_id");
    return d;
}

}  // namespace

TEST_F(PlayerTest, APartyHasFiveSlots) {
    Deck* deck = Deck::create();
    EXPECT_EQ(deck->count(), 0);
    deck->setDeckUnit(0, "x");
    deck->setDeckUnit(4, "y");
    deck->setDeckUnit(5, "ignored");
    deck->setDeckUnit(-1, "ignored");
    EXPECT_EQ(slots(deck), "x||||y");
    EXPECT_EQ(deck->getDeckUnit(7), "");
    EXPECT_EQ(deck->count(), 2);
    // The result is the slot's index, with 100 for not found. A hit in slot 0 gives 0, so the
    // result cannot be used as a yes or no.
    EXPECT_EQ(deck->isDeckUnit("y"), 4);
    EXPECT_EQ(deck->isDeckUnit(""), 1);  // the empty text matches an empty slot
    EXPECT_EQ(deck->isDeckUnit("z"), 100);
    deck->removeDeckUnit(0);
    EXPECT_EQ(deck->isDeckUnit("x"), 100);
    for (int i = 0; i < 5; ++i) deck->setDeckUnit(i, "u" + std::to_string(i));
    EXPECT_EQ(deck->isDeckUnit(""), 100);
    deck->removeAllDeckUnit();
    EXPECT_EQ(deck->count(), 0);
}

TEST_F(PlayerTest, TheManagerHoldsSevenPartiesAndTheCurrentOne) {
    DeckManager* decks = DeckManager::sharedInstance();
    EXPECT_EQ(decks->getUnitCount(), 0);
    EXPECT_EQ(decks->getCurrentDeckIndex(), 0);
    // getDeck also makes the party it returns the current one, so the loop leaves the index at 6.
    // An index outside 0 to 6 gives null and does not move it.
    for (int i = 0; i < 7; ++i) EXPECT_NE(decks->getDeck(i), nullptr);
    EXPECT_EQ(decks->getCurrentDeckIndex(), 6);
    EXPECT_EQ(decks->getDeck(7), nullptr);
    EXPECT_EQ(decks->getDeck(-1), nullptr);
    EXPECT_EQ(decks->getCurrentDeckIndex(), 6);

    engine::Array* rows = engine::Array::create();
    rows->addObject(row("2", "5", "abc"));
    rows->addObject(row("5", "1", "abc"));
    rows->addObject(row("1", "1", "first"));
    rows->addObject(row("1", "1", "second"));  // a later row overwrites
    rows->addObject(row("8", "1", "bad deck"));
    rows->addObject(row("0", "1", "bad deck"));
    rows->addObject(row("1", "6", "bad slot"));
    rows->addObject(row("x", "y", "junk"));
    rows->addObject(engine::String::create("not a row"));
    // Rows with a bad deck, a bad slot or no dictionary at all are skipped, and the call still
    // reports success.
    EXPECT_TRUE(decks->initWithArray(rows));
    EXPECT_EQ(decks->getDeck(1)->getDeckUnit(4), "abc");
    EXPECT_EQ(decks->getDeck(0)->getDeckUnit(0), "second");
    EXPECT_EQ(decks->getOrganaizedDeckList("abc"), (std::vector<int>{1, 4}));
    EXPECT_EQ(decks->getOrganaizedDeckList("none"), std::vector<int>{});
    // Three filled slots: abc in two parties and second in one, as the overwritten first no longer
    // counts. Removing abc clears both of its slots and leaves 1.
    EXPECT_EQ(decks->getUnitCount(), 3);
    decks->removeUnit("abc");
    EXPECT_EQ(decks->getUnitCount(), 1);
    EXPECT_TRUE(decks->initWithArray(nullptr));
    EXPECT_EQ(decks->getUnitCount(), 0);
}

TEST_F(PlayerTest, PartyRowsFromJson) {
    engine::Array* rows = DeckManager::jsonToCcarray(json(R"([
      {"deck_no": 1, "no": 1, "playercard_id": "u1"},
      {"deck_no": 1, "no": 2, "playercard_id": null},
      {"deck_no": 1, "no": 3},
      {"deck_no": 2.0, "no": 5, "playercard_id": 44}
    ])"));
    ASSERT_EQ(rows->count(), 4u);
    auto* last = engine::as<engine::Dictionary>(rows->objectAtIndex(3));
    // A number such as 2.0 becomes the text 2, without a fraction, but a unit key sent as the
    // number 44 becomes empty.
    EXPECT_EQ(last->valueForKey("deck_no")->getString(), "2");
    EXPECT_EQ(last->valueForKey("playercard_id")->getString(), "");
    DeckManager::sharedInstance()->initWithArray(rows);
    EXPECT_EQ(slots(DeckManager::sharedInstance()->getDeck(0)), "u1||||");
    EXPECT_EQ(DeckManager::jsonToCcarray(json("7"))->count(), 0u);
}

TEST_F(PlayerTest, BonusVqSumsTheHeldUnits) {
    UnitManager::sharedInstance()->setUnitDataWithJson(json(R"([
      {"id": "a", "card_id": 5001, "level": 1, "vigility_count": 3}, {"id": "b", "card_id": 5002, "level": 1}
    ])"));
    Deck* deck = Deck::create();
    deck->setDeckUnit(0, "a");
    deck->setDeckUnit(2, "b");
    deck->setDeckUnit(3, "ghost");
    // The key ghost belongs to no held unit and adds nothing, so the sum stays at 75.
    EXPECT_EQ(deck->getBonusVq(), 65 + 10);
}

TEST_F(PlayerTest, RandomPartyFillsOnlyEmptySlotsWithUnitsNotYetInIt) {
    UnitManager::sharedInstance()->setUnitDataWithJson(json(R"([
      {"id": "X", "card_id": 5001, "level": 1}, {"id": "Y", "card_id": 5001, "level": 1},
      {"id": "Z", "card_id": 5001, "level": 1}
    ])"));
    // Whatever the shuffle, no unit sits twice and slot 0 is kept; a slot
    // only looks at the shuffled entries from its own index onwards, so it
    // may stay empty.
    for (long seed = 1; seed <= 20; ++seed) {
        engine::Random::shared().seed(seed);
        Deck* deck = Deck::create();
        deck->setDeckUnit(0, "X");
        deck->setRandomDeck();
        EXPECT_EQ(deck->getDeckUnit(0), "X");
        // Slot 1 sees entries 1 and 2, and X can be only one of them, so it is filled. With the
        // shuffle Y, X, Z it takes Z, and slot 2 finds only Z and stays empty: two units in all.
        EXPECT_GE(deck->count(), 2) << seed;
        for (int i = 1; i < 5; ++i) {
            std::string id = deck->getDeckUnit(i);
            if (!id.empty()) {
                EXPECT_EQ(deck->isDeckUnit(id), i) << seed;
            }
        }
        EXPECT_EQ(deck->getDeckUnit(3), "");
        EXPECT_EQ(deck->getDeckUnit(4), "");
    }
    // The slot's own entry onwards: with the shuffle [X, Y, Z] slot 1 takes Y, slot 2 Z.
    for (long seed = 1; seed <= 200; ++seed) {
        engine::Random::shared().seed(seed);
        engine::Array* names = UnitManager::sharedInstance()->getRandomUnitListName();
        std::string shuffled;
        for (engine::Ref* o : *names) shuffled += engine::as<engine::String>(o)->getString();
        if (shuffled != "XYZ") continue;
        // Listing the names used up random numbers; seeding again makes the fill meet the same
        // shuffle.
        engine::Random::shared().seed(seed);
        Deck* deck = Deck::create();
        deck->setDeckUnit(0, "X");
        deck->setRandomDeck();
        EXPECT_EQ(slots(deck), "X|Y|Z||");
        engine::Random::shared().seed(seed);
        Deck* other = Deck::create();
        other->setDeckUnit(3, "X");  // entry 0 is already in slot 3
        other->setRandomDeck();
        // Slot 0 skips X and takes Y, slot 1 skips Y and takes Z, and slot 2 sees only Z, already
        // placed.
        EXPECT_EQ(slots(other), "Y|Z||X|");
        return;
    }
    FAIL() << "no seed gave the shuffle XYZ";
}
