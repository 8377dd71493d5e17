/*
 * Loads JSON answers and a few hand-built engine objects into the shared stores for currencies,
 * items, chips, weapons and fittings, then reads them back through the getters. The stores are
 * singletons that keep their rows between calls, so each group of expectations rests on the load
 * before it and statement order matters. The fitting tests fill the chip or weapon store first,
 * because a fitting row holds only ids while the kind that isEquip compares sits with the owned
 * object. Rejected input is followed by a second look at the count, to show that the old rows
 * stayed.
 */
#include <string>

#include <gtest/gtest.h>

#include "Data/CurrencyManager.h"
#include "Data/ForceChipEquipmentManager.h"
#include "Data/ForceChipManager.h"
#include "Data/ItemManager.h"
#include "Data/WeaponEquipmentManager.h"
#include "Data/WeaponManager.h"
#include "PlayerTestSupport.h"

using player_test::json;
using player_test::PlayerTest;

namespace {

// Joins the texts with commas so that a whole list, order included, can be compared in one
// expectation. The array must not be null and must hold only Strings, since the cast result is
// used unchecked. An empty array gives "".
std::string texts(engine::Array* array) {
    std::string out;
    for (engine::Ref* o : *array) {
        // The comma depends on text already written, not on the position: an empty last element
        // shows as a trailing comma, but an empty first one leaves no trace.
        if (!out.empty()) out += ",";
        out += engine::as<engine::String>(o)->getString();
    }
    return out;
}

// One row of currency type 1, the type that getZeltCoinQuantity reads.
std::string coins(int quantity) {
    return R"([{"id": "r1", "currency_id": 1, "quantity": )" + std::to_string(quantity) + "}]";
}

}  // namespace

TEST_F(PlayerTest, CurrenciesByTypeWithTheCoinDisplayCap) {
    CurrencyManager* c = CurrencyManager::sharedInstance();
    // Above, at and just below the cap, then zero. Only 100000 is changed, to 99999.
    struct Case {
        int quantity, shown;
    } cases[] = {{100000, 99999}, {99999, 99999}, {99998, 99998}, {0, 0}};
    for (const Case& k : cases) {
        EXPECT_TRUE(c->initWithJsonValue(json(coins(k.quantity))));
        EXPECT_EQ(c->getZeltCoinQuantity(), k.shown) << k.quantity;
        // The cap belongs to the coin getter alone; the stored quantity stays whole, so 100000
        // reads back here.
        EXPECT_EQ(c->getCurrencyQuantity(1), k.quantity);
    }
    // Rows for types 2, 4 and 5 only, with two rows of type 2 and a repeated id, so that each
    // tie-breaking rule has a case.
    c->initWithJsonValue(json(R"([{"id": "r9", "currency_id": 2, "quantity": 250000},
                                  {"id": "r10", "currency_id": 2, "quantity": 7},
                                  {"id": "r4", "currency_id": 4, "quantity": 12},
                                  {"id": "r4", "currency_id": 5, "quantity": 99},
                                  {"id": "r5", "currency_id": 5, "quantity": 3}])"));
    // Of two rows of one type, the first in byte-wise id order ("r10" < "r9").
    EXPECT_EQ(c->getGoldQuantity(), 7);
    EXPECT_EQ(c->getCurrencyUniqueId(2), "r10");
    EXPECT_EQ(c->getMaterialQuantity(), 12);
    // The repeated id "r4" kept its first row.
    EXPECT_EQ(c->getSkilStoneQuantity(), 3);
    EXPECT_EQ(c->getMedalQuantity(), 0);
    // A type without a row gives an empty id and a null object, so callers of getCurrency have to
    // check for null.
    EXPECT_EQ(c->getCurrencyUniqueId(3), "");
    EXPECT_EQ(c->getCurrency(3), nullptr);
    EXPECT_EQ(c->getZeltCoinQuantity(), 0);
    // Replaced wholesale from a list; a value that is no list leaves the store.
    c->initWithJsonValue(json(R"([{"id": "x", "currency_id": "1", "quantity": null}, 5, null])"));
    // The bare 5 and null are skipped, while the object is kept although its currency_id is a text
    // and its quantity is null.
    EXPECT_EQ(c->getCurrencyList().size(), 1u);
    EXPECT_EQ(c->getGoldQuantity(), 0);
    EXPECT_FALSE(c->initWithJsonValue(json(R"({"not": "an array"})")));
    EXPECT_EQ(c->getCurrencyList().size(), 1u);
}

