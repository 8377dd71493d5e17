// The stat block of one form of a battle unit.
#pragma once

#include <cstdint>

namespace battle {

struct Status {
    int32_t transformationType = 0;  // 1 vehicle, 2 robot (0 for enemies)
    int32_t attack = 0;              // level-scaled, berserk-scaled
    int32_t defense = 0;             // level-scaled
    int32_t moveSpeed = 0;           // design units per second
    float attackSpeed = 1.0f;        // seconds between two swings
    int32_t reach = 0;               // attack area in front of the body, design units
    int32_t attackLimit = 1;         // targets one swing may hit
    int32_t toughness = 0;           // percent
    int32_t knockBack = 0;           // distance per knock-back step
    int32_t baseAttack = 0;          // at level 1
    int32_t baseDefense = 0;         // at level 1
};

}  // namespace battle
