// Command skills, team skills, buffs, debuffs and paralysis of the battle
// model: the skill queue, the cut-in and its follow-up, the effects of a
// skill, the healer's swing, the skill gauges and marks, and the buff
// displays the HUD reads.
#include <algorithm>
#include <cmath>

#include "Battle/BattleModel.h"
#include "engine/base/Log.h"

namespace battle {

namespace {

// Wait after the end of a cut-in before the timer kTimerSkillUse is due, set in finishSkillEffect.
constexpr float kFollowUpDelay = 1.5f;

// The three tables share one index k. changeEnemyBuffInfo pairs it with buff code k + 1 and debuff
// code k + 6, so their order must stay in step with those codes.
const char* const kBalloonUp[5] = {"attack_up", "defense_up", "critical_up", "speed_up", "multi_up"};
const char* const kBalloonDown[5] = {"attack_down", "defense_down", "critical_down", "speed_down", "multi_down"};
const char* const kBalloonText[5] = {"ATK", "DEF", "CRI", "SPD", "MUL"};

// Codes 1 to 60 run in tens whose first five are buffs: 13 gives (13 - 1) % 10 = 2 and passes, 16
// gives 5 and does not. Codes 61 to 64 stand outside that pattern and are accepted directly.
bool isBuffDisplayCode(int code) {
    if (code >= 61 && code <= 64) return true;
    if (code < 1 || code > 60) return false;
    int kind = (code - 1) % 10;
    return kind <= 4;
}

// Takes the other half of each ten: 6 gives 5 and 60 gives 9, so both pass. No code satisfies both
// tests.
bool isDebuffDisplayCode(int code) {
    if (code < 1 || code > 60) return false;
    return (code - 1) % 10 >= 5;
}

}  // namespace

// ---- records ----

float BattleModel::levelValue(float low, float high, int levelLimit, int level) {
    // Linear from low at level 1 to high at levelLimit: 100 to 200 with limit 11 gives 100 + 100 /
    // 10 * 5 = 150 at level 6. A limit of 1 would divide by zero, hence the early return. The
    // level is not clamped here.
    if (levelLimit <= 1) return low;
    return low + (high - low) / static_cast<float>(levelLimit - 1) * static_cast<float>(level - 1);
}

const SkillRecord* BattleModel::skillRecord(int skillId) const {
    auto it = m_stage.skills.find(skillId);
    return it == m_stage.skills.end() ? nullptr : &it->second;
}

const SkillRecord* BattleModel::commandSkillOf(const BattleUnit* unit) const {
    if (!unit || !unit->m_unitData) return nullptr;
    return skillRecord(unit->m_unitData->card.commandSkillId);
}

// Both directions of a status share one text, so "attack_up" and "attack_down" both give "ATK";
// balloonIsUp tells them apart. An unknown name gives an empty text.
const char* BattleModel::balloonText(const std::string& name) {
    for (int k = 0; k < 5; ++k) {
        if (name == kBalloonUp[k] || name == kBalloonDown[k]) return kBalloonText[k];
    }
    return "";
}

bool BattleModel::balloonIsUp(const std::string& name) {
    return std::find(std::begin(kBalloonUp), std::end(kBalloonUp), name) != std::end(kBalloonUp);
}

// ---- firing and the queue ----

bool BattleModel::execSkill(int slot) { return execSkill(deckUnit(slot)); }

// Accepts a skill for a later cut-in; nothing takes effect here. The unit must be alive on the
// field, not retreating, out of kModeBack and fully cooled down, and the energy must cover the
// cost. False means that nothing was paid or queued.
bool BattleModel::execSkill(BattleUnit* unit) {
    if (!unit || !unit->hasStats() || m_isOver || m_isStopped) return false;
    if (!contains(m_fieldUnits, unit) || unit->m_hp <= 0 || unit->m_isRetreating) return false;
    if (unit->m_mode == kModeBack) return false;
    const SkillRecord* skill = commandSkillOf(unit);
    if (!skill) return false;
    if (m_isWaveClear || m_isEffectPaused || unit->m_coolTime != 0.0f) return false;
    if (m_vq < skill->cost) return false;
    // The cost is paid when the skill is fired, so the energy cannot be spent
    // twice while the skill waits for its cut-in.
    SkillQueueEntry entry{UnitRef(unit), 0};
    // The tutorial still passes the energy check above but pays nothing. paidCost is set just when
    // energy was really taken, because dropQueuedSkill gives back exactly that amount.
    if (!m_config.tutorial && skill->cost > 0) {
        calcVq(-skill->cost);
        entry.paidCost = skill->cost;
    }
    spendSkillGauge(unit);
    // The entry carries skill id 0, which addSkillEffectLayer resolves to the unit's own command
    // skill when the cut-in starts.
    m_skillQueue.push_back(entry);
    emit(BattleEventType::SkillQueued, unit, unit->m_slot);
    return true;
}

// Queues the tutorial's team skill for the unit in slot 0 without a cost or field check.
// checkUseSkill still drops it if that unit is not alive on the field.
void BattleModel::castUniteSkillFromTutorial() {
    BattleUnit* unit = deckUnit(0);
    if (!unit || !unit->hasStats()) return;
    m_skillQueue.push_back(SkillQueueEntry{UnitRef(unit), kTutorialTeamSkillId});
}

// A fired skill: the unit cools down and its slot's gauge starts empty.
void BattleModel::spendSkillGauge(BattleUnit* unit) {
    // Any cool time other than zero makes execSkill refuse the unit, so it cannot queue the skill
    // twice in a row. useSkill later replaces this value with the skill's own delay.
    unit->setCoolTime(1.0f);
    if (unit->m_slot >= 0 && unit->m_slot < 5) {
        SkillSlotState& state = m_skillSlots[static_cast<std::size_t>(unit->m_slot)];
        state.gauge = 0.0f;
        state.readyMark = false;
    }
}

// Starts the cut-in directly, past the queue and without a cost. It must refuse while another
// skill is active, since addSkillEffectLayer overwrites m_activeSkill.
bool BattleModel::startSkillSceneFromTutorial(int slot) {
    BattleUnit* unit = deckUnit(slot);
    if (!unit || !unit->hasStats() || m_isOver || m_activeSkill.unit) return false;
    if (!contains(m_fieldUnits, unit) || unit->m_hp <= 0 || unit->m_isRetreating) return false;
    if (!commandSkillOf(unit)) return false;
    spendSkillGauge(unit);
    m_isEffectPaused = true;
    addSkillEffectLayer(unit, 0);
    return true;
}

// Starts at most one skill per call. With an energy of 30, an entry still owing 50 is passed over
// and a paid one behind it starts, while the passed entry keeps its place.
void BattleModel::checkUseSkill() {
    // One skill scene at a time: queued skills wait for the running one.
    if (m_isStopped || m_skillQueue.empty() || m_activeSkill.unit) return;
    // The first entry that can start: a team skill still waiting for its
    // energy lets the skills queued behind it go first.
    auto it = m_skillQueue.begin();
    while (it != m_skillQueue.end() && it->unpaidCost > 0 && m_vq < it->unpaidCost) ++it;
    auto gone = [this](const SkillQueueEntry& e) {
        const BattleUnit* u = e.unit.get();
        return !u || !contains(m_fieldUnits, u) || u->m_hp <= 0;
    };
    // Reached when every entry still waits for energy, so nothing can start in this call.
    if (it == m_skillQueue.end()) {
        // Waiting entries whose unit has left the field are dropped.
        for (auto e = m_skillQueue.begin(); e != m_skillQueue.end();) {
            if (gone(*e)) {
                dropQueuedSkill(*e);
                e = m_skillQueue.erase(e);
            } else {
                ++e;
            }
        }
        return;
    }
    // Copied before the erase, which invalidates the iterator. The entry leaves the queue whether
    // its skill then starts or is dropped.
    SkillQueueEntry entry = *it;
    m_skillQueue.erase(it);
    BattleUnit* unit = entry.unit.get();
    // A unit that left the field (or is down) drops its skill, and with it
    // the skill id the entry carried.
    if (gone(entry)) {
        dropQueuedSkill(entry);
        return;
    }
    // The search above stopped at this entry because the energy covers what it owes. Charging
    // after the check for a gone unit means a dropped waiting skill has taken nothing that would
    // have to be returned.
    if (entry.unpaidCost > 0) calcVq(-entry.unpaidCost);
    // Set before the cut-in starts; execSkill refuses new skills until disableSkillEffectFlag
    // clears it.
    m_isEffectPaused = true;
    addSkillEffectLayer(unit, entry.skillId);
}

// A skill that never ran costs nothing: what was paid for it comes back.
void BattleModel::dropQueuedSkill(const SkillQueueEntry& entry) {
    if (entry.paidCost > 0) calcVq(entry.paidCost);
    emit(BattleEventType::SkillDropped, entry.unit.get(), entry.skillId, entry.paidCost);
}

// Halts the motion of both sides for the cut-in; the bases keep theirs.
void BattleModel::allCharaStop() {
    for (auto* side : {&m_fieldUnits, &m_enemies}) {
        for (const UnitRef& unit : *side) {
            if (!unit->isBase()) unit->stopMotion();
        }
    }
}

// Opens a skill scene: it freezes the units, records the active skill and reports the cut-in. The
// record blocks checkUseSkill until runSkillUse has finished and disableSkillEffectFlag empties
// it.
void BattleModel::addSkillEffectLayer(BattleUnit* unit, int skillId) {
    if (skillId == 0) {
        const SkillRecord* own = commandSkillOf(unit);
        skillId = own ? own->id : 0;
    }
    allCharaStop();
    m_activeSkill.unit = UnitRef(unit);
    m_activeSkill.unitId = unit->m_enemyUniqueId;
    m_activeSkill.skillId = skillId;
    bool team = isTeamSkill(skillId);
    // The member count goes out as value2 of the event; a command skill sends 0.
    int members = team ? static_cast<int>(teamSkillMembers(skillId).size()) : 0;
    BattleEvent e;
    e.type = BattleEventType::SkillCutInStart;
    e.unitId = unit->m_enemyUniqueId;
    e.otherId = unit->m_cardId;
    e.value = skillId;
    e.value2 = members;
    e.flag = team;
    e.x = unit->m_x;
    e.y = unit->m_y;
    m_events.push_back(e);
    float length = team ? m_config.teamCutInTime : m_config.commandCutInTime;
    // With a configured time of zero no timer is set, and the end of the cut-in has to come
    // through onFinishedSkillEffect.
    if (length > 0.0f) schedule(length, kTimerSkillCutInEnd, unit->m_enemyUniqueId, skillId);
}

void BattleModel::onFinishedSkillEffect() {
    if (m_config.commandCutInTime > 0.0f && m_config.teamCutInTime > 0.0f) return;  // the model times them
    finishSkillEffect();
}

// Depends on the motion playing now, so the skill motion must be set before this is asked. A
// motion with an effect point hits after 40 / 60, about 0.67; otherwise the time comes from
// hitTiming by weapon, form and attack type.
float BattleModel::skillHitDelay(const BattleUnit* unit) const {
    if (unit->currentMotionHasEffectPoint()) return 40.0f / 60.0f;
    return hitTiming(unit->weaponTypeNow(), 2, unit->m_form, unit->m_attackType);
}

// Second stage of a skill scene, between the cut-in and runSkillUse. It starts the motion and
// reports the effect, but no hit points change yet. Without an active unit it does nothing.
void BattleModel::finishSkillEffect() {
    BattleUnit* unit = m_activeSkill.unit.get();
    if (!unit) return;
    int skillId = m_activeSkill.skillId;
    emit(BattleEventType::SkillCutInEnd, unit, skillId);
    // The skill motion: 7 in vehicle form, 18 in robot form.
    unit->changeAnimation(unit->m_form == 1 ? kMotionPierce : kMotionPierce + kMotionsPerSet, false);
    int effect = 0;
    // The effect value tells two kinds apart by sign: a team effect is the negative member count,
    // so three members give -3, while a skill with an element sends a thousand times its id, so
    // element 2 gives 2000. With neither, it stays 0.
    if ((skillId >= 2000 && skillId <= 3999) || (isTeamSkill(skillId) && !isTeamSkillId(skillId))) {
        effect = -static_cast<int>(teamSkillMembers(skillId).size());
    } else if (const SkillRecord* skill = skillRecord(skillId)) {
        if (skill->elementIds != 0) effect = skill->elementIds * 1000;
    }
    BattleEvent e;
    e.type = BattleEventType::SkillEffect;
    e.unitId = unit->m_enemyUniqueId;
    e.value = skillId;
    e.value2 = effect;
    e.delay = skillHitDelay(unit);
    // The effect is placed at the middle of the screen, whereas the cut-in event carried the
    // unit's position.
    e.x = m_geometry.screenWidth * 0.5f;
    e.y = m_geometry.screenHeight * 0.5f;
    m_events.push_back(e);
    schedule(kFollowUpDelay, kTimerSkillUse, unit->m_enemyUniqueId, skillId);
}

// Last stage: applies the skill, then looks for a team skill it completes. The active skill is
// cleared last, so a team skill queued here has to wait for a later checkUseSkill. When the battle
// is already over the effects are skipped, but the pause is still lifted.
void BattleModel::runSkillUse() {
    BattleUnit* unit = m_activeSkill.unit.get();
    if (!unit) return;
    if (!m_isOver) {
        useSkill(unit, m_activeSkill.skillId);
        loggingAndUseUniteSkill(unit);
    }
    disableSkillEffectFlag();
}

// Both must be reset together: the flag lets execSkill accept skills again, and the empty record
// lets checkUseSkill start the next one.
void BattleModel::disableSkillEffectFlag() {
    m_isEffectPaused = false;
    m_activeSkill = ActiveSkill();
}

// Applies damage first, then the status, then the special part. A defense loss that the skill puts
// on the enemies therefore does not raise its own damage, and enemies it has just killed are
// passed over by the status.
void BattleModel::useSkill(BattleUnit* unit, int skillId) {
    const SkillRecord* skill = skillRecord(skillId);
    if (!skill) {
        engine::log("BattleModel::useSkill: skill %d is not loaded", skillId);
        return;
    }
    // A team skill leaves the cool time of the unit that triggered it as it is.
    if (!isTeamSkill(skill->id)) unit->setCoolTime(skill->delay);
    emit(BattleEventType::SkillUsed, unit, skill->id, skill->cost);
    useSkillDamage(unit, *skill, skill->elementIds, 0);
    if (skill->status.present) useSkillAddStatus(unit, *skill);
    if (!skill->special.present) return;
    // The special id picks one handler; an id outside 1 to 8 adds nothing to the damage and status
    // already applied.
    switch (skill->special.specialId) {
        case 1: useSkillParalysis(unit, *skill, false); break;
        case 2: useSkillKnockBack(unit, *skill); break;
        case 3: useSkillArmorPierce(unit, *skill); break;
        case 4: useSkillBaseInvincible(unit, *skill); break;
        case 5: setVqGetUpSkill(unit, *skill); break;
        case 6: useSkillHealBase(unit, *skill); break;
        case 7: useSkillHeal(unit, *skill); break;
        case 8: useSkillHealAndInvincible(unit, *skill); break;
        default: break;
    }
}

// Runs after each skill use, team skills included. The cast is logged first, so the director sees
// it when it looks for a team skill at this battle time; an id of 0 means there is none.
void BattleModel::loggingAndUseUniteSkill(BattleUnit* unit) {
    m_skillLogger.add(m_battleTime, unit->m_cardId);
    engine::log("%s", m_skillLogger.debugLog().c_str());
    int id = m_uniteSkillDirector.getUniteSkillId(m_battleTime, m_skillLogger);
    if (id == 0) return;
    const SkillRecord* skill = skillRecord(id);
    // Free in the tutorial or without a record, and a negative cost counts as 0.
    int cost = m_config.tutorial || !skill ? 0 : std::max(0, skill->cost);
    SkillQueueEntry entry{UnitRef(unit), id};
    // Paid when it is chosen; when the energy is short it waits in the queue
    // and is paid when the energy covers it.
    if (m_vq >= cost) {
        if (cost > 0) calcVq(-cost);
        entry.paidCost = cost;
    } else {
        // With a cost of 100 and an energy of 60 the entry owes the full 100; nothing is taken in
        // part. checkUseSkill passes it over until the energy reaches 100.
        entry.unpaidCost = cost;
    }
    m_skillQueue.push_back(entry);
    emit(BattleEventType::TeamSkillChosen, unit, id);
}

// ---- effects ----

void BattleModel::useSkillDamage(BattleUnit* unit, const SkillRecord& skill, int element, int element2) {
    bool raid = m_questCategoryId == 6;
    // Outside quest category 6 one place in the list belongs to the base and takes no share. Four
    // entries with a damage of 900 give n = 3 and S = 300. The share is fixed before the loop, so
    // a kill does not raise what the others take.
    int n = static_cast<int>(m_enemies.size()) - (raid ? 0 : 1);
    if (n < 1) return;  // nothing but the base on the field
    int L = unit->m_skillLevel;
    float P = levelValue(static_cast<float>(skill.damage), static_cast<float>(skill.damageLimit), skill.levelLimit, L);
    float S = P / static_cast<float>(n);
    float delay = skillHitDelay(unit);
    float E = skill.damageRow.present
                  ? levelValue(skill.damageRow.effectValue, skill.damageRow.effectValueLimit, skill.levelLimit, L)
                  : 1.0f;
    // Reported once for the whole skill, ahead of the separate SkillHit events.
    emit(BattleEventType::SkillDamageStart, unit, element != 0 ? element * 1000 : 8103);
    HitContext context{m_questCategoryId};
    // The loop works on its own references, so it does not depend on what the death handling does
    // to m_enemies.
    std::vector<UnitRef> snapshot(m_enemies.begin(), m_enemies.end());
    // The index is unsigned, so it is tested before it is lowered: three entries are visited as 2,
    // 1, 0, and the loop ends without running below zero.
    for (std::size_t i = snapshot.size(); i-- > 0;) {
        BattleUnit* enemy = snapshot[i].get();
        if (enemy->isBase() || enemy->m_hp <= 0) continue;
        bool critical = unit->isCritical(rulesRoll());
        bool matches = (element != 0 && enemy->m_element == element) || (element2 != 0 && enemy->m_element == element2);
        // The bonus is added to the share. With S = 300 and E = 0.5 a matching enemy is hit for
        // 450; without a damage row E is 1 and the hit doubles to 600. Matching both elements
        // still gives one bonus.
        int bonus = matches ? toInt(S * E) : 0;
        int dealt = 0;
        // hitDamage fills in dealt, which is what the raid points and the event use rather than
        // the amount passed in.
        enemy->hitDamage(toInt(S + static_cast<float>(bonus)), unit->m_element, dealt, critical, 1, unit, context);
        // Whole hundreds of each hit count: 250 dealt gives 2 points and 99 gives none. The
        // remainders are not carried over to the next enemy.
        if (raid) m_raidPoints = addClamped(m_raidPoints, dealt / 100);
        bool killed = enemy->m_hp <= 0;
        BattleEvent e;
        e.type = BattleEventType::SkillHit;
        e.unitId = enemy->m_enemyUniqueId;
        e.otherId = unit->m_enemyUniqueId;
        e.value = dealt;
        e.value2 = killed ? 1 : 0;
        e.flag = critical;
        e.delay = delay;
        e.x = enemy->m_x;
        e.y = enemy->m_y;
        m_events.push_back(e);
        if (killed) {
            m_seSet = unit->m_element;
            // Set before the death calls, so that this hit's delay is in place when they run.
            enemy->m_hitDelay = delay;
            setDeathAnimation(enemy);
            setDeathCharacter(enemy);
        }
    }
}

// Adds one stack for each entry of the element list that fits the unit, where 0 fits any element.
// For a unit of element 3 the list 1, 3 adds one stack, the list 0, 3 adds two, and an empty list
// adds none.
void BattleModel::addUnitStatus(BattleUnit* unit, const SkillRecord& skill, bool debuff, int code, float amount) {
    for (int element : skill.status.targetElements) {
        if (element != 0 && element != unit->m_element) continue;
        unit->addSkillStack(debuff, code, amount);
        emit(BattleEventType::StatusChanged, unit, code, debuff ? 1 : 0, true);
    }
}

// Parameter 3 changes attack, 4 changes defense and 12 levels units up; other ids do nothing. The
// target "player" raises the player's units, and any other target lowers the enemies.
void BattleModel::useSkillAddStatus(BattleUnit* unit, const SkillRecord& skill) {
    const SkillStatusRecord& status = skill.status;
    // The level-up uses neither the target nor the effect value, so it is handled before both.
    if (status.parameterId == 12) {
        useSkillPowerUp();
        return;
    }
    if (status.parameterId != 3 && status.parameterId != 4) return;
    float V = levelValue(status.effectValue, status.effectValueLimit, skill.levelLimit, unit->m_skillLevel);
    bool attack = status.parameterId == 3;
    if (status.target == "player") {
        std::vector<UnitRef> own(m_fieldUnits.begin(), m_fieldUnits.end());
        for (const UnitRef& ref : own) {
            if (ref->isBase() || ref->m_hp < 1) continue;
            addUnitStatus(ref.get(), skill, false, attack ? 1 : 2, V);
        }
        return;
    }
    std::vector<UnitRef> enemies(m_enemies.begin(), m_enemies.end());
    for (const UnitRef& ref : enemies) {
        if (ref->isBase() || ref->m_hp <= 0) continue;
        // Lowering uses the debuff codes and a negated amount: parameter 4 with V = 0.2 becomes
        // code 7 with -0.2.
        addUnitStatus(ref.get(), skill, true, attack ? 6 : 7, -V);
    }
}

// Raises the player's living units by one battle level. Units already at kMaxBattleLevel are
// passed over and send no event.
void BattleModel::useSkillPowerUp() {
    std::vector<UnitRef> own(m_fieldUnits.begin(), m_fieldUnits.end());
    for (const UnitRef& ref : own) {
        BattleUnit* unit = ref.get();
        if (unit->isBase() || unit->m_hp <= 0 || unit->m_level >= kMaxBattleLevel) continue;
        unit->levelup();
        emit(BattleEventType::UnitLevelUp, unit, unit->m_level, 0);
    }
}

// Paralyses one living enemy picked at random, for a time that grows with the skill level.
void BattleModel::useSkillParalysis(BattleUnit* unit, const SkillRecord& skill, bool fromTutorial) {
    (void)fromTutorial;
    const SkillSpecialRecord& sp = skill.special;
    float T = levelValue(static_cast<float>(sp.effectTime), static_cast<float>(sp.effectTimeLimit), skill.levelLimit,
                         unit->m_skillLevel);
    std::vector<BattleUnit*> alive;
    for (const UnitRef& enemy : m_enemies) {
        if (!enemy->isBase() && enemy->m_hp > 0) alive.push_back(enemy.get());
    }
    if (alive.empty()) {
        schedule(T, kTimerRecoveryParalysis);
        return;
    }
    // The remainder gives an index from 0 to size - 1. The return for an empty list above keeps
    // this from dividing by zero.
    BattleUnit* target = alive[static_cast<std::size_t>(rulesRoll() % static_cast<long>(alive.size()))];
    paralyse(target, T);
}

// Starts or prolongs a paralysis. A repeat adds a stack and its seconds to the stored time: 3 more
// on a stored 5 gives 8, and the new timer runs for that sum.
void BattleModel::paralyse(BattleUnit* enemy, float seconds) {
    auto it = enemy->m_debuffs.find(kBuffParalysis);
    float D = seconds;
    if (it == enemy->m_debuffs.end()) {
        buffInfo info;
        info.stacks = 1;
        info.time = seconds;
        info.shown = true;
        info.expiring = true;
        enemy->m_debuffs[kBuffParalysis] = info;
    } else {
        it->second.shown = true;
        ++it->second.stacks;
        it->second.time += seconds;
        D = it->second.time;
    }
    // A unit paralysed again stands in this list more than once; recoveryParalysis copes with that
    // through m_isParalysed.
    m_paralysedList.push_back(UnitRef(enemy));
    // Read before the flag is set, so ParalysisStart goes out for a new paralysis and not when one
    // is prolonged.
    bool started = !enemy->m_isParalysed;
    enemy->m_isParalysed = true;
    if (started) emit(BattleEventType::ParalysisStart, enemy, enemy->paralysisSeconds());
    emit(BattleEventType::StatusChanged, enemy, kBuffParalysis, 1, true);
    schedule(D, kTimerRecoveryParalysis);
}

void BattleModel::recoveryParalysis() {
    std::vector<UnitRef> list;
    // Takes the whole list at once and leaves the member empty, so all units collected so far
    // recover together.
    list.swap(m_paralysedList);
    for (const UnitRef& ref : list) {
        BattleUnit* enemy = ref.get();
        auto it = enemy->m_debuffs.find(kBuffParalysis);
        // The entry is hidden, not erased, so its stacks and time stay in the map.
        if (it != enemy->m_debuffs.end()) it->second.shown = false;
        // The effect and the countdown end with the paralysis, once per unit.
        if (enemy->m_isParalysed) {
            enemy->m_isParalysed = false;
            emit(BattleEventType::ParalysisEnd, enemy);
        }
    }
}

// Pushes back every living enemy except the base, with a strength scaled by the skill level.
void BattleModel::useSkillKnockBack(BattleUnit* unit, const SkillRecord& skill) {
    const SkillSpecialRecord& sp = skill.special;
    float strength = levelValue(sp.effectValue, sp.effectValueLimit, skill.levelLimit, unit->m_skillLevel);
    std::vector<UnitRef> enemies(m_enemies.begin(), m_enemies.end());
    for (const UnitRef& enemy : enemies) {
        if (enemy->isBase() || enemy->m_hp <= 0) continue;
        modeKnockBack(enemy.get(), 0.0f, strength, true);
    }
}

// Gives the enemies an armor pierce whose rate and time are scaled separately by the skill level.
void BattleModel::useSkillArmorPierce(BattleUnit* unit, const SkillRecord& skill) {
    const SkillSpecialRecord& sp = skill.special;
    float rate = levelValue(sp.triggerRate, sp.triggerRateLimit, skill.levelLimit, unit->m_skillLevel);
    float time = levelValue(static_cast<float>(sp.effectTime), static_cast<float>(sp.effectTimeLimit),
                            skill.levelLimit, unit->m_skillLevel);
    for (const UnitRef& enemy : m_enemies) {
        if (enemy->isBase() || enemy->m_hp < 0) continue;
        enemy->setArmorPierce(time, rate);
    }
}

// The new time replaces what was left of an earlier one and is not added to it. The event carries
// thousandths, so 5.5 seconds go out as 5500.
void BattleModel::setBaseInvincible(float seconds) {
    m_baseInvincibleTime = seconds;
    m_playerBase->changeAnimation(kBaseMotionInvincible, true);
    emit(BattleEventType::BaseInvincibleStart, m_playerBase.get(), toInt(seconds * 1000.0f));
}

// Empties the debuffs of the player's field units; those of the enemies are untouched.
void BattleModel::recoveryStatus() {
    for (const UnitRef& unit : m_fieldUnits) unit->m_debuffs.clear();
}

void BattleModel::useSkillBaseInvincible(BattleUnit* unit, const SkillRecord& skill) {
    const SkillSpecialRecord& sp = skill.special;
    float time = levelValue(static_cast<float>(sp.effectTime), static_cast<float>(sp.effectTimeLimit),
                            skill.levelLimit, unit->m_skillLevel);
    setBaseInvincible(time);
}

// The bonus is stored on the casting unit, so casting again replaces that unit's amount, while
// bonuses from different units stand side by side. The shared timer restarts with the latest cast.
// The event gives the amount times a hundred: 0.5 goes out as 50.
void BattleModel::setVqGetUpSkill(BattleUnit* unit, const SkillRecord& skill) {
    const SkillSpecialRecord& sp = skill.special;
    float amount = levelValue(sp.effectValue, sp.effectValueLimit, skill.levelLimit, unit->m_skillLevel);
    float time = levelValue(static_cast<float>(sp.effectTime), static_cast<float>(sp.effectTimeLimit),
                            skill.levelLimit, unit->m_skillLevel);
    unit->m_dropBonus[kDropBonusVqIncome] = dropUpInfo{amount, time};
    m_vqGetUpSkillTime = time;
    m_vqSkillTimer = time;
    emit(BattleEventType::VqIncomeSkill, unit, toInt(amount * 100.0f), 0, false, time);
}

// Sums the bonuses of the whole deck, on the field or not: 0.5 and 0.25 give 0.75. The shared
// timer decides whether they count at all; the time stored with each bonus is not looked at.
float BattleModel::getVqGetUpSkill() const {
    if (m_vqSkillTimer == 0.0f) return 0.0f;
    float sum = 0.0f;
    for (const UnitRef& unit : m_deckUnits) {
        auto it = unit->m_dropBonus.find(kDropBonusVqIncome);
        if (it != unit->m_dropBonus.end()) sum += it->second.amount;
    }
    return sum;
}

// Stops at the maximum: 900 of 1000 healed by 250 gives 1000, and the event reports the real gain
// of 100.
void BattleModel::useSkillHealBase(BattleUnit* unit, const SkillRecord& skill) {
    const SkillSpecialRecord& sp = skill.special;
    float amount = levelValue(sp.effectValue, sp.effectValueLimit, skill.levelLimit, unit->m_skillLevel);
    int before = m_playerBaseHp;
    m_playerBaseHp = std::min(m_playerBaseMaxHp, addClamped(m_playerBaseHp, toInt(amount)));
    // The base's hit points are held twice, in the model and in the base unit, and must be written
    // together.
    m_playerBase->m_hp = m_playerBaseHp;
    emit(BattleEventType::BaseHealed, m_playerBase.get(), m_playerBaseHp - before, m_playerBaseHp);
}

// Both parts read the same special record: the effect value is the healing and the effect time is
// the invincibility.
void BattleModel::useSkillHealAndInvincible(BattleUnit* unit, const SkillRecord& skill) {
    useSkillHealBase(unit, skill);
    useSkillBaseInvincible(unit, skill);
}

// Reports a healing only. The caller has already changed the target's hit points.
void BattleModel::healUnit(BattleUnit* healer, BattleUnit* target, int amount, float delay, bool effect) {
    BattleEvent e;
    e.type = BattleEventType::UnitHealed;
    e.unitId = target->m_enemyUniqueId;
    e.otherId = healer->m_enemyUniqueId;
    e.value = amount;
    e.value2 = effect ? 1 : 0;
    e.delay = delay;
    e.x = target->m_x;
    e.y = target->m_y;
    m_events.push_back(e);
}

// Heals all wounded living units on the caster's side, the caster included. The dead and the base
// are left out.
void BattleModel::useSkillHeal(BattleUnit* unit, const SkillRecord& skill) {
    if (!unit) return;
    const SkillSpecialRecord& sp = skill.special;
    float amount = levelValue(sp.effectValue, sp.effectValueLimit, skill.levelLimit, unit->m_skillLevel);
    if (amount == 0.0f) return;
    const std::vector<UnitRef>& side = unit->m_isEnemy ? m_enemies : m_fieldUnits;
    std::vector<UnitRef> snapshot(side.begin(), side.end());
    for (const UnitRef& ref : snapshot) {
        BattleUnit* other = ref.get();
        if (other->isBase() || other->m_hp < 1 || other->m_hp >= other->m_maxHp) continue;
        // Capped at what is missing: 80 of 100 with an amount of 50 gains 20, and 20 is the number
        // reported.
        float h = std::min(amount, static_cast<float>(other->m_maxHp - other->m_hp));
        other->m_hp = toInt(static_cast<float>(other->m_hp) + h);
        healUnit(unit, other, toInt(h), unit->m_hitDelay, true);
    }
}

// A healer's normal swing: it heals units of its own side whose bodies touch its attack area,
// leaving out itself and the base. The event goes out even when nobody is healed.
void BattleModel::useHeal(BattleUnit* healer) {
    if (!healer) return;
    healer->m_multiCount = 0;
    int swing = swingMotion(healer, false);
    // The swing must be playing before the next line, which asks the current motion for its effect
    // point.
    healer->changeAnimation(swing, false);
    bool effectPoint = healer->currentMotionHasEffectPoint();
    healer->m_hitDelay = effectPoint ? 40.0f / 60.0f
                                     : hitTiming(healer->weaponTypeNow(), 0, healer->m_form, healer->m_attackType);
    emit(BattleEventType::Swing, healer, swing, 0, false, healer->m_hitDelay);
    const std::vector<UnitRef>& side = healer->m_isEnemy ? m_enemies : m_fieldUnits;
    std::vector<UnitRef> snapshot(side.begin(), side.end());
    Rect R = attackRect(healer);
    bool healed = false;
    for (const UnitRef& ref : snapshot) {
        BattleUnit* other = ref.get();
        if (other == healer || other->isBase() || !R.intersects(bodyRect(other))) continue;
        if (other->m_hp >= other->m_maxHp) continue;  // passed over
        if (other->m_hp > 0) {
            // A negative attack heals nothing instead of taking hit points away.
            int attack = std::max(0, healer->getAttack());
            other->m_hp = std::min(other->m_maxHp, addClamped(other->m_hp, attack));
            // The number shows the healer's attack (the hit points stop at the maximum).
            healUnit(healer, other, attack, healer->m_hitDelay, other->m_cardId != healer->m_cardId);
            healed = true;
        }
        // Units at full hit points do not get this far, so a healer with a single target does not
        // spend its swing on them.
        if (!healer->isMultiAttackable()) break;
    }
    if (!healed) return;
    healer->changeAnimation(swing, false);
    if (healer->currentMotionHasEffectPoint()) {
        BattleEvent e;
        e.type = BattleEventType::HealerSwingEffect;
        e.unitId = healer->m_enemyUniqueId;
        e.delay = healer->m_hitDelay;
        e.flag = !healer->m_isEnemy;
        e.x = healer->m_x;
        e.y = healer->m_y;
        m_events.push_back(e);
    }
}

// ---- gauges, marks and buff displays ----

void BattleModel::checkSkillCoolDown(float dt) {
    // Every party slot is refreshed, wherever its unit stands in the side.
    for (int s = 0; s < 5; ++s) {
        BattleUnit* unit = deckUnit(s);
        if (!unit || !unit->hasStats()) continue;
        SkillSlotState& state = m_skillSlots[static_cast<std::size_t>(s)];
        const SkillRecord* skill = commandSkillOf(unit);
        state.cost = skill ? skill->cost : unit->m_skillCost;
        // Off the field just the ready flag is cleared; the slot's gauge and marks keep their last
        // values.
        if (!contains(m_fieldUnits, unit)) {
            unit->m_isSkillReady = false;
            continue;
        }
        int cost = state.cost;
        if (unit->m_coolTime != 0.0f) {
            unit->m_isSkillReady = false;
            state.readyMark = false;
            state.coolingShortMark = m_vq <= cost;
            // A skill without a delay is full at once.
            float full = unit->m_skillDelay;
            // The gauge fills in percent over the unit's skill delay: with a delay of 20 and a dt
            // of 0.5 each call adds 2.5, and it stops at 100. The check for zero avoids a division
            // by it.
            state.gauge = full > 0.0f ? std::min(100.0f, state.gauge + 100.0f / full * dt) : 100.0f;
            continue;
        }
        state.gauge = 100.0f;
        state.coolingShortMark = false;
        if (!unit->m_isSkillReady && m_vq >= cost) unit->m_isSkillReady = true;
        // Being ready takes more energy than the cost: at a cost of 50 an energy of 51 keeps the
        // flag, while 50 ends as not ready with the short mark set.
        if (unit->m_isSkillReady && m_vq <= cost) {
            unit->m_isSkillReady = false;
            state.shortMark = true;
        }
        // The marks follow the flag (the sortie may have set it already).
        state.readyMark = unit->m_isSkillReady;
        // Once set, the short mark stays until the unit is ready again.
        if (unit->m_isSkillReady) state.shortMark = false;
    }
}

// Merges the unit's visible buffs and debuffs into its slot's list, which setBuffInfoPlayer then
// shows one at a time. A retreating unit blanks the display, but its list is kept.
void BattleModel::checkPlayerStatus(BattleUnit* unit) {
    int s = unit->m_slot;
    if (s < 0 || s >= 5) return;
    auto& list = m_buffLists[static_cast<std::size_t>(s)];
    if (unit->m_isRetreating) {
        m_slotBuffShown[static_cast<std::size_t>(s)] = buffList();
        return;
    }
    auto itemOf = [](int code, const buffInfo& info) {
        buffList item;
        item.code = code;
        item.element = info.element;
        // Stacks from weapons and from skills are shown as one count: 1 and 2 give 3.
        item.count = info.weaponCount + info.stacks;
        item.amount = (code == kBuffItemDrop || code == kBuffMaterialDrop) ? info.amount : 0.0f;
        return item;
    };
    auto holds = [&list](int code) {
        return std::any_of(list.begin(), list.end(), [code](const buffList& b) { return b.code == code; });
    };
    for (const auto& entry : unit->m_buffs) {
        if (!entry.second.shown || !isBuffDisplayCode(entry.first)) continue;
        buffList item = itemOf(entry.first, entry.second);
        if (!holds(entry.first)) {
            list.push_back(item);
            continue;
        }
        bool stale = false;
        for (auto it = list.begin(); it != list.end();) {
            // A changed count replaces the item. If code 1 is listed with count 1 and now has 2,
            // the old item goes and the new one joins the end; an unchanged item keeps its turn.
            if (it->code == entry.first && it->count != item.count) {
                it = list.erase(it);
                stale = true;
            } else {
                ++it;
            }
        }
        if (stale) list.push_back(item);
    }
    for (const auto& entry : unit->m_debuffs) {
        if (!entry.second.shown || !isDebuffDisplayCode(entry.first) || holds(entry.first)) continue;
        list.push_back(itemOf(entry.first, entry.second));
    }
}

// Shows the front item and moves it to the back, so repeated calls cycle through the list: 1, 2, 7
// shows 1 and becomes 2, 7, 1. An empty list blanks the display.
void BattleModel::setBuffInfoPlayer(BattleUnit* unit) {
    int s = unit->m_slot;
    if (s < 0 || s >= 5) return;
    auto& list = m_buffLists[static_cast<std::size_t>(s)];
    buffList& shown = m_slotBuffShown[static_cast<std::size_t>(s)];
    shown = buffList();
    if (list.empty()) return;
    buffList front = list.front();
    list.pop_front();
    list.push_back(front);
    shown = front;
}

// Works like the player's display but with balloon names: visible statuses join the enemy's queue,
// then the front name is shown and moved to the back.
void BattleModel::changeEnemyBuffInfo(BattleUnit* enemy) {
    if (!enemy->m_balloonName.empty() && enemy->m_hp <= 0) {
        enemy->m_balloonName.clear();
        return;
    }
    auto& names = enemy->m_balloonNames;
    // A name already waiting is not added again, so a lasting status keeps a single turn in the
    // cycle.
    auto queue = [&names](const char* name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
    };
    // For k = 1 this looks at buff code 2 for "defense_up" and debuff code 7 for "defense_down".
    for (int k = 0; k < 5; ++k) {
        auto up = enemy->m_buffs.find(k + 1);
        if (up != enemy->m_buffs.end() && up->second.shown) queue(kBalloonUp[k]);
        auto down = enemy->m_debuffs.find(k + 6);
        if (down != enemy->m_debuffs.end() && down->second.shown) queue(kBalloonDown[k]);
    }
    if (names.empty()) return;
    std::string front = names.front();
    names.erase(names.begin());
    names.push_back(front);
    enemy->m_balloonName = front;
}

// Takes the balloon down between changes when the enemy has died or no names are left.
void BattleModel::checkBuffEnemy(BattleUnit* enemy) {
    if (enemy->m_balloonName.empty()) return;
    if (enemy->m_hp <= 0 || enemy->m_balloonNames.empty()) enemy->m_balloonName.clear();
}

// Picks the text of each slot from its two conditions; with neither set, the text is cleared.
void BattleModel::updatePlayerDebuff(float dt) {
    static const std::string kVyShort = "VY不足";
    static const std::string kLocked = "ZV不可";
    for (std::size_t s = 0; s < 5; ++s) {
        std::string& text = m_slotText[s];
        if (m_isVyShort[s] && m_isTransformLocked[s]) {
            m_slotTextTimer[s] += dt;
            // While both conditions hold, the text swaps when the slot's own timer reaches 2, so a
            // dt of 0.5 takes four calls from zero. The timer restarts at 0 and does not carry the
            // excess over.
            if (m_slotTextTimer[s] >= 2.0f) {
                m_slotTextTimer[s] = 0.0f;
                if (text == kVyShort)
                    text = kLocked;
                else if (text == kLocked)
                    text = kVyShort;
            }
        } else if (m_isVyShort[s]) {
            text = kVyShort;
        } else if (m_isTransformLocked[s]) {
            text = kLocked;
        } else {
            text.clear();
        }
    }
}

}  // namespace battle