TEST_F(PlayerTest, ItemStacksInAnswerOrder) {
    ItemManager* items = ItemManager::sharedInstance();
    // "i2" comes before "i1" on purpose: it tells answer order from id order, which the currency
    // store uses instead.
    EXPECT_TRUE(items->initWithJson(json(R"([{"id": "i2", "item_id": 1004001, "quantity": 5},
                                             {"id": "i1", "item_id": 1004001, "quantity": 9},
                                             {"id": "i3", "item_id": 4001, "quantity": 2.8}])")));
    EXPECT_EQ(items->getItemList().size(), 3u);
    EXPECT_EQ(items->getQuantity(1004001), 5);  // the first stack, not the sum
    EXPECT_EQ(items->getItemData(1004001)->getUniqueId(), "i2");
    // The fraction is cut, not rounded: 2.8 becomes 2.
    EXPECT_EQ(items->getQuantity(4001), 2);
    EXPECT_EQ(items->getQuantity(1), 0);
    EXPECT_EQ(items->getItemData(1), nullptr);
    // Not an array: false and no change.
    EXPECT_FALSE(items->initWithJson(json("null")));
    // A single row outside a list is refused as well; it is not taken as a list of one.
    EXPECT_FALSE(items->initWithJson(json(R"({"id": "i9"})")));
    EXPECT_EQ(items->getItemList().size(), 3u);
    // An empty array empties the store.
    EXPECT_TRUE(items->initWithJson(json("[]")));
    EXPECT_TRUE(items->getItemList().empty());
    // Puts a row back first, since clearing an already empty store would prove nothing.
    items->initWithJson(json(R"([{"id": "i1", "item_id": 1, "quantity": 1}])"));
    EXPECT_TRUE(items->initWithArray(engine::Array::create()));
    EXPECT_TRUE(items->getItemList().empty());
}

TEST_F(PlayerTest, ForceChipsAndWeaponsByServerId) {
    ForceChipManager* chips = ForceChipManager::sharedInstance();
    // The second "c1" differs in rune_id and power, so the values read below show that the first
    // row of an id wins.
    chips->initWithJsonValue(json(R"([{"id": "c1", "rune_id": 3001, "level": 4, "power": 120, "power_max": 500,
                                       "updated_at": 1700000000},
                                      {"id": "c1", "rune_id": 3002, "power": 1},
                                      {"id": "c2", "rune_id": 3002, "updated_at": 5000000000}])"));
    EXPECT_EQ(chips->getCount(), 2);
    ForceChip* c1 = chips->getForceChip("c1");
    ASSERT_NE(c1, nullptr);
    EXPECT_EQ(c1->getForceChipId(), 3001);
    // The rarity comes from the JSON member "level".
    EXPECT_EQ(c1->getRarity(), 4);
    EXPECT_EQ(c1->getPower(), 120);
    EXPECT_EQ(c1->getPowerLimit(), 500);
    EXPECT_EQ(c1->getUpdatedAt(), 1700000000);
    // 5000000000 does not fit in 32 bits and is clamped to the largest int.
    EXPECT_EQ(chips->getForceChip("c2")->getUpdatedAt(), 2147483647);
    EXPECT_EQ(chips->getForceChip("c3"), nullptr);
    EXPECT_EQ(chips->getForceChipList().size(), 2u);
    // An empty engine array reports success yet leaves both chips, unlike in ItemManager; the
    // empty JSON list below does clear them.
    EXPECT_TRUE(chips->initWithArray(engine::Array::create()));
    EXPECT_EQ(chips->getCount(), 2);
    chips->initWithJsonValue(json("[]"));
    EXPECT_EQ(chips->getCount(), 0);

    // The dictionary route receives its numbers as texts and parses them.
    engine::Dictionary* d = engine::Dictionary::create();
    d->setObject(engine::String::create("3005"), "rune_id");
    d->setObject(engine::String::create("250"), "power");
    d->setObject(engine::String::create("9"), "level");
    ForceChip* fromTexts = ForceChip::createWithDictionary(d);
    EXPECT_EQ(fromTexts->getForceChipId(), 3005);
    EXPECT_EQ(fromTexts->getPower(), 250);
    // The "level" text set above does not reach the rarity on this route, unlike in the JSON one.
    EXPECT_EQ(fromTexts->getRarity(), 0);

    WeaponManager* weapons = WeaponManager::sharedInstance();
    weapons->initWithJsonValue(json(R"([{"id": "w1", "passiveskill_id": 7001, "level": 3},
                                        {"id": "w2", "passiveskill_id": 7002}])"));
    EXPECT_EQ(weapons->getWeaponCount(), 2);
    EXPECT_EQ(weapons->getWeapon("w1")->getWeaponId(), 7001);
    EXPECT_EQ(weapons->getWeapon("w1")->getLevel(), 3);
    // "w2" has no level member, which reads as 0.
    EXPECT_EQ(weapons->getWeapon("w2")->getLevel(), 0);
    EXPECT_EQ(weapons->getWeapon("w1")->getAcquisitionDate(), 0);
    EXPECT_EQ(weapons->getWeaponList().size(), 2u);
    weapons->removeWeaponList();
    EXPECT_EQ(weapons->getWeapon("w1"), nullptr);
}

