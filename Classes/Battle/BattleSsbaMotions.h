// Motion lengths for the battle rules taken from a unit's ".ssba" motion
// files: frames / frames per second of each motion, and whether its "ep_01"
// part stands at a nonzero point in the first frame (which fixes the hit
// delay). Tables are read once per card and kept; missing files keep the
// default lengths.
#pragma once

#include <map>
#include <utility>

#include "Battle/BattleMotion.h"

namespace battle {

class SsbaMotionSource : public BattleMotionSource {
public:
    MotionTablePtr motionsFor(int cardId, bool extraMotions) override;
    void clear() { m_tables.clear(); }

private:
    std::map<std::pair<int, bool>, MotionTablePtr> m_tables;
};

}  // namespace battle
