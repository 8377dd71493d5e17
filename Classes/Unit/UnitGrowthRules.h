// The rules behind the unit detail, training, customisation and sale, kept
// apart from their screens: the command skill's values at a skill level, the
// element radar, the target picker of training with its costs, the
// customisation requirements and the sale totals.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"

namespace UnitGrowthRules {

// A skill value at `level` between its value at level 1 and at the level
// limit, linear in the level; the value at level 1 when the limit is 1 or less.
int interpolate(float atFirst, float atLimit, int levelLimit, int level);

// Element radar: the offset from the radar's centre of element `index`'s
// vertex (0 fire, 1 ice, 2 shock, 3 light, 4 dark) for a square of `side`
// and a damage rate in percent.
engine::Vec2 radarVertex(int index, float side, float rate);

// Element name (1..5) and battle-type name (1..4); "" outside.
std::string elementName(int element);
std::string battleTypeName(int weaponType);

// The target picker of level or skill training.
struct Training {
    int current = 1;
    int target = 1;
    int maximum = 1;
    int owned = 0;
    // Cost of raising from one level to another (the master tables).
    std::function<int(int from, int to)> cost;

    // Up raises the target while below the maximum; down lowers it while above the current value.
    void change(bool up);
    int costToTarget() const { return cost ? cost(current, target) : 0; }
    bool hasNext() const { return target < maximum; }
    int costBeyond() const { return hasNext() && cost ? cost(target, target + 1) : 0; }
    bool plusEnabled() const { return target < maximum; }
    bool minusEnabled() const { return target > current; }
    bool okEnabled() const { return target != current && owned >= costToTarget(); }
};

// Customisation requirements of a unit.
struct Part {
    int itemId = 0;
    int needed = 0;
    int held = 0;
    bool enough() const { return held >= needed; }
};
struct Evolution {
    int level = 0;
    int requiredLevel = 0;
    std::vector<Part> parts;
    int goldCost = 0;  // the gold the customisation costs (0 when the master data names none)
    int gold = 0;      // the gold the player holds

    bool levelReached() const { return level >= requiredLevel; }
    bool partsSatisfied() const;
    bool goldEnough() const { return gold >= goldCost; }
    bool enabled() const { return levelReached() && partsSatisfied() && goldEnough(); }
    std::string message() const;
    // Horizontal place (fraction of the screen width) of part column i of n.
    static float columnX(int i, int n);
};

// Sale totals: the gold the units bring, and the gold held afterwards.
struct Sale {
    std::vector<int> prices;
    int owned = 0;
    int total() const;
    int after() const;
    // Place of thumbnail slot i (0..9) in the group: two rows of five.
    static engine::Vec2 slot(int i);
};

}  // namespace UnitGrowthRules