TEST_F(PlayerTest, ChipFittingsAnswerWhoCarriesWhat) {
    // A and B share kind 7 and C is kind 8. Without these rows isEquip would have no kinds to
    // compare.
    ForceChipManager::sharedInstance()->initWithJsonValue(json(R"([
      {"id": "A", "rune_id": 7, "power": 1}, {"id": "B", "rune_id": 7, "power": 1}, {"id": "C", "rune_id": 8, "power": 1}
    ])"));
    ForceChipEquipmentManager* fit = ForceChipEquipmentManager::sharedInstance();
    // "ghost" is fitted but not owned, and f4 has members of the wrong kind. Both rows are still
    // stored.
    EXPECT_TRUE(fit->initWithJson(json(R"([
      {"id": "f1", "playercard_id": "u1", "playerrune_id": "A"},
      {"id": "f2", "playercard_id": "u2", "playerrune_id": "C"},
      {"id": "f3", "playercard_id": "u1", "playerrune_id": "ghost"},
      {"id": "f4", "playercard_id": 5, "playerrune_id": null}
    ])")));
    EXPECT_EQ(fit->count(), 4);
    // The trailing comma is f4, whose null chip id was read as an empty text.
    EXPECT_EQ(texts(fit->getChipList()), "A,C,ghost,");
    EXPECT_EQ(texts(fit->getChipListUnit("u1")), "A,ghost");
    EXPECT_EQ(texts(fit->getChipListUnit("nobody")), "");
    // Counts fitting rows, so the unowned "ghost" is included.
    EXPECT_EQ(fit->countUnitEquip("u1"), 2);
    EXPECT_EQ(fit->countUnitEquip("u3"), 0);
    EXPECT_EQ(fit->getEquipUnit("C"), "u2");
    // getEquipUnit matches the exact chip id, so B has no carrier here although isEquip accepts it
    // for u1 by kind.
    EXPECT_EQ(fit->getEquipUnit("B"), "");
    EXPECT_TRUE(fit->isEquip("u1", "A"));
    EXPECT_TRUE(fit->isEquip("u1", "B"));   // same kind (7) as A
    EXPECT_FALSE(fit->isEquip("u1", "C"));  // kind 8
    // The id is fitted to u1, but no owned chip gives it a kind, so there is nothing to match.
    EXPECT_FALSE(fit->isEquip("u1", "ghost"));
    EXPECT_FALSE(fit->isEquip("u3", "A"));
    // Not an array: false and no change.
    EXPECT_FALSE(fit->initWithJson(json(R"("x")")));
    EXPECT_EQ(fit->count(), 4);
    fit->initWithJson(json("[]"));
    EXPECT_EQ(fit->count(), 0);
    EXPECT_EQ(fit->countUnitEquip("u1"), 0);
}

TEST_F(PlayerTest, WeaponFittingsAnswerWhoCarriesWhat) {
    // The same layout as for chips: W1 and W2 are kind 70, W3 is kind 71.
    WeaponManager::sharedInstance()->initWithJsonValue(json(R"([
      {"id": "W1", "passiveskill_id": 70}, {"id": "W2", "passiveskill_id": 70}, {"id": "W3", "passiveskill_id": 71}
    ])"));
    WeaponEquipmentManager* fit = WeaponEquipmentManager::sharedInstance();
    EXPECT_TRUE(fit->initWithJson(json(R"([
      {"id": "g1", "playercard_id": "u1", "playerpassiveskill_id": "W1"},
      {"id": "g2", "playercard_id": "u2", "playerpassiveskill_id": "W3"}
    ])")));
    EXPECT_EQ(texts(fit->getWeaponList()), "W1,W3");
    EXPECT_EQ(texts(fit->getWeaponListUnit("u2")), "W3");
    EXPECT_EQ(fit->getEquipUnit("W1"), "u1");
    EXPECT_EQ(fit->getEquipUnit("W2"), "");
    // W2 itself is not fitted; u1 carries W1 of the same kind, and that is enough.
    EXPECT_TRUE(fit->isEquip("u1", "W2"));
    EXPECT_FALSE(fit->isEquip("u1", "W3"));
    EXPECT_FALSE(fit->isEquip("u1", "nope"));
    // Even an empty object is refused, because only a list may replace the fittings.
    EXPECT_FALSE(fit->initWithJson(json("{}")));
    EXPECT_EQ(fit->count(), 2);
}
