// The result screens' arithmetic: count-up steps, prize steps over rows in
// any order, the sorting of got things and the reward settings.
#include <gtest/gtest.h>

#include <vector>

#include "Battle/BattleResultRules.h"
#include "ResultTestSupport.h"
#include "engine/platform/UserDefault.h"
#include "kit/KitTestSupport.h"

namespace {

using namespace BattleResultRules;

// Runs the result screens' arithmetic on tables of inputs and expected values, with no screen
// opened. The count-up and prize-step rules return their results directly, got things gather in a
// GotThings passed from call to call, and reward keys are parsed from JSON and then written to
// UserDefault. Because those settings outlast a single case, the reward test overwrites the
// integer keys before each write. The helper here repeats countUpStep and collects the values a
// counter would show, leaving out the starting one.
std::vector<int> countUp(int total, int from = 0) {
    std::vector<int> shown;
    // The assignment inside push_back both records the value and moves the loop on. The cap of 100
    // entries ends the loop if a faulty step stops short of the total.
    for (int value = from; value < total && shown.size() < 100;) shown.push_back(value = countUpStep(value, total));
    return shown;
}

TEST(ResultRulesTest, CountUpsTakeHalfOfWhatIsLeftAtLeastOne) {
    EXPECT_EQ(countUp(1000), (std::vector<int>{500, 750, 875, 937, 968, 984, 992, 996, 998, 999, 1000}));
    // Halves round down: 5 leaves 5 and adds 2, 7 leaves 3 and adds 1. From 9 half of 1 would be
    // 0, so the minimum of one is what reaches 10.
    EXPECT_EQ(countUp(10), (std::vector<int>{5, 7, 8, 9, 10}));
    EXPECT_EQ(countUp(1), (std::vector<int>{1}));
    EXPECT_TRUE(countUp(0).empty());
    // At or past the total it stays there; a huge total does not overflow.
    EXPECT_EQ(countUpStep(12, 10), 10);
    EXPECT_EQ(countUpStep(0, 2147483647), 1073741823);
    // The distance here is 4294967295, too large for a 32-bit int; its half, 2147483647, added to
    // the lowest int gives -1. That lowest value is written as a subtraction because 2147483648
    // does not fit an int.
    EXPECT_EQ(countUpStep(-2147483647 - 1, 2147483647), -1);
}

TEST(ResultRulesTest, PrizeStepsReadRowsInAscendingPointsWhateverTheirOrder) {
    // `last` is 0 while no prize is reached, and `next` equals `last` once all are. Between them
    // the ratio is (p - last) / (next - last), as in 50 / 200 = 0.25.
    struct Case {
        std::vector<int> rows;
        int p;
        int reached, last, next;
        float ratio;
    };
    const Case cases[] = {
        {{100, 300, 600}, 250, 1, 100, 300, 0.75f},
        {{600, 100, 300}, 250, 1, 100, 300, 0.75f},  // rows out of order
        {{300, 600, 100}, 700, 3, 600, 600, 1.0f},   // every prize reached
        {{100, 300, 600}, 0, 0, 0, 100, 0.0f},
        {{100, 300, 600}, 100, 1, 100, 300, 0.0f},   // exactly on a prize
        {{100, 100, 300}, 100, 2, 100, 300, 0.0f},   // two prizes of one point
        {{200, 200}, 50, 0, 0, 200, 0.25f},
        {{}, 500, 0, 0, 0, 1.0f},                    // no prizes
        {{0}, 0, 1, 0, 0, 1.0f},                     // equal ends: no division by zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "p=" << c.p << " rows=" << c.rows.size());
        // The rows go in as listed, so the ordering has to happen inside PrizeSteps.
        PrizeSteps steps(c.rows);
        EXPECT_EQ(steps.count(), static_cast<int>(c.rows.size()));
        EXPECT_EQ(steps.reachedBy(c.p), c.reached);
        EXPECT_EQ(steps.lastReachedPoint(c.p), c.last);
        EXPECT_EQ(steps.nextPoint(c.p), c.next);
        EXPECT_FLOAT_EQ(steps.ratio(c.p), c.ratio);
    }
}

TEST(ResultRulesTest, GotThingsCountGoldStonesAndItemGroupsAndListTheDrops) {
    GotThings got;
    addGotThing(got, "Currency", 2, 1000);
    addGotThing(got, "Currency", 5, 3);
    addGotThing(got, "Item", 1002001, 2);   // group 1
    addGotThing(got, "Item", 1002005, 1);   // group 1, last of it
    addGotThing(got, "Item", 1002006, 4);   // group 2
    addGotThing(got, "Item", 1002025, 7);   // group 5
    addGotThing(got, "Item", 1002026, 1);   // no group
    addGotThing(got, "Item", 1006003, 6);   // a development item
    addGotThing(got, "Card", 1011, 1);
    EXPECT_EQ(got.gold, 1000);
    EXPECT_EQ(got.skillStones, 3);
    // Ids from 1002001 fall into groups of five: (1002006 - 1002001) / 5 = 1 is the second slot.
    // The first slot sums quantities over two ids, 2 + 1 = 3, and 1002026 would be a sixth group,
    // so it is left out.
    EXPECT_EQ(std::vector<int>(got.itemGroups, got.itemGroups + 5), (std::vector<int>{3, 4, 0, 0, 7}));
    EXPECT_EQ(std::vector<int>(got.developItems, got.developItems + 4), (std::vector<int>{0, 0, 6, 0}));
    // Gold is counted only; skill stones and every item are drops too.
    std::vector<std::string> drops;
    // Type and id in order of arrival are compared; quantities are not.
    for (const Thing& t : got.drops) drops.push_back(t.type + ":" + std::to_string(t.id));
    EXPECT_EQ(drops, (std::vector<std::string>{"Currency:5", "Item:1002001", "Item:1002005", "Item:1002006",
                                               "Item:1002025", "Item:1002026", "Item:1006003", "Card:1011"}));
}

TEST(ResultRulesTest, RewardSettingsKeepTheStageKeysWhenOnlyTheStageRewardCame) {
    kittest::KitEnvironment env;
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    struct Case {
        const char* rewards;
        bool stageFlag, areaFlag;
        int questCategory, area, stage, cleared;
    };
    // A reward counts as received when its value is an object, so false, an array or a string
    // clears the flag. Members that are absent or of the wrong type read as 0, yet the flag stays
    // set, as in the last case.
    const Case cases[] = {
        {R"({"queststagethings": {"questcategory_id": 1, "area_no": 2, "stage_no": 3},
             "questareaachievedthings": false})", true, false, 1, 2, 3, 0},
        {R"({"queststagethings": false,
             "questareaachievedthings": {"questcategory_id": 1, "area_no": 2, "cleared_count": 8}})",
         false, true, 1, 2, 0, 8},
        {R"({"queststagethings": {"questcategory_id": 1, "area_no": 2, "stage_no": 3},
             "questareaachievedthings": {"questcategory_id": 1, "area_no": 2, "cleared_count": 8}})",
         true, true, 1, 2, 3, 8},
        {R"({"queststagethings": false, "questareaachievedthings": false})", false, false, 0, 0, 0, 0},
        {R"({"queststagethings": [1, 2], "questareaachievedthings": "x"})", false, false, 0, 0, 0, 0},
        {R"("rewards")", false, false, 0, 0, 0, 0},
        {R"({"queststagethings": {"questcategory_id": "1", "area_no": null}})", true, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rewards);
        // What an earlier battle left.
        settings->setIntegerForKey("questcategory_id", 9);
        settings->setIntegerForKey("area_no", 9);
        settings->setIntegerForKey("stage_no", 9);
        settings->setIntegerForKey("cleared_count", 9);
        writeRewardSettings(rewardKeysOf(resulttest::parse(c.rewards)));
        EXPECT_EQ(settings->getBoolForKey("stageRewardFlg", true), c.stageFlag);
        EXPECT_EQ(settings->getBoolForKey("areaRewardFlg", true), c.areaFlag);
        // The default of -1 tells a key that is missing from one written as 0, and a leftover 9
        // would show that the write skipped a key.
        EXPECT_EQ(settings->getIntegerForKey("questcategory_id", -1), c.questCategory);
        EXPECT_EQ(settings->getIntegerForKey("area_no", -1), c.area);
        EXPECT_EQ(settings->getIntegerForKey("stage_no", -1), c.stage);
        EXPECT_EQ(settings->getIntegerForKey("cleared_count", -1), c.cleared);
    }
}

}  // namespace
