#include "Data/ForceChip.h"

#include "Data/JsonRead.h"

ForceChip* ForceChip::createWithJsonValue(const picojson::value& row) {
    ForceChip* chip = new ForceChip();
    chip->m_forceChipId = JsonRead::intOf(row, "rune_id");
    chip->m_power = JsonRead::intOf(row, "power");
    chip->m_powerLimit = JsonRead::intOf(row, "power_max");
    chip->m_updatedAt = JsonRead::intOf(row, "updated_at");
    chip->m_rarity = JsonRead::intOf(row, "level");
    chip->autorelease();
    return chip;
}

ForceChip* ForceChip::createWithDictionary(const engine::Dictionary* row) {
    ForceChip* chip = new ForceChip();
    if (row) {
        chip->m_forceChipId = JsonRead::textToInt(row->valueForKey("rune_id")->getString());
        chip->m_power = JsonRead::textToInt(row->valueForKey("power")->getString());
    }
    chip->autorelease();
    return chip;
}
