// Reads the berserk modes of bosses ("enemybossberserks").
#pragma once

#include "Data/EnemyBossBerserk.h"

class EnemyBossBerserkManager {
public:
    // Autoreleased record (defaults when there is no row); null only when the
    // query fails.
    static EnemyBossBerserk* getEnemyBossBerserk(int berserkId);
};
