/*
 * Loads JSON rows into the unit store and the player's unit list, then checks how the store is
 * filled, searched, drawn from at random and sorted. The store holds Unit objects by server id,
 * while the list holds the dictionaries a sort reorders, so the sorting tests fill both from one
 * array. The store, the list, the parties, the settings and the random source are shared
 * singletons, so the order of calls within a test matters: a seed goes right before the draw it
 * fixes, and asking for a party makes it the current one.
 */
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Deck.h"
#include "Data/DeckManager.h"
#include "Data/Player.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "engine/platform/UserDefault.h"
#include "PlayerTestSupport.h"

using player_test::json;
using player_test::PlayerTest;

namespace {

// Three units whose keys differ in every sort mode (see the expectations).
const char* const kThreeUnits = R"([
  {"id": "a", "card_id": 5002, "level": 5, "skill_level": 1, "exp": 0, "vigility_count": 0, "created_at": 300, "lock": 0},
  {"id": "b", "card_id": 5001, "level": 10, "skill_level": 1, "exp": 0, "vigility_count": 1, "created_at": 100, "lock": 0},
  {"id": "c", "card_id": 5003, "level": 1, "skill_level": 1, "exp": 0, "vigility_count": 0, "created_at": 200, "lock": 0}
])";

// Gives the same dictionaries to the store and to the list. A sort looks up the unit of each
// listed dictionary by id, so filling the list alone would make it refuse to sort.
void loadUnits(const std::string& rows) {
    engine::Array* dictionaries = UnitManager::jsonToCcarray(json(rows));
    UnitManager::sharedInstance()->setUnitData(dictionaries);
    Player::sharedInstance()->setPlayerUnit(dictionaries);
}

// Joins the ids in list order, as in "a,b,c". It reads the list's dictionaries and not the store,
// so it shows what a sort did to the list. The list must be set, since it is dereferenced without
// a check.
std::string order() {
    std::string ids;
    for (engine::Ref* object : *Player::sharedInstance()->getPlayerUnit()) {
        if (!ids.empty()) ids += ",";
        ids += engine::as<engine::Dictionary>(object)->valueForKey("id")->getString();
    }
    return ids;
}

}  // namespace

TEST_F(PlayerTest, JsonRowsBecomeUnitDictionariesOfTexts) {
    engine::Array* rows = UnitManager::jsonToCcarray(json(R"([
      {"id": "u1", "card_id": 5001.9, "level": 3, "skill_level": 2, "exp": 77, "vigility_count": 1,
       "created_at": 1690000000, "lock": 1},
      "junk",
      {"id": 12, "card_id": "5001", "level": null}
    ])"));
    // Three entries give two dictionaries: the bare text "junk" is dropped, and the row after it
    // moves up to index 1.
    ASSERT_EQ(rows->count(), 2u);
    auto* d = engine::as<engine::Dictionary>(rows->objectAtIndex(0));
    EXPECT_EQ(d->valueForKey("id")->getString(), "u1");
    // A fractional number is cut, not rounded: 5001.9 becomes "5001".
    EXPECT_EQ(d->valueForKey("card_id")->getString(), "5001");
    EXPECT_EQ(d->valueForKey("exp")->getString(), "77");
    EXPECT_EQ(d->valueForKey("created_at")->getString(), "1690000000");
    EXPECT_EQ(d->valueForKey("lock")->getString(), "1");
    auto* bad = engine::as<engine::Dictionary>(rows->objectAtIndex(1));
    // A value of the wrong JSON type is not converted: the number 12 gives an empty id, and the
    // text "5001" and the null give "0". The row itself is still kept.
    EXPECT_EQ(bad->valueForKey("id")->getString(), "");
    EXPECT_EQ(bad->valueForKey("card_id")->getString(), "0");
    EXPECT_EQ(bad->valueForKey("level")->getString(), "0");
    // An object in place of an array gives an empty array, not null, so the count can be read
    // straight away.
    EXPECT_EQ(UnitManager::jsonToCcarray(json("{}"))->count(), 0u);
}

TEST_F(PlayerTest, TheStoreIsReplacedWholeAndTheFirstRowOfAnIdStays) {
    UnitManager* units = UnitManager::sharedInstance();
    units->setUnitDataWithJson(json(kThreeUnits));
    EXPECT_EQ(units->getUnitCount(), 3);
    units->setUnitDataWithJson(json(R"([{"id": "z", "card_id": 5001, "level": 1},
                                         {"id": "z", "card_id": 5002, "level": 9}])"));
    // Nothing of the three earlier units is left, and two rows with id "z" make one unit, from the
    // first row (card 5001, not 5002).
    EXPECT_EQ(units->getUnitCount(), 1);
    EXPECT_EQ(units->getUnitData("a"), nullptr);
    EXPECT_EQ(units->getUnitData("z")->getCardId(), 5001);
    // Removing an id that is not held is harmless; a null array is accepted too and leaves the
    // store empty.
    units->removeUnit("nobody");
    units->removeUnit("z");
    EXPECT_EQ(units->getUnitCount(), 0);
    units->setUnitData(nullptr);
    EXPECT_EQ(units->getUnitCount(), 0);
}

