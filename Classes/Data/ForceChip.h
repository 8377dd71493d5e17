// One force chip held by the player ("playerrunes"); its server id is the key
// under which ForceChipManager holds it.
#pragma once

#include <picojson.h>

#include "engine/base/Values.h"

class ForceChip : public engine::Ref {
public:
    // Reads "rune_id", "power", "power_max", "updated_at", and "level" into
    // the rarity; autoreleased.
    static ForceChip* createWithJsonValue(const picojson::value& row);
    // The same of the numbers already read (one reference, not autoreleased).
    static ForceChip* newWithValues(int runeId, int power, int powerMax, int updatedAt, int level);
    // Only the chip id ("rune_id") and power ("power") from texts; autoreleased.
    static ForceChip* createWithDictionary(const engine::Dictionary* row);
    ForceChip() = default;

    virtual int getForceChipId() const { return m_forceChipId; }
    virtual int getRarity() const { return m_rarity; }
    virtual void setRarity(int rarity) { m_rarity = rarity; }
    virtual int getPower() const { return m_power; }
    virtual void setPower(int power) { m_power = power; }
    virtual int getPowerLimit() const { return m_powerLimit; }
    virtual void setPowerLimit(int limit) { m_powerLimit = limit; }
    virtual int getUpdatedAt() const { return m_updatedAt; }
    virtual void setUpdatedAt(int time) { m_updatedAt = time; }

protected:
    int m_forceChipId = 0;
    int m_rarity = 0;
    int m_power = 0;
    int m_powerLimit = 0;
    int m_updatedAt = 0;
};
