/*
 * Holds the arithmetic and the choice of texts behind the unit windows, without touching nodes or
 * stores: a caller fills a small struct or passes plain numbers and reads the result back. Sums
 * and interpolated values are computed in a wider type and cut to the int range at the end.
 */
#include "Unit/UnitGrowthRules.h"

#include <climits>
#include <cmath>

#include "Unit/UnitGrowthTexts.h"

namespace UnitGrowthRules {

int interpolate(float atFirst, float atLimit, int levelLimit, int level) {
    if (levelLimit <= 1) return static_cast<int>(atFirst);
    // The way from atFirst to atLimit has levelLimit - 1 steps, so 100 to 200 with limit 11 gives
    // 130 at level 4.
    double value = atFirst + (static_cast<double>(atLimit) - atFirst) / (levelLimit - 1) * (level - 1);
    if (value >= INT_MAX) return INT_MAX;
    if (value <= INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

engine::Vec2 radarVertex(int index, float side, float rate) {
    static const float d[5][2] = {{0.0f, 0.9f}, {0.95f, 0.21f}, {0.59f, -0.91f}, {-0.59f, -0.91f}, {-0.95f, 0.21f}};
    if (index < 0 || index > 4) return engine::Vec2(0.0f, 0.0f);
    float length = (side * 0.5f - 40.0f) * rate / 200.0f * 0.8f;
    return engine::Vec2(d[index][0] * length, d[index][1] * length);
}

std::string elementName(int element) {
    return element >= 1 && element <= 5 ? JP::TXT_UNIT_ELEMENT_NAMES[element - 1] : "";
}

std::string battleTypeName(int weaponType) {
    return weaponType >= 1 && weaponType <= 4 ? JP::TXT_UNIT_BATTLE_TYPE_NAMES[weaponType - 1] : "";
}

void Training::change(bool up) {
    if (up) {
        if (target < maximum) ++target;
    } else if (target > current) {
        --target;
    }
}

bool Evolution::partsSatisfied() const {
    // Without this an empty list would pass the loop and enable the customisation.
    if (parts.empty()) return false;
    for (const Part& p : parts)
        if (!p.enough()) return false;
    return true;
}

std::string Evolution::message() const {
    if (!levelReached()) return JP::TXT_UNIT_EVOLUTION_LOW_LEVEL;
    if (enabled()) return JP::TXT_UNIT_EVOLUTION_READY;
    if (!partsSatisfied()) return JP::TXT_UNIT_EVOLUTION_NO_PARTS;
    return JP::TXT_UNIT_EVOLUTION_NO_GOLD;
}

float Evolution::columnX(int i, int n) {
    // Each column missing from four shifts the row right by 0.06: two parts stand at 0.49 and
    // 0.66.
    if (n <= 4) return 0.37f + 0.17f * i + 0.06f * (4 - n);
    // More parts than the window was drawn for: the same span, closer together.
    return 0.37f + 0.51f * i / (n - 1);
}

int Sale::total() const {
    long long sum = 0;
    for (int p : prices) sum += p;
    return sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

int Sale::after() const {
    // Widened before adding, because total() may already be INT_MAX.
    long long sum = static_cast<long long>(owned) + total();
    return sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

engine::Vec2 Sale::slot(int i) { return engine::Vec2(93.0f * (i % 5), 75.0f - 93.0f * (i / 5)); }

}  // namespace UnitGrowthRules
