// The enemy size classes ("enemysizes"), read on first
// request and kept.
#pragma once

#include <map>

#include "Data/EnemySize.h"

class EnemySizeManager {
public:
    static EnemySizeManager* sharedInstance();
    virtual ~EnemySizeManager();

    // The size class (defaults when it has no row). Cached with one
    // reference; the cache is emptied when the database file is replaced.
    static EnemySize* getEnemySize(int sizeId);
    // Empties the cache.
    void clearCache();

protected:
    EnemySizeManager();
    EnemySize* find(int sizeId);
    std::map<int, EnemySize*> m_sizes;
    unsigned m_generation = 0;
};
