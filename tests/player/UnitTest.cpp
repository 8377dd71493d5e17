/*
 * Makes units from JSON rows and checks the values derived from them: stats by level, limits by
 * rank, the effect of fitted chips, the records of the two forms, and the leader. The helpers
 * write the JSON, fill the chip stores and replace the unit store. A unit's stats are reckoned
 * when it is made, so chips have to be held and fitted first; later changes need setStatus. The
 * expected numbers rest on the master data the fixture provides for cards 5001, 5002 and 5003 and
 * for the chips.
 */
#include <string>

#include <gtest/gtest.h>

#include "Data/ForceChipEquipmentManager.h"
#include "Data/ForceChipManager.h"
#include "Data/Player.h"
#include "Data/SQLiteManager.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Data/UnitTransformationManager.h"
#include "Data/UnitTransformations.h"
#include "PlayerTestSupport.h"

using player_test::json;
using player_test::PlayerTest;

namespace {

// Gives one JSON object without the outer brackets, so that callers can join several with commas.
// The id is pasted in without escaping, so it must not contain quotes or backslashes.
std::string unitRow(const std::string& id, int card, int level, int vigility, long createdAt = 0) {
    return "{\"id\": \"" + id + "\", \"card_id\": " + std::to_string(card) + ", \"level\": " + std::to_string(level) +
           ", \"skill_level\": 1, \"exp\": 0, \"vigility_count\": " + std::to_string(vigility) +
           ", \"created_at\": " + std::to_string(createdAt) + ", \"lock\": 0}";
}

// Holds chips (server id -> master chip id and power) and fits them to the unit.
void fitChips(const std::string& unitId, const std::vector<std::pair<int, int>>& chips) {
    std::string runes = "[", fittings = "[";
    for (std::size_t i = 0; i < chips.size(); ++i) {
        // Ids come from the position (c0 with f0, c1 with f1), so the same master chip listed
        // twice becomes two held chips with a fitting each.
        std::string chipId = "c" + std::to_string(i);
        if (i) {
            runes += ",";
            fittings += ",";
        }
        runes += "{\"id\": \"" + chipId + "\", \"rune_id\": " + std::to_string(chips[i].first) +
                 ", \"level\": 1, \"power\": " + std::to_string(chips[i].second) + ", \"power_max\": 1000}";
        fittings += "{\"id\": \"f" + std::to_string(i) + "\", \"playercard_id\": \"" + unitId +
                    "\", \"playerrune_id\": \"" + chipId + "\"}";
    }
    // Both stores are replaced, so an earlier case's chips do not carry over, and an empty list of
    // chips leaves "[]" in both. The fittings name their unit by id, so the unit need not exist
    // yet.
    ForceChipManager::sharedInstance()->initWithJsonValue(json(runes + "]"));
    ForceChipEquipmentManager::sharedInstance()->initWithJson(json(fittings + "]"));
}

// Replaces the whole unit store with this one unit, so a pointer from an earlier call must not be
// used afterwards. Call fitChips first if the unit is to have chips.
Unit* makeUnit(const std::string& id, int card, int level, int vigility) {
    UnitManager::sharedInstance()->setUnitDataWithJson(json("[" + unitRow(id, card, level, vigility) + "]"));
    return UnitManager::sharedInstance()->getUnitData(id);
}

// Elements count from 1 and the array from 0, hence the minus one. An entry that is no dictionary
// gives "?", which fails the comparison instead of crashing the test.
std::string rate(Unit* unit, int element) {
    auto* d = engine::as<engine::Dictionary>(unit->getAttackElements()->objectAtIndex(element - 1));
    return d ? d->valueForKey("damage_rate")->getString() : "?";
}

}  // namespace

TEST_F(PlayerTest, LevelFormulaInSinglePrecision) {
    // Rarity 3 gives the divisor 3 * 9 + 20 = 47, so the value is 1000 + 9 * (1000 / 47) =
    // 1191.49, cut to 1191. Level 1 adds nothing, and base 800 gives 953.19, cut to 953.
    EXPECT_EQ(Unit::levelFormula(1000, 3, 10), 1191);
    EXPECT_EQ(Unit::levelFormula(1000, 3, 1), 1000);
    EXPECT_EQ(Unit::levelFormula(800, 3, 10), 953);
    EXPECT_EQ(Unit::levelFormula(0, 3, 99), 0);
    // Absurd levels saturate instead of overflowing.
    EXPECT_EQ(Unit::levelFormula(1000, 3, 2147483647), 2147483647);
    // The lowest int is written as a subtraction because 2147483648 does not fit an int. The true
    // result lies far below the int range, so just its sign is checked.
    EXPECT_LT(Unit::levelFormula(1000, 3, -2147483647 - 1), 0);
}

