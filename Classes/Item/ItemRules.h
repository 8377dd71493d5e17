// The rules of the item screens, apart from their drawing: which held items
// the list shows and with which buttons, the quantity a sale may take, and
// whether a rank-up item works on a unit.
#pragma once

namespace ItemRules {

// Category types of "items" (ItemTemplate::getItemCategoryType).
constexpr int kCategoryRankUp = 1;
constexpr int kCategorySkillSupport = 2;
constexpr int kCategorySkillSpecial = 3;
constexpr int kCategoryExtend = 5;

// Skill-support and battle items are used elsewhere and never listed.
inline bool isListed(int categoryType) {
    return categoryType != kCategorySkillSupport && categoryType != kCategorySkillSpecial;
}
// Rank-up and extension items carry a use button (only rank-up items do something with it).
inline bool hasUseButton(int categoryType) {
    return categoryType == kCategoryRankUp || categoryType == kCategoryExtend;
}

// The sale quantity kept within 1 and the held quantity, and which arrows may act.
struct SaleQuantity {
    int quantity = 1;
    bool minusEnabled = false;
    bool plusEnabled = false;
};
inline SaleQuantity clampSale(int quantity, int held) {
    SaleQuantity s;
    s.quantity = quantity;
    if (s.quantity > 1) s.minusEnabled = true;
    else s.quantity = 1;
    // A stack of nothing (never listed) still offers one to sell, never 0: the server refuses it.
    int most = held < 1 ? 1 : held;
    if (s.quantity < most) s.plusEnabled = true;
    else s.quantity = most;
    if (s.quantity <= 1) s.minusEnabled = false;
    return s;
}
// Gold after selling `quantity` at `price` each, from `owned` (no overflow).
inline long long goldAfterSale(int owned, int price, int quantity) {
    return static_cast<long long>(owned) + static_cast<long long>(price) * quantity;
}

// Why a rank-up item cannot be used on a unit.
enum class RankUp { Allowed, WrongRarity, AtLimit };
inline RankUp rankUpOf(int itemRarity, int unitRarity, int rank, int rankLimit) {
    if (rank >= rankLimit) return RankUp::AtLimit;
    if (itemRarity != unitRarity) return RankUp::WrongRarity;
    return RankUp::Allowed;
}

}  // namespace ItemRules
