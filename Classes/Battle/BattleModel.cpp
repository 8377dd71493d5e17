/*
 * Runs the rules of a wave battle one frame at a time and reports what happened as a queue of
 * events, which takeEvents hands over. init builds the two bases and the five deck units, then a
 * timer starts the first wave; after that step drives the battle: due timers, unit motions, then
 * the normal or raid update. That update lets enemies in, runs each unit's mode and resolves
 * swings, which can end in a wave clear, a victory or a defeat. Waves are chained by timers, from
 * the hit that brings the enemy base to its floor, through setWaveClear, to nextWave. The rules
 * draw from seeded generators that restart with each wave, and stateHash folds the state into one
 * number for comparing runs.
 */
#include "Battle/BattleModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Misc/misc.h"
#include "engine/base/Log.h"

namespace battle {

namespace {

// Cap of the player's energy. calcVq and the direct assignments in init, loadCharaData and
// restoreResume all keep m_vq between 0 and this.
constexpr int kVqMax = 99999;
// Indexed by the current level: going from level 0 to 1 costs 150, from 9 to 10 costs 1500. The
// closing 0 belongs to level 10, which isVqGetUpEnabled refuses before it compares the cost, so it
// is not an offer of a free level.
const int kVqUpCost[11] = {150, 300, 450, 600, 750, 900, 1050, 1200, 1350, 1500, 0};
// Same index as the cost table, 0 to 10, so both tables must keep eleven entries to match the
// clamp in the two getters.
const float kVqUpRate[11] = {1.0f, 1.7f, 2.5f, 3.6f, 4.8f, 6.2f, 7.8f, 9.6f, 11.5f, 13.7f, 16.0f};
// Unit ids whose hits use the robot-voice sound set 8.
const int kRobotVoiceIds[7] = {5, 27, 39, 61, 62, 63, 64};

bool isRobotVoice(int cardId) {
    return std::find(std::begin(kRobotVoiceIds), std::end(kRobotVoiceIds), cardId) != std::end(kRobotVoiceIds);
}

// The SplitMix64 step. Inputs that differ in a few bits come out unrelated, which lets several
// generators be seeded from one configured number by XORing in a constant. The addition comes
// first, so a seed of 0 does not stay 0. Unsigned arithmetic wraps, so the overflow is well
// defined.
uint64_t mix64(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Byte-wise hash in the manner of FNV-1a: XOR a byte in, then multiply. The result depends on the
// order of the calls, so two hashes compare only if the same fields were fed in the same sequence.
// It reads values as they lie in memory, so the byte order of the machine matters too.
struct Hasher {
    uint64_t h = 1469598103934665603ULL;
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ULL;
        }
    }
    // Widens to 64 bits first, so a bool, an int and a container size each feed eight bytes and
    // changing a field's integer type does not change the hash.
    void i(int64_t v) { bytes(&v, sizeof v); }
    // Hashes the bit pattern, not the value: two floats that differ in the last bit, or 0.0 and
    // -0.0, give different hashes. memcpy is the legal way to read those bits.
    void f(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        bytes(&bits, sizeof bits);
    }
};

}  // namespace

BattleGeometry BattleGeometry::fromScreen() {
    BattleGeometry g;
    g.screenWidth = misc::getScreenWD();
    g.screenHeight = misc::getScreenHT();
    g.displayCenterX = misc::getScreenWD(0.5f);
    g.displayCenterY = misc::getScreenHT(0.5f);
    g.rate = misc::getScreenRate(1.0f);
    // With no usable screen size the partly filled geometry is dropped whole, and the defaults of
    // BattleGeometry are returned, so that sizes, centres and rate stay consistent with each
    // other.
    if (g.screenWidth <= 0.0f || g.screenHeight <= 0.0f) return BattleGeometry();
    return g;
}

BattleModel::BattleModel() = default;
BattleModel::~BattleModel() = default;

// ---- set-up ----

bool BattleModel::init(const BattleStage& stage, const BattleConfig& config) {
    m_stage = stage;
    m_config = config;
    m_geometry = config.geometry;
    // Three separate streams, so that a cosmetic roll cannot shift the outcome of a rule. The mask
    // keeps 31 bits, which leaves the seed non-negative even where long has 32 bits. The rule and
    // field streams are seeded again by reseedForWave; the cosmetic one is not.
    m_rules.seed(static_cast<long>(mix64(config.seed) & 0x7FFFFFFF));
    m_cosmetic.seed(static_cast<long>(mix64(config.cosmeticSeed ^ 0xC05ULL) & 0x7FFFFFFF));
    m_fieldRandom.seed(static_cast<long>(mix64(config.seed ^ 0xF1E1DULL) & 0x7FFFFFFF));
    // These counters and the weapon skill table do not belong to this object, so they are reset
    // here, before the first unit of the battle is created. Two models alive at the same time
    // would share them.
    BattleUnit::clearEnemyUniqueId();
    BattleUnit::clearRescueCount();
    WeaponSkillTable::shared().clear();

    // Later code indexes waves with m_wave clamped to 1..m_waveMax and no further check, so a
    // stage with fewer wave lists than waveMax has to be turned away here.
    if (m_stage.waveMax < 1 || m_stage.waves.size() < static_cast<std::size_t>(m_stage.waveMax)) {
        setError("quest has no waves");
        return false;
    }
    bool anyMember = std::any_of(m_stage.party.begin(), m_stage.party.end(),
                                 [](const PartyMember& m) { return m.present; });
    if (!anyMember) {
        setError("party has no unit");
        return false;
    }

    m_questCategoryId = m_stage.questCategoryId;
    m_popUnbounded = m_questCategoryId == 7;
    m_waveMax = m_stage.waveMax;
    m_wave = 1;
    // A resume counts from wave 2 on; a stored wave 1 is simply a fresh start. A stored wave
    // beyond the quest's last is pulled back to the last one.
    if (m_stage.resume.present && m_stage.resume.wave >= 2) m_wave = std::min(m_stage.resume.wave, m_waveMax);
    // Set for a fresh battle as well. nextWave clears it at once when the wave is 1; otherwise it
    // calls restoreResume for that first start and clears it afterwards.
    m_isResuming = true;
    m_vq = std::clamp(m_stage.playerSp, 0, kVqMax);
    m_cameraX = m_geometry.screenWidth * 0.5f;

    // Bases.
    // Units are owned through UnitRef alone (no autorelease pool is needed
    // to run a battle).
    m_playerBase = UnitRef::adopt(new BattleUnit());
    BattleUnit* playerBase = m_playerBase.get();
    playerBase->setBaseParameter(kPlayerBaseId);
    playerBase->setMotionTable(motionsFor(kPlayerBaseId, false));
    playerBase->changeAnimation(kBaseMotionStand, true);
    playerBase->m_x = m_geometry.wd(0.03f);
    playerBase->m_y = m_geometry.ht(0.52f);
    playerBase->m_z = 1400;
    // The base is held twice, by m_playerBase and as an entry of the side, so code walking
    // m_fieldUnits meets it and has to test isBase before treating it as a fighter.
    m_fieldUnits.push_back(m_playerBase);
    // At least 1, so a stage row with 0 hit points does not begin with a fallen base. The model's
    // counter is what the rules lower; the unit's m_hp is a copy that must be written along with
    // it.
    m_playerBaseHp = m_playerBaseMaxHp = std::max(1, m_stage.playerBaseHp);
    playerBase->m_hp = playerBase->m_maxHp = m_playerBaseHp;
    m_playerBaseMaxX = playerBase->m_x;

    m_enemyBase = UnitRef::adopt(new BattleUnit());
    BattleUnit* enemyBase = m_enemyBase.get();
    enemyBase->setBaseParameter(0);
    // The enemy base is set up with id 0 and then given the stage's own id for both card and
    // looks, which the motion table lookup on the next line also uses.
    enemyBase->m_cardId = enemyBase->m_lookCardId = m_stage.enemyBaseId;
    enemyBase->setMotionTable(motionsFor(m_stage.enemyBaseId, false));
    enemyBase->changeAnimation(kBaseMotionStand, true);
    m_enemyBaseDistance = m_stage.enemyBaseDistance;
    enemyBase->m_x = m_geometry.wd(m_enemyBaseDistance);
    enemyBase->m_y = m_geometry.ht(0.52f);
    enemyBase->m_z = 1400;
    enemyBase->m_mirrored = true;
    // The enemy base stands on the field except in a raid (its x still
    // bounds the camera there).
    if (m_stage.questCategoryId != 6) m_enemies.push_back(m_enemyBase);
    m_enemyBaseHp = m_enemyBaseMaxHp = std::max(1, m_stage.enemyBaseHp);
    enemyBase->m_hp = enemyBase->m_maxHp = m_enemyBaseHp;

    // Has to follow the choice of m_wave and the first value of m_vq above: it adds the units'
    // bonuses to that energy, or replaces it when the battle resumes at a later wave.
    loadCharaData();

    if (m_questCategoryId == 6) m_transitTime = 60.0f;
    // Team skills: each may fire once in this battle.
    m_uniteSkillDirector.init(m_stage.teamSkills);
    m_skillLogger.clear();
    // Runs after the deck is loaded, because the cost shown in a slot comes from the skill of the
    // unit in it. A slot without a command skill costs 0.
    for (int s = 0; s < 5; ++s) {
        const SkillRecord* skill = commandSkillOf(deckUnit(s));
        m_skillSlots[static_cast<std::size_t>(s)].cost = skill ? skill->cost : 0;
    }
    initField();
    // Holds back input such as sorties, orders and energy upgrades until nextWave clears it. It
    // does not hold timers: step keeps running them.
    m_isStopped = true;
    m_phase = BattlePhase::Setup;
    if (!m_config.tutorial) preloadAnimations();
    // The battle sits in Setup for 5 seconds of battle time. During that time preloadStep can be
    // called to load motions one by one; nextWave loads whatever is still queued.
    schedule(5.0f, kTimerNextWave);
    return true;
}

// Creates exactly five units, one for each party place, even when a place is empty, so the index
// in m_deckUnits equals the party slot. A unit whose setParameter fails gets just its slot number,
// and callers test hasStats before using it.
void BattleModel::loadCharaData() {
    m_deckUnits.clear();
    BattleMotionSource* source = motionSource();
    for (int s = 0; s < 5; ++s) {
        UnitRef ref = UnitRef::adopt(new BattleUnit());
        BattleUnit* unit = ref.get();
        const PartyMember& member = m_stage.party[static_cast<std::size_t>(s)];
        if (unit->setParameter(s, member)) {
            if (!m_stage.questElements.empty()) unit->setQuestBonusElemnts(m_stage.questElements);
            unit->loadAnimation(source);
            // A unit's bonus raises the starting energy; a negative bonus counts as 0, and the sum
            // stops at the cap.
            m_vq = std::min(kVqMax, m_vq + std::max(0, unit->m_vqBonus));
        } else {
            unit->m_slot = s;
        }
        m_deckUnits.push_back(ref);
    }
    // A battle resumed at a later wave takes the stored energy instead, which throws away the
    // bonuses just added; they were already part of the stored battle.
    if (m_wave != 1) m_vq = std::clamp(m_stage.resume.vq, 0, kVqMax);
    m_startVq = m_vq;
    // With a change of 0 this merely clamps again; no EnergyChanged event goes out.
    calcVq(0);
}

// Final stop for a battle that cannot go on: step returns at once in the Error phase, and no timer
// is left. It can be called from deep inside a timer or an update, so runTimers and checkEnemy
// look at the phase afterwards and leave.
void BattleModel::setError(const std::string& text) {
    m_phase = BattlePhase::Error;
    m_errorText = text;
    m_isUpdateScheduled = false;
    m_isStopped = true;
    m_isOver = true;
    m_timers.clear();
}

BattleMotionSource* BattleModel::motionSource() { return m_config.motions ? m_config.motions : &m_defaultMotions; }

MotionTablePtr BattleModel::motionsFor(int cardId, bool extra) { return motionSource()->motionsFor(cardId, extra); }

// ---- loading ahead ----