TEST_F(PlayerTest, LevelFormulaCasesWhereDoublePrecisionGivesAnotherValue) {
    // value = B + (L - 1) * (B / (R * 9 + 20)) in single precision, truncated; the
    // same sum in double precision lands on the other side of a whole number.
    struct Case {
        // In each case level - 1 is a multiple of the divisor, so the exact answer is a whole
        // number and the smallest rounding error decides. Base 254 at rarity 1 and level 88 gives
        // 254 + 87 * (254 / 29) = 1016, but single precision falls just short and is cut to 1015.
        int base, rarity, level, single, inDouble;
    } cases[] = {
        {254, 1, 88, 1015, 1016}, {249, 1, 88, 995, 996}, {127, 1, 88, 507, 508}, {470, 1, 88, 1879, 1880},
        {124, 1, 88, 496, 495},   {243, 1, 88, 972, 971}, {255, 1, 88, 1020, 1019},
        {155, 2, 77, 465, 464},   {159, 2, 77, 476, 477},
    };
    for (const Case& c : cases) {
        double b = c.base;
        double exact = b + (c.level - 1) * (b / (c.rarity * 9 + 20));
        // Checks the case itself first: if double precision did not give the other value here, the
        // case would prove nothing about single precision.
        ASSERT_EQ(static_cast<int>(exact), c.inDouble) << c.base << "," << c.rarity << "," << c.level;
        EXPECT_EQ(Unit::levelFormula(c.base, c.rarity, c.level), c.single)
            << c.base << "," << c.rarity << "," << c.level;
    }
}

TEST_F(PlayerTest, AUnitReadsItsDictionaryAndDerivesItsStats) {
    UnitManager::sharedInstance()->setUnitDataWithJson(
        json("[{\"id\": \"u1\", \"card_id\": 5001, \"level\": 10, \"skill_level\": 3, \"exp\": 55, "
             "\"vigility_count\": 2, \"created_at\": 1690000000, \"lock\": 1}]"));
    Unit* u = UnitManager::sharedInstance()->getUnitData("u1");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->getUniqueId(), "u1");
    EXPECT_EQ(u->getCardId(), 5001);
    EXPECT_EQ(u->getbaseCardId(), 5001);
    EXPECT_EQ(u->getLevel(), 10);
    EXPECT_EQ(u->getSkillLevel(), 3);
    EXPECT_EQ(u->getVigilityCount(), 2);
    EXPECT_EQ(u->getAddDate(), 1690000000);
    EXPECT_TRUE(u->getLock());
    // Rank 2 adds 5 levels per rank to the card's 40. The VQ bonus below grows the same way, 50 +
    // 2 * 5 = 60.
    EXPECT_EQ(u->getMaxLevel(), 50);
    EXPECT_EQ(u->getHp(), 1191);
    EXPECT_EQ(u->getVehicleAttack(), 1191);
    EXPECT_EQ(u->getRobotAttack(), 953);
    // Each stat goes through the level formula from its own base and is cut separately: 500 gives
    // 595.7 and so 595, and 400 gives 476.6 and so 476.
    EXPECT_EQ(u->getVehicleDefense(), 595);
    EXPECT_EQ(u->getRobotDefense(), 476);
    EXPECT_EQ(u->getSalePrice(), 324);  // 100 + 50 * 2 + ceil(1234 / 10)
    EXPECT_EQ(u->getVqBonus(), 60);
    EXPECT_EQ(u->getRequireLevelForEvolution(), 40);
    // These take the level as an argument and ignore the unit's own level 10, so level 1 gives
    // back the bare base values.
    EXPECT_EQ(u->getHpCertainLevel(1), 1000);
    EXPECT_EQ(u->getRobotAttackCertainLevel(10), 953);
    EXPECT_EQ(u->getVehicleDefenceCertainLevel(1), 500);
    EXPECT_EQ(u->getRobotDefenceCertainLevel(1), 400);
    EXPECT_EQ(u->getVehicleAttackCertainLevel(1), 1000);
    // Element 3 from the template's row; element 9 is outside 1..5 and ignored.
    ASSERT_EQ(u->getAttackElements()->count(), 5u);
    for (int e = 1; e <= 5; ++e) {
        auto* d = engine::as<engine::Dictionary>(u->getAttackElements()->objectAtIndex(e - 1));
        EXPECT_EQ(d->valueForKey("element_id")->getString(), std::to_string(e));
        EXPECT_EQ(d->valueForKey("damage_rate")->getString(), e == 3 ? "150" : "100");
    }
    // Both forms are asserted before they are dereferenced; type 1 is the vehicle and type 2 the
    // robot.
    ASSERT_NE(u->getVehicleStatus(), nullptr);
    ASSERT_NE(u->getRobotStatus(), nullptr);
    EXPECT_EQ(u->getVehicleStatus()->getTransformationType(), 1);
    EXPECT_EQ(u->getRobotStatus()->getTransformationType(), 2);
}

