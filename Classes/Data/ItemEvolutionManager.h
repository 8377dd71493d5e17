// Reads item evolution rows ("itemevolutions").
#pragma once

#include "Data/ItemEvolution.h"

class ItemEvolutionManager {
public:
    // Autoreleased record; all fields 0 when there is no such row.
    static ItemEvolution* getItemEvolution(int id);
};