void BattleModel::preloadAnimations() {
    if (m_stage.waves.empty()) return;
    // When waveClear calls this, setWaveClear has already raised m_wave, so the rows are those of
    // the coming wave. The clamp guards the index for any other value.
    const auto& rows = m_stage.waves[static_cast<std::size_t>(std::clamp(m_wave, 1, m_waveMax) - 1)];
    for (const EnemyPopInfo& row : rows)
        preloadAnimation(row.cardId, row.enemyId, row.attackElements, row.weaponId, row.protectorId, row.level);
    for (const UnitRef& unit : m_deckUnits) {
        if (!unit->hasStats()) continue;
        // Motions depend on the look card and the reverse flag, so units that share both are
        // queued once. The search covers the entries still waiting; a pair loaded earlier can be
        // queued again.
        std::pair<int, bool> key(unit->m_lookCardId, unit->m_reverseFlag);
        if (std::find(m_preloads.begin(), m_preloads.end(), key) == m_preloads.end()) m_preloads.push_back(key);
    }
}

// Builds a throwaway enemy just to learn which look card and reverse flag setEnemyParameter works
// out for this row. The unit is not put in any list and is released on return. Missing master rows
// are passed over here; createEnemy is where they become an error.
void BattleModel::preloadAnimation(int cardId, int enemyId, int element, int weaponType, int protectorType,
                                   int level) {
    auto cardIt = m_stage.cards.find(cardId);
    auto enemyIt = m_stage.enemies.find(enemyId);
    if (cardIt == m_stage.cards.end() || enemyIt == m_stage.enemies.end()) return;
    UnitRef probe = UnitRef::adopt(new BattleUnit());
    probe->setEnemyParameter(cardIt->second, enemyIt->second, element, weaponType, protectorType, level);
    if (!m_stage.questElements.empty()) probe->setQuestBonusElemnts(m_stage.questElements);
    std::pair<int, bool> key(probe->m_lookCardId, probe->m_reverseFlag);
    if (std::find(m_preloads.begin(), m_preloads.end(), key) == m_preloads.end()) m_preloads.push_back(key);
}

// Loads one queued pair per call, so a caller can spread the work over frames, and returns false
// once the queue is empty. The entry is removed before loading.
bool BattleModel::preloadStep() {
    if (m_preloads.empty()) return false;
    std::pair<int, bool> next = m_preloads.front();
    m_preloads.pop_front();
    BattleMotionSource* source = m_config.motions ? m_config.motions : &m_defaultMotions;
    source->preloadMotions(next.first, next.second);
    return true;
}

void BattleModel::finishPreloads() {
    while (preloadStep()) {
    }
}

// ---- the frame ----

void BattleModel::step() {
    // While the pause menu or the tutorial holds the battle nothing of the
    // fight advances: no timer, no motion, no frame step.
    if (m_phase == BattlePhase::Error || m_isPaused || m_isTutorialPaused) return;
    ++m_frame;
    // Battle time, not wall time: the same scaled step feeds timers, motions and the update, so a
    // change of speed keeps them in proportion.
    float dt = kFrameTime * timeScale();
    m_clock += dt;
    // The engine's order within a frame: timers and actions (the timeline),
    // the motion players, then the battle's per-frame update.
    runTimers();
    for (auto* side : {&m_fieldUnits, &m_enemies}) {
        for (const UnitRef& unit : *side) unit->advanceMotion(dt);
    }
    if (m_isUpdateScheduled && !m_isOver) frameStep(dt);
}

// Swapping empties the queue as it hands it over, so each event is delivered once and the next
// frame starts with an empty list.
std::vector<BattleEvent> BattleModel::takeEvents() {
    std::vector<BattleEvent> out;
    out.swap(m_events);
    return out;
}

// The delay is in battle seconds and shrinks with the scaled step. The unit is stored by id, not
// by pointer, and looked up when the timer fires, so a unit removed meanwhile is simply not found.
void BattleModel::schedule(float delay, int kind, int unitId, int value) {
    Timer t;
    t.remaining = delay;
    t.kind = kind;
    t.unitId = unitId;
    t.value = value;
    t.order = m_timerOrder++;
    m_timers.push_back(t);
}

void BattleModel::runTimers() {
    float dt = kFrameTime * timeScale();
    // Due timers are copied out and erased before any of them runs, because running one may
    // schedule new timers or, through setError, clear the list. A timer scheduled during this pass
    // therefore starts counting on the next frame.
    std::vector<Timer> due;
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        it->remaining -= dt;
        // The small tolerance absorbs rounding left by repeated subtraction, so a delay that
        // should end on this frame does not slip to the next one.
        if (it->remaining <= 1e-6f) {
            due.push_back(*it);
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
    // Timers that fall due in the same frame run in the order their times passed: one at -0.01
    // before one at 0.0. Equal times keep the order of scheduling, which makes the frame
    // repeatable.
    std::stable_sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) {
        if (a.remaining != b.remaining) return a.remaining < b.remaining;
        return a.order < b.order;
    });
    for (const Timer& t : due) {
        if (m_phase == BattlePhase::Error) return;
        runTimer(t);
    }
}

// Carries out one due timer. The battle may have changed since it was scheduled, so most cases
// test the present state first. kTimerBattleEnd must not test m_isOver, as it is scheduled
// precisely when the battle has ended.
void BattleModel::runTimer(const Timer& timer) {
    switch (timer.kind) {
        case kTimerNextWave:
        case kTimerClearSequenceEnd:
            if (!m_isOver) {
                if (m_questCategoryId == 6)
                    setNextRaid();
                else
                    nextWave();
            }
            break;
        case kTimerShowBattleNumber:
            if (!m_isOver) showBattleNumber();
            break;
        case kTimerHideBattleNumber:
            if (!m_isOver) hideBattleNumber();
            break;
        case kTimerSetWaveClear:
            if (!m_isOver) setWaveClear();
            break;
        case kTimerBattleEnd:
            emit(BattleEventType::BattleEnd, nullptr, timer.value);
            break;
        case kTimerBossWarning2:
            break;
        case kTimerBossWarningEnd:
            m_isBossWarning = false;
            emit(BattleEventType::BossWarningEnd, findUnit(timer.unitId));
            break;
        // The blow that follows the boss's wind-up from beforeBossAttackMotion. In between the
        // boss may have died or been removed, or the wave may have been won, and then the blow is
        // dropped.
        case kTimerBossSwing: {
            BattleUnit* boss = findUnit(timer.unitId);
            if (boss && !m_isOver && !m_isWaveClear && boss->m_hp >= 1) modeAttackBoss(boss);
            break;
        }
        case kTimerVyDrop:
            if (!m_isOver) calcVq(timer.value);
            break;
        case kTimerSkillCutInEnd:
            finishSkillEffect();
            break;
        case kTimerSkillUse:
            runSkillUse();
            break;
        case kTimerRecoveryParalysis:
            recoveryParalysis();
            break;
        case kTimerStartupSkills:
            if (!m_isOver) showStartupSkillEffect();
            break;
        case kTimerDeathMotion: {
            BattleUnit* unit = findUnit(timer.unitId);
            if (unit && unit->m_hp < 1) setDeathAnimation(unit);
            break;
        }
        // Skipped for a unit that died or went into knock-back after the hit, since those have
        // motions of their own that this one would replace.
        case kTimerDamagedMotion: {
            BattleUnit* unit = findUnit(timer.unitId);
            if (unit && unit->m_hp >= 1 && unit->m_mode != kModeKnockBack) setDamagedAnimationM(unit);
            break;
        }
        default:
            runFieldTimer(timer);
            break;
    }
}

// Copies the unit's id and position at this moment, so the event stays valid after the unit moves
// or is freed. Without a unit the id is 0. Callers needing the other party set otherId on
// m_events.back() straight after.
void BattleModel::emit(BattleEventType type, const BattleUnit* unit, int value, int value2, bool flag, float delay) {
    BattleEvent e;
    e.type = type;
    e.unitId = unit ? unit->m_enemyUniqueId : 0;
    e.value = value;
    e.value2 = value2;
    e.flag = flag;
    e.delay = delay;
    if (unit) {
        e.x = unit->m_x;
        e.y = unit->m_y;
    }
    m_events.push_back(e);
}

// Notes the name of a step when a trace list is attached, and does nothing otherwise. The list
// shows the order of the steps within a frame, so moving a step in an update changes the trace.
void BattleModel::trace(const char* stage) {
    if (m_trace) m_trace->emplace_back(stage);
}

long BattleModel::rulesRoll() { return m_rules.next(); }
long BattleModel::cosmeticRoll() { return m_cosmetic.next(); }

// The seed depends on the configured seed and the wave number alone, not on how many rolls earlier
// waves used. A battle resumed at wave 3 therefore draws the same numbers as one that played its
// way there.
void BattleModel::reseedForWave(int wave) {
    uint64_t seed = mix64(m_config.seed ^ (static_cast<uint64_t>(wave) * 0x100000001B3ULL));
    m_rules.seed(static_cast<long>(seed & 0x7FFFFFFF));
    m_fieldRandom.seed(static_cast<long>(mix64(seed ^ 0xF1E1DULL) & 0x7FFFFFFF));
}

// Null for a slot outside the deck. An empty party place still returns a unit, so a non-null
// result does not mean there is a fighter.
BattleUnit* BattleModel::deckUnit(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(m_deckUnits.size())) return nullptr;
    return m_deckUnits[static_cast<std::size_t>(slot)].get();
}

// Looks on the field, among the enemies and then in the deck, so a party unit is found even while
// off the field. The pointer is borrowed; whoever holds it across a removal needs a UnitRef.
BattleUnit* BattleModel::findUnit(int uniqueId) const {
    for (auto* side : {&m_fieldUnits, &m_enemies, &m_deckUnits}) {
        for (const UnitRef& unit : *side) {
            if (unit->m_enemyUniqueId == uniqueId) return unit.get();
        }
    }
    return nullptr;
}

bool BattleModel::contains(const std::vector<UnitRef>& side, const BattleUnit* unit) const {
    return std::any_of(side.begin(), side.end(), [unit](const UnitRef& u) { return u.get() == unit; });
}

// Dropping the entry releases the side's hold on the unit, which may be the last one for a rescue
// unit. leaveField takes its own UnitRef first for that reason.
void BattleModel::removeFrom(std::vector<UnitRef>& side, BattleUnit* unit) {
    side.erase(std::remove_if(side.begin(), side.end(), [unit](const UnitRef& u) { return u.get() == unit; }),
               side.end());
}

// Null for ordinary units and for a boss without a record; callers treat both as having no pierce
// attack and no berserk steps.
const BossRecord* BattleModel::bossOf(const BattleUnit* unit) const {
    if (!unit || !unit->m_isBoss) return nullptr;
    auto it = m_stage.bosses.find(unit->m_enemyId);
    return it == m_stage.bosses.end() ? nullptr : &it->second;
}

// ---- the timeline ----

