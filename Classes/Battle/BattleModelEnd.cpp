// The end of the battle and the continue, on the rules side.
#include <algorithm>

#include "Battle/BattleEnd.h"
#include "Battle/BattleModel.h"

namespace battle {

// Clears the pending dash input along with the stop flags, so no half-finished tap or lock
// survives into a continue. gameContinue later reverses these flags and releases the stopped
// motions unit by unit.
void BattleModel::freezeForEnd() {
    m_isDash = false;
    m_dashTapPending = false;
    m_dashLocked = false;
    m_dashFrames = 0;
    m_isEffectPaused = true;
    m_isStopped = true;
    m_isUpdateScheduled = false;
    allCharaStop();
}

// The count goes up before the calculation, so the first continue passes 1, not 0. Each call
// advances it, so call this once per continue.
int BattleModel::prepareContinue() {
    ++m_continueCount;
    m_vq = BattleEnd::continueVq(m_startVq, m_continueCount);
    return m_vq;
}

bool BattleModel::gameContinue() {
    // Only a finished battle that was lost and not given up can resume; otherwise nothing has been
    // changed when false is returned.
    if (!m_isOver || m_isGiveUp || m_phase != BattlePhase::Defeat) return false;
    m_isOver = false;
    m_isVictory = false;
    m_isPaused = false;
    m_isStopped = false;
    m_isDash = false;
    m_dashTapPending = false;
    m_dashLocked = false;
    m_dashFrames = 0;
    m_isEffectPaused = false;
    m_phase = BattlePhase::Fight;

    BattleUnit* base = m_playerBase.get();
    base->m_x = m_geometry.wd(0.03f);
    base->m_y = m_geometry.ht(0.52f);
    base->m_motionStopped = false;
    base->changeAnimation(kBaseMotionStand, true);
    // A stage value of zero or less becomes 1, so the base never restarts without hit points.
    m_playerBaseHp = m_playerBaseMaxHp = std::max(1, m_stage.playerBaseHp);
    base->m_hp = base->m_maxHp = m_playerBaseHp;
    m_playerBaseMaxX = base->m_x;

    // The enemies are pushed back one screen beyond the player base.
    for (const UnitRef& ref : m_enemies) {
        BattleUnit* enemy = ref.get();
        enemy->m_motionStopped = false;
        // Enemy bases resume their motion but keep their position; no enemy has its hit points
        // restored here.
        if (enemy->isBase()) continue;
        enemy->m_x = base->m_x + m_geometry.screenWidth;
        // Attacks and knock-backs are broken off because the target is now a screen away; other
        // modes carry on.
        if (enemy->m_mode == kModeAttack || enemy->m_mode == kModeKnockBack) enemy->m_mode = kModeForward;
        enemy->m_knockBack = 0.0f;
        enemy->changeAnimation(walkMotion(enemy, false), true);
    }
    // Own units start again from the start line at full hit points.
    for (const UnitRef& ref : m_fieldUnits) {
        BattleUnit* unit = ref.get();
        if (unit->isBase()) continue;
        unit->m_motionStopped = false;
        unit->m_x = m_geometry.wd(0.03f);
        unit->m_hp = unit->m_maxHp;
        unit->m_mode = kModeForward;
        unit->m_order = kModeForward;
        unit->m_attackTimer = 0.0f;
        unit->m_knockBack = 0.0f;
        unit->m_damageTotal = 0;
        unit->m_mirrored = false;
        unit->changeAnimation(walkMotion(unit, false), true);
    }
    m_cameraX = m_geometry.screenWidth * 0.5f;
    calcVq(0);
    clearUsedTeamSkills();
    // Set after all units are reset, undoing the stop from freezeForEnd.
    m_isUpdateScheduled = true;
    return true;
}

}  // namespace battle
