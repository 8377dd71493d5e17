// Cache of every force chip ("runes"), by chip id.
#pragma once

#include <map>

#include "Data/ForceChipTemplate.h"

class ForceChipTemplateManager {
public:
    static ForceChipTemplateManager* sharedInstance();
    virtual ~ForceChipTemplateManager();

    // Reloads every row of "runes" under its "id" (for a repeated id the first
    // row stays); false when the query fails (the cache is then empty).
    virtual bool initWithDB();
    // Null for an id not in the cache.
    ForceChipTemplate* getChipTemplate(int id) const;
    // Releases every record and empties the cache.
    void removeChipList();

    const std::map<int, ForceChipTemplate*>& records() const { return m_records; }

protected:
    ForceChipTemplateManager();
    std::map<int, ForceChipTemplate*> m_records;
};