void BattleModel::nextWave() {
    // Loads in one go what preloadStep has not reached yet, so the units of the wave do not start
    // with motions still waiting.
    finishPreloads();
    if (m_wave == 1) m_isResuming = false;
    m_isUpdateScheduled = false;
    m_isWaveClear = false;
    m_isVictory = false;
    m_weaponIds.clear();
    // Marks the enemies dead but leaves them in the list; the purge below takes them out. Neither
    // pays energy, unlike a removal through checkDeathCharacter.
    removeAllEnemy();
    // Enemies killed by the clear sequence leave before the new wave, so the
    // count of enemies alive starts from the new wave's pops alone.
    purgeDeadEnemies();

    BattleUnit* enemyBase = m_enemyBase.get();
    enemyBase->m_mirrored = true;
    enemyBase->changeAnimation(kBaseMotionStand, true);
    enemyBase->m_x = m_geometry.wd(m_enemyBaseDistance);
    enemyBase->m_y = m_geometry.ht(0.52f);
    // A raid has no enemy base on the field: nobody stops or swings at it.
    if (m_questCategoryId != 6 && !contains(m_enemies, enemyBase)) m_enemies.insert(m_enemies.begin(), m_enemyBase);

    m_aliveEnemyCount = 0;
    emit(BattleEventType::WaveStart, nullptr, m_wave, m_waveMax);

    // Units on the field go back to the start line at full hit points and
    // walk off again as if just sent; a unit still retreating leaves.
    std::vector<UnitRef> snapshot(m_fieldUnits.begin(), m_fieldUnits.end());
    for (const UnitRef& ref : snapshot) {
        BattleUnit* unit = ref.get();
        if (unit->isBase()) continue;
        if (unit->m_isRetreating || unit->m_mode == kModeRetreat) {
            unit->m_hp = unit->m_maxHp;
            leaveField(unit);
            continue;
        }
        // Same start line as the one the player base is put back on further down. Hit points,
        // order and pending knock-back are cleared with it, so nothing from the last wave acts on
        // the first frame of the new one.
        unit->m_x = m_geometry.wd(0.03f);
        unit->m_hp = unit->m_maxHp;
        unit->m_mode = kModeForward;
        unit->m_order = kModeForward;
        unit->m_attackTimer = 0.0f;
        unit->m_knockBack = 0.0f;
        unit->m_damageTotal = 0;
        unit->m_multiCount = 0;
        unit->m_holdTimer = 0.0f;
        unit->m_mirrored = false;
        unit->changeAnimation(walkMotion(unit, false), true);
    }
    // The side is walked in a fixed order from here on: the base, the party
    // by slot, then rescue units (as a resumed battle sends them again).
    std::stable_sort(m_fieldUnits.begin(), m_fieldUnits.end(), [](const UnitRef& a, const UnitRef& b) {
        // The base ranks -1, a party unit its slot, a rescue unit 100 more than its slot: slot 2
        // gives 2, a rescue unit in slot 6 gives 106. Swings break distance ties by list order, so
        // the order has to be the same in a resumed battle.
        auto rank = [](const BattleUnit* u) { return u->isBase() ? -1 : (u->isRescue() ? 100 : 0) + u->m_slot; };
        return rank(a.get()) < rank(b.get());
    });
    // The wave's own random stream starts here (the weapon roll is its first use).
    reseedForWave(m_wave);
    for (const UnitRef& ref : m_deckUnits) {
        BattleUnit* unit = ref.get();
        bool stacks = false;
        for (auto& entry : unit->m_buffs) {
            entry.second.weaponCount = 0;
            if (entry.second.stacks > 0) stacks = true;
        }
        std::size_t s = static_cast<std::size_t>(std::clamp(unit->m_slot, 0, 4));
        // With no skill stack left the whole buff list and the slot's displayed lists are emptied.
        // Otherwise the unit's entries without a stack go and the rest carry over into the wave.
        if (!stacks) {
            unit->m_buffs.clear();
            m_buffLists[s].clear();
            m_slotBuffShown[s] = buffList();
        } else {
            // Weapon markers end with their wave; skill stacks stay.
            for (auto it = unit->m_buffs.begin(); it != unit->m_buffs.end();) {
                if (it->second.stacks == 0)
                    it = unit->m_buffs.erase(it);
                else
                    ++it;
            }
        }
        // Weapon drop bonuses are rolled again with the weapons.
        for (auto it = unit->m_dropBonus.begin(); it != unit->m_dropBonus.end();) {
            // A time of exactly 0 marks the entries treated as coming from weapons; a bonus with
            // time left stays and goes on counting down.
            if (it->second.time == 0.0f)
                it = unit->m_dropBonus.erase(it);
            else
                ++it;
        }
    }
    // Must come after the reseed, or its rolls would use the old wave's stream, and after the loop
    // above, which would otherwise wipe what it has just set.
    addWeaponSkill();

    BattleUnit* playerBase = m_playerBase.get();
    playerBase->changeAnimation(kBaseMotionStand, true);
    playerBase->m_x = m_geometry.wd(0.03f);
    playerBase->m_y = m_geometry.ht(0.52f);
    m_playerBaseMaxX = playerBase->m_x;
    m_cameraX = m_geometry.screenWidth * 0.5f;

    m_popClock = 0.0f;
    // Because the last lane is taken to be 0, laneRowFor moves a first roll of 0 to lane 2, so the
    // first enemy of a wave does not appear in lane 0.
    m_lastRow = 0;
    m_secondTimer = 0.0f;
    m_enemyPopInfo.clear();
    // A wave the tutorial stages itself has no schedule of the quest's.
    if (!(m_config.tutorial && m_tutorialStagedWave >= m_wave)) {
        const auto& rows = m_stage.waves[static_cast<std::size_t>(std::clamp(m_wave, 1, m_waveMax) - 1)];
        m_enemyPopInfo.assign(rows.begin(), rows.end());
    }
    schedule(0.1f, kTimerStartupSkills);
    m_skillLogger.clear();

    m_phase = BattlePhase::WaveIntro;
    // The tutorial and raids fight at once. Other quests show the wave number first: 0.1 s until
    // it appears and 1.75 s on screen, and hideBattleNumber then switches the updates on.
    if (m_config.tutorial || m_questCategoryId == 6) {
        m_isUpdateScheduled = true;
        m_phase = BattlePhase::Fight;
    } else {
        schedule(0.1f, kTimerShowBattleNumber);
    }
    m_isStopped = false;

    // Runs after the reset of the wave and after m_isStopped is cleared, so the units it sends are
    // not reset again. The save that follows then holds the restored state instead of an empty
    // field.
    if (m_wave >= 2 && m_isResuming) restoreResume();
    m_isResuming = false;
    writeResume();
    if (m_questCategoryId != 6) rescueMyUnit();
}

void BattleModel::restoreResume() {
    const ResumeState& r = m_stage.resume;
    // A sortie subtracts its cost even when forced, so the energy is filled for the duration of
    // the loop. The stored amount replaces it afterwards.
    m_vq = kVqMax;
    calcVq(0);
    for (int s = 0; s < 5; ++s) {
        BattleUnit* unit = deckUnit(s);
        if (!unit || !unit->hasStats()) continue;
        int form = BattleUnit::clampForm(r.form[static_cast<std::size_t>(s)]);
        // A unit that was not on the field gets back just its form; its stored level is not
        // applied.
        if (!r.onField[static_cast<std::size_t>(s)]) {
            unit->m_form = form;
            continue;
        }
        if (contains(m_fieldUnits, unit)) continue;
        int level = std::clamp(r.level[static_cast<std::size_t>(s)], 1, kMaxBattleLevel);
        engine::log("ユニットID = %d", unit->m_cardId);
        engine::log("%sの設定", unit->m_name.c_str());
        unit->m_form = form;
        // Sent first, then brought back to its stored level: the levels were
        // paid for before the interruption, so they cost nothing now (however
        // many units and however dear, each comes back at its level).
        forcedSortie(unit);
        while (unit->m_level < level) {
            int before = unit->m_level;
            unit->levelup();
            // Guards against an endless loop if levelup does not raise the level.
            if (unit->m_level == before) break;
            // The last value, 1, marks a level that was restored rather than bought, as
            // levelupChara does while m_isResuming is set.
            emit(BattleEventType::UnitLevelUp, unit, unit->m_level, 1);
        }
    }
    m_vq = std::clamp(r.vq, 0, kVqMax);
    m_vqLevel = std::clamp(r.vqLevel, 0, 10);
    m_rescueCount = std::max(0, r.rescue);
    m_rewards = r.rewards;
    m_transitTime = std::max(0.0f, r.time);
    // A stored value of 0 or less is taken as not recorded, and the base keeps its full hit
    // points.
    if (r.playerBaseHp > 0) m_playerBaseHp = std::min(r.playerBaseHp, m_playerBaseMaxHp);
    if (r.enemyBaseHp > 0) {
        // The enemy base must not come back below the floor of its wave. With 1000 hit points and
        // 3 waves the floor of wave 2 is 333.3, so the stored value is raised to at least 334.
        int floor = toInt(std::ceil(enemyBaseFloor()));
        m_enemyBaseHp = std::clamp(r.enemyBaseHp, std::max(1, floor), m_enemyBaseMaxHp);
    }
    m_playerBase->m_hp = m_playerBaseHp;
    m_enemyBase->m_hp = m_enemyBaseHp;
    calcVq(0);
}

// Collects what restoreResume reads back. Level and form are written for units off the field too,
// and the onField flag tells the two cases apart. fieldResume then adds its own part.
ResumeState BattleModel::resumeSnapshot() const {
    ResumeState r;
    r.present = true;
    r.wave = m_wave;
    r.vq = m_vq;
    r.vqLevel = m_vqLevel;
    r.playerBaseHp = m_playerBaseHp;
    r.enemyBaseHp = m_enemyBaseHp;
    r.rescue = m_rescueCount;
    r.time = m_transitTime;
    r.rewards = m_rewards;
    for (int s = 0; s < 5; ++s) {
        BattleUnit* unit = deckUnit(s);
        bool onField = unit && unit->hasStats() && contains(m_fieldUnits, unit);
        r.onField[static_cast<std::size_t>(s)] = onField;
        r.level[static_cast<std::size_t>(s)] = unit ? unit->m_level : 1;
        r.form[static_cast<std::size_t>(s)] = unit ? unit->m_form : 1;
    }
    fieldResume(r);
    return r;
}

// The writer is optional; the event goes out either way, so it does not prove that anything was
// stored.
void BattleModel::writeResume() {
    if (m_resumeWriter) m_resumeWriter(resumeSnapshot());
    emit(BattleEventType::ResumeSaved, nullptr, m_wave);
}

// The effect pause holds the fight while the number is on screen. hideBattleNumber ends it, so the
// two must stay paired through the timer.
void BattleModel::showBattleNumber() {
    m_isEffectPaused = true;
    emit(BattleEventType::WaveIntroStart, nullptr, m_wave, m_waveMax);
    schedule(1.75f, kTimerHideBattleNumber);
}

void BattleModel::hideBattleNumber() {
    if (!m_config.tutorial) m_isUpdateScheduled = true;
    m_isEffectPaused = false;
    m_phase = BattlePhase::Fight;
    emit(BattleEventType::WaveIntroEnd, nullptr, m_wave, m_waveMax);
}

// The wave number is raised first, so the event, the preload in waveClear and the later nextWave
// all speak of the coming wave. Clearing the effect pause at the end does not restart the fight,
// because m_isUpdateScheduled stays false until then.
void BattleModel::setWaveClear() {
    ++m_wave;
    waveClear();
    m_isEffectPaused = false;
}

void BattleModel::waveClear() {
    m_isUpdateScheduled = false;
    m_isStopped = true;
    m_isEffectPaused = true;
    for (auto* side : {&m_fieldUnits, &m_enemies}) {
        for (const UnitRef& unit : *side) {
            if (!unit->isBase()) unit->stopMotion();
        }
    }
    m_enemyBase->m_mirrored = false;
    m_enemyBase->changeAnimation(kBaseMotionWithdraw, false);
    m_phase = BattlePhase::WaveClear;
    emit(BattleEventType::ClearSequence, nullptr, m_wave, m_waveMax);
    // The next wave's motions, loaded while the sequence runs (the scene
    // drops what the last wave drew when it shows the sequence).
    preloadAnimations();
    // The dark cover fades in over 0.8 s and stays 1.5 s; then the next wave.
    schedule(2.3f, kTimerClearSequenceEnd);
}

// The hit points at which the current wave is won: the base loses an equal share per wave. With
// 900 hit points and 3 waves the floors are 600, 300 and 0, so reaching the floor of the last wave
// destroys the base.
float BattleModel::enemyBaseFloor() const {
    float maxHp = static_cast<float>(m_enemyBaseMaxHp);
    int wave = std::clamp(m_wave, 1, m_waveMax);
    return maxHp - maxHp * static_cast<float>(wave) / static_cast<float>(m_waveMax);
}

// The first end of the battle wins, whichever it is: a second call, or one after a defeat, changes
// nothing. step still runs timers after this, which is how the end event arrives half a second
// later with value 1 for a win.
void BattleModel::winBattle() {
    if (m_isOver) return;
    m_isOver = true;
    m_isVictory = true;
    m_isWaveClear = true;
    m_isUpdateScheduled = false;
    m_phase = BattlePhase::Victory;
    m_enemyBase->changeAnimation(kBaseMotionDestroyed, false);
    emit(BattleEventType::Victory, m_enemyBase.get());
    removeAllEnemy();
    schedule(0.5f, kTimerBattleEnd, 0, 1);
}

void BattleModel::loseBattle(float hitDelay) {
    if (m_isOver) return;  // a defeat is reported once
    m_isOver = true;
    m_isVictory = false;
    m_isStopped = true;
    m_isUpdateScheduled = false;
    m_phase = BattlePhase::Defeat;
    emit(BattleEventType::Defeat, m_playerBase.get());
    // Twice the hit delay leaves time for the blow to land on screen: a boss hit with a delay of
    // 0.5 s ends the battle after 1 s. Value 0 reports the loss.
    schedule(2.0f * hitDelay, kTimerBattleEnd, 0, 0);
}