TEST_F(PlayerTest, SlotsRankBonusAndMaximumLevelFollowTheRankUpCount) {
    // Card 5001 gains 5 maximum levels and 5 VQ per rank, so rank 3 gives 40 + 15 = 55 and 50 + 15
    // = 65. The slots do not follow rank + 1 all the way: rank 3 has three, not four.
    struct Case {
        int card, vigility;
        int weaponSlots, chipSlots, vq, maxLevel;
    } cases[] = {
        {5001, 0, 1, 1, 50, 40}, {5001, 1, 2, 2, 55, 45}, {5001, 3, 3, 3, 65, 55}, {5002, 0, 1, 1, 10, 20},
    };
    for (const Case& c : cases) {
        Unit* u = makeUnit("u", c.card, 1, c.vigility);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->getVigilityCount(), c.vigility);
        EXPECT_EQ(u->getMaxWeaponCount(), c.weaponSlots) << c.card << " rank " << c.vigility;
        EXPECT_EQ(u->getMaxChipCount(), c.chipSlots) << c.card << " rank " << c.vigility;
        EXPECT_EQ(u->getVqBonus(), c.vq) << c.card << " rank " << c.vigility;
        EXPECT_EQ(u->getMaxLevel(), c.maxLevel) << c.card << " rank " << c.vigility;
    }
}

// A rank the server sends past the rarity's rank limit (3 for card 5001, 1
// for card 5002) is held at the limit, and so is everything reckoned from it.
TEST_F(PlayerTest, ARankPastTheRaritysLimitIsHeldAtTheLimit) {
    // Here maxLevel stands before vq, the other way round from the table in the test above. The
    // gain per rank depends on the card: one rank takes card 5002 from 20 to 25 levels, but from
    // 10 to just 11 VQ. The rank 2147483647 has to be cut before it is multiplied, as 5 times that
    // overflows an int.
    struct Case {
        int card, vigility, held, maxLevel, vq;
    } cases[] = {{5001, 3, 3, 55, 65},  {5001, 4, 3, 55, 65}, {5001, 2147483647, 3, 55, 65},
                 {5002, 1, 1, 25, 11},  {5002, 2, 1, 25, 11}, {5002, 5, 1, 25, 11}};
    for (const Case& c : cases) {
        Unit* u = makeUnit("u", c.card, 1, c.vigility);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->getVigilityCount(), c.held) << c.card << " rank " << c.vigility;
        EXPECT_EQ(u->getMaxLevel(), c.maxLevel) << c.card << " rank " << c.vigility;
        EXPECT_EQ(u->getVqBonus(), c.vq) << c.card << " rank " << c.vigility;
    }
}

