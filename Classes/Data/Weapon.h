// One weapon held by the player ("playerpassiveskills"); its server id is the
// key under which WeaponManager holds it.
#pragma once

#include <picojson.h>

#include "engine/base/Ref.h"

class Weapon : public engine::Ref {
public:
    // Reads "passiveskill_id", "level" and "created_at" (the acquisition date, 0 when absent); autoreleased.
    static Weapon* createWithJsonValue(const picojson::value& row);
    // The same of the numbers already read (one reference, not autoreleased).
    static Weapon* newWithValues(int level, int weaponId, int acquisitionDate);
    Weapon() = default;

    virtual int getWeaponId() const { return m_weaponId; }
    virtual int getLevel() const { return m_level; }
    virtual void setLevel(int level) { m_level = level; }
    virtual int getAcquisitionDate() const { return m_acquisitionDate; }
    virtual void setAcquisitionDate(int date) { m_acquisitionDate = date; }
    virtual int getLastModified() const { return m_lastModified; }
    virtual void setLastModified(int date) { m_lastModified = date; }

protected:
    int m_weaponId = 0;
    int m_level = 0;
    int m_acquisitionDate = 0;
    int m_lastModified = 0;
};
