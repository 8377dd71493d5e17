// The rules of the unit growth screens as tables of cases: skill values by
// level, the element radar, the training target picker with its costs and
// buttons, the customisation requirements and the sale totals.
#include <gtest/gtest.h>

#include <cmath>

#include "Unit/UnitGrowthRules.h"

namespace {

using namespace UnitGrowthRules;

// The range is divided into one step fewer than the level limit, and the fraction is dropped at
// the end. From 100 to 400 over 5 levels a step is 300 / 4 = 75, so level 3 gives 100 + 2 x 75 =
// 250. A limit of 1 or 0 returns the first value and avoids a division by zero or a negative
// count.
TEST(GrowthRulesTest, SkillValuesRiseLinearlyFromLevelOneToTheLimit) {
    struct Case {
        float first, limit;
        int levelLimit, level, expected;
    };
    const Case cases[] = {
        {100, 400, 5, 1, 100}, {100, 400, 5, 3, 250}, {100, 400, 5, 5, 400},
        {120, 440, 6, 2, 184},  // 120 + 320 / 5
        {100, 101, 4, 2, 100},  // a step under one: the whole part is kept
        {100, 400, 1, 1, 100},  {100, 400, 0, 3, 100},  // no levels to spread over
        {3, 6, 8, 8, 6},        // effect time up to its limit
        {0.5f, 1.0f, 9, 5, 0},  // a knock-back value below one
        {1.0f, 2.0f, 8, 8, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(interpolate(c.first, c.limit, c.levelLimit, c.level), c.expected)
            << c.first << ".." << c.limit << " L" << c.level << "/" << c.levelLimit;
}

// At rate 100 the reach is 70 x 0.5 x 0.8 = 28, multiplied by a direction for each element. Index
// 0 points up by 0.9, giving 25.2, and the others follow clockwise, with 4 mirroring 1 and 3
// mirroring 2. The directions are not of unit length, so equal rates do not make a regular
// pentagon.
TEST(GrowthRulesTest, RadarVerticesScaleWithTheRateAlongEachElementsDirection) {
    // A 220 square: (110 - 40) x rate / 200 x 0.8 along each direction.
    struct Case {
        int index;
        float rate, x, y;
    };
    const Case cases[] = {
        {0, 100, 0.0f, 25.2f},      {1, 100, 26.6f, 5.88f},     {2, 100, 16.52f, -25.48f},
        {3, 100, -16.52f, -25.48f}, {4, 100, -26.6f, 5.88f},    {0, 200, 0.0f, 50.4f},
        {1, 0, 0.0f, 0.0f},         {4, 150, -39.9f, 8.82f},    {5, 100, 0.0f, 0.0f},  // no sixth element
    };
    for (const Case& c : cases) {
        // An index outside 0 to 4 yields the zero vector, which is the centre of the radar.
        engine::Vec2 v = radarVertex(c.index, 220.0f, c.rate);
        EXPECT_NEAR(v.x, c.x, 0.01f) << c.index << " at " << c.rate;
        EXPECT_NEAR(v.y, c.y, 0.01f) << c.index << " at " << c.rate;
    }
}

// Names are looked up by ids that start at 1, unlike the radar's indexes from 0. An id outside the
// range gives an empty string.
TEST(GrowthRulesTest, NamesOfElementsAndBattleTypes) {
    EXPECT_EQ(elementName(1), "ファイア");
    EXPECT_EQ(elementName(5), "ダーク");
    EXPECT_EQ(elementName(0), "");
    EXPECT_EQ(elementName(6), "");
    EXPECT_EQ(battleTypeName(1), "打撃");
    EXPECT_EQ(battleTypeName(4), "修理");
    EXPECT_EQ(battleTypeName(5), "");
}

// Gold sums of the fixture's first levels: level n needs 50 (n - 1) more.
int goldSum(int level) { return 25 * (level - 1) * level; }

TEST(GrowthRulesTest, TrainingTargetStaysBetweenTheCurrentLevelAndTheMaximum) {
    Training t;
    t.current = t.target = 19;
    t.maximum = 20;
    t.owned = 100000;
    // The rules get prices through this callback, as the difference between two running sums, so
    // they need no master data.
    t.cost = [](int from, int to) { return goldSum(to) - goldSum(from); };
    EXPECT_FALSE(t.minusEnabled());
    EXPECT_TRUE(t.plusEnabled());
    EXPECT_FALSE(t.okEnabled()) << "nothing to train at the current level";
    // The price of one level beyond the target: goldSum(20) - goldSum(19) = 9500 - 8550 = 950.
    EXPECT_EQ(t.costBeyond(), 950);
    t.change(true);
    EXPECT_EQ(t.target, 20);
    EXPECT_FALSE(t.plusEnabled());
    EXPECT_FALSE(t.hasNext());
    EXPECT_EQ(t.costBeyond(), 0) << "no row past the maximum is asked for";
    EXPECT_TRUE(t.okEnabled());
    t.change(true);
    EXPECT_EQ(t.target, 20);
    // The first step down returns to 19 and the second has no effect, because the target may not
    // fall below the current level.
    t.change(false);
    t.change(false);
    EXPECT_EQ(t.target, 19);
    EXPECT_FALSE(t.minusEnabled());
    EXPECT_FALSE(t.okEnabled());
}

// Holding exactly the cost is enough, and one gold less is not. The target must also lie above the
// current level: 3 to 3 costs 0, which is held, and is still refused.
TEST(GrowthRulesTest, TrainingNeedsTheWholeCostHeld) {
    struct Case {
        int current, target, owned;
        int cost;
        bool ok;
    };
    const Case cases[] = {
        {1, 2, 50, 50, true},    {1, 2, 49, 50, false}, {1, 5, 500, 500, true},
        {1, 5, 499, 500, false}, {3, 3, 0, 0, false},   {10, 12, 100000, 1050, true},
    };
    for (const Case& c : cases) {
        Training t;
        t.current = c.current;
        t.target = c.target;
        t.maximum = 20;
        t.owned = c.owned;
        t.cost = [](int from, int to) { return goldSum(to) - goldSum(from); };
        // The price covers each level passed, so 10 to 12 is goldSum(12) - goldSum(10) = 3300 -
        // 2250 = 1050.
        EXPECT_EQ(t.costToTarget(), c.cost) << c.current << "->" << c.target;
        EXPECT_EQ(t.okEnabled(), c.ok) << c.current << "->" << c.target << " with " << c.owned;
    }
}

// The level is judged before the parts, so level 3 with no parts gets the level message and not
// the parts one. Levels above the required 20 count as reached.
TEST(GrowthRulesTest, CustomisationNeedsTheMaximumLevelAndEveryPart) {
    struct Case {
        int level;
        // Each part lists its item id, the quantity needed and the quantity held, in that order:
        // {4001, 2, 1} is one short.
        std::vector<Part> parts;
        bool enabled;
        const char* message;
    };
    const char* low = "最大レベルに達していないのでカスタマイズできません";
    const char* ready = "以下のパーツを消費してカスタマイズしますか";
    const char* missing = "カスタムパーツが不足しているのでカスタマイズできません";
    const Case cases[] = {
        {19, {{4001, 2, 2}, {4006, 1, 1}}, false, low},
        {20, {{4001, 2, 2}, {4006, 1, 1}}, true, ready},
        {20, {{4001, 2, 1}, {4006, 1, 1}}, false, missing},
        {20, {{4001, 2, 0}}, false, missing},
        {20, {}, false, missing},  // no part rows: nothing to customise with
        {25, {{4001, 2, 9}}, true, ready},
        {3, {}, false, low},
    };
    for (const Case& c : cases) {
        // No gold is set for these cases, so they cover the level and the parts alone.
        Evolution e;
        e.level = c.level;
        e.requiredLevel = 20;
        e.parts = c.parts;
        EXPECT_EQ(e.enabled(), c.enabled) << c.level << " with " << c.parts.size() << " parts";
        EXPECT_EQ(e.message(), c.message) << c.level;
    }
}

TEST(GrowthRulesTest, PartColumnsAreCentredForUpToFourParts) {
    // Two and four parts stand 0.17 apart. Above four the outer columns stay at 0.37 and 0.88, so
    // the columns in between have to share that span of 0.51.
    EXPECT_NEAR(Evolution::columnX(0, 1), 0.55f, 1e-5f);
    EXPECT_NEAR(Evolution::columnX(0, 2), 0.49f, 1e-5f);
    EXPECT_NEAR(Evolution::columnX(1, 2), 0.66f, 1e-5f);
    const float four[] = {0.37f, 0.54f, 0.71f, 0.88f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(Evolution::columnX(i, 4), four[i], 1e-5f);
    // More parts keep to the window's span.
    EXPECT_NEAR(Evolution::columnX(0, 6), 0.37f, 1e-5f);
    EXPECT_NEAR(Evolution::columnX(5, 6), 0.88f, 1e-5f);
}

TEST(GrowthRulesTest, SaleTotalsAndSlots) {
    // A sale holds the price of each unit and then the gold already held; after() adds the two
    // together.
    Sale one{{250}, 1000};
    EXPECT_EQ(one.total(), 250);
    EXPECT_EQ(one.after(), 1250);
    Sale ten{{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}, 34500};
    EXPECT_EQ(ten.total(), 5500);
    EXPECT_EQ(ten.after(), 40000);
    Sale none{{}, 10};
    EXPECT_EQ(none.after(), 10);
    // The sum of 4,000,000,000 does not fit an int, so the total stops at the largest int value.
    Sale huge{{2000000000, 2000000000}, 0};
    EXPECT_EQ(huge.total(), 2147483647) << "no overflow into a negative total";
    // Slots fill rows of five, 93 apart both ways: slot 4 is at 4 x 93 = 372, and slot 5 starts
    // the next row at 75 - 93 = -18.
    EXPECT_EQ(Sale::slot(0).x, 0.0f);
    EXPECT_EQ(Sale::slot(0).y, 75.0f);
    EXPECT_EQ(Sale::slot(4).x, 372.0f);
    EXPECT_EQ(Sale::slot(5).x, 0.0f);
    EXPECT_EQ(Sale::slot(5).y, -18.0f);
    EXPECT_EQ(Sale::slot(9).x, 372.0f);
}

}  // namespace