// Ends the battle with the event sent directly instead of through a timer. Value 0 with a second
// value of 1 tells a surrender from an ordinary defeat. The pause is lifted, as step does nothing
// while it is set.
void BattleModel::giveUp() {
    if (m_isOver) return;
    m_isOver = true;
    m_isGiveUp = true;
    m_isStopped = true;
    m_isUpdateScheduled = false;
    m_isPaused = false;
    m_phase = BattlePhase::Defeat;
    emit(BattleEventType::BattleEnd, nullptr, 0, 1);
}

void BattleModel::setPaused(bool paused) {
    if (m_isOver) return;
    m_isPaused = paused;
    m_isStopped = paused;
}

// ---- the frame step ----

void BattleModel::frameStep(float dt) {
    if (m_questCategoryId == 6)
        RaidUpdate(dt);
    else
        NomalUpdate(dt);
}

// The part of a frame shared by raids and normal quests. It returns false when the rest of the
// frame must be skipped: during a tutorial pause, a won wave, a boss warning, an effect, or once
// the battle is over.
bool BattleModel::commonUpdate(float dt) {
    if (m_isTutorialPaused || m_isWaveClear || m_isBossWarning) return false;
    m_secondTimer += dt;
    if (!m_isEffectPaused) m_battleTime += dt;
    trace("checkUseSkill");
    checkUseSkill();
    // Tested after checkUseSkill, so skills are still looked at while an effect holds the fight;
    // items, units and cooldowns wait.
    if (m_isEffectPaused) return false;
    trace("checkUseItem");
    checkUseItem();
    trace("checkPlayer");
    checkPlayer(dt);
    trace("checkEnemy");
    checkEnemy(dt);
    if (m_isOver) return false;  // the player base fell: nothing more runs
    trace("checkSkillCoolDown");
    checkSkillCoolDown(dt);
    trace("checkDeathCharacter");
    checkDeathCharacter(dt);
    trace("checkUnitCost");
    checkUnitCost();
    // The remainder above one second is dropped rather than carried over, so these updates come
    // slightly less often than once a second.
    if (m_secondTimer > 1.0f) {
        trace("onceASecond");
        for (const UnitRef& unit : m_deckUnits) {
            if (unit->hasStats()) setBuffInfoPlayer(unit.get());
        }
        for (const UnitRef& enemy : m_enemies) changeEnemyBuffInfo(enemy.get());
        if (m_questCategoryId == 6) engine::log("現在のVQ%d", m_vq);
        m_secondTimer = 0.0f;
        emit(BattleEventType::OnceASecond);
    }
    trace("checkPlayerStatus");
    for (const UnitRef& unit : m_deckUnits) {
        if (unit->hasStats()) checkPlayerStatus(unit.get());
    }
    for (const UnitRef& enemy : m_enemies) checkBuffEnemy(enemy.get());
    trace("dash");
    dashBookkeeping();
    return true;
}

void BattleModel::baseInvincibleStep(float dt) {
    trace("baseInvincible");
    if (m_baseInvincibleTime > 0.0f) {
        m_baseInvincibleTime -= dt;
        // Enemy swings compare this time with exactly 0 to decide whether the base can be hit, so
        // a countdown that has passed zero is set back to 0 and not left negative.
        if (m_baseInvincibleTime < 0.0f) {
            m_baseInvincibleTime = 0.0f;
            m_playerBase->changeAnimation(kBaseMotionStand, true);
            emit(BattleEventType::BaseInvincibleEnd, m_playerBase.get());
        }
    }
    trace("vqSkillTimer");
    m_vqSkillTimer = std::max(0.0f, m_vqSkillTimer - dt);
    trace("camera");
    setCharacterLayerCamera();
}

// Here m_transitTime counts up as the time played; RaidUpdate uses the same field as a countdown
// from 60.
void BattleModel::NomalUpdate(float dt) {
    if (!commonUpdate(dt)) return;
    trace("hudClock");
    m_transitTime += dt;
    baseInvincibleStep(dt);
    trace("fever");
    doFever(dt);
    trace("updatePlayerDebuff");
    updatePlayerDebuff(dt);
}

void BattleModel::RaidUpdate(float dt) {
    if (!commonUpdate(dt)) return;
    if (!m_isRaidIntro) {
        trace("raidClock");
        m_transitTime -= dt;
        // Whole units of energy only; the fraction is carried to the next frame.
        m_raidVqFraction += static_cast<float>(m_raidVqIncome) / 60.0f * getVqGetUpRate() * timeScale();
        int whole = toInt(m_raidVqFraction);
        if (whole != 0) calcVq(whole);
        if (m_raidVqFraction >= 1.0f) m_raidVqFraction -= static_cast<float>(whole);
    }
    baseInvincibleStep(dt);
    trace("updatePlayerDebuff");
    updatePlayerDebuff(dt);
    // In a raid running out of time is the normal end and counts as a victory. No unit is named in
    // the event, since no base has fallen.
    if (m_transitTime <= 0.0f && !m_isOver) {
        m_transitTime = 0.0f;
        m_isOver = true;
        m_isVictory = true;
        m_isWaveClear = true;
        m_isUpdateScheduled = false;
        m_phase = BattlePhase::Victory;
        emit(BattleEventType::Victory, nullptr);
        removeAllEnemy();
        schedule(0.5f, kTimerBattleEnd, 0, 1);
    }
}

// The panel masks follow the energy and the ready flags the HUD reads; the
// skill ready flags themselves belong to checkSkillCoolDown.
// The panel check of every frame: a party slot is short of energy while the
// energy is below the unit's current cost (the slot text reads "VY不足").
void BattleModel::checkUnitCost() {
    for (std::size_t s = 0; s < m_deckUnits.size() && s < m_isVyShort.size(); ++s) {
        const BattleUnit* unit = m_deckUnits[s].get();
        m_isVyShort[s] = unit && unit->hasStats() && m_vq < unit->m_cost;
    }
}

// Keeps the window for a double tap. A first touch is remembered for 20 updates and forgotten on
// the 21st; a second touch inside the window locks the dash. It counts updates, not seconds, so
// the battle's speed does not stretch it.
void BattleModel::dashBookkeeping() {
    if (m_dashTapPending && !m_dashLocked) {
        ++m_dashFrames;
        if (m_dashFrames > 20) {
            m_dashTapPending = false;
            m_dashFrames = 0;
        }
    }
    if (m_dashLocked) {
        m_dashTapPending = false;
        m_dashFrames = 0;
    }
}

void BattleModel::checkPlayer(float dt) {
    // A snapshot: retreats and walks back remove units from the side.
    std::vector<UnitRef> snapshot(m_fieldUnits.begin(), m_fieldUnits.end());
    for (const UnitRef& ref : snapshot) {
        BattleUnit* unit = ref.get();
        // The side is checked again because an earlier unit's turn may have taken this one off the
        // field while the snapshot still holds it.
        if (unit->isBase() || !contains(m_fieldUnits, unit)) continue;
        // A unit with no hit points left walks off whatever its mode was, and its buffs go at
        // once. hitPartyUnit leaves this to the next pass and just reports the unit as down.
        if (unit->m_hp <= 0) {
            modeRetreat(unit, dt);
            if (!unit->isRescue() && unit->m_slot >= 0 && unit->m_slot < 5) {
                m_buffLists[static_cast<std::size_t>(unit->m_slot)].clear();
                m_slotBuffShown[static_cast<std::size_t>(unit->m_slot)] = buffList();
            }
            unit->m_buffs.clear();
            continue;
        }
        // A rescue unit's time runs once it has left form 1, which modeForward has it do when it
        // first meets a target. When the time is up it is sent back to the base.
        if (unit->isRescue() && unit->m_form == 0 && unit->m_mode != kModeBack) {
            unit->m_rescueTime -= dt;
            if (unit->m_rescueTime <= 0.0f) modeBack(unit, 0.0f);
        }
        switch (unit->m_mode) {
            case kModeForward: modeForward(unit, dt); break;
            case kModeRetreat: modeRetreat(unit, dt); break;
            case kModeBack: modeBack(unit, dt); break;
            case kModeAttack: modeAttack(unit, dt); break;
            // The strength of 0 is not used here: modeKnockBack reads it on entry, and this unit
            // is already in that mode.
            case kModeKnockBack: modeKnockBack(unit, dt, 0.0f, false); break;
            case kModeWait:
                if (!unit->isMotionPlaying()) unit->changeAnimation(standMotion(unit), true);
                break;
            default: break;
        }
        if (m_isOver) return;
        // leaveField has just loaded a departed unit with fresh party values, so its timers must
        // not be run on top of them.
        if (!contains(m_fieldUnits, unit)) continue;
        unit->countDownDropBonus(dt);
        unit->countDownBuffs(dt);
        unit->decCoolTime(dt);
    }
}

void BattleModel::checkEnemy(float dt) {
    // The pop rule: one enemy a frame, at most ten alive unless the quest
    // category lifts the cap.
    m_popClock += dt;
    // Just the front row is examined, so rows are expected in order of sortieTime: a late row at
    // the front holds back earlier ones behind it. A count of 9 or less still admits one more,
    // which makes ten.
    if ((m_popUnbounded || m_aliveEnemyCount <= 9) && !m_enemyPopInfo.empty() &&
        m_enemyPopInfo.front().sortieTime <= m_popClock) {
        EnemyPopInfo info = m_enemyPopInfo.front();
        m_enemyPopInfo.pop_front();
        if (createEnemy(info.cardId, info.enemyId, info.attackElements, info.weaponId, info.protectorId,
                        info.transformType, info.level, info.isBoss))
            ++m_aliveEnemyCount;
        if (m_phase == BattlePhase::Error) return;
    }

    // Taken after the pop, so an enemy acts in the same frame it appears.
    std::vector<UnitRef> snapshot(m_enemies.begin(), m_enemies.end());
    for (const UnitRef& ref : snapshot) {
        BattleUnit* enemy = ref.get();
        if (enemy->isBase() || enemy->m_hp < 1 || !contains(m_enemies, enemy)) continue;
        // Comes before the paralysis test, so a paralysed enemy can still be pushed.
        tornadoPush(enemy);
        auto paralysis = enemy->m_debuffs.find(kBuffParalysis);
        if (paralysis != enemy->m_debuffs.end() && paralysis->second.shown) {
            // A paralysed enemy does nothing; its countdown runs down.
            paralysis->second.time = std::max(0.0f, paralysis->second.time - dt);
            continue;
        }
        enemy->countDownBuffs(dt);
        switch (enemy->m_mode) {
            case kModeForward:
                // An enemy on hold stands still until its timer has run out, and starts walking on
                // the frame after that.
                if (enemy->m_holdTimer > 0.0f)
                    enemy->m_holdTimer -= dt;
                else
                    modeForward(enemy, dt);
                break;
            case kModeBack: modeBack(enemy, dt); break;
            case kModeAttack: modeAttack(enemy, dt); break;
            case kModeKnockBack: modeKnockBack(enemy, dt, 0.0f, false); break;
            default: break;
        }
        // A swing may have felled the player base; the remaining enemies then lose their turn.
        if (m_isOver || m_isWaveClear) return;
    }
}

void BattleModel::checkDeathCharacter(float dt) {
    // Goes from the back, so erasing an entry does not shift those still to be visited.
    for (std::size_t i = m_enemies.size(); i-- > 0;) {
        BattleUnit* enemy = m_enemies[i].get();
        if (enemy->isBase()) continue;
        if (enemy->decDeathTime(dt) != 0.0f) continue;
        UnitRef keep = m_enemies[i];
        emit(BattleEventType::EnemyRemoved, enemy);
        // Energy for the kill is the enemy's bonus times the rate, plus the skill's share: a bonus
        // of 20 at rate 1.5 with 5 from a skill gives 35. It is paid by a timer 1.2 s later, and
        // not at all for removals after the wave is won.
        int vy = toInt(static_cast<float>(enemy->m_vqBonus) * getVqGetUpRate() + getVqGetUpSkill());
        if (vy > 0 && !m_isWaveClear) schedule(1.2f, kTimerVyDrop, 0, vy);
        m_enemies.erase(m_enemies.begin() + static_cast<std::ptrdiff_t>(i));
        if (m_aliveEnemyCount > 0) --m_aliveEnemyCount;
    }
}