// A level the server sends past the unit's maximum is held at the maximum,
// and so are the values reckoned from it (a unit of an unknown card has the
// default rarity's maximum).
TEST_F(PlayerTest, ALevelPastTheMaximumIsHeldAtTheMaximum) {
    // The maximum depends on the rank, so the rank has to be settled before the level is cut: rank
    // 0 stops at 40 and rank 1 at 45. Level 40 is the edge that is still allowed, and 12 passes
    // unchanged.
    struct Case {
        int card, level, vigility, held;
    } cases[] = {{5001, 999, 0, 40}, {5001, 2147483647, 1, 45}, {5001, 40, 0, 40}, {5001, 12, 0, 12}, {999999, 70, 0, 20}};
    for (const Case& c : cases) {
        Unit* u = makeUnit("u", c.card, c.level, c.vigility);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->getLevel(), c.held) << c.card << " level " << c.level;
        // Compares with the value at the held level, so a unit that showed level 40 but reckoned
        // its hit points from 999 would fail.
        EXPECT_EQ(u->getHp(), u->getHpCertainLevel(c.held)) << c.card << " level " << c.level;
    }
    // The skill level at its command skill's limit (5 for card 5003); a card without a skill keeps it.
    for (int card : {5003, 5001}) {
        UnitManager::sharedInstance()->setUnitDataWithJson(json(
            R"([{"id":"s","card_id":)" + std::to_string(card) + R"(,"level":1,"skill_level":99,"vigility_count":0}])"));
        Unit* u = UnitManager::sharedInstance()->getUnitData("s");
        ASSERT_NE(u, nullptr);
        // The same level 99 is sent for both cards: 5003 cuts it to 5, and 5001 has no command
        // skill to set a limit.
        EXPECT_EQ(u->getSkillLevel(), card == 5003 ? 5 : 99) << card;
    }
}

// Many units of a card the master data has no forms for (a hostile answer's
// unknown ids) look the forms up once, not once per unit.
TEST_F(PlayerTest, UnitsOfACardWithoutFormsLookThemUpOnce) {
    // The ids u0, u1 and so on are distinct because a second row of an id makes no unit, and the
    // count of units would shrink.
    const auto rows = [](int card, int count) {
        std::string text = "[";
        for (int i = 0; i < count; ++i)
            text += (i ? "," : "") + std::string(R"({"id":"u)") + std::to_string(i) + R"(","card_id":)" +
                    std::to_string(card) + R"(,"level":1})";
        return json(text + "]");
    };
    const auto statements = [&](int card) {
        // The first unit fills the caches for the card before the count is taken, so the
        // difference covers just the load of fifty units.
        UnitManager::sharedInstance()->setUnitDataWithJson(rows(card, 1));
        const unsigned long before = SQLiteManager::sharedInstance()->statementCount();
        UnitManager::sharedInstance()->setUnitDataWithJson(rows(card, 50));
        return SQLiteManager::sharedInstance()->statementCount() - before;
    };
    // A known card serves as the yardstick, so the test does not depend on a fixed number of
    // statements. A look-up per unit would push the unknown card above it.
    const unsigned long known = statements(5001);
    EXPECT_LE(statements(999999), known);
    // Reading the last unit shows that the load did not stop early; 20 is the default rarity's
    // maximum at rank 0.
    EXPECT_EQ(UnitManager::sharedInstance()->getUnitData("u49")->getMaxLevel(), 20);
}

TEST_F(PlayerTest, AUnitOfAnUnknownCardGetsTheTemplateDefaults) {
    // The template cache files an empty record (rarity 1, no stats) for a card
    // the master data does not know; the unit has no forms.
    Unit* u = makeUnit("x", 999999, 10, 1);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->getHp(), 0);
    EXPECT_EQ(u->getVehicleAttack(), 0);
    // Callers have to check the forms for null before reading them, as a unit of an unknown card
    // still exists without them.
    EXPECT_EQ(u->getVehicleStatus(), nullptr);
    EXPECT_EQ(u->getRobotStatus(), nullptr);
    EXPECT_EQ(u->getRarity(), 1);
    // The default maximum of 20 plus 5 for rank 1. The sale price is the same sum as for the level
    // 10 unit of card 5001 above, with one rank less: 100 + 50 + 124 = 274.
    EXPECT_EQ(u->getMaxLevel(), 25);
    EXPECT_EQ(u->getSalePrice(), 274);
}

