// Cache of every weapon ("passiveskills"), by weapon id.
#pragma once

#include <map>

#include "Data/WeaponTemplate.h"

class WeaponTemplateManager {
public:
    static WeaponTemplateManager* sharedInstance();
    virtual ~WeaponTemplateManager();

    // Reloads every row of "passiveskills" under its "id" (for a repeated id the first
    // row stays); false when the query fails (the cache is then empty).
    virtual bool initWithDB();
    // Null for an id not in the cache.
    WeaponTemplate* getWeaponTemplate(int id) const;
    // Releases every record and empties the cache.
    void removeTempList();

    const std::map<int, WeaponTemplate*>& records() const { return m_records; }

protected:
    WeaponTemplateManager();
    std::map<int, WeaponTemplate*> m_records;
};