// Takes out the dead without waiting for their death time and without paying energy. nextWave
// calls it right after removeAllEnemy, so no fighter is left and the count can simply be set to 0.
void BattleModel::purgeDeadEnemies() {
    for (std::size_t i = m_enemies.size(); i-- > 0;) {
        BattleUnit* enemy = m_enemies[i].get();
        if (enemy->isBase() || enemy->m_hp >= 1) continue;
        emit(BattleEventType::EnemyRemoved, enemy);
        m_enemies.erase(m_enemies.begin() + static_cast<std::ptrdiff_t>(i));
    }
    m_aliveEnemyCount = 0;
}

// The camera follows the foremost party unit and does not move back within a wave. The player base
// is dragged along to stay 3% of the width from the left edge: with a width of 1000 and the camera
// at 800 it stands at 330.
void BattleModel::setCharacterLayerCamera() {
    float W = m_geometry.screenWidth;
    for (const UnitRef& unit : m_fieldUnits) {
        if (!unit->isBase()) m_cameraX = std::max(m_cameraX, unit->m_x);
    }
    // Near the enemy base the player base stops advancing. Bosses and enemies ahead play no part
    // in this; just the distance from camera to enemy base counts.
    if (m_enemyBase->m_x - m_cameraX < 0.35f * W) return;
    BattleUnit* base = m_playerBase.get();
    base->m_x = m_cameraX - 0.5f * W + 0.03f * W;
    m_playerBaseMaxX = std::max(m_playerBaseMaxX, base->m_x);
    for (const UnitRef& unit : m_fieldUnits) {
        // The moving base must not overtake its own units: those it would pass are carried along
        // at its position.
        if (!unit->isBase() && unit->m_x < base->m_x) unit->m_x = base->m_x;
    }
}

// ---- energy ----

void BattleModel::calcVq(int delta) {
    // Added in 64 bits, so a large change cannot overflow before the clamp. The event carries the
    // change asked for, not the one that took effect: 99990 plus 50 gives 99999 with a change of
    // 50.
    int64_t value = static_cast<int64_t>(m_vq) + delta;
    m_vq = static_cast<int>(std::clamp<int64_t>(value, 0, kVqMax));
    if (delta != 0) emit(BattleEventType::EnergyChanged, nullptr, m_vq, delta);
}

int BattleModel::getVqGetUpCost(int level) { return kVqUpCost[std::clamp(level, 0, 10)]; }
float BattleModel::getVqGetUpRateOf(int level) { return kVqUpRate[std::clamp(level, 0, 10)]; }

// Disabled through a wave's clear sequence (the next wave start refreshes it).
bool BattleModel::isVqGetUpEnabled() const {
    return m_phase != BattlePhase::WaveClear && m_vqLevel != 10 && m_vq >= getVqGetUpCost(m_vqLevel);
}

void BattleModel::onClickSpGetUp() {
    if (m_isStopped || !isVqGetUpEnabled()) return;
    // The price belongs to the present level, so it is read before the level goes up.
    int cost = getVqGetUpCost(m_vqLevel);
    m_vqLevel = std::min(10, m_vqLevel + 1);
    calcVq(-cost);
    emit(BattleEventType::VqLevelUp, nullptr, m_vqLevel);
}

// ---- input ----

bool BattleModel::tapUnitPanel(int slot) {
    BattleUnit* unit = deckUnit(slot);
    if (!unit || !unit->hasStats()) return false;
    if (contains(m_fieldUnits, unit)) return levelupChara(unit);
    return sorTieChara(unit);
}

// Party and rescue lanes interleave. Party slot 0 stands at 0.35 of the height with z 1500, slot 1
// at 0.40 with 1498; the first rescue slot, 5, lies between them at 0.375 with 1499. So z falls
// steadily as y rises. Rescue units start in form 1.
void BattleModel::sortieLane(BattleUnit* unit) {
    int s = unit->m_slot;
    if (unit->isRescue()) {
        int r = std::clamp(s - 5, 0, 4);
        unit->m_y = m_geometry.ht(0.375f + 0.05f * static_cast<float>(r));
        unit->m_z = 1500 - (2 * r + 1);
        unit->m_form = 1;
    } else {
        int r = std::clamp(s, 0, 4);
        unit->m_y = m_geometry.ht(0.35f + 0.05f * static_cast<float>(r));
        unit->m_z = 1500 - 2 * r;
    }
    unit->m_x = m_playerBase->m_x;
}

bool BattleModel::sorTieChara(BattleUnit* unit) {
    if (!unit || !unit->hasStats() || m_isOver) return false;
    // A forced sortie (a restored or own rescue unit) skips the stop, the
    // raid intro and the energy checks.
    if (!m_forceSortie && (m_isStopped || unit->m_isRetreating || m_isRaidIntro)) return false;
    if (contains(m_fieldUnits, unit)) return false;
    if (!m_forceSortie && m_vq < unit->m_cost) return false;
    // Must be paid before m_cost is rewritten below. Rescue units cost nothing.
    if (!unit->isRescue()) calcVq(-unit->m_cost);
    sortieLane(unit);
    unit->m_hp = unit->m_maxHp;
    // From here on m_cost is the price of a level-up instead of the sortie: level 1 with a cost of
    // 500 gives 100. leaveField loads the party row again, so a later sortie starts from that.
    unit->m_cost = toInt(static_cast<double>(unit->m_level) * unit->m_cost / 5.0);
    unit->m_mode = kModeForward;
    unit->m_order = kModeForward;
    unit->m_attackTimer = 0.0f;
    unit->m_knockBack = 0.0f;
    unit->m_damageTotal = 0;
    unit->m_mirrored = false;
    unit->m_scale = m_config.unitScale;
    unit->changeAnimation(walkMotion(unit, false), true);
    unit->m_isStandby = false;
    m_fieldUnits.push_back(UnitRef(unit));
    m_seSet = isRobotVoice(unit->m_cardId) ? 8 : unit->m_element;
    // A step of no time: the unit does not walk, but it goes straight into its attack when a
    // target is already in range.
    modeForward(unit, 0.0f);
    if (!unit->isRescue()) unit->powerup();
    unit->m_isSkillReady = m_vq > unit->m_skillCost;
    emit(BattleEventType::UnitSortied, unit, unit->m_slot);
    return true;
}

// Applies to a unit already sent, whose m_cost is then the level-up price. The tutorial allows no
// level-ups. The cost is taken before levelup runs, so the price of the level just bought is the
// one charged.
bool BattleModel::levelupChara(BattleUnit* unit) {
    if (!unit || !unit->hasStats() || m_isOver) return false;
    if (m_config.tutorial || m_isStopped || unit->m_isRetreating) return false;
    if (m_vq < unit->m_cost || unit->m_level >= kMaxBattleLevel) return false;
    calcVq(-unit->m_cost);
    unit->levelup();
    emit(BattleEventType::UnitLevelUp, unit, unit->m_level, m_isResuming ? 1 : 0);
    return true;
}

bool BattleModel::transformChara(BattleUnit* unit) {
    if (!unit) return false;
    unit->changeType();
    bool toVehicle = unit->m_form == 1;
    // Motions come in sets of 11, and the change is number 6 of the set of the form being left:
    // into form 1 it plays 17, which is 11 + 6, the other way 6. A reversed unit walking back uses
    // the sets from 22 and 33, giving 28 and 39.
    int motion = toVehicle ? 17 : 6;
    if (unit->m_reverseFlag && unit->m_mode == kModeBack) motion = toVehicle ? 39 : 28;
    unit->changeAnimation(motion, false);
    emit(BattleEventType::UnitTransformed, unit, unit->m_form);
    return true;
}

bool BattleModel::transformSlot(int slot) {
    BattleUnit* unit = deckUnit(slot);
    if (!unit || m_isStopped || m_isOver || !contains(m_fieldUnits, unit) || unit->m_hp <= 0 ||
        unit->m_isRetreating)
        return false;
    return transformChara(unit);
}

bool BattleModel::orderForward(int slot) {
    BattleUnit* unit = deckUnit(slot);
    if (!unit || m_isStopped || m_isOver || !contains(m_fieldUnits, unit) || unit->m_hp <= 0 ||
        unit->m_isRetreating)
        return false;
    // With no time passed this sets the order and turns the unit round; if an enemy is in reach it
    // attacks right away.
    modeForward(unit, 0.0f);
    return true;
}

bool BattleModel::orderBack(int slot) {
    BattleUnit* unit = deckUnit(slot);
    if (!unit || m_isStopped || m_isOver || !contains(m_fieldUnits, unit) || unit->m_hp <= 0 ||
        unit->m_isRetreating)
        return false;
    modeBack(unit, 0.0f);
    return true;
}

// A touch on a locked dash releases it. Otherwise the dash starts, and a second touch while the
// first is still remembered locks it, so it goes on after the finger is lifted.
void BattleModel::dashTouchDown() {
    if (m_isStopped) return;
    if (m_dashLocked) {
        m_dashLocked = false;
        m_isDash = false;
        return;
    }
    m_isDash = true;
    if (m_dashTapPending)
        m_dashLocked = true;
    else
        m_dashTapPending = true;
}

void BattleModel::dashTouchUp() {
    if (m_isStopped) return;
    if (!m_dashLocked) m_isDash = false;
}

// ---- spawning ----

float BattleModel::sizeFactorFor(const std::vector<EnemySizeRow>& rows, int n) {
    // Looks at no more than the first three rows, from the last to the first, so the rarest size
    // is expected last. With probabilities 10000, 3000 and 500 the limits are 100, 30 and 5: a
    // roll of 4 takes the third row, 20 the second, 80 the first.
    std::size_t count = std::min<std::size_t>(3, rows.size());
    for (std::size_t i = count; i-- > 0;) {
        if (rows[i].probability / 100 >= n) return rows[i].scale > 0.0f ? rows[i].scale : 1.0f;
    }
    return 1.0f;  // no row matched: the enemy keeps its own size
}

// Avoids the same lane twice running by moving two lanes on and wrapping: a repeated 4 becomes 1.
// The roll must not be negative, or the remainder would be too.
int BattleModel::laneRowFor(long roll, int lastRow) {
    int r = static_cast<int>(roll % 5);
    if (r == lastRow) r = (r + 2) % 5;
    return r;
}

float BattleModel::getEnemySize() {
    int n = static_cast<int>(rulesRoll() % 100) + 1;
    return sizeFactorFor(m_stage.enemySizes, n);
}

// Builds an enemy, places it and adds it to m_enemies, which owns it; the returned pointer is
// borrowed. Missing card or enemy rows end the battle with an error and return null, so the caller
// must not count the enemy.
BattleUnit* BattleModel::createEnemy(int cardId, int enemyId, int element, int weaponType, int protectorType,
                                     int transformType, int level, bool isBoss) {
    auto cardIt = m_stage.cards.find(cardId);
    auto enemyIt = m_stage.enemies.find(enemyId);
    if (cardIt == m_stage.cards.end() || enemyIt == m_stage.enemies.end()) {
        setError("enemy master rows missing");
        return nullptr;
    }
    UnitRef ref = UnitRef::adopt(new BattleUnit());
    BattleUnit* enemy = ref.get();
    enemy->setEnemyParameter(cardIt->second, enemyIt->second, element, weaponType, protectorType, level);
    if (!m_stage.questElements.empty()) enemy->setQuestBonusElemnts(m_stage.questElements);
    enemy->loadAnimation(motionSource());
    bool raid = m_questCategoryId == 6;
    enemy->m_form = transformType == 2 ? 0 : 1;
    // For a boss the row's transform type is ignored: form 1 in a raid, form 0 elsewhere.
    if (isBoss) enemy->m_form = raid ? 1 : 0;
    if (enemy->m_reverseFlag)
        enemy->changeAnimation(enemy->m_form == 1 ? 23 : 34, true);
    else
        enemy->changeAnimation(enemy->m_form == 1 ? 1 : 12, true);
    // Normally the enemy steps out half a base width in front of the enemy base. In a raid or the
    // tutorial it comes in at the right edge of the view, half a screen beyond the camera.
    if (!raid && !m_config.tutorial)
        enemy->m_x = m_enemyBase->m_x - m_geometry.scaled(150.0f) / 2.0f;
    else
        enemy->m_x = m_geometry.screenWidth + (m_cameraX - 0.5f * m_geometry.screenWidth);
    // The lane is rolled before the size, and a boss rolls no size. Both come from the rules
    // stream, so swapping or adding a roll changes everything that follows in a seeded battle.
    int r = laneRowFor(rulesRoll(), m_lastRow);
    enemy->m_y = m_geometry.ht(0.35f + 0.05f * static_cast<float>(r));
    enemy->m_slot = r;
    enemy->m_z = 1500 - r;
    m_lastRow = r;
    enemy->m_isEnemy = true;
    enemy->m_hp = enemy->m_maxHp;
    if (!isBoss) enemy->m_scale = getEnemySize() * m_config.unitScale;
    enemy->m_mirrored = true;
    m_enemies.push_back(ref);
    emit(BattleEventType::EnemySpawned, enemy, r, 0, isBoss);
    setEnemyDropItems(enemy);
    if (isBoss && !raid) setBoss(enemy);
    if (isBoss && raid) setRaidBoss(enemy);
    return enemy;
}

