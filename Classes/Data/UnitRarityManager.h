// Cache of the unit rarities ("cardrarities"), by rarity id.
#pragma once

#include <map>

#include "Data/UnitRarity.h"

class UnitRarityManager {
public:
    static UnitRarityManager* sharedInstance();
    virtual ~UnitRarityManager();

    // Reloads every row of "cardrarities" under its "id" (for a repeated id the first
    // row stays); false when the query fails (the cache is then empty).
    virtual bool initWithDB();
    // Null for an id not in the cache.
    UnitRarity* getUnitRarity(int id) const;
    // Releases every record and empties the cache.
    void removeRarityList();

    const std::map<int, UnitRarity*>& records() const { return m_records; }

protected:
    UnitRarityManager();
    std::map<int, UnitRarity*> m_records;
};