TEST_F(PlayerTest, UnitOfACardIsTheFirstInByteWiseIdOrder) {
    UnitManager* units = UnitManager::sharedInstance();
    units->setUnitDataWithJson(json(R"([{"id": "9", "card_id": 5001, "level": 1}, {"id": "10", "card_id": 5001, "level": 1},
                                         {"id": "2", "card_id": 5002, "level": 1}])"));
    // "10" comes before "9" because the character '1' is smaller than '9', although the row of "9"
    // came first. Reading the ids as numbers would pick "9".
    EXPECT_EQ(units->getUnitDataWithCardId(5001)->getUniqueId(), "10");
    EXPECT_EQ(units->getUnitDataWithCardId(4242), nullptr);
}

TEST_F(PlayerTest, RandomPicksUseTheSeededGameSource) {
    UnitManager* units = UnitManager::sharedInstance();
    // With no units a pick gives null, but the list of names is an empty array.
    EXPECT_EQ(units->getRandomUnit(), nullptr);
    EXPECT_EQ(units->getRandomUnit(3), nullptr);
    EXPECT_EQ(units->getRandomUnitListName()->count(), 0u);

    units->setUnitDataWithJson(json(kThreeUnits));
    engine::Random::shared().seed(7);
    Unit* first = units->getRandomUnit();
    // The first draw moved the random source on, so the same seed has to be set again to get the
    // same unit.
    engine::Random::shared().seed(7);
    EXPECT_EQ(units->getRandomUnit(), first);

    // Rarity 3: b and c; with both in the current party there is none.
    std::set<std::string> seen;
    // Forty draws from two candidates: with even picks, the chance of missing one of them is about
    // 1 in 2^39.
    for (int i = 0; i < 40; ++i) seen.insert(units->getRandomUnit(3)->getUniqueId());
    EXPECT_EQ(seen, (std::set<std::string>{"b", "c"}));
    // Asking for party 2 also makes it the current party, and the units in the current party are
    // left out of the picks by rarity.
    Deck* current = DeckManager::sharedInstance()->getDeck(2);
    current->setDeckUnit(0, "b");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(units->getRandomUnit(3)->getUniqueId(), "c");
    current->setDeckUnit(1, "c");
    EXPECT_EQ(units->getRandomUnit(3), nullptr);
    EXPECT_EQ(units->getRandomUnit(1)->getUniqueId(), "a");
    // A party that is not current does not matter.
    DeckManager::sharedInstance()->getDeck(0);
    // Party 0 is current now, so b and c in party 2 can be picked again.
    EXPECT_NE(units->getRandomUnit(3), nullptr);

    // The shuffled names are a permutation, fixed by the seed.
    engine::Random::shared().seed(99);
    engine::Array* names = units->getRandomUnitListName();
    std::vector<std::string> list;
    // The names are copied out so that the second shuffle can be compared with them place by
    // place. The sort further down destroys that order, so it has to come after the comparison.
    for (engine::Ref* o : *names) list.push_back(engine::as<engine::String>(o)->getString());
    engine::Random::shared().seed(99);
    engine::Array* again = units->getRandomUnitListName();
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(engine::as<engine::String>(again->objectAtIndex(i))->getString(), list[i]);
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "c"}));

    units->setUnitDataWithJson(json(R"([{"id": "solo", "card_id": 5001, "level": 1}])"));
    EXPECT_EQ(units->getRandomUnitListName()->count(), 1u);
    EXPECT_EQ(units->getRandomUnit()->getUniqueId(), "solo");
}

TEST_F(PlayerTest, EverySortModeOrdersByItsKey) {
    loadUnits(kThreeUnits);
    DeckManager* decks = DeckManager::sharedInstance();
    // Puts a in two parties, b in one and c in none, which gives "a,b,c" for mode 0.
    decks->getDeck(1)->setDeckUnit(0, "a");
    decks->getDeck(4)->setDeckUnit(2, "a");
    decks->getDeck(0)->setDeckUnit(0, "b");
    decks->getDeck(0);
    // Ties fall back to the larger card id first (c 5003, a 5002, b 5001).
    const char* const expected[22] = {
        "a,b,c",  // 0 parties
        "c,b,a",  // 1 rarity desc (b, c tie)
        "a,c,b",  // 2 rarity asc
        "b,a,c",  // 3 level
        "b,c,a",  // 4 robot attack
        "b,c,a",  // 5 vehicle attack
        "b,c,a",  // 6 robot defence
        "b,c,a",  // 7 vehicle defence
        "b,c,a",  // 8 hit points
        "a,b,c",  // 9 element asc
        "c,b,a",  // 10 robot speed (b, c tie at 1)
        "a,c,b",  // 11 vehicle speed
        "c,b,a",  // 12 robot reach
        "a,c,b",  // 13 vehicle reach
        "c,b,a",  // 14 robot toughness
        "c,b,a",  // 15 vehicle toughness
        "b,c,a",  // 16 vq bonus
        "b,a,c",  // 17 robot weapon asc
        "b,a,c",  // 18 robot protector asc
        "a,c,b",  // 19 newest first
        "b,c,a",  // 20 oldest first
        "c,a,b",  // 21 card id, larger first
    };
    // The list is not reloaded between modes, so each sort starts from the order the previous mode
    // left. Mode 1 starts from "a,b,c" and must still settle the tie of b and c as "c,b".
    for (int mode = 0; mode < 22; ++mode) {
        Player::sharedInstance()->sortUnit(mode);
        EXPECT_EQ(order(), expected[mode]) << "mode " << mode;
        EXPECT_EQ(Player::sharedInstance()->getUnitSortMode(), mode);
        // The fallback of -1 tells a missing setting apart from a stored mode 0.
        EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("sortunitmode", -1), mode);
    }
}

