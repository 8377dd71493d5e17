// The base's rules: picture indexes of facility levels, what the facility
// reinforcement shows for a target, and the development materials' steps.
#include <gtest/gtest.h>

#include <map>

#include "Base/BaseBgLayer.h"
#include "Base/BaseRules.h"

namespace {

// Both sides of each step are tried: 9 gives 1 and 10 gives 2, 19 gives 2 and 20 gives 3, 39 gives
// 3 and 40 gives 4. Zero and a negative level share index 0, and a huge level stays at 4.
TEST(BaseRulesTest, FacilityLevelsPickTheirPictureIndex) {
    const std::pair<int, int> cases[] = {{-1, 0}, {0, 0}, {1, 1},  {9, 1},  {10, 2}, {19, 2},
                                         {20, 3}, {39, 3}, {40, 4}, {99, 4}, {1000000, 4}};
    for (const auto& c : cases) EXPECT_EQ(BaseBgLayer::pictureIndex(c.first), c.second) << c.first;
}

TEST(BaseRulesTest, TheReinforcementShowsCostShortfallAndItsButtonsForATarget) {
    // "exp" 100 × level for levels 1..10.
    auto sum = [](int from, int to) {
        // Both ends count, so from 6 to 7 costs 600 + 700 = 1300. A range whose start lies above
        // its end skips the loop and costs 0.
        int s = 0;
        for (int l = from; l <= to; ++l) s += 100 * l;
        return s;
    };
    struct Case {
        const char* what;
        int current, target, maximum, gold;
        bool atMax;
        int shownTarget, cost, shortfall;
        bool minus, plus, reinforce;
    };
    // The target passed in is held between the level after the current one and the maximum: with
    // current 5 a target of 5 becomes 6, and with maximum 10 a target of 11 becomes 10. At or
    // above the maximum the maximum itself is shown, the cost is 0 and all three buttons go,
    // however much gold is held.
    const Case cases[] = {
        {"the next level, affordable", 5, 6, 10, 5000, false, 6, 600, 0, false, true, true},
        {"the next level, too dear", 5, 6, 10, 500, false, 6, 600, 100, false, false, false},
        {"two levels up", 5, 7, 10, 5000, false, 7, 1300, 0, true, true, true},
        {"minus below the next level stops there", 5, 5, 10, 5000, false, 6, 600, 0, false, true, true},
        {"at the last level plus goes", 8, 10, 10, 100000, false, 10, 1900, 0, true, false, true},
        {"plus past the last level is held", 8, 11, 10, 100000, false, 10, 1900, 0, true, false, true},
        {"at the maximum", 10, 11, 10, 100000, true, 10, 0, 0, false, false, false},
        {"above the maximum", 12, 13, 10, 100000, true, 10, 0, 0, false, false, false},
        {"no levels at all", 1, 2, 0, 100000, true, 0, 0, 0, false, false, false},
    };
    for (const Case& c : cases) {
        BaseRules::Reinforcement r = BaseRules::reinforcement(c.current, c.target, c.maximum, c.gold, sum);
        EXPECT_EQ(r.atMaximum, c.atMax) << c.what;
        EXPECT_EQ(r.target, c.shownTarget) << c.what;
        EXPECT_EQ(r.cost, c.cost) << c.what;
        EXPECT_EQ(r.shortfall, c.shortfall) << c.what;
        EXPECT_EQ(r.minus, c.minus) << c.what;
        EXPECT_EQ(r.plus, c.plus) << c.what;
        EXPECT_EQ(r.reinforce, c.reinforce) << c.what;
    }
    // Levels 5 → 6 with "exp" 1000 for level 6 and 800 gold held.
    auto only6 = [](int from, int to) { return from <= 6 && 6 <= to ? 1000 : 0; };
    // 1000 to pay less 800 held leaves 200 short, and the shortfall takes away both the plus and
    // the reinforce button.
    BaseRules::Reinforcement r = BaseRules::reinforcement(5, 6, 10, 800, only6);
    EXPECT_EQ(r.cost, 1000);
    EXPECT_EQ(r.shortfall, 200);
    EXPECT_FALSE(r.plus);
    EXPECT_FALSE(r.reinforce);
}

TEST(BaseRulesTest, MaterialInputsMoveInStepsWithinWhatIsHeldAndTheCapacity) {
    struct Case {
        int input, step, held, capacity, after;
    };
    // Going past the capacity cuts the input down to it, 110 + 100 = 210 to 200, but going past
    // what is held cancels the step: 600 + 1000 = 1600 exceeds 1500, so 600 stays.
    const Case cases[] = {
        {10, 100, 250, 200, 110},  {110, 100, 250, 200, 200}, {200, 10, 250, 200, 200},  // capacity
        {25, -10, 250, 200, 15},   {15, -10, 250, 200, 10},   {10, -1000, 250, 200, 10},  // never below 10
        {600, 1000, 1500, 5000, 600},                                                    // more than held
        {0, 10, 5, 200, 0},                                                              // 5 held: 15 > 5
    };
    for (const Case& c : cases)
        EXPECT_EQ(BaseRules::stepInput(c.input, c.step, c.held, c.capacity), c.after)
            << c.input << " " << c.step << " of " << c.held;
    EXPECT_EQ(BaseRules::firstInput(5), 0);
    EXPECT_EQ(BaseRules::firstInput(10), 10);
    // Buttons: held 5 → nothing; input 15 → −10 off; 1500 held, 600 in → +1000 off.
    EXPECT_FALSE(BaseRules::plusEnabled(0, 10, 5));
    EXPECT_FALSE(BaseRules::minusEnabled(0, 10));
    // The minus button needs room for the whole step: 15 − 10 = 5 is under the minimum of 10, so
    // it is off, though stepInput would still lower 15 to 10.
    EXPECT_FALSE(BaseRules::minusEnabled(15, 10));
    EXPECT_TRUE(BaseRules::minusEnabled(25, 10));
    EXPECT_FALSE(BaseRules::plusEnabled(600, 1000, 1500));
    EXPECT_TRUE(BaseRules::plusEnabled(500, 1000, 1500));
}

TEST(BaseRulesTest, AfterADevelopmentAnInputNeverExceedsWhatIsLeftNorFallsBelowTheMinimum) {
    // What is left caps the input, 100 to 40, but fewer than 10 left gives 0, because an input is
    // either 0 or at least 10.
    const std::tuple<int, int, int> cases[] = {
        {100, 400, 100}, {100, 40, 40}, {100, 5, 0}, {100, 10, 10}, {10, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BaseRules::inputAfter(std::get<0>(c), std::get<1>(c)), std::get<2>(c))
            << std::get<0>(c) << " with " << std::get<1>(c) << " left";
    EXPECT_FLOAT_EQ(BaseRules::starX(1, 0), 560);
    EXPECT_FLOAT_EQ(BaseRules::starX(3, 2), 620);
}

}  // namespace
