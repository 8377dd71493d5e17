// The item screens' rules: which items the list shows with which buttons,
// the sale quantity within 1 and the held quantity, and rank-up eligibility.
#include <gtest/gtest.h>

#include "Item/ItemRules.h"

namespace {

TEST(ItemRulesTest, SkillAndBattleItemsAreNeverListedAndOnlyRankUpAndExtensionItemsHaveAUseButton) {
    struct Case {
        int type;
        bool listed, use;
    };
    const Case cases[] = {{0, true, false}, {1, true, true},   {2, false, false}, {3, false, false},
                          {4, true, false}, {5, true, true},   {6, true, false},  {-1, true, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(ItemRules::isListed(c.type), c.listed) << c.type;
        EXPECT_EQ(ItemRules::hasUseButton(c.type), c.use) << c.type;
    }
}

TEST(ItemRulesTest, TheSaleQuantityStaysWithinOneAndTheHeldQuantity) {
    struct Case {
        int asked, held;
        int quantity;
        bool minus, plus;
    };
    const Case cases[] = {
        {1, 1, 1, false, false},   // holding one: both arrows off
        {2, 1, 1, false, false},   // plus past the held quantity
        {0, 5, 1, false, true},    // minus past 1
        {3, 5, 3, true, true},
        {5, 5, 5, true, false},
        {9, 5, 5, true, false},
        {1, 0, 1, false, false},   // nothing held: never 0
        {-7, 3, 1, false, true},
    };
    for (const Case& c : cases) {
        ItemRules::SaleQuantity s = ItemRules::clampSale(c.asked, c.held);
        EXPECT_EQ(s.quantity, c.quantity) << c.asked << " of " << c.held;
        EXPECT_EQ(s.minusEnabled, c.minus) << c.asked << " of " << c.held;
        EXPECT_EQ(s.plusEnabled, c.plus) << c.asked << " of " << c.held;
    }
    EXPECT_EQ(ItemRules::goldAfterSale(2000000000, 2000000000, 2), 6000000000LL);
}

TEST(ItemRulesTest, AnItemRanksUpUnitsOfItsRarityBelowTheirLimit) {
    using R = ItemRules::RankUp;
    struct Case {
        int itemRarity, unitRarity, rank, limit;
        R expected;
    };
    const Case cases[] = {
        {1, 1, 0, 1, R::Allowed},
        {1, 1, 1, 1, R::AtLimit},
        {1, 3, 0, 3, R::WrongRarity},
        {1, 3, 3, 3, R::AtLimit},      // at its limit whatever its rarity
        {0, 1, 0, 1, R::WrongRarity},  // an item without its row works on nothing
        {3, 3, 2, 3, R::Allowed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemRules::rankUpOf(c.itemRarity, c.unitRarity, c.rank, c.limit), c.expected)
            << c.itemRarity << " " << c.unitRarity << " " << c.rank << "/" << c.limit;
}

}  // namespace