void BattleModel::setBoss(BattleUnit* boss) {
    boss->m_y = m_geometry.ht(0.35f);
    boss->m_scale = 2.0f * m_config.unitScale;
    boss->m_isBoss = 1;
    // Halts commonUpdate for the whole warning, while timers keep running; the one scheduled
    // below, 3.5 s later, clears the flag again.
    m_isBossWarning = true;
    m_bossCardId = boss->m_cardId;
    // The first boss ends the fever and jamming rolls.
    m_feverChecks = false;
    m_jammingChecks = false;
    emit(BattleEventType::BossWarningStart, boss);
    schedule(3.5f, kTimerBossWarningEnd, boss->m_enemyUniqueId);
}

// Kills the enemies without erasing them, so it may be called in the middle of a swing that still
// holds pointers to them. Their entries go later, in checkDeathCharacter or purgeDeadEnemies.
// Enemies already dead are not reported a second time.
void BattleModel::removeAllEnemy() {
    for (std::size_t i = m_enemies.size(); i-- > 0;) {
        BattleUnit* enemy = m_enemies[i].get();
        if (enemy->isBase()) continue;
        bool wasAlive = enemy->m_hp >= 1;
        setDeathAnimation(enemy);
        enemy->m_hp = 0;
        enemy->m_deathTime = 0.0f;
        enemy->decDeathTime(0.0f);
        if (wasAlive) emit(BattleEventType::EnemyDied, enemy);
    }
}

// ---- motions ----

int BattleModel::walkMotion(const BattleUnit* unit, bool back) const {
    // Form 1 uses the first set of motions, the other form the second; reversed units have two
    // more sets after those. Party units need them when walking back, enemies when walking
    // forward, as those are the directions in which they face the other way.
    int set = unit->m_form == 1 ? 0 : 1;
    bool mirrored = back ? (!unit->m_isEnemy && unit->m_reverseFlag) : (unit->m_isEnemy && unit->m_reverseFlag);
    return kMotionMove + kMotionsPerSet * (set + (mirrored ? 2 : 0));
}

int BattleModel::standMotion(const BattleUnit* unit) const {
    int set = unit->m_form == 1 ? 0 : 1;
    bool mirrored = unit->m_isEnemy && unit->m_reverseFlag;
    return kMotionStand + kMotionsPerSet * (set + (mirrored ? 2 : 0));
}

int BattleModel::swingMotion(const BattleUnit* unit, bool critical) const {
    int set = unit->m_form == 1 ? 0 : 1;
    bool mirrored = unit->m_isEnemy && unit->m_reverseFlag;
    return (critical ? kMotionCritical : kMotionAttack) + kMotionsPerSet * (set + (mirrored ? 2 : 0));
}

// Here the reverse flag alone selects the extra sets, without a test for the side, unlike the
// stand, swing and knock-back motions.
int BattleModel::retreatMotion(const BattleUnit* unit) const {
    int set = unit->m_form == 1 ? 0 : 1;
    return kMotionRetreat + kMotionsPerSet * (set + (unit->m_reverseFlag ? 2 : 0));
}

int BattleModel::knockedBackMotion(const BattleUnit* unit) const {
    int set = unit->m_form == 1 ? 0 : 1;
    bool mirrored = unit->m_isEnemy && unit->m_reverseFlag;
    return kMotionKnockedBack + kMotionsPerSet * (set + (mirrored ? 2 : 0));
}

bool BattleModel::isStandMotion(int motion) const {
    return motion == 0 || motion == 11 || motion == 22 || motion == 33;
}

// ---- geometry ----

BattleModel::Rect BattleModel::bodyRect(const BattleUnit* unit) const {
    // Boxes span the full screen height, so lanes play no part in who can be hit; the x axis alone
    // decides. A boss is twice as wide, with the extra width on its right: the left edge is at the
    // same distance from x as for others.
    float unitWidth = m_geometry.scaled(137.5f);
    float b = unit->m_isBoss ? 2.0f * unitWidth : unitWidth;
    return Rect{unit->m_x - unitWidth / 2.0f, 0.0f, b, m_geometry.screenHeight};
}

BattleModel::Rect BattleModel::attackRect(const BattleUnit* unit) const {
    float unitWidth = m_geometry.scaled(137.5f);
    float reach = static_cast<float>(unit->getAtkArea());
    // Party units reach to the right from the edge of their body, enemies to the left. A piercing
    // boss uses its body box moved left by the record's reach instead, so the result depends on
    // m_isPierce being set beforehand.
    if (!unit->m_isEnemy) {
        float b = unit->m_isBoss ? 2.0f * unitWidth : unitWidth;
        return Rect{unit->m_x + b / 2.0f, 0.0f, reach, m_geometry.screenHeight};
    }
    if (unit->m_isBoss && unit->m_isPierce) {
        Rect r = bodyRect(unit);
        const BossRecord* boss = bossOf(unit);
        r.x -= m_geometry.scaled(boss ? static_cast<float>(boss->pierceAttackReach) : 0.0f);
        return r;
    }
    return Rect{unit->m_x - unitWidth / 2.0f - reach, 0.0f, reach, m_geometry.screenHeight};
}

BattleModel::Rect BattleModel::baseRect(const BattleUnit* base) const {
    // The box begins at the left edge of the base but covers 70% of its width: for a width of 150
    // it runs from 75 left of x to 30 right of it.
    float w = m_geometry.scaled(150.0f);
    return Rect{base->m_x - w / 2.0f, 0.0f, w * 0.7f, m_geometry.screenHeight};
}

// Tells whether a unit should stop and fight. The enemy base counts just while it is in the list,
// so nobody halts for it in a raid. Units walking back are not targets. A unit with weapon type 4
// that is no rescue unit also stops for a wounded comrade in reach.
bool BattleModel::isInsideAttackRange(BattleUnit* unit) const {
    Rect R = attackRect(unit);
    const auto& others = unit->m_isEnemy ? m_fieldUnits : m_enemies;
    const BattleUnit* otherBase = unit->m_isEnemy ? m_playerBase.get() : m_enemyBase.get();
    if (contains(others, otherBase) && R.intersects(baseRect(otherBase))) return true;
    for (const UnitRef& other : others) {
        if (other->isBase() || other->m_mode == kModeBack || other->m_hp < 1) continue;
        if (R.intersects(bodyRect(other.get()))) return true;
    }
    if (unit->weaponTypeNow() == 4 && !unit->isRescue()) {
        const auto& own = unit->m_isEnemy ? m_enemies : m_fieldUnits;
        for (const UnitRef& other : own) {
            if (other.get() == unit || other->isBase()) continue;
            if (other->m_hp > 0 && other->m_hp < other->m_maxHp && R.intersects(bodyRect(other.get()))) return true;
        }
    }
    return false;
}

// Compares squared distances, which gives the same order without a root. The stable sort leaves
// equal distances in list order, so results repeat. The returned pointers are borrowed and must
// not outlive the entries in the side.
std::vector<BattleUnit*> BattleModel::sortedByDistance(const std::vector<UnitRef>& side,
                                                       const BattleUnit* from) const {
    std::vector<BattleUnit*> out;
    out.reserve(side.size());
    for (const UnitRef& unit : side) out.push_back(unit.get());
    auto distance = [from](const BattleUnit* u) {
        float dx = u->m_x - from->m_x;
        float dy = u->m_y - from->m_y;
        return dx * dx + dy * dy;
    };
    // Nearest first (the order the swings walk the side in).
    std::stable_sort(out.begin(), out.end(),
                     [&](const BattleUnit* a, const BattleUnit* b) { return distance(a) < distance(b); });
    return out;
}

// ---- modes ----

// While a raid's intro runs only enemies in vehicle form move, at 80 scaled
// design units a second; otherwise an enemy walks at its own speed.
float BattleModel::enemyWalkStep(const BattleUnit* enemy, float dt, float ownStep) const {
    if (!m_isRaidIntro) return ownStep;
    return enemy->m_form == 1 ? dt * 80.0f * m_geometry.rate : 0.0f;
}

void BattleModel::modeForward(BattleUnit* unit, float dt) {
    if (!unit->hasStats()) return;
    int walk = walkMotion(unit, false);
    // The order is kept apart from the mode, so that a unit knocked back in between can take up
    // its march again in the right direction.
    unit->m_order = kModeForward;
    if (unit->m_mode != kModeForward) {
        unit->m_mode = kModeForward;
        unit->changeAnimation(walk, true);
    }
    // A rescue unit in form 1 spends this turn on changing form and attacks on a later one.
    // modeAttack comes back here just when nothing is in range, so the two do not call each other
    // without end.
    if (isInsideAttackRange(unit)) {
        if (unit->isRescue() && unit->m_form == 1)
            transformChara(unit);
        else
            modeAttack(unit, dt);
        return;
    }
    float step = dt * static_cast<float>(unit->getMoveSpeed()) * m_geometry.rate;
    if (unit->m_isEnemy) {
        unit->m_x -= enemyWalkStep(unit, dt, step);
        unit->m_mirrored = true;
    } else {
        unit->m_x += step;
        unit->m_mirrored = false;
    }
    if (isStandMotion(unit->m_motion) || !unit->isMotionPlaying()) unit->changeAnimation(walk, true);
}

void BattleModel::modeAttack(BattleUnit* unit, float dt) {
    if (unit->m_mode != kModeAttack) {
        unit->m_mode = kModeAttack;
        // The attack timer starts afresh on entering the mode, so time left from an earlier fight
        // does not count.
        unit->m_attackTimer = 0.0f;
        unit->changeAnimation(standMotion(unit), true);
    }
    if (isInsideAttackRange(unit)) {
        if (!unit->m_isEnemy)
            modeAttackPlayer(unit, dt);
        else if (unit->m_isBoss)
            beforeBossAttackMotion(unit, dt);
        else
            modeAttackEnemy(unit, dt);
        return;
    }
    // With the target gone, a swing already under way is played to its end before the unit walks
    // on.
    if (unit->isMotionPlaying() && !isStandMotion(unit->m_motion)) return;
    modeForward(unit, dt);
}

void BattleModel::modeBack(BattleUnit* unit, float dt) {
    if (!unit->hasStats()) return;
    int walk = walkMotion(unit, true);
    unit->m_order = kModeBack;
    if (unit->m_mode != kModeBack) {
        unit->m_mode = kModeBack;
        unit->changeAnimation(walk, true);
    }
    float step = dt * static_cast<float>(unit->getMoveSpeed()) * m_geometry.rate;
    if (unit->m_isEnemy) {
        unit->m_x += enemyWalkStep(unit, dt, step);
        unit->m_mirrored = false;
        if (!unit->isMotionPlaying()) unit->changeAnimation(walk, true);
        return;
    }
    if (unit->m_isOwnRescue && m_isWaveClear) {
        leaveField(unit);
        return;
    }
    float baseX = m_playerBase->m_x;
    // A unit already standing at the base does not step again, which keeps it from jittering
    // between walking and standing.
    bool standing = unit->m_x <= baseX && isStandMotion(unit->m_motion);
    if (!standing) {
        unit->m_x -= step;
        unit->m_mirrored = true;
        if (!unit->isMotionPlaying()) unit->changeAnimation(walk, true);
    }
    if (unit->m_x <= baseX) {
        // A rescue unit whose time is up leaves on reaching the base; one sent back with time to
        // spare waits there and heals like a party unit.
        if (unit->isRescue() && unit->m_rescueTime <= 0.0f) {
            leaveField(unit);
            return;
        }
        unit->m_x = baseX;
        unit->m_mirrored = false;
        int stand = unit->m_form == 1 ? 0 : 11;
        if (unit->m_motion != stand) unit->changeAnimation(stand, true);
        // 10 hit points a frame at the base, never above the maximum.
        if (unit->m_hp < unit->m_maxHp) unit->m_hp = std::min(unit->m_maxHp, unit->m_hp + 10);
    }
}