TEST_F(PlayerTest, ForceChipsChangeTheirStatsAndCompound) {
    // Power counts in thousandths, so 100 means 10 percent. The unit is at level 1 and rank 3,
    // which gives the plain values and a VQ of 65. Two chips multiply: 1000 * 1.1 * 1.1 = 1210,
    // not 1200. The VQ chip gives 65 * 1.2 = 78. Attack speed goes down instead of up: power 200
    // turns 2.0 into 1.6.
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> chips;  // master chip id, power
        int hp, vAtk, rAtk, vDef, rDef, vq;
        float rMove, vMove, rAtkSpeed, vAtkSpeed;
        int rTough, vTough;
        float rCrit, vCrit;
        const char* rate2;
    } cases[] = {
        {"none", {}, 1000, 1000, 800, 500, 400, 65, 1.5f, 2.5f, 2.0f, 2.0f, 20, 10, 0.1f, 0.05f, "100"},
        {"vq", {{3002, 200}}, 1000, 1000, 800, 500, 400, 78, 1.5f, 2.5f, 2.0f, 2.0f, 20, 10, 0.1f, 0.05f, "100"},
        {"hp twice", {{3001, 100}, {3001, 100}}, 1210, 1000, 800, 500, 400, 65, 1.5f, 2.5f, 2.0f, 2.0f, 20, 10,
         0.1f, 0.05f, "100"},
        {"attack", {{3003, 100}}, 1000, 1100, 880, 500, 400, 65, 1.5f, 2.5f, 2.0f, 2.0f, 20, 10, 0.1f, 0.05f, "100"},
        {"attack water", {{3004, 100}}, 1000, 1000, 800, 500, 400, 65, 1.5f, 2.5f, 2.0f, 2.0f, 20, 10, 0.1f, 0.05f,
         "110"},
        {"attack bad element", {{3011, 100}}, 1000, 1000, 800, 500, 400, 65, 1.5f, 2.5f, 2.0f, 2.0f, 20, 10, 0.1f,
         0.05f, "100"},
        {"defence", {{3005, 100}}, 1000, 1000, 800, 550, 440, 65, 1.5f, 2.5f, 2.0f, 2.0f, 20, 10, 0.1f, 0.05f, "100"},
        {"move", {{3006, 100}}, 1000, 1000, 800, 500, 400, 65, 1.65f, 2.75f, 2.0f, 2.0f, 20, 10, 0.1f, 0.05f, "100"},
        {"attack speed", {{3007, 200}}, 1000, 1000, 800, 500, 400, 65, 1.5f, 2.5f, 1.6f, 1.6f, 20, 10, 0.1f, 0.05f,
         "100"},
        {"toughness", {{3008, 500}}, 1000, 1000, 800, 500, 400, 65, 1.5f, 2.5f, 2.0f, 2.0f, 30, 15, 0.1f, 0.05f,
         "100"},
        {"critical", {{3009, 1000}}, 1000, 1000, 800, 500, 400, 65, 1.5f, 2.5f, 2.0f, 2.0f, 20, 10, 0.2f, 0.1f,
         "100"},
        {"no effect", {{3010, 900}}, 1000, 1000, 800, 500, 400, 65, 1.5f, 2.5f, 2.0f, 2.0f, 20, 10, 0.1f, 0.05f,
         "100"},
        {"unknown chip", {{9999, 900}}, 1000, 1000, 800, 500, 400, 65, 1.5f, 2.5f, 2.0f, 2.0f, 20, 10, 0.1f, 0.05f,
         "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The chips come before the unit, because making the unit reckons its stats from the
        // fittings present at that moment.
        fitChips("u", c.chips);
        Unit* u = makeUnit("u", 5001, 1, 3);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->getHp(), c.hp);
        EXPECT_EQ(u->getVehicleAttack(), c.vAtk);
        EXPECT_EQ(u->getRobotAttack(), c.rAtk);
        EXPECT_EQ(u->getVehicleDefense(), c.vDef);
        EXPECT_EQ(u->getRobotDefense(), c.rDef);
        EXPECT_EQ(u->getVqBonus(), c.vq);
        EXPECT_FLOAT_EQ(u->getRobotStatus()->getMoveSpeed(), c.rMove);
        EXPECT_FLOAT_EQ(u->getVehicleStatus()->getMoveSpeed(), c.vMove);
        EXPECT_FLOAT_EQ(u->getRobotStatus()->getAttackSpeed(), c.rAtkSpeed);
        EXPECT_FLOAT_EQ(u->getVehicleStatus()->getAttackSpeed(), c.vAtkSpeed);
        EXPECT_EQ(u->getRobotStatus()->getToughness(), c.rTough);
        EXPECT_EQ(u->getVehicleStatus()->getToughness(), c.vTough);
        EXPECT_FLOAT_EQ(u->getRobotStatus()->getCritical(), c.rCrit);
        EXPECT_FLOAT_EQ(u->getVehicleStatus()->getCritical(), c.vCrit);
        // Element 2 changes just for the chip of that element, which leaves the attack values
        // alone; element 3 keeps the template's 150 throughout.
        EXPECT_EQ(rate(u, 2), c.rate2);
        EXPECT_EQ(rate(u, 3), "150");
    }
}

