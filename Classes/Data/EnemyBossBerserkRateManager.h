// Reads the steps of a berserk mode ("enemybossberserkrates").
#pragma once

#include "Data/EnemyBossBerserkRate.h"
#include "engine/base/Values.h"

class EnemyBossBerserkRateManager {
public:
    // The mode's steps in table order (autoreleased; empty when none).
    static engine::Array* getEnemyBossBerserkRates(int berserkId);
};