void BattleModel::modeRetreat(BattleUnit* unit, float dt) {
    unit->m_isRetreating = true;
    if (unit->m_mode != kModeRetreat) {
        unit->m_mode = kModeRetreat;
        unit->changeAnimation(retreatMotion(unit), true);
        // Inside the change of mode, so the skill fires once, on the first frame of the retreat,
        // although this method runs until the unit has left.
        if (unit->getDeathUp()) {
            showDeathSkillEffect(unit->m_slot);
            useSkillDeath(unit);
        }
    }
    // A fixed 200 a second for everyone, independent of the unit's own speed and of the screen
    // rate.
    unit->m_x -= dt * 200.0f;
    unit->m_mirrored = true;
    if (unit->m_x <= m_playerBase->m_x) leaveField(unit);
}

// Takes a unit off the field and makes a party unit ready for another sortie by loading its party
// row again; just the form it had is kept. Rescue units have no party row and stop after the
// event.
void BattleModel::leaveField(BattleUnit* unit) {
    UnitRef keep(unit);
    removeFrom(m_fieldUnits, unit);
    emit(BattleEventType::UnitLeftField, unit, unit->m_slot);
    if (unit->isRescue()) return;
    int slot = unit->m_slot;
    if (slot >= 0 && slot < 5) {
        int form = unit->m_form;
        unit->setParameter(slot, m_stage.party[static_cast<std::size_t>(slot)]);
        unit->m_form = form;
        if (!m_stage.questElements.empty()) unit->setQuestBonusElemnts(m_stage.questElements);
    }
    unit->m_isRetreating = false;
    unit->m_isStandby = true;
    unit->m_mode = kModeForward;
}

// The first call sets the push up, later calls carry it out. A call with no time passed merely
// enters the mode. With fixed set, the unit's own knock-back value is left out. A unit already
// being pushed keeps its first push, as a new strength is ignored.
void BattleModel::modeKnockBack(BattleUnit* unit, float dt, float strength, bool fixed) {
    if (unit->m_mode != kModeKnockBack) {
        unit->m_mode = kModeKnockBack;
        unit->m_damageTotal = 0;
        // The cap keeps the conversion to int within range for very large strengths.
        unit->m_knockBack = static_cast<float>(toInt(std::min(strength, 1.0e6f))) *
                           (fixed ? 1.0f : static_cast<float>(unit->getKnockback()));
        unit->changeAnimation(knockedBackMotion(unit), false);
        emit(BattleEventType::UnitKnockedBack, unit);
    }
    if (dt == 0.0f) return;
    float d = unit->decKnockBack(dt, true);
    if (d == 0.0f) {
        // A dead unit takes up no order; its death or retreat is handled elsewhere.
        if (unit->m_hp <= 0) return;
        if (unit->m_order == kModeBack)
            modeBack(unit, 0.0f);
        else
            modeForward(unit, 0.0f);
        return;
    }
    // An enemy too far from the player base is pushed no further. Its push is set to 0, so the
    // next frame ends the mode.
    if (unit->m_isEnemy) {
        if (unit->m_x - m_playerBase->m_x > m_geometry.screenX(1136.0f))
            unit->m_knockBack = 0.0f;
        else
            unit->m_x += m_geometry.scaled(d);
    } else {
        unit->m_x -= m_geometry.scaled(d);
    }
}

// ---- swings ----

void BattleModel::modeAttackPlayer(BattleUnit* unit, float dt) {
    unit->m_mirrored = false;
    if (!unit->isAttackable(dt)) {
        if (!unit->isMotionPlaying()) unit->changeAnimation(standMotion(unit), true);
        return;
    }
    // Weapon type 4 heals instead of striking and leaves before the critical roll, so a healing
    // turn takes no number from the rules stream here.
    if (unit->weaponTypeNow() == 4) {
        useHeal(unit);
        return;
    }
    bool critical = unit->isCritical(rulesRoll());
    unit->m_multiCount = 0;
    int swing = swingMotion(unit, critical);
    unit->changeAnimation(swing, false);
    // The delay between swing and impact is 40 frames of 60, about 0.67 s, when the motion has an
    // effect point, and otherwise comes from the timing lookup. Damage is applied at once; the
    // delay goes along in the events and times the reactions.
    unit->m_hitDelay = unit->currentMotionHasEffectPoint()
                           ? 40.0f / 60.0f
                           : hitTiming(unit->weaponTypeNow(), critical ? 1 : 0, unit->m_form, unit->m_attackType);
    emit(BattleEventType::Swing, unit, swing, 0, critical, unit->m_hitDelay);
    Rect R = attackRect(unit);
    for (BattleUnit* target : sortedByDistance(m_enemies, unit)) {
        if (target->isBase()) {
            if (!R.intersects(baseRect(target))) continue;
            hitEnemyBase(unit, critical);
        } else {
            if (target->m_hp < 1 || !R.intersects(bodyRect(target))) continue;
            hitEnemy(unit, target, critical);
        }
        // Targets out of reach are skipped and do not use up the blow. The first one actually hit
        // ends the swing unless the unit can strike several.
        if (m_isOver || !unit->isMultiAttackable()) break;
    }
}

void BattleModel::hitEnemy(BattleUnit* attacker, BattleUnit* enemy, bool critical) {
    // The victim takes over the delay, because its stagger, death motion and removal are timed
    // from its own field.
    enemy->m_hitDelay = attacker->m_hitDelay;
    int damage = 0;
    HitContext context{m_questCategoryId};
    enemy->hitDamage(attacker->getAttack(), attacker->m_element, damage, critical, attacker->getAtkMulti(), attacker,
                     context);
    // Whole hundreds count: 250 damage gives 2 points, 90 gives none.
    if (m_questCategoryId == 6) m_raidPoints = addClamped(m_raidPoints, damage / 100);
    m_seSet = isRobotVoice(attacker->m_cardId) ? 8 : attacker->m_element;
    bool died = enemy->m_hp < 1;
    bool staggered = !died && enemy->isStaggeredBy(damage);
    BattleEvent e;
    e.type = BattleEventType::UnitHit;
    e.unitId = enemy->m_enemyUniqueId;
    e.otherId = attacker->m_enemyUniqueId;
    e.value = damage;
    e.value2 = staggered ? 1 : 0;
    e.flag = critical;
    e.delay = attacker->m_hitDelay;
    e.x = enemy->m_x;
    e.y = enemy->m_y;
    m_events.push_back(e);
    if (died) {
        // A kill by a unit of the enemy's own form drops a fifth more.
        if (attacker->m_form == enemy->m_form) m_dropMultiplier = 1.2f;
        setDeathCharacter(enemy);
        schedule(enemy->m_hitDelay, kTimerDeathMotion, enemy->m_enemyUniqueId);
        return;
    }
    applyStaggerAndKnockBack(enemy, damage);
    enemy->berserker(bossOf(enemy));
    checkBossAnimation(enemy);
}

void BattleModel::checkBossAnimation(BattleUnit* boss) {
    if (!boss->m_isBoss) return;
    // berserker switches the text to "on"; changing it to "done" here makes each stage report
    // itself once.
    if (boss->m_berserk == "on") {
        boss->m_berserk = "done";
        emit(BattleEventType::BerserkOn, boss);
    }
    if (boss->m_berserk2 == "on") {
        boss->m_berserk2 = "done";
        emit(BattleEventType::Berserk2On, boss);
    }
    if (boss->m_isBerserk) boss->changeAnimation(boss->m_reverseFlag ? 28 : 6, false);
}

// A strength of 1 or more pushes the unit back, and that takes the place of the big-hit motion. A
// weaker hit that still staggers gets the motion alone. An attack under way is cut short in both
// cases.
void BattleModel::applyStaggerAndKnockBack(BattleUnit* defender, int damage) {
    bool staggered = defender->isStaggeredBy(damage);
    float strength = defender->knockBackStrength();
    bool attacking = defender->m_mode == kModeAttack;
    if ((staggered || strength >= 1.0f) && attacking) defender->stopMotion();
    if (strength >= 1.0f) {
        modeKnockBack(defender, 0.0f, strength, false);
    } else if (staggered) {
        // The big-hit reaction follows the hit's delay (0.2 s when it has none).
        float delay = defender->m_hitDelay > 0.0f ? defender->m_hitDelay : 0.2f;
        schedule(delay, kTimerDamagedMotion, defender->m_enemyUniqueId);
    }
}

void BattleModel::setDamagedAnimationM(BattleUnit* unit) {
    int set = unit->m_form == 1 ? 0 : 1;
    bool mirrored = unit->m_isEnemy && unit->m_reverseFlag;
    unit->changeAnimation(kMotionBigHit + kMotionsPerSet * (set + (mirrored ? 2 : 0)), false);
}

void BattleModel::setDeathAnimation(BattleUnit* unit) {
    // Number 8 of each set of 11: 8, 19, 30 and 41.
    unit->changeAnimation(unit->m_reverseFlag ? (unit->m_form == 1 ? 30 : 41) : (unit->m_form == 1 ? 8 : 19), true);
}

void BattleModel::setDeathCharacter(BattleUnit* enemy) {
    // The body stays for twice the hit delay: with 0.67 s the death motion starts at 0.67 s and
    // the enemy is removed at about 1.33 s.
    enemy->m_deathTime = 2.0f * enemy->m_hitDelay;
    emit(BattleEventType::EnemyDied, enemy, m_seSet, 0, false, enemy->m_hitDelay);
    dropItem(enemy);
}

// A critical hit doubles the attack and attackUp adds per cent on top: 200, critical, with 50
// gives 400 x 1.5 = 600.
int BattleModel::enemyBaseDamage(int attack, bool critical, float attackUp) {
    float a = static_cast<float>(attack);
    return toInt((a + a * (critical ? 1.0f : 0.0f)) * (100.0f + attackUp) / 100.0f);
}

void BattleModel::hitEnemyBase(BattleUnit* attacker, bool critical) {
    auto up = attacker->m_buffs.find(1);
    float buff = up != attacker->m_buffs.end() ? up->second.amount : 0.0f;
    int damage = enemyBaseDamage(attacker->getAttack(), critical, buff);
    m_seSet = isRobotVoice(attacker->m_cardId) ? 8 : attacker->m_element;
    if (m_questCategoryId == 6) {
        // A raid's enemy base cannot be destroyed.
        emit(BattleEventType::BaseHit, m_enemyBase.get(), damage, 1, critical, attacker->m_hitDelay);
        m_events.back().otherId = attacker->m_enemyUniqueId;
        return;
    }
    float F = enemyBaseFloor();
    if (static_cast<float>(m_enemyBaseHp) > F && !m_isWaveClear) {
        m_enemyBaseHp = addClamped(m_enemyBaseHp, -damage);
        emit(BattleEventType::BaseHit, m_enemyBase.get(), damage, 1, critical, attacker->m_hitDelay);
        m_events.back().otherId = attacker->m_enemyUniqueId;
    }
    // Damage beyond the floor is cut off, so it does not carry into the next wave. With a floor of
    // 600, a base at 620 hit for 50 is set to 600, not 570.
    if (F >= static_cast<float>(m_enemyBaseHp) && !m_isWaveClear) {
        m_enemyBaseHp = toInt(F);
        m_enemyBase->m_hp = m_enemyBaseHp;
        if (m_enemyBaseHp > 0) {
            // Stops the fight through commonUpdate and keeps further hits of the same swing from
            // winning the wave twice. nextWave clears it.
            m_isWaveClear = true;
            emit(BattleEventType::WaveWon, m_enemyBase.get(), m_wave, m_waveMax);
            removeAllEnemy();
            schedule(2.0f * attacker->m_hitDelay, kTimerSetWaveClear);
        } else {
            winBattle();
        }
        return;
    }
    m_enemyBase->m_hp = m_enemyBaseHp;
    m_enemyBase->changeAnimation(kBaseMotionHit, false);
}

