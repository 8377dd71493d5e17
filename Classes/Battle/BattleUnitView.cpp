/*
 * Draws one battle unit by copying its motion, position, facing, scale and draw order onto a
 * player from the unit's motion list. A new motion arrives either at once through `showMotion`, or
 * at the next `sync`, which compares motion index and serial with those last shown. Both paths end
 * in `show`, the step that swaps the player in the parent node. While the view is held, neither
 * path changes the player, and `playHeld` picks the motion until `handBack`.
 */
#include "Battle/BattleUnitView.h"

#include <cstdio>

#include "Battle/BattleUnit.h"
#include "SSPlayer/SSPlayer.h"
#include "SSPlayer/SSPlayerList.h"
#include "SSPlayer/SsbaCache.h"
#include "engine/scene/Node.h"

BattleUnitView* BattleUnitView::create(const battle::BattleUnit& unit, engine::Node* parent, float scale) {
    auto* view = new BattleUnitView();
    if (view->init(unit, parent, scale)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

// Another view may have attached to the unit since, so the unit's pointer is cleared only if it
// still names this view. The player leaves its parent before the list that owns it is released.
BattleUnitView::~BattleUnitView() {
    if (m_unit) {
        if (m_unit->drawing() == this) m_unit->setDrawing(nullptr);
        m_unit->release();
    }
    detach();
    if (m_list) m_list->release();
}

void BattleUnitView::attach(battle::BattleUnit& unit) {
    if (m_unit == &unit) return;
    // Retained before the old unit is released; the early return above keeps a repeated attach
    // from adding a second reference.
    unit.retain();
    if (m_unit) {
        if (m_unit->drawing() == this) m_unit->setDrawing(nullptr);
        m_unit->release();
    }
    m_unit = &unit;
    unit.setDrawing(this);
}

// A motion chosen by the rules, shown at once (a held view keeps the
// layer's staged motion; the unit's next sync shows its own again).
SSPlayer* BattleUnitView::showMotion(int motion, bool loop, uint32_t serial) {
    if (m_held || !m_list || motion < 0) return m_player;
    if (motion >= ssba::kBaseMotionCount && !m_list->getPlayer(motion)) motion -= ssba::kBaseMotionCount;
    // Storing the serial keeps the next `sync` from restarting the motion just begun here.
    m_serial = serial;
    show(motion, loop);
    m_stopped = false;
    return m_player;
}

bool BattleUnitView::init(const battle::BattleUnit& unit, engine::Node* parent, float scale) {
    m_parent = parent;
    m_uniqueId = unit.getEnemyUniqueId();
    m_scale = scale;
    int look = unit.m_lookCardId > 0 ? unit.m_lookCardId : unit.m_cardId;
    char stem[16];
    char folder[32];
    // Zero-padded to five digits: look 1001 gives the stem "01001" and the folder "dlc/ss/01001/".
    std::snprintf(stem, sizeof stem, "%05d", look);
    std::snprintf(folder, sizeof folder, "dlc/ss/%05d/", look);
    m_list = SSPlayerList::create(look, stem, folder, SsbaCache::getInstance());
    if (!m_list) return false;
    m_list->retain();
    bool any = false;
    for (int i = 0; i < m_list->getPlayerCount() && !any; ++i) any = m_list->getPlayer(i)->hasAnimation();
    if (!any) return false;
    sync(unit);
    return true;
}

void BattleUnitView::show(int motion, bool loop) {
    SSPlayer* before = m_player;
    m_list->changeAnimation(m_player, motion);
    if (!m_player) return;
    // `changeAnimation` may have replaced `m_player`. The same player also passes here when it has
    // no parent, as after `detach`, and is added again.
    if (m_player != before || !m_player->getParent()) {
        if (before && before->getParent() && before != m_player) before->removeFromParent();
        if (!m_player->getParent() && m_parent) m_parent->addChild(m_player);
        m_player->scheduleUpdate();
    }
    m_player->stop();
    if (loop) {
        m_player->playAtLoop();
    } else {
        m_player->playAtOnce();
    }
    m_motion = m_list->getAnimationType();
}

// Does not set the hold itself: without `hold` first, the next `sync` puts the unit's own motion
// back. A motion missing from the list changes nothing.
void BattleUnitView::playHeld(int motion, bool loop) {
    if (!m_list || !m_list->getPlayer(motion)) return;
    engine::Vec2 at = m_player ? m_player->getPosition() : engine::Vec2();
    bool flip = m_player && m_player->isFlipX();
    float scale = m_player ? m_player->getScale() : m_scale;
    int z = m_player ? m_player->getZOrder() : 0;
    show(motion, loop);
    m_stopped = false;
    if (!m_player) return;
    // The new player stands where the old one stood.
    m_player->setPosition(at.x, at.y);
    m_player->setFlipX(flip);
    m_player->setScale(scale);
    if (m_player->getZOrder() != z) m_player->setZOrder(z);
}

void BattleUnitView::handBack() {
    if (!m_held) return;
    m_held = false;
    // An action still running would compete with the position that `sync` writes.
    if (m_player) m_player->stopAllActions();
    // Shown again from the unit's motion at the next sync.
    m_motion = -1;
}

void BattleUnitView::sync(const battle::BattleUnit& unit) {
    if (m_held) return;
    // A mirrored motion the unit's files lack is drawn as its plain motion
    // turned the other way.
    int motion = unit.m_motion;
    bool flip = unit.m_mirrored;
    if (motion >= ssba::kBaseMotionCount && !m_list->getPlayer(motion)) {
        motion -= ssba::kBaseMotionCount;
        flip = !flip;
    }
    // The serial catches a restart of the same motion: motion 2 going from serial 7 to 8 is shown
    // again from its start.
    if (motion >= 0 && (motion != m_motion || unit.m_motionSerial != m_serial || !m_player)) {
        m_serial = unit.m_motionSerial;
        show(motion, unit.m_motionLoop);
        m_stopped = false;
    }
    if (!m_player) return;
    // `m_stopped` lets the stop run once per shown motion; each new showing clears it.
    if (unit.m_motionStopped && !m_stopped) {
        m_player->stop();
        m_stopped = true;
    }
    m_player->setPosition(unit.m_x, unit.m_y);
    m_player->setFlipX(flip);
    m_player->setScale(unit.isBase() ? m_scale : unit.m_scale);
    if (m_player->getZOrder() != unit.m_z) m_player->setZOrder(unit.m_z);
}

void BattleUnitView::detach() {
    if (m_player && m_player->getParent()) {
        m_player->stop();
        m_player->removeFromParent();
    }
}

engine::Vec2 BattleUnitView::effectPoint() const {
    if (!m_player) return engine::Vec2();
    engine::Vec2 point = m_player->getPartPosition("ep_01");
    // A part lying exactly at (0, 0) counts as absent too.
    if (point.x == 0 && point.y == 0) point = m_player->getPartPosition("effect_point_000_0");
    return point;
}
