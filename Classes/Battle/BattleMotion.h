// What the battle rules need to know of a unit's motions: how long each one
// plays and whether its effect point "ep_01" sits at a nonzero point (which
// fixes the hit delay at 40 frames). The drawing side loads the real motion
// files; the rules only follow their lengths, so a battle can run without a
// picture.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class SSPlayer;

namespace battle {

// The drawing of one unit, when it is drawn: the rules hand it a new motion
// at once (so the player of that motion can be had where the motion is
// chosen) and read back the player shown. A battle without pictures has none.
class UnitDrawing {
public:
    virtual ~UnitDrawing() = default;
    // Shows motion n (looped or once) from its first frame; answers its player.
    virtual SSPlayer* showMotion(int motion, bool loop, uint32_t serial) = 0;
    virtual SSPlayer* currentPlayer() const = 0;
};

// An effect drawn over a unit that follows it along the lane (a hit's
// explosion): the unit moves it to its x while it plays.
class FollowingEffect {
public:
    virtual ~FollowingEffect() = default;
    virtual bool isPlaying() const = 0;
    virtual void moveToX(float x) = 0;
};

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
