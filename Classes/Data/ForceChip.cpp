/*
 * Builds chip records from a JSON row, from numbers already read or from a dictionary of texts.
 * The JSON path goes through newWithValues, so both share the cap on power.
 */
#include "Data/ForceChip.h"

#include "Data/JsonRead.h"

ForceChip* ForceChip::createWithJsonValue(const picojson::value& row) {
    ForceChip* chip = newWithValues(JsonRead::intOf(row, "rune_id"), JsonRead::intOf(row, "power"),
                                    JsonRead::intOf(row, "power_max"), JsonRead::intOf(row, "updated_at"),
                                    JsonRead::intOf(row, "level"));
    chip->autorelease();
    return chip;
}

ForceChip* ForceChip::newWithValues(int runeId, int power, int powerMax, int updatedAt, int level) {
    ForceChip* chip = new ForceChip();
    chip->m_forceChipId = runeId;
    // A power past the chip's power limit (shown as "power/limit") is held at the limit.
    chip->m_power = powerMax > 0 && power > powerMax ? powerMax : power;
    chip->m_powerLimit = powerMax;
    chip->m_updatedAt = updatedAt;
    chip->m_rarity = level;
    return chip;
}

// No cap applies here, and rarity, limit and update time stay 0.
ForceChip* ForceChip::createWithDictionary(const engine::Dictionary* row) {
    ForceChip* chip = new ForceChip();
    if (row) {
        chip->m_forceChipId = JsonRead::textToInt(row->valueForKey("rune_id")->getString());
        chip->m_power = JsonRead::textToInt(row->valueForKey("power")->getString());
    }
    chip->autorelease();
    return chip;
}
