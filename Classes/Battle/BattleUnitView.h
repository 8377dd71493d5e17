// The drawing of one battle unit: its motion players (an SSPlayerList) and
// the one of them shown in the character layer, kept in step with the unit
// of the rules each frame (position, facing, scale, draw order and motion).
// The view holds no rule state; it only reads the unit.
#pragma once

#include <cstdint>

#include "Battle/BattleMotion.h"
#include "engine/base/Ref.h"
#include "engine/base/Geometry.h"

namespace battle {
class BattleUnit;
}
namespace engine {
class Node;
}
class SSPlayer;
class SSPlayerList;

class BattleUnitView : public engine::Ref, public battle::UnitDrawing {
public:
    // Loads the unit's motion list from its folder; null when none of its
    // motions can be loaded (the unit is then not drawn). `baseScale` is the
    // draw scale of a base; other units use the model's scale.
    static BattleUnitView* create(const battle::BattleUnit& unit, engine::Node* parent, float baseScale);
    ~BattleUnitView() override;

    // Follows the unit: a new motion (or a restart of the same one) is shown
    // from its first frame, looped or once; a stopped motion stops.
    void sync(const battle::BattleUnit& unit);
    // Takes the shown player off the character layer.
    void detach();
    // Draws this unit from now on: the unit hands it each new motion at once
    // (its changeAnimation answers the player) and asks it for its player.
    // The view holds the unit while it draws it and lets go when it goes.
    void attach(battle::BattleUnit& unit);
    SSPlayer* showMotion(int motion, bool loop, uint32_t serial) override;
    SSPlayer* currentPlayer() const override { return m_player; }

    SSPlayer* player() const { return m_player; }
    SSPlayerList* motions() const { return m_list; }
    int uniqueId() const { return m_uniqueId; }
    int shownMotion() const { return m_motion; }
    // The attack effect point of the shown motion ("ep_01", else
    // "effect_point_000_0"), in the character layer; (0, 0) without one.
    engine::Vec2 effectPoint() const;
    void setBaseScale(float scale) { m_scale = scale; }
    // A staged sequence of the layer (the player base's advance after a won
    // wave) takes the player over: while held, `sync` leaves its motion and
    // position alone. `playHeld` shows a motion of the layer's choice; the
    // player may change (one player a motion). `handBack` stops the staged
    // actions and hands the player back to the unit at the next `sync`.
    void hold() { m_held = true; }
    void playHeld(int motion, bool loop);
    void handBack();
    bool isHeld() const { return m_held; }
    // Whether the view was seen in the last frame's walk (the layer drops
    // views whose unit has left both sides).
    bool m_seen = false;

private:
    BattleUnitView() = default;
    bool init(const battle::BattleUnit& unit, engine::Node* parent, float scale);
    void show(int motion, bool loop);

    battle::BattleUnit* m_unit = nullptr;  // retained while attached
    SSPlayerList* m_list = nullptr;  // retained
    SSPlayer* m_player = nullptr;    // owned by the list; child of m_parent while shown
    engine::Node* m_parent = nullptr;  // the character layer (outlives the views)
    int m_uniqueId = 0;
    int m_motion = -1;
    uint32_t m_serial = 0;
    bool m_stopped = false;
    bool m_held = false;
    float m_scale = 1.0f;
};