TEST_F(PlayerTest, AChipOnTheTemplateElementMultipliesItsRate) {
    // Both chips act on element 2, whose rate starts at 100, and they multiply: 100 * 1.1 * 1.1 =
    // 121, where adding would give 120.
    fitChips("u", {{3004, 100}, {3004, 100}});
    Unit* u = makeUnit("u", 5001, 1, 0);
    EXPECT_EQ(rate(u, 2), "121");
}

TEST_F(PlayerTest, RecomputingDoesNotCompoundThePreviousChips) {
    fitChips("u", {{3001, 100}, {3004, 100}, {3006, 100}});
    Unit* u = makeUnit("u", 5001, 1, 0);
    for (int i = 0; i < 3; ++i) {
        // Making the unit has already applied the chips once. Each further call must start again
        // from the base values; building on the last result would give 1210 hit points on the
        // first pass.
        u->setStatus();
        EXPECT_EQ(u->getHp(), 1100);
        EXPECT_EQ(rate(u, 2), "110");
        EXPECT_FLOAT_EQ(u->getRobotStatus()->getMoveSpeed(), 1.65f);
    }
    // A screen changes the level, then recomputes.
    u->setLevel(10);
    u->setStatus();
    // The level formula gives 1191 first and the chip comes on top: 1310.1, cut to 1310.
    EXPECT_EQ(u->getHp(), 1310);  // 1191 * 1.1
}

TEST_F(PlayerTest, EachUnitOwnsItsFormRecords) {
    ForceChipManager::sharedInstance()->initWithJsonValue(
        json(R"([{"id": "c1", "rune_id": 3006, "power": 1000}])"));
    ForceChipEquipmentManager::sharedInstance()->initWithJson(
        json(R"([{"id": "f1", "playercard_id": "fast", "playerrune_id": "c1"}])"));
    // Both units have to be in one load, as makeUnit would drop the first when it makes the
    // second.
    UnitManager::sharedInstance()->setUnitDataWithJson(
        json("[" + unitRow("fast", 5001, 1, 0) + "," + unitRow("slow", 5001, 1, 0) + "]"));
    Unit* fast = UnitManager::sharedInstance()->getUnitData("fast");
    Unit* slow = UnitManager::sharedInstance()->getUnitData("slow");
    EXPECT_NE(fast->getRobotStatus(), slow->getRobotStatus());
    // Power 1000 doubles the speed of the fitted unit from 1.5 to 3.0. If the two shared one form
    // record, the slow unit would show 3.0 as well.
    EXPECT_FLOAT_EQ(fast->getRobotStatus()->getMoveSpeed(), 3.0f);
    EXPECT_FLOAT_EQ(slow->getRobotStatus()->getMoveSpeed(), 1.5f);
    // The cached master record is neither shared nor altered, and the copy
    // carries every column exactly.
    UnitTransformations* master = UnitTransformationManager::sharedInstance()->getTransformationInfo(5001, 2);
    ASSERT_NE(master, nullptr);
    EXPECT_NE(master, slow->getRobotStatus());
    EXPECT_FLOAT_EQ(master->getMoveSpeed(), 1.5f);
    UnitTransformations* copy = slow->getRobotStatus();
    // The unit without a chip is compared, so its values should still be those of the master
    // record. The floats are compared exactly because they are copied, not reckoned.
    EXPECT_EQ(copy->getCardId(), master->getCardId());
    EXPECT_EQ(copy->getTransformationType(), master->getTransformationType());
    EXPECT_EQ(copy->getTransFormName(), master->getTransFormName());
    EXPECT_EQ(copy->getUnitWeaponId(), master->getUnitWeaponId());
    EXPECT_EQ(copy->getUnitProtectorId(), master->getUnitProtectorId());
    EXPECT_EQ(copy->getBaseAttack(), master->getBaseAttack());
    EXPECT_EQ(copy->getBaseDefense(), master->getBaseDefense());
    EXPECT_EQ(copy->getAttackLimit(), master->getAttackLimit());
    EXPECT_EQ(copy->getAttackSpeed(), master->getAttackSpeed());
    EXPECT_EQ(copy->getToughness(), master->getToughness());
    EXPECT_EQ(copy->getKnockBack(), master->getKnockBack());
    EXPECT_EQ(copy->getReach(), master->getReach());
    EXPECT_EQ(copy->getCritical(), master->getCritical());
}

