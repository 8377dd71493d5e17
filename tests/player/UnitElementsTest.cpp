// A unit's element dictionaries read the same whenever they are first asked
// for, and once made they are the ones later recomputations write into.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/ForceChipEquipmentManager.h"
#include "Data/ForceChipManager.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "PlayerTestSupport.h"

using player_test::json;
using player_test::PlayerTest;

namespace {

// Gives one text per dictionary in array order, so comparing the results checks order and number
// as well as values. It calls getAttackElements() itself and therefore counts as asking the unit
// for its elements.
std::vector<std::string> elementTexts(Unit* unit) {
    std::vector<std::string> texts;
    for (engine::Ref* object : *unit->getAttackElements()) {
        auto* d = engine::as<engine::Dictionary>(object);
        std::string keys;
        for (const auto& entry : d->entries()) keys += entry.textKey + "=" + d->valueForKey(entry.textKey)->getString() + ";";
        texts.push_back(keys);
    }
    return texts;
}

}  // namespace

// Each unit gets two chips of its own with power 100, and each chip multiplies by 1.1, so element
// 2 goes from 100 to 110 to 121. Element 3 takes the card's own 150. The card also has a row for
// element 9, but the array covers only elements 1 to 5, so its 300 doesn't appear.
TEST_F(PlayerTest, ElementDictionariesReadAlikeWhenAskedEarlyOrLate) {
    // Two attack chips of element 2 on both units; card 5001 has element 3 at 150.
    ForceChipManager::sharedInstance()->initWithJsonValue(json(
        R"([{"id": "c1", "rune_id": 3004, "power": 100}, {"id": "c2", "rune_id": 3004, "power": 100},
            {"id": "c3", "rune_id": 3004, "power": 100}, {"id": "c4", "rune_id": 3004, "power": 100}])"));
    ForceChipEquipmentManager::sharedInstance()->initWithJson(json(
        R"([{"id": "f1", "playercard_id": "early", "playerrune_id": "c1"},
            {"id": "f2", "playercard_id": "early", "playerrune_id": "c2"},
            {"id": "f3", "playercard_id": "late", "playerrune_id": "c3"},
            {"id": "f4", "playercard_id": "late", "playerrune_id": "c4"}])"));
    // The units come after the chips and the equipment, which refer to them by id only.
    UnitManager::sharedInstance()->setUnitDataWithJson(json(
        R"([{"id": "early", "card_id": 5001, "level": 1}, {"id": "late", "card_id": 5001, "level": 1}])"));
    Unit* early = UnitManager::sharedInstance()->getUnitData("early");
    Unit* late = UnitManager::sharedInstance()->getUnitData("late");
    ASSERT_NE(early, nullptr);
    ASSERT_NE(late, nullptr);

    const std::vector<std::string> expected = {
        "damage_rate=100;element_id=1;", "damage_rate=121;element_id=2;", "damage_rate=150;element_id=3;",
        "damage_rate=100;element_id=4;", "damage_rate=100;element_id=5;"};
    // Only the early unit is asked before the recomputations; asking the late one here would
    // defeat the comparison.
    engine::Array* made = early->getAttackElements();
    EXPECT_EQ(elementTexts(early), expected);
    // Recomputing must start from the base values each time. If it multiplied the stored rate
    // again, 121 would become 146 after one call.
    for (int i = 0; i < 3; ++i) {
        early->setStatus();
        late->setStatus();
    }
    EXPECT_EQ(early->getAttackElements(), made);
    EXPECT_EQ(elementTexts(early), expected);
    // The late unit is asked for the first time here, after three recomputations, and must give
    // the same texts.
    EXPECT_EQ(elementTexts(late), expected);
    EXPECT_EQ(late->getAttackElements(), late->getAttackElements());

    // A set array is the one recomputations write into; null stays null.
    auto* own = engine::Array::create();
    // All rates start as "1", which is no expected value, so the later match proves that
    // setStatus() wrote into this array.
    for (int e = 1; e <= 5; ++e) {
        auto* d = engine::Dictionary::create();
        d->setObject(engine::String::create("1"), "damage_rate");
        d->setObject(engine::String::create(std::to_string(e)), "element_id");
        own->addObject(d);
    }
    late->setAttackElements(own);
    late->setStatus();
    EXPECT_EQ(late->getAttackElements(), own);
    EXPECT_EQ(elementTexts(late), expected);
    // An array set to null differs from one not asked for yet: neither setStatus() nor the getter
    // makes a new one.
    late->setAttackElements(nullptr);
    late->setStatus();
    EXPECT_EQ(late->getAttackElements(), nullptr);
}
