// What the battle rules need to know of a unit's motions: how long each one
// plays and whether its effect point "ep_01" sits at a nonzero point (which
// fixes the hit delay at 40 frames). The drawing side loads the real motion
// files; the rules only follow their lengths, so a battle can run without a
// picture.
#pragma once

#include <map>
#include <memory>
#include <vector>

namespace battle {

struct MotionInfo {
    float length = 0.5f;        // seconds of one play-through
    bool hasEffectPoint = false;  // "ep_01" at a nonzero point
};

// The motion list of one unit: 22 entries (vehicle and robot sets), or 44
// with the mirrored sets. Index k + 11 x set.
struct MotionTable {
    std::vector<MotionInfo> motions;
    int size() const { return static_cast<int>(motions.size()); }
    bool has(int index) const { return index >= 0 && index < size(); }
};

using MotionTablePtr = std::shared_ptr<const MotionTable>;

// Supplies motion tables by card id. extraMotions asks for the 44-entry list
// (units whose setting row has the mirrored flag).
class BattleMotionSource {
public:
    virtual ~BattleMotionSource() = default;
    virtual MotionTablePtr motionsFor(int cardId, bool extraMotions) = 0;
    // Loads ahead of time all that showing the card's motions will read
    // (its table here; a drawing source also its files and pictures).
    virtual void preloadMotions(int cardId, bool extraMotions) { motionsFor(cardId, extraMotions); }
};

// Fixed lengths for every card: stand and walk loops 1 s, swings 0.5 s,
// hits 0.3 s, transformation 0.5 s, death 1 s. Tables are made once per
// (card, extra) and shared.
class DefaultMotionSource : public BattleMotionSource {
public:
    MotionTablePtr motionsFor(int cardId, bool extraMotions) override;
    static MotionTablePtr makeTable(int count);

private:
    std::map<std::pair<int, bool>, MotionTablePtr> m_tables;
};

}  // namespace battle