TEST_F(PlayerTest, FormsMissingFromTheCacheAreReadFromTheMasterData) {
    // Empties the cache of forms so that making the unit has to go back to the master data.
    // Afterwards form 1 must be found through the manager too, not just the robot form read first.
    UnitTransformationManager::sharedInstance()->removeTransformationList();
    Unit* u = makeUnit("u", 5002, 1, 0);
    ASSERT_NE(u->getRobotStatus(), nullptr);
    EXPECT_EQ(u->getRobotStatus()->getBaseAttack(), 350);
    EXPECT_NE(UnitTransformationManager::sharedInstance()->getTransformationInfo(5002, 1), nullptr);
}

TEST_F(PlayerTest, ChipCorrectionValueSumsTheChipsOfAnElement) {
    fitChips("u", {{3004, 100}, {3004, 250}, {3001, 300}});
    Unit* u = makeUnit("u", 5001, 1, 0);
    // Here the powers are added, unlike in the stats: 1 + 0.1 + 0.25 = 1.35, where multiplying
    // would give 1.375. Element 0 takes the chip without an element, and an element with no chip
    // gives the neutral 1.0.
    EXPECT_FLOAT_EQ(u->getForceChipCorrectionValue(2), 1.35f);
    EXPECT_FLOAT_EQ(u->getForceChipCorrectionValue(0), 1.3f);
    EXPECT_FLOAT_EQ(u->getForceChipCorrectionValue(5), 1.0f);
    // The fittings still name "u", so a unit with another id gets no correction although the chips
    // are still held.
    Unit* other = makeUnit("other", 5001, 1, 0);
    EXPECT_FLOAT_EQ(other->getForceChipCorrectionValue(2), 1.0f);
}

TEST_F(PlayerTest, AFittingOfAChipThatIsNotHeldChangesNothing) {
    // The chip store is emptied so that the fitting's "ghost" can match no chip. Such a fitting is
    // passed over both in the stats and in the correction value.
    ForceChipManager::sharedInstance()->initWithJsonValue(json("[]"));
    ForceChipEquipmentManager::sharedInstance()->initWithJson(
        json(R"([{"id": "f1", "playercard_id": "u", "playerrune_id": "ghost"}])"));
    Unit* u = makeUnit("u", 5001, 1, 0);
    EXPECT_EQ(u->getHp(), 1000);
    EXPECT_FLOAT_EQ(u->getForceChipCorrectionValue(0), 1.0f);
}

TEST_F(PlayerTest, LeaderIsTheUnitNamedByThePlayerCardId) {
    UnitManager::sharedInstance()->setUnitDataWithJson(
        json("[" + unitRow("a", 5001, 1, 0) + "," + unitRow("b", 5002, 1, 0) + "]"));
    PlayerModel* p = Player::sharedInstance();
    // The list is filled beside the store because finding the leader needs both: the list has to
    // be there, and the store gives the Unit object.
    p->setPlayerUnit(UnitManager::jsonToCcarray(json("[" + unitRow("a", 5001, 1, 0) + "," + unitRow("b", 5002, 1, 0) + "]")));
    p->setplayerCardId("b");
    EXPECT_TRUE(UnitManager::sharedInstance()->getUnitData("b")->isLeader());
    EXPECT_FALSE(UnitManager::sharedInstance()->getUnitData("a")->isLeader());
    EXPECT_EQ(PlayerModel::getLeaderUnit(), UnitManager::sharedInstance()->getUnitData("b"));
    p->setplayerCardId("nobody");
    EXPECT_EQ(PlayerModel::getLeaderUnit(), nullptr);
    p->setPlayerUnit(nullptr);
    // The id names a held unit again, so the null below comes from the missing list and not from
    // an unknown id.
    p->setplayerCardId("b");
    EXPECT_EQ(PlayerModel::getLeaderUnit(), nullptr);
}
