// Loads the twelve master-data caches from the database in their fixed order
// (skills before the cards that name them, rarities before cards, quests
// last). Start-up loads them all at once; the title loads one step a frame.
#pragma once

class MasterDataLoader {
public:
    static constexpr int kStepCount = 12;

    // Runs one manager's initWithDB (0 to kStepCount - 1) and answers its
    // result; any other step does nothing and answers true.
    static bool loadStep(int step);
    // Every step in order; true when every manager answered true.
    static bool loadAll();
};