TEST_F(PlayerTest, TheComparisonsAreStrictOnTheirKey) {
    UnitManager::sharedInstance()->setUnitDataWithJson(json(kThreeUnits));
    Unit* a = UnitManager::sharedInstance()->getUnitData("a");
    Unit* b = UnitManager::sharedInstance()->getUnitData("b");
    for (int mode = 0; mode < 22; ++mode) {
        PlayerModel::SortFunction f = PlayerModel::getSortFunction(mode);
        ASSERT_NE(f, nullptr);
        // Standard sorting needs a strict order: a unit is never before itself, and two units are
        // never each before the other. Both answers may be false, which means a tie.
        EXPECT_FALSE(f(a, a)) << mode;
        EXPECT_FALSE(f(a, b) && f(b, a)) << mode;
    }
    // The valid modes are 0 to 21; the numbers just outside give null, not a default comparison.
    EXPECT_EQ(PlayerModel::getSortFunction(-1), nullptr);
    EXPECT_EQ(PlayerModel::getSortFunction(22), nullptr);
    EXPECT_EQ(PlayerModel::getSortFunction(19), &PlayerModel::sortNewDesc);
}

TEST_F(PlayerTest, EqualUnitsKeepAFixedOrderBetweenRefreshes) {
    // Same card, level and time: only the server id tells them apart.
    loadUnits(R"([{"id": "9", "card_id": 5001, "level": 1}, {"id": "10", "card_id": 5001, "level": 1},
                  {"id": "11", "card_id": 5001, "level": 1}])");
    Player::sharedInstance()->sortUnit(19);
    // With all other keys equal, the ids decide byte by byte, so "9" comes last. The second load
    // has the rows in another order and must end the same.
    EXPECT_EQ(order(), "10,11,9");
    loadUnits(R"([{"id": "11", "card_id": 5001, "level": 1}, {"id": "9", "card_id": 5001, "level": 1},
                  {"id": "10", "card_id": 5001, "level": 1}])");
    Player::sharedInstance()->sortUnit(19);
    EXPECT_EQ(order(), "10,11,9");
}

TEST_F(PlayerTest, SortingNeedsAListWhoseUnitsAreAllHeld) {
    PlayerModel* p = Player::sharedInstance();
    // 5 differs from the mode the player holds (19) and from the mode asked for (3), so an
    // unwanted write would show.
    engine::UserDefault::getInstance()->setIntegerForKey("sortunitmode", 5);
    // Absent list: nothing.
    p->sortUnit(3);
    EXPECT_EQ(p->getUnitSortMode(), 19);
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("sortunitmode"), 5);
    // Empty list: the mode is still stored and written.
    p->setPlayerUnit(engine::Array::create());
    p->sortUnit(3);
    EXPECT_EQ(p->getUnitSortMode(), 3);
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("sortunitmode"), 3);
    // A dictionary whose unit is not held: nothing changes.
    loadUnits(kThreeUnits);
    engine::Array* list = p->getPlayerUnit();
    engine::Dictionary* stranger = engine::Dictionary::create();
    stranger->setObject(engine::String::create("ghost"), "id");
    list->addObject(stranger);
    // Mode 21 would put c first, so the unchanged order shows that one unknown id stops the whole
    // sort, and the mode stays at 3.
    p->sortUnit(21);
    EXPECT_EQ(order(), "a,b,c,ghost");
    EXPECT_EQ(p->getUnitSortMode(), 3);
    // A held unit whose server id was changed names no dictionary of the list:
    // the list would lose it, so nothing changes.
    list->removeLastObject();
    Unit* renamed = UnitManager::sharedInstance()->getUnitData("b");
    renamed->setUniqueId("b-renamed");
    p->sortUnit(21);
    EXPECT_EQ(order(), "a,b,c");
    EXPECT_EQ(p->getUnitSortMode(), 3);
    // The id is put back so that the last sort can match the units with their dictionaries again.
    renamed->setUniqueId("b");
    // An unknown mode: nothing.
    p->sortUnit(40);
    EXPECT_EQ(order(), "a,b,c");
    // The list object itself stays.
    p->sortUnit(21);
    // The sort reorders the same array object, so a pointer taken before it stays valid and shows
    // the new order.
    EXPECT_EQ(p->getPlayerUnit(), list);
    EXPECT_EQ(order(), "c,a,b");
}
