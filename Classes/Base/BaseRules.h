// The rules of the base screens, apart from their drawing: what the facility
// reinforcement shows for a target level, and how the item development's
// material inputs move in steps.
#pragma once

#include <algorithm>
#include <functional>

namespace BaseRules {

// ---- facility reinforcement ----
struct Reinforcement {
    bool atMaximum = false;  // "これ以上強化できません", no buttons
    int target = 0;
    int cost = 0;
    int shortfall = 0;
    bool minus = false;
    bool plus = false;
    bool reinforce = false;
};
// `sumExp(from, to)`: the gold of the levels from..to, both included.
inline Reinforcement reinforcement(int current, int target, int maximum, int gold,
                                   const std::function<int(int, int)>& sumExp) {
    Reinforcement r;
    if (current >= maximum) {
        r.atMaximum = true;
        r.target = maximum;
        return r;
    }
    r.target = target;
    if (r.target <= current + 1) r.target = current + 1;
    else r.minus = true;
    // Never beyond the last level, whose rows the cost is read from.
    if (r.target >= maximum) r.target = maximum;
    r.cost = sumExp ? sumExp(current + 1, r.target) : 0;
    r.shortfall = std::max(0, r.cost - gold);
    r.plus = r.target < maximum;
    r.reinforce = true;
    if (gold < r.cost) r.plus = r.reinforce = false;
    return r;
}

// ---- item development ----
constexpr int kDevelopMinimum = 10;
// The first input of a material: the minimum when that much is held, else none.
inline int firstInput(int held) { return held >= kDevelopMinimum ? kDevelopMinimum : 0; }
// One step (±10, ±100, ±1000) on an input.
inline int stepInput(int input, int step, int held, int capacity) {
    int n = input + step;
    if (n <= kDevelopMinimum - 1) return kDevelopMinimum;
    if (n > held) return input;
    return std::min(n, capacity);
}
inline bool plusEnabled(int input, int step, int held) { return held >= input + step; }
inline bool minusEnabled(int input, int step) { return input - step >= kDevelopMinimum; }
// After a development: never more than is left, and never below the minimum (none when less is left).
inline int inputAfter(int input, int held) {
    if (held < kDevelopMinimum) return 0;
    return std::max(kDevelopMinimum, std::min(input, held));
}
// Where the n-th rarity star of the reveal sits (design x).
inline float starX(int rarity, int i) { return 560.0f - 30.0f * static_cast<float>(rarity - 1) + 60.0f * static_cast<float>(i); }

}  // namespace BaseRules
