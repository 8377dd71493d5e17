// The fighting values of enemies ("enemies"), read on first
// request and kept.
#pragma once

#include <map>

#include "Data/Enemy.h"

class EnemyManager {
public:
    static EnemyManager* sharedInstance();
    virtual ~EnemyManager();

    // The enemy (defaults when it has no row). Cached with one
    // reference; the cache is emptied when the database file is replaced.
    static Enemy* getEnemy(int enemyId);
    // Empties the cache.
    void clearCache();

protected:
    EnemyManager();
    Enemy* find(int enemyId);
    std::map<int, Enemy*> m_enemies;
    unsigned m_generation = 0;
};
