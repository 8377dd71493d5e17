// Reads the extra values of bosses ("enemybosses").
#pragma once

#include "Data/EnemyBoss.h"

class EnemyBossManager {
public:
    // The enemy's boss row as an autoreleased record; null when the enemy is
    // not a boss.
    static EnemyBoss* getEneryBoss(int enemyId);
};
