// The motion lengths and effect points the battle rules follow, read from a
// unit's real motion files (its folder "dlc/ss/%05d/"): a motion plays for
// its frame count at its frame rate; "ep_01" away from the origin in the
// first frame fixes the hit delay. A missing file keeps the default length.
// The files are read through the shared motion cache, so the drawing side's
// motion list finds them there and nothing is read twice.
#pragma once

#include <map>
#include <utility>

#include "Battle/BattleMotion.h"

class SsbaMotionSource : public battle::BattleMotionSource {
public:
    static SsbaMotionSource* shared();
    battle::MotionTablePtr motionsFor(int cardId, bool extraMotions) override;
    // The card's entry of the shared motion cache (files and pictures, as a
    // unit's motion list will ask for them), then its table.
    void preloadMotions(int cardId, bool extraMotions) override;
    // Drops the tables read (the motion cache is cleared between waves).
    void clear() { m_tables.clear(); }

private:
    std::map<std::pair<int, bool>, battle::MotionTablePtr> m_tables;
};
