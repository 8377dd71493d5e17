// Fever and jamming: two random events of a normal battle, each at most once.
// A fever is a bonus zone (vehicle-form units standing in it collect energy
// and gold) or a shower of bonus boxes (robot-form units touching them
// collect the same); a jamming forces the own units to transform, knocks
// them down, or locks their transformation for 30 s. The rolls run every
// 12 s from 17 s after the set-up and stop at the first boss.
//
// Also here: the set-up of the battlefield's extras and the dispatch of
// their timers.
#include <algorithm>
#include <cmath>

#include "Battle/BattleModel.h"

namespace battle {

namespace {
// The first check comes at 17 s and the following ones at 29 s, 41 s and so on. Each adds 0 to 6 s
// before its roll, less than the 12 s spacing, so two rolls of the same kind never change places.
constexpr float kFirstRoll = 17.0f;
constexpr float kRollEvery = 12.0f;
constexpr float kTelopTime = 2.0f;
constexpr float kFeverTime = 10.0f;
constexpr float kZoneShowDelay = 0.6f;
// Used twice in a row, from the announcement to the effect and from the effect to its application,
// so a jamming takes hold 3 s after it is rolled.
constexpr float kJammingStepTime = 1.5f;
constexpr float kParalysisJammingTime = 30.0f;
constexpr float kBoxSize = 64.0f;  // design points of "bonus_box.png"
}  // namespace

// Negative counts from the stage data are raised to 0. A raid gets no fever or jamming checks; it
// starts in its intro state instead, which the entrance-end timer clears.
void BattleModel::initField() {
    const BattleFieldStage& field = m_stage.field;
    bool raid = m_questCategoryId == 6;
    m_cubeCount = std::max(0, field.cubeCount);
    m_tornadoCount = std::max(0, field.tornadoCount);
    m_cubeUsable = field.cubeUsable;
    m_tornadoUsable = field.tornadoUsable;
    judgeDropItems();
    if (!m_config.tutorial) loadRescueData();
    if (raid) {
        m_isRaidIntro = true;
    } else {
        m_feverChecks = true;
        m_jammingChecks = true;
        schedule(kFirstRoll, kTimerCheckFever);
        schedule(kFirstRoll, kTimerCheckJamming);
    }
}

// Copies the drops, pickups and item counts into the resume state. The progress of a running fever
// or jamming is not written here.
void BattleModel::fieldResume(ResumeState& r) const {
    r.dropPool = m_dropPool;
    r.cardPool = m_cardPool;
    r.weaponPool = m_weaponPool;
    r.chipPool = m_chipPool;
    r.gotItems = m_gotItems;
    r.cubeCount = m_cubeCount;
    r.tornadoCount = m_tornadoCount;
    r.cubeUsable = m_cubeUsable;
    r.tornadoUsable = m_tornadoUsable;
}

void BattleModel::runFieldTimer(const Timer& timer) {
    // Once the battle is over each field timer is dropped. The checks schedule their own
    // successors, so this also ends their chains.
    if (m_isOver) return;
    switch (timer.kind) {
        case kTimerCheckFever: checkFever(); break;
        case kTimerCheckJamming: checkJamming(); break;
        case kTimerDoCheckFever: doCheckFever(); break;
        case kTimerDoCheckJamming: doCheckJamming(); break;
        case kTimerStartBonusZone: startBonusZone(); break;
        case kTimerStartBonusBox: startBonusBox(); break;
        case kTimerShowZone:
            // The zone may have been cleared while this timer was waiting, and a cleared zone must
            // not be shown.
            if (m_zone.exists) {
                m_zone.visible = true;
                emit(BattleEventType::BonusZoneShown);
            }
            break;
        case kTimerEndZone:
            m_zone = Zone();
            endFever();
            break;
        case kTimerEndFever: endFever(); break;
        case kTimerJammingEffect:
            // The value carries the kind of jamming from the first roll through to the apply step.
            emit(BattleEventType::JammingEffect, nullptr, timer.value);
            emit(BattleEventType::JammingSound, nullptr, timer.value);
            schedule(kJammingStepTime, kTimerJammingApply, 0, timer.value);
            break;
        case kTimerJammingApply:
            if (timer.value == 0)
                jamming1();
            else if (timer.value == 1)
                jamming2();
            else
                jamming3();
            break;
        case kTimerAfterDown:
            // Timers hold a unit's id and not a pointer, since the unit may be gone when the timer
            // fires; the lookup then finds nothing.
            if (BattleUnit* unit = findUnit(timer.unitId)) afterDownEffect(unit);
            break;
        case kTimerCancelJamming3: cancelJamming3(); break;
        case kTimerRaidEntrance:
        case kTimerRaidEntranceWarning:
        case kTimerRaidEntranceEnd: {
            BattleUnit* boss = findUnit(timer.unitId);
            if (timer.kind == kTimerRaidEntrance) {
                if (boss) RaidAnimation(boss);
            } else if (timer.kind == kTimerRaidEntranceWarning) {
                // The black cover and the warning; the second warning 2 s
                // later, the cover removed 1.5 s after that.
                m_isBossWarning = true;
                emit(BattleEventType::RaidEntrance, boss);
                schedule(3.5f, kTimerRaidEntranceEnd, timer.unitId);
            } else {
                // The intro flags are cleared even when the boss is no longer found, so the battle
                // cannot stay stuck in its entrance.
                m_isRaidIntro = false;
                m_isBossWarning = false;
                emit(BattleEventType::RaidEntranceEnd, boss);
            }
            break;
        }
        default: break;
    }
}

// ---- the rolls ----

void BattleModel::checkFever() {
    if (!m_feverChecks) return;
    // The remainder gives a delay of 0 to 6 whole seconds. Returning above without scheduling ends
    // the chain for good.
    schedule(static_cast<float>(fieldRoll() % 7), kTimerDoCheckFever);
    schedule(kRollEvery, kTimerCheckFever);
}

void BattleModel::checkJamming() {
    if (!m_jammingChecks) return;
    schedule(static_cast<float>(fieldRoll() % 7), kTimerDoCheckJamming);
    schedule(kRollEvery, kTimerCheckJamming);
}

namespace {
// Blocks a roll when the enemy base is less than 51% of a screen width from the camera. On a
// screen 1000 wide, a base at 1500 with the camera at 1000 is 500 away, below 510, so no event
// starts. A blocked roll is lost, but the next check still comes.
bool rollBlocked(bool tutorial, bool effectPaused, bool stopped, std::size_t fieldCount, float enemyBaseX,
                 float cameraX, float screenWidth) {
    return tutorial || effectPaused || stopped || fieldCount < 2 || enemyBaseX - cameraX < 0.51f * screenWidth;
}
}  // namespace

void BattleModel::doCheckFever() {
    // A fever and a jamming exclude each other. The locking kind of jamming keeps its flag up for
    // its full 30 s, so fever rolls in that time are lost.
    if (!m_feverChecks || m_isJamming) return;
    if (rollBlocked(m_config.tutorial, m_isEffectPaused, m_isStopped, m_fieldUnits.size(), m_enemyBase->m_x,
                    m_cameraX, m_geometry.screenWidth))
        return;
    // The rate is a percentage: with 20, the remainders 0 to 19 pass and 20 to 99 fail.
    if (fieldRoll() % 100 >= m_feverRate) return;
    // Raised now and not when the bonus starts, so that a jamming roll during the 2 s announcement
    // is turned away. The effect pause lasts until startBonusZone or startBonusBox lifts it.
    m_isFever = true;
    m_isEffectPaused = true;
    allCharaStop();
    int kind = static_cast<int>(fieldRoll() % 2);
    emit(BattleEventType::FeverStart, nullptr, kind);
    schedule(kTelopTime, kind == 0 ? kTimerStartBonusZone : kTimerStartBonusBox);
    m_feverChecks = false;  // no second fever in this battle
}

void BattleModel::doCheckJamming() {
    if (!m_jammingChecks || m_isFever) return;
    if (rollBlocked(m_config.tutorial, m_isEffectPaused, m_isStopped, m_fieldUnits.size(), m_enemyBase->m_x,
                    m_cameraX, m_geometry.screenWidth))
        return;
    if (fieldRoll() % 100 >= m_jammingRate) return;
    jamming();
}

// ---- the fever ----

void BattleModel::startBonusZone() {
    m_isEffectPaused = false;
    m_feverForm = 1;
    m_isFever = true;
    m_zone = Zone();
    m_zone.exists = true;
    m_zone.visible = false;
    m_zone.w = m_geometry.scaled(330.0f);
    m_zone.h = m_geometry.scaled(340.0f);
    // Five possible places, 100 design points apart, from 291 to 691.
    m_zone.x = m_geometry.screenX(291.0f + 100.0f * static_cast<float>(fieldRoll() % 5));
    m_zone.y = m_geometry.ht(0.55f);
    m_zoneRewarded.clear();
    // Sets the starting point for the scroll shift; a stale value would make the zone jump on its
    // first step.
    m_referenceX = m_playerBase->m_x;
    BattleEvent e;
    e.type = BattleEventType::BonusZoneStart;
    e.x = m_zone.x;
    e.y = m_zone.y;
    m_events.push_back(e);
    schedule(kZoneShowDelay, kTimerShowZone);
    // Counted from the moment the zone is shown: it appears at 0.6 s and ends at 10.6 s, which
    // leaves the full 10 s for collecting.
    schedule(kZoneShowDelay + kFeverTime, kTimerEndZone);
}

void BattleModel::startBonusBox() {
    m_isEffectPaused = false;
    m_feverForm = 0;
    m_isFever = true;
    schedule(kFeverTime, kTimerEndFever);
    // Gives 2 to 5 boxes, so the division by n below is never by zero.
    int n = 2 + static_cast<int>(fieldRoll() % 4);
    float startX = m_playerBase->m_x + m_geometry.scaled(100.0f * static_cast<float>(fieldRoll() % 5));
    m_bonusBoxes.clear();
    for (int i = 0; i < n; ++i) {
        BonusBox box;
        box.id = i;
        // The spacing is a whole-number division: three boxes stand at 0, 166 and 332 design
        // points from the start.
        box.x = startX + m_geometry.scaled(static_cast<float>((500 / n) * i));
        box.fromY = box.y = m_geometry.ht(0.60f);
        box.toY = m_geometry.ht(0.60f - 0.05f * static_cast<float>(i));
        box.moveTime = 0.1f * static_cast<float>(i);
        // The first box has no travel time and is put at its target at once. Box 1 takes 0.1 s,
        // box 2 takes 0.2 s, and each one ends 5% of the screen height away from the one before.
        if (box.moveTime <= 0.0f) box.y = box.toY;
        m_bonusBoxes.push_back(box);
    }
    m_referenceX = m_playerBase->m_x;
    emit(BattleEventType::BonusBoxesStart, nullptr, n);
}

void BattleModel::endFever() {
    // Makes a repeated call harmless, so FeverEnd is sent once per fever.
    if (!m_isFever) return;
    m_isFever = false;
    m_bonusBoxes.clear();
    m_zone = Zone();
    m_zoneRewarded.clear();
    emit(BattleEventType::FeverEnd);
}

void BattleModel::doFever(float dt) {
    if (m_feverForm == 1)
        bonus1();
    else
        bonus0(dt);
    // Updated last, because both bonus functions need the base position of the previous step to
    // work out their shift.
    m_referenceX = m_playerBase->m_x;
}

void BattleModel::bonus1() {
    if (!m_zone.exists || !m_zone.visible) return;
    float baseX = m_playerBase->m_x;
    // Walks a copy whose references hold the units, so the loop stays valid if the field list
    // changes while rewards are given.
    std::vector<UnitRef> snapshot(m_fieldUnits.begin(), m_fieldUnits.end());
    for (const UnitRef& ref : snapshot) {
        BattleUnit* unit = ref.get();
        if (unit->isBase() || unit->isRescue()) continue;
        // Places the unit relative to the player base, which sits at 3% of the screen width: on a
        // screen 1000 wide, a base at 200 and a unit at 650 give 480. The zone is kept in the same
        // coordinates.
        float px = unit->m_x - baseX + 0.03f * m_geometry.screenWidth;
        float py = unit->m_y;
        bool inside = std::fabs(px - m_zone.x) <= m_zone.w * 0.5f && std::fabs(py - m_zone.y) <= m_zone.h * 0.5f;
        // The form must match the fever's, and a unit is paid once per zone however often it walks
        // back in.
        if (!inside || unit->m_form != m_feverForm || contains(m_zoneRewarded, unit)) continue;
        m_zoneRewarded.push_back(ref);
        feverReward(unit, px, py);
    }
    // When the base's x grows by 5, a unit that has not moved gets a px 5 lower; moving the zone
    // by the same amount keeps the two in step.
    m_zone.x -= baseX - m_referenceX;
}

void BattleModel::bonus0(float dt) {
    if (m_bonusBoxes.empty()) return;
    for (BonusBox& box : m_bonusBoxes) {
        box.age += dt;
        box.y = box.moveTime > 0.0f && box.age < box.moveTime
                    ? box.fromY + (box.toY - box.fromY) * (box.age / box.moveTime)
                    : box.toY;
    }
    // Boxes remove themselves 10 s after they appear.
    m_bonusBoxes.erase(std::remove_if(m_bonusBoxes.begin(), m_bonusBoxes.end(),
                                      [](const BonusBox& b) { return b.age >= kFeverTime; }),
                       m_bonusBoxes.end());
    float size = m_geometry.scaled(kBoxSize);
    std::vector<UnitRef> snapshot(m_fieldUnits.begin(), m_fieldUnits.end());
    for (const UnitRef& ref : snapshot) {
        BattleUnit* unit = ref.get();
        // Rescue units are let through here, while the zone leaves them out.
        if (unit->isBase() || unit->m_form == 1) continue;
        Rect body = bodyRect(unit);
        // Going from the back lets a box be erased without skipping another. One unit can take
        // several boxes in a step, and a taken box is gone for the units after it.
        for (std::size_t i = m_bonusBoxes.size(); i-- > 0;) {
            const BonusBox& box = m_bonusBoxes[i];
            Rect r{box.x - size * 0.5f, box.y - size * 0.5f, size, size};
            if (!r.intersects(body)) continue;
            BattleEvent e;
            e.type = BattleEventType::BonusBoxTaken;
            e.unitId = unit->m_enemyUniqueId;
            e.value = box.id;
            e.x = box.x;
            e.y = box.y;
            m_events.push_back(e);
            // The event is filled in before this, since the reference to the box is no longer
            // valid after the erase.
            m_bonusBoxes.erase(m_bonusBoxes.begin() + static_cast<std::ptrdiff_t>(i));
            feverReward(unit, unit->m_x - m_playerBase->m_x + 0.03f * m_geometry.screenWidth, unit->m_y);
        }
    }
    float shift = m_playerBase->m_x - m_referenceX;
    for (BonusBox& box : m_bonusBoxes) box.x -= shift;
}

// Pays the unit's own cost as energy, with a negative cost counted as 0. Gold goes both into got
// item 2, which the quest result reports, and into reward counter 1, so the two must change
// together. The event is sent even when the gold is 0.
void BattleModel::feverReward(BattleUnit* unit, float px, float py) {
    int vy = std::max(0, unit->m_cost);
    calcVq(vy);
    int gold = m_goldPerEnemy;
    if (gold > 0) {
        m_gotItems[2] = addClamped(m_gotItems[2], gold);
        m_rewards[1] = addClamped(m_rewards[1], gold);
    }
    BattleEvent e;
    e.type = BattleEventType::FeverReward;
    e.unitId = unit->m_enemyUniqueId;
    e.value = vy;
    e.value2 = gold;
    e.x = px;
    e.y = py;
    m_events.push_back(e);
}

// ---- the jamming ----

void BattleModel::jamming() {
    m_isJamming = true;
    m_isEffectPaused = true;
    allCharaStop();
    int kind = static_cast<int>(fieldRoll() % 3);
    emit(BattleEventType::JammingStart, nullptr, kind);
    // The kind is fixed by this one roll and handed on in the timer value, so the announcement and
    // the applied effect agree.
    schedule(kJammingStepTime, kTimerJammingEffect, 0, kind);
    m_jammingChecks = false;  // no second jamming in this battle
}

// Returns plain pointers that do not hold the units, so use the list at once and do not store it.
std::vector<BattleUnit*> BattleModel::jammingTargets() const {
    std::vector<BattleUnit*> out;
    for (const UnitRef& ref : m_fieldUnits) {
        if (!ref->isBase() && !ref->isRescue() && ref->m_hp > 0) out.push_back(ref.get());
    }
    return out;
}

// Changes only the animation; hp and mode are left alone. The set is chosen by form, 0 for form 1
// and 1 otherwise, and half a second later afterDownEffect puts a normal motion back.
void BattleModel::jammingKnockDown(BattleUnit* unit) {
    int set = unit->m_form == 1 ? 0 : 1;
    unit->changeAnimation(kMotionDeath + kMotionsPerSet * set, false);
    schedule(0.5f, kTimerAfterDown, unit->m_enemyUniqueId);
}

void BattleModel::afterDownEffect(BattleUnit* unit) {
    // The unit may have left the field during the half second.
    if (!contains(m_fieldUnits, unit)) return;
    // The mode is read now, not at the knock-down, so the motion fits what the unit is doing at
    // this point. The second set lies 11 higher: 0 and 1 for form 1, 11 and 12 for the other.
    bool standing = unit->m_mode == kModeAttack || unit->m_mode == kModeWait;
    int motion = standing ? (unit->m_form == 1 ? 0 : 11) : (unit->m_form == 1 ? 1 : 12);
    unit->changeAnimation(motion, true);
}

// Form 1 units get their cost as energy and transform, the others are knocked down. The jamming
// flag drops at once, so fever rolls count again.
void BattleModel::jamming1() {
    m_isEffectPaused = false;
    for (BattleUnit* unit : jammingTargets()) {
        if (unit->m_form == 1) {
            calcVq(std::max(0, unit->m_cost));
            transformChara(unit);
        } else {
            jammingKnockDown(unit);
        }
    }
    m_isJamming = false;
    emit(BattleEventType::JammingApplied, nullptr, 0);
}

// The mirror of jamming1: here form 1 units fall and the others transform.
void BattleModel::jamming2() {
    m_isEffectPaused = false;
    for (BattleUnit* unit : jammingTargets()) {
        if (unit->m_form == 1) {
            jammingKnockDown(unit);
        } else {
            calcVq(std::max(0, unit->m_cost));
            transformChara(unit);
        }
    }
    m_isJamming = false;
    emit(BattleEventType::JammingApplied, nullptr, 1);
}

// Leaves the jamming flag up, unlike the other two kinds, until cancelJamming3 clears it 30 s
// later. Units are remembered by id, so one that dies in the meantime leaves no dangling pointer.
void BattleModel::jamming3() {
    m_isEffectPaused = false;
    m_isTransformLockedAll = true;
    m_jamming3Units.clear();
    for (BattleUnit* unit : jammingTargets()) {
        m_jamming3Units.push_back(unit->m_enemyUniqueId);
        emit(BattleEventType::JammingParalysis, unit);
        // There is one lock for each of the five slots; a unit with a slot outside 0 to 4 must not
        // index the array.
        if (unit->m_slot >= 0 && unit->m_slot < 5) m_isTransformLocked[static_cast<std::size_t>(unit->m_slot)] = true;
    }
    emit(BattleEventType::JammingApplied, nullptr, 2);
    schedule(kParalysisJammingTime, kTimerCancelJamming3);
}

void BattleModel::cancelJamming3() {
    m_isTransformLockedAll = false;
    m_isJamming = false;
    m_jamming3Units.clear();
    // Clears each slot lock, whichever units set them, so a lock set for any other reason would be
    // lost here too.
    for (bool& locked : m_isTransformLocked) locked = false;
    emit(BattleEventType::JammingEnd);
}

}  // namespace battle