// Returns true just when this hit lost the battle, which tells the swinging enemy to stop looking
// for targets.
bool BattleModel::hitPlayerBase(BattleUnit* attacker, int damage, bool critical) {
    if (m_questCategoryId == 6) {
        // A raid's base cannot fall: the hit takes a tenth of the raid points.
        int loss = m_raidPoints / 10;
        m_raidPoints -= loss;
        emit(BattleEventType::BaseHit, m_playerBase.get(), loss * 100, 0, critical, attacker->m_hitDelay);
        m_events.back().otherId = attacker->m_enemyUniqueId;
        return false;
    }
    m_playerBaseHp = addClamped(m_playerBaseHp, -damage);
    // The scripted tutorial's battle is a lesson, not a test: as its units
    // never fall, its base keeps one hit point, so a new player cannot lose
    // it while following (or waiting on) the script.
    if (m_config.tutorial && m_playerBaseHp < 1) m_playerBaseHp = 1;
    emit(BattleEventType::BaseHit, m_playerBase.get(), damage, 0, critical, attacker->m_hitDelay);
    m_events.back().otherId = attacker->m_enemyUniqueId;
    if (m_playerBaseHp > 0) {
        m_playerBase->m_hp = m_playerBaseHp;
        m_playerBase->changeAnimation(kBaseMotionHit, false);
        return false;
    }
    m_playerBaseHp = 0;
    m_playerBase->m_hp = 0;
    loseBattle(attacker->m_hitDelay);
    return true;
}

// The attack is passed in rather than read from the attacker, because a boss's pierce blow has its
// own value. A unit that falls is just reported here; checkPlayer sees its hit points and starts
// the retreat.
void BattleModel::hitPartyUnit(BattleUnit* attacker, BattleUnit* unit, int attack, bool critical) {
    unit->m_hitDelay = attacker->m_hitDelay;
    int damage = 0;
    HitContext context{m_questCategoryId};
    unit->hitDamage(attack, attacker->m_element, damage, critical, attacker->getAtkMulti(), attacker, context);
    bool died = unit->m_hp < 1;
    bool staggered = !died && unit->isStaggeredBy(damage);
    BattleEvent e;
    e.type = BattleEventType::UnitHit;
    e.unitId = unit->m_enemyUniqueId;
    e.otherId = attacker->m_enemyUniqueId;
    e.value = damage;
    e.value2 = staggered ? 1 : 0;
    e.flag = critical;
    e.delay = attacker->m_hitDelay;
    e.x = unit->m_x;
    e.y = unit->m_y;
    m_events.push_back(e);
    if (!died) {
        m_seSet = isRobotVoice(attacker->m_cardId) ? 8 : attacker->m_element;
        applyStaggerAndKnockBack(unit, damage);
        return;
    }
    if (m_config.tutorial) {
        unit->m_hp = 1;
        return;
    }
    emit(BattleEventType::UnitDown, unit, unit->m_slot);
}

void BattleModel::modeAttackEnemy(BattleUnit* enemy, float dt) {
    if (!enemy->isAttackable(dt)) {
        if (!enemy->isMotionPlaying()) enemy->changeAnimation(standMotion(enemy), true);
        return;
    }
    if (enemy->weaponTypeNow() == 4) {
        useHeal(enemy);
        return;
    }
    bool critical = enemy->isCritical(rulesRoll());
    enemy->m_multiCount = 0;
    int swing = swingMotion(enemy, critical);
    enemy->changeAnimation(swing, false);
    enemy->m_hitDelay = enemy->currentMotionHasEffectPoint()
                            ? 40.0f / 60.0f
                            : hitTiming(enemy->weaponTypeNow(), critical ? 1 : 0, enemy->m_form, enemy->m_attackType);
    emit(BattleEventType::Swing, enemy, swing, 0, critical, enemy->m_hitDelay);
    Rect R = attackRect(enemy);
    bool found = false;
    for (BattleUnit* target : sortedByDistance(m_fieldUnits, enemy)) {
        if (target->isBase()) {
            if (!R.intersects(baseRect(target))) continue;
            found = true;
            // An invincible base takes no damage but still counts as found, so it uses up a
            // single-target swing.
            if (m_baseInvincibleTime == 0.0f) {
                int attack = enemy->getAttack();
                // A critical hit on the base is doubled here, with a clamped addition. For units
                // the critical flag is handed to hitDamage instead.
                if (hitPlayerBase(enemy, addClamped(attack, critical ? attack : 0), critical)) return;
            }
        } else {
            if (!target->hasStats() || target->m_mode == kModeBack || target->m_hp < 1 ||
                !R.intersects(bodyRect(target)))
                continue;
            found = true;
            hitPartyUnit(enemy, target, enemy->getAttack(), critical);
        }
        if (!(enemy->m_isPierce || enemy->isMultiAttackable())) break;
    }
    // If nothing was hit, the enemy uses the frame to close in.
    if (!found) {
        enemy->m_x -= dt * static_cast<float>(enemy->getMoveSpeed()) * m_geometry.rate;
        enemy->m_mirrored = true;
    }
}

// A boss strikes in two steps: the wind-up motion here, then the blow by timer 0.7 s later in
// modeAttackBoss, where targets are chosen from the positions at that time.
void BattleModel::beforeBossAttackMotion(BattleUnit* boss, float dt) {
    if (boss->isAttackable(dt)) {
        boss->changeAnimation(kMotionAttack, false);
        schedule(0.7f, kTimerBossSwing, boss->m_enemyUniqueId);
        return;
    }
    if (!boss->isMotionPlaying()) {
        int stand = boss->m_reverseFlag ? (boss->m_form == 1 ? 22 : 33) : (boss->m_form == 1 ? 0 : 11);
        boss->changeAnimation(stand, true);
    }
}

void BattleModel::modeAttackBoss(BattleUnit* boss) {
    const BossRecord* record = bossOf(boss);
    bool critical = boss->isCritical(rulesRoll());
    boss->m_multiCount = 0;
    // One generator for the whole battle: the pierce roll is its next value.
    float pierceRate = record ? record->pierceAttackRate : 0.0f;
    bool pierce = pierceRate >= static_cast<float>(rulesRoll() % 100);
    // Must be set before attackRect, which picks the pierce box by this flag. Each way out of the
    // method clears it again, so the range checks between blows use the ordinary reach.
    boss->setIsPierce(pierce);
    boss->changeAnimation(pierce ? kMotionPierce : kMotionCritical, false);
    boss->m_hitDelay = 0.5f;
    emit(BattleEventType::Swing, boss, boss->m_motion, pierce ? 1 : 0, critical, boss->m_hitDelay);
    int pierceAttack = record ? record->pierceAttackPoint : 0;
    Rect R = attackRect(boss);
    for (BattleUnit* target : sortedByDistance(m_fieldUnits, boss)) {
        if (target->isBase()) {
            if (!R.intersects(baseRect(target))) continue;
            if (m_baseInvincibleTime == 0.0f) {
                int attack = pierce ? pierceAttack : boss->getAttack();
                if (hitPlayerBase(boss, addClamped(attack, critical ? attack : 0), critical)) {
                    boss->setIsPierce(false);
                    return;
                }
            }
        } else {
            if (!target->hasStats() || target->m_mode == kModeBack || target->m_hp < 1 ||
                !R.intersects(bodyRect(target)))
                continue;
            int attack = boss->getAttack();
            if (pierce) {
                attack = pierceAttack;
                if (record) {
                    // Each step is worked out from the base pierce value, and the last one that
                    // matches wins, so steps belong in falling order of hpRate. With 1000 pierce
                    // and steps 0.5 at 1.5 and 0.25 at 2, a boss at 20% health strikes with 2000.
                    for (const BerserkStep& step : record->steps) {
                        if (static_cast<float>(boss->m_hp) <= static_cast<float>(boss->m_maxHp) * step.hpRate)
                            attack = toInt(static_cast<float>(pierceAttack) * step.attackRate);
                    }
                }
            }
            hitPartyUnit(boss, target, attack, critical);
        }
        if (!(pierce || boss->isMultiAttackable())) break;
    }
    boss->setIsPierce(false);
}

// ---- hashing ----

uint64_t BattleModel::stateHash() const {
    // Folds the state that decides the battle into one number. Adding or moving a field changes
    // the result, so hashes stored earlier no longer match. The frame counter, the clocks m_clock
    // and m_battleTime, and m_transitTime are not included.
    Hasher h;
    h.i(m_wave);
    h.i(m_waveMax);
    h.i(m_vq);
    h.i(m_vqLevel);
    h.i(m_playerBaseHp);
    h.i(m_enemyBaseHp);
    h.f(m_popClock);
    h.i(m_aliveEnemyCount);
    h.i(static_cast<int64_t>(m_enemyPopInfo.size()));
    h.f(m_cameraX);
    h.i(m_isStopped);
    h.i(m_isEffectPaused);
    h.i(m_isWaveClear);
    h.i(m_isVictory);
    h.i(m_isOver);
    h.i(m_isUpdateScheduled);
    h.i(m_isBossWarning);
    h.i(m_isDash);
    h.i(m_dashLocked);
    h.i(static_cast<int>(m_phase));
    auto unitHash = [&h](const BattleUnit* u) {
        h.i(u->m_cardId);
        h.i(u->m_slot);
        h.i(u->m_hp);
        h.i(u->m_maxHp);
        h.f(u->m_x);
        h.f(u->m_y);
        h.i(u->m_mode);
        h.i(u->m_form);
        h.i(u->m_level);
        h.i(u->m_cost);
        h.f(u->m_attackTimer);
        h.f(u->m_knockBack);
        h.i(u->m_damageTotal);
        h.f(u->m_holdTimer);
        h.f(u->m_deathTime);
        h.i(u->m_motion);
        h.f(u->m_motionTime);
        h.i(u->m_motionStopped);
        h.i(u->m_isBoss);
        h.i(u->m_statuses[0].attack);
        h.i(u->m_statuses[1].attack);
        h.f(u->m_coolTime);
        h.i(u->m_isParalysed);
        for (const auto* map : {&u->m_buffs, &u->m_debuffs}) {
            for (const auto& entry : *map) {
                h.i(entry.first);
                h.f(entry.second.amount);
                // Packs two counts into one number, distinct as long as stacks stays between 0 and
                // 15: 3 stacks and 2 weapon markers give 35.
                h.i(entry.second.stacks + 16 * entry.second.weaponCount);
                h.i(entry.second.shown);
            }
        }
    };
    for (const UnitRef& u : m_fieldUnits) unitHash(u.get());
    for (const UnitRef& u : m_enemies) unitHash(u.get());
    // Units on the field were hashed in full above; for the deck as a whole, level, form and cost
    // are enough to catch a change in a unit that is waiting.
    for (const UnitRef& u : m_deckUnits) {
        h.i(u->m_level);
        h.i(u->m_form);
        h.i(u->m_cost);
    }
    h.i(static_cast<int64_t>(m_skillQueue.size()));
    h.i(m_activeSkill.unitId);
    h.i(m_activeSkill.skillId);
    h.f(m_baseInvincibleTime);
    // The battlefield's extras.
    h.i(m_isFever);
    h.i(m_feverForm);
    h.i(m_isJamming);
    h.i(m_isTransformLockedAll);
    h.i(m_zone.exists);
    h.f(m_zone.x);
    h.i(static_cast<int64_t>(m_zoneRewarded.size()));
    for (const BonusBox& b : m_bonusBoxes) {
        h.i(b.id);
        h.f(b.x);
        h.f(b.y);
    }
    h.i(m_cubeCount);
    h.i(m_tornadoCount);
    h.i(static_cast<int64_t>(m_tornadoEffects.size()));
    for (const auto* map : {&m_dropDue, &m_dropPaid}) {
        for (const auto& e : *map) {
            h.i(e.first);
            h.f(e.second);
        }
    }
    for (const auto& e : m_gotItems) {
        h.i(e.first);
        h.i(e.second);
    }
    for (int r : m_rewards) h.i(r);
    h.i(m_rescueCount);
    h.i(static_cast<int64_t>(m_calledRescuers.size()));
    h.i(m_raidPoints);
    h.i(m_raidVqIncome);
    h.i(m_isRaidIntro);
    for (const Timer& t : m_timers) {
        // The fever and jamming rolls run on the battle's clock, which a
        // battle resumed at a wave start does not carry over.
        if (t.kind >= kTimerCheckFever && t.kind <= kTimerDoCheckJamming) continue;
        h.i(t.kind);
        // Rounded to milliseconds, so tiny float differences in a countdown seldom show in the
        // hash. Timers are fed in list order, which is the order of scheduling.
        h.i(static_cast<int64_t>(std::lround(t.remaining * 1000.0f)));
    }
    return h.h;
}

}  // namespace battle
