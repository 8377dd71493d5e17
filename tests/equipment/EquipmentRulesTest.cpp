// The rules of the equipment screens as tables of cases: sale prices summed
// in single precision with truncation after each item, the weapon's values
// at its level, the tuning rate and its cap, the force-chip preview with its
// steps and clamps, the sale selection, the sort orders and the equip plan
// with its request body, on holdings given as server rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Data/ForceChipEquipmentManager.h"
#include "Data/ForceChipManager.h"
#include "Data/MasterDataLoader.h"
#include "Data/WeaponEquipmentManager.h"
#include "Data/WeaponManager.h"
#include "Data/WeaponTemplate.h"
#include "Equipment/EquipmentRules.h"
#include "home/HomeTestSupport.h"
#include "unit/UnitTestSupport.h"

using namespace EquipmentRules;

namespace {

// Serves fixed figures in place of master data, so that weaponEffect and weaponTriggerRate can be
// checked on limits and ranges chosen for each case. Both work through the five getters below.
class FakeWeaponTemplate : public WeaponTemplate {
public:
    // The order is effect at level 1, effect at the level limit, trigger rate at level 1, trigger
    // rate at the limit, then the limit itself. Effects and rates are fractions, so 0.10f is shown
    // as 10%.
    FakeWeaponTemplate(float effect, float effectLimit, float rate, float rateLimit, unsigned limit)
        : m_e(effect), m_el(effectLimit), m_r(rate), m_rl(rateLimit), m_l(limit) {}
    float getEffectValue() const override { return m_e; }
    float getEffectValueLimit() const override { return m_el; }
    float getTriggerRate() const override { return m_r; }
    float getTriggerRateLimit() const override { return m_rl; }
    unsigned getLevelLimit() const override { return m_l; }

private:
    float m_e, m_el, m_r, m_rl;
    unsigned m_l;
};

// A weapon adds price × (1 + 0.2 × level) and a chip adds price × (1 + power / 300). The cut after
// each item shows in the sums: two weapons at 33 and level 3 give 104, while 52.8 + 52.8 cut once
// at the end would give 105.
TEST(EquipmentRulesTest, SalePricesAreSummedInSinglePrecisionAndCutAfterEachItem) {
    struct Item {
        int price, value;  // level of a weapon, power of a chip
    };
    struct Case {
        bool weapon;
        std::vector<Item> items;
        int total;
    } cases[] = {
        {true, {{100, 10}}, 300},
        {true, {{100, 1}}, 120},
        {true, {{50, 1}, {50, 4}}, 150},      // 60, then (int)(60 + 50 × 1.8)
        {true, {{33, 3}, {33, 3}}, 104},      // 52 (52.8 cut), then (int)(52 + 52.8)
        {false, {{100, 150}}, 150},
        {false, {{100, 0}, {100, 0}}, 200},
        {false, {{70, 100}, {70, 100}}, 186},  // 93 (93.33 cut), then (int)(93 + 93.33)
    };
    for (const Case& c : cases) {
        int total = 0;
        // The running total goes back in as the first argument, because the fraction is cut from
        // the sum so far and not from the single price.
        for (const Item& i : c.items) total = c.weapon ? addWeaponPrice(total, i.price, i.value) : addChipPrice(total, i.price, i.value);
        EXPECT_EQ(total, c.total) << (c.weapon ? "weapons" : "chips") << " of " << c.items.size();
    }
}

// Between level 1 and the limit both figures grow in equal steps. For t at level 5 the effect is
// 10 + 20 / 9 × 4 = 18.9, shown as "19%".
TEST(EquipmentRulesTest, WeaponValuesFollowTheLevelBetweenTheirTwoFigures) {
    FakeWeaponTemplate t(0.10f, 0.30f, 0.25f, 0.52f, 10);
    // With a limit of 1 there are no steps between the two figures, and limit - 1 would be a zero
    // divisor. The level-1 figures must come back, not 0.9 and 0.6.
    FakeWeaponTemplate single(0.5f, 0.9f, 0.3f, 0.6f, 1);
    FakeWeaponTemplate strong(1.0f, 2.5f, 1.0f, 1.0f, 4);
    struct Case {
        const WeaponTemplate* t;
        int level;
        std::string effect;
        int rate;
    } cases[] = {
        {&t, 1, "10%", 25},
        {&t, 5, "19%", 37},   // 18.9 in two digits; 25 + 27 / 9 × 4 = 37
        {&t, 10, "30%", 52},
        {&t, 14, "30%", 52},  // above the limit: the limit's figures
        {&single, 1, "50%", 30},  // a limit of 1 keeps the level-1 figures
        {&strong, 1, "100%", 100},   // 100 % and more as a whole number
        {&strong, 4, "250%", 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(effectText(weaponEffect(c.t, c.level)), c.effect) << "level " << c.level;
        EXPECT_EQ(weaponTriggerRate(c.t, c.level), c.rate) << "level " << c.level;
    }
    // The text function takes a number that is already in percent: 0.5f reads "0.5%", not "50%".
    // The factor of 100 is applied in weaponEffect.
    EXPECT_EQ(effectText(0.5f), "0.5%");
    // A missing template counts as no effect, so callers get zero instead of a crash.
    EXPECT_EQ(weaponEffect(nullptr, 3), 0.0f);
}

// Base and correction are added and the sum is held at 100. 60 + 39.5 stays 99.5, while 60 + 80
// comes back as 100.
TEST(EquipmentRulesTest, TheTuningRateStopsAtAHundred) {
    struct Case {
        float base, correction, rate;
    } cases[] = {{60, 0, 60}, {60, 39.5f, 99.5f}, {60, 40, 100}, {60, 80, 100}, {5, 0, 5}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(tuningRate(c.base, c.correction), c.rate) << c.base << "+" << c.correction;
}

// The shown power is worked out from the starting power and the count, five for each part, and
// then held at the chip's limit. Stepping back from a clamped value therefore loses nothing: 997
// goes to 1000 with one part and returns to 997, not to 995.
TEST(EquipmentRulesTest, TheChipPreviewStepsByFiveWithinItsLimits) {
    // The five numbers of a preview are the chip's power, its limit, the maximum of its present
    // quality, the parts held and the parts chosen. From 290 with a quality maximum of 300, plus
    // still works at exactly 300 and stops at 305, after the third part.
    struct Case {
        const char* what;
        ChipPreview p;
        int pluses, minuses;
        int shown, count;
        bool plus, minus;
    } cases[] = {
        {"no parts", {100, 1000, 300, 0, 0}, 3, 0, 100, 0, false, false},
        {"two parts", {100, 1000, 300, 2, 0}, 3, 0, 110, 2, false, true},
        {"three below the limit", {997, 1000, 1000, 5, 0}, 2, 0, 1000, 1, false, true},
        {"back to the start", {997, 1000, 1000, 5, 0}, 2, 1, 997, 0, true, false},
        {"past the quality's maximum", {290, 1000, 300, 9, 0}, 5, 0, 305, 3, false, true},
        {"minus at zero", {100, 1000, 300, 2, 0}, 0, 3, 100, 0, true, false},
    };
    // Each case is copied, since plus() and minus() change the preview. All pluses run before the
    // minuses, so a minus case starts from the highest count reached.
    for (Case c : cases) {
        for (int i = 0; i < c.pluses; ++i) c.p.plus();
        for (int i = 0; i < c.minuses; ++i) c.p.minus();
        EXPECT_EQ(c.p.shown(), c.shown) << c.what;
        EXPECT_EQ(c.p.count, c.count) << c.what;
        EXPECT_EQ(c.p.plusEnabled(), c.plus) << c.what;
        EXPECT_EQ(c.p.minusEnabled(), c.minus) << c.what;
        // Tuning is possible exactly when at least one part is chosen, whatever the two step
        // buttons allow.
        EXPECT_EQ(c.p.canTune(), c.count > 0) << c.what;
    }
    // Two parts bring 290 to 300. Reaching the quality's maximum is enough for the extra star; it
    // need not be passed.
    ChipPreview atMax{290, 1000, 300, 9, 2};
    EXPECT_EQ(atMax.rarityShown(1), 2);  // 300 reached: one star more
    // One part gives 295, still under 300, so the stars stay as they are.
    ChipPreview below{290, 1000, 300, 9, 1};
    EXPECT_EQ(below.rarityShown(1), 1);
}

// The steps run on one shared selection, so each expected count builds on the step before.
// Reordering the rows changes the results.
TEST(EquipmentRulesTest, TheSaleSelectionTakesTenFreeItemsAtMost) {
    engine::Array* selection = engine::Array::create();
    // Nine free items are picked first, w0 to w8, which leaves one place before the limit of ten.
    for (int i = 0; i < 9; ++i) tapForSale(selection, "w" + std::to_string(i), false);
    struct Step {
        std::string id;
        bool carried;
        int count;
        SaleMark mark;
    } steps[] = {
        {"c1", true, 9, kSaleEquipped},  // a carried item is never picked
        {"w9", false, 10, kSaleSelected},
        {"w10", false, 10, kSaleFull},   // the eleventh is refused silently
        {"w3", false, 9, kSaleNone},     // unpicking still works at ten
        {"w3", false, 10, kSaleSelected},
    };
    for (const Step& s : steps) {
        tapForSale(selection, s.id, s.carried);
        EXPECT_EQ(static_cast<int>(selection->count()), s.count) << s.id;
        EXPECT_EQ(saleMark(selection, s.id, s.carried), s.mark) << s.id;
    }
    // An item carried since it was picked is taken out when its card is drawn.
    EXPECT_EQ(saleMark(selection, "w9", true), kSaleEquipped);
    // saleMark does more than report: for a carried item it also removes the id from the selection
    // it is given. Drawing a card can thus lower the number of picks.
    EXPECT_FALSE(contains(selection, "w9"));
    // The selection came from create() and is not retained here, so nothing may use it after the
    // pool is cleared.
    engine::AutoreleasePool::getInstance()->clear();
}

// Holds a small set of equipment for the rules that read the shared stores: weapon w1 sits on u1,
// and all other weapons and chips are free. The expected lists below depend on these ids, levels
// and times, so a changed row shifts several tests at once.
class EquipmentHoldingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        MasterDataLoader::loadAll();
        using unittest::cardRow;
        // The managers are shared instances that outlive a test, so each one is filled again here
        // and nothing carries over from the test before.
        hometest::HomeEnvironment::holdUnits(unittest::rows({cardRow("u1", 1001), cardRow("u2", 1011), cardRow("u3", 1021)}));
        WeaponManager::sharedInstance()->initWithJsonValue(hometest::parse(R"([
            {"id":"w1","passiveskill_id":3001,"level":1,"created_at":300},
            {"id":"w2","passiveskill_id":3002,"level":4,"created_at":100},
            {"id":"w3","passiveskill_id":3003,"level":1,"created_at":200},
            {"id":"w4","passiveskill_id":3001,"level":2,"created_at":400}])"));
        // The third chip has the id "w1" on purpose, the same text as a weapon. A lookup that asks
        // the wrong store would find the weapon and its carrier.
        ForceChipManager::sharedInstance()->initWithJsonValue(hometest::parse(R"([
            {"id":"c1","rune_id":2001,"level":1,"power":100,"power_max":1000,"updated_at":50},
            {"id":"c2","rune_id":2002,"level":3,"power":400,"power_max":1000,"updated_at":10},
            {"id":"w1","rune_id":2006,"level":2,"power":100,"power_max":1000,"updated_at":30}])"));
        WeaponEquipmentManager::sharedInstance()->initWithJson(hometest::parse(
            R"([{"id":"f1","playercard_id":"u1","playerpassiveskill_id":"w1"}])"));
        ForceChipEquipmentManager::sharedInstance()->initWithJson(hometest::parse("[]"));
    }
    hometest::HomeEnvironment env;
};

// w1 and w4 are both weapon 3001 and tie in kind, rarity and elements, so their id order shows
// whether the sort is stable. Only created_at tells them apart, which puts w4 (400) before w1
// (300) in order 4. Chips use updated_at there: 50, 30, 10 gives c1, w1, c2.
TEST_F(EquipmentHoldingsTest, SortOrdersKeepTheIdOrderForTies) {
    struct Case {
        bool weapons;
        int order;
        std::vector<std::string> ids;
    } cases[] = {
        {true, 0, {"w1", "w4", "w2", "w3"}},  // weapon id mod 10
        {true, 1, {"w3", "w2", "w1", "w4"}},  // rarity high first
        {true, 2, {"w1", "w4", "w2", "w3"}},
        {true, 3, {"w3", "w2", "w1", "w4"}},  // target elements: "" < "1" < "1,2,3"
        {true, 4, {"w4", "w1", "w3", "w2"}},  // newest first
        {true, 9, {"w1", "w4", "w2", "w3"}},  // unknown: as order 0
        {false, 0, {"c1", "c2", "w1"}},
        {false, 1, {"c2", "w1", "c1"}},
        {false, 3, {"c2", "c1", "w1"}},       // power high first, ties in id order
        {false, 4, {"c1", "w1", "c2"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.weapons ? sortedWeapons(c.order) : sortedChips(c.order), c.ids) << c.weapons << " " << c.order;
}

// w4 is the same kind as the w1 that u1 carries, yet the answer is that the slots are full: the
// full slot is what gets reported. The chip "w1" fits on u1 because no chip is fitted anywhere.
TEST_F(EquipmentHoldingsTest, TheSameKindTestAsksOnlyTheStoreOfItsClass) {
    // "w1" is both a weapon on u1 and a chip of the same text id: the chip picker must not see the weapon.
    EXPECT_EQ(refusalOf(kEquipmentListClassWeapon, "u1", "w4"), kSlotsFull);
    EXPECT_EQ(refusalOf(kEquipmentListClassForceChip, "u1", "w1"), kFits);
    EXPECT_EQ(refusalOf(kEquipmentListClassWeapon, "u2", "w4"), kFits);
    // A unit that is not held is refused as if it had no free slot, so an unknown id can never be
    // equipped.
    EXPECT_EQ(refusalOf(kEquipmentListClassWeapon, "nobody", "w4"), kSlotsFull);
}

// The plan depends on who carries the item. A carried item with no unit, or with its own unit, is
// to be taken off; with another unit it is to be moved; a free item goes on at once, or opens the
// picker when no unit is given. An id that is not held does nothing.
TEST_F(EquipmentHoldingsTest, TheEquipPlanAndItsBody) {
    // A move names both cards in one request, the old carrier with an empty list first and the new
    // one after it. Chips use their own key, playerrune_ids, in place of playerpassiveskill_ids.
    struct Case {
        int cls;
        std::string item, unit;
        EquipAction action;
        std::string body;
    } cases[] = {
        {0, "w1", "", kAskUnequip, R"({"cards":[{"playercard_id":"u1","playerpassiveskill_ids":[]}]})"},
        {0, "w1", "u1", kAskUnequip, R"({"cards":[{"playercard_id":"u1","playerpassiveskill_ids":[]}]})"},
        {0, "w1", "u2", kAskMove,
         R"({"cards":[{"playercard_id":"u1","playerpassiveskill_ids":[]},{"playercard_id":"u2","playerpassiveskill_ids":["w1"]}]})"},
        {0, "w2", "u2", kEquipNow, R"({"cards":[{"playercard_id":"u2","playerpassiveskill_ids":["w2"]}]})"},
        {1, "c1", "u3", kEquipNow, R"({"cards":[{"playercard_id":"u3","playerrune_ids":["c1"]}]})"},
        {0, "w2", "", kOpenPicker, ""},
        {0, "gone", "u2", kEquipNothing, ""},
    };
    for (const Case& c : cases) {
        EquipPlan plan = planEquip(c.cls, c.item, c.unit);
        EXPECT_EQ(plan.action, c.action) << c.item << " for " << c.unit;
        // Rows with an empty body lead to no request, so the body is left unchecked for them.
        if (!c.body.empty()) EXPECT_EQ(equipBody(c.cls, plan, c.unit), c.body) << c.item << " for " << c.unit;
    }
}

TEST_F(EquipmentHoldingsTest, MaterialsAreTheFreeItemsOtherThanTheTarget) {
    // The prefix keeps weapon and chip apart, since both stores hold an item called "w1".
    auto ids = [](const std::vector<Material>& m) {
        std::vector<std::string> out;
        for (const Material& x : m) out.push_back((x.isWeapon ? "W:" : "C:") + x.uniqueId);
        return out;
    };
    // Group 0 lists weapons before chips, 1 weapons alone, 2 chips alone. The weapon w1 is left
    // out as carried and w2 as the target, while the chip w1 stays in.
    EXPECT_EQ(ids(materialsOf(0, "w2")), (std::vector<std::string>{"W:w3", "W:w4", "C:c1", "C:c2", "C:w1"}));
    EXPECT_EQ(ids(materialsOf(1, "w2")), (std::vector<std::string>{"W:w3", "W:w4"}));
    EXPECT_EQ(ids(materialsOf(2, "w2")), (std::vector<std::string>{"C:c1", "C:c2", "C:w1"}));
    std::vector<Material> m = materialsOf(0, "w2");
    sortMaterials(m, 1);  // rarity high first; ties keep their place
    EXPECT_EQ(ids(m), (std::vector<std::string>{"W:w3", "C:c2", "C:w1", "W:w4", "C:c1"}));
    // An unknown order leaves the list as the last sort left it and does not bring back the held
    // order.
    sortMaterials(m, 7);  // unknown: unchanged
    EXPECT_EQ(ids(m), (std::vector<std::string>{"W:w3", "C:c2", "C:w1", "W:w4", "C:c1"}));
    // Corrections: a level-4 rarity-2 weapon 8 + 1.5 × 3; a quality-3 chip 10.
    EXPECT_FLOAT_EQ(materialCorrection({"w2", true}), 12.5f);
    EXPECT_FLOAT_EQ(materialCorrection({"c2", false}), 10.0f);
    // A material that is no longer held adds nothing to the rate.
    EXPECT_FLOAT_EQ(materialCorrection({"gone", true}), 0.0f);
    EXPECT_FLOAT_EQ(weaponBaseRate(1, 1), 60.0f);
    EXPECT_FLOAT_EQ(weaponBaseRate(3, 2), 51.0f);
}

}  // namespace
