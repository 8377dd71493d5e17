// The rules of a lane battle as plain state: the quest and its waves, the two
// bases, the party, the units and enemies on the battlefield, the battle
// energy, the clocks, the flags that stop or pause the fight, and the
// timeline that runs from the set-up through the wave intros and clear
// sequences to victory or defeat.
//
// The model knows no node, picture or sound. It advances by step(), one
// frame of 1/60 s (twice that while the dash doubles the speed), with its own
// generators: one for the rules, seeded per battle and re-derived at every
// wave start from the seed and the wave, and one for cosmetic draws. It never
// reads the wall clock. The battle scene drives it and draws what it holds:
//
//   per display frame:  apply the touches of the frame (sortie, level-up,
//                       swipes, buttons)  ->  step()  ->  takeEvents() and draw
//
// Touches are handled BEFORE the frame step of the same frame, as the engine
// dispatches touches before it runs its scheduler.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Battle/BattleMotion.h"
#include "Battle/BattleRecords.h"
#include "Battle/BattleTeamSkills.h"
#include "Battle/BattleUnit.h"
#include "engine/base/Clock.h"

namespace battle {

// Screen geometry in the character layer's points: the screen functions of
// the layout helpers, captured once so the rules do not read global state.
struct BattleGeometry {
    float screenWidth = 960.0f;
    float screenHeight = 640.0f;
    float displayCenterX = 480.0f;
    float displayCenterY = 320.0f;
    float rate = 1.0f;  // screen width / 960

    float wd(float f) const { return (f - 0.5f) * screenWidth + displayCenterX; }
    float ht(float f) const { return (f - 0.5f) * screenHeight + displayCenterY; }
    float screenX(float designX) const { return wd(designX / 960.0f); }
    float screenXIgnoredBorder(float designX) const { return screenX(designX) - screenX(0.0f); }
    float scaled(float f) const { return f * rate; }
    // The geometry of the running screen (from the layout helpers).
    static BattleGeometry fromScreen();
};

// Where the battle stands on its timeline.
enum class BattlePhase {
    Setup,        // built; the first wave starts 5 s later
    WaveIntro,    // "BATTLE n/m" is shown; the frame step waits for its end
    Fight,        // the frame step runs
    WaveClear,    // the wave is won; the clear sequence runs to the next wave
    Victory,      // the last floor was reached (latched)
    Defeat,       // the player base fell (latched)
    Error,        // the battle could not be built; see errorText()
};

// What the scene must show, in the order it happened within the frame.
// unitId is a unit's unique id (getEnemyUniqueId); delay is the hit delay
// after which the effect, number or reaction is shown.
enum class BattleEventType {
    WaveStart,         // value wave, value2 waveMax
    WaveIntroStart,    // "BATTLE" with the wave number; effect pause on
    WaveIntroEnd,      // effect pause off; the frame step runs from now
    EnemySpawned,      // unitId; flag set for a boss
    BossWarningStart,  // unitId of the boss; the fight waits for the warning
    BossWarningEnd,
    UnitSortied,       // unitId, value slot
    UnitLevelUp,       // unitId, value new level
    UnitTransformed,   // unitId, value new form (0 robot, 1 vehicle)
    UnitLeftField,     // unitId, value slot (retreat reached the base, rescue left)
    Swing,             // unitId attacker, flag critical, delay hit delay, value motion
    UnitHit,           // unitId defender, otherId attacker, value damage, flag critical,
                       // value2 1 for a big reaction (stagger), 0 small
    UnitKnockedBack,   // unitId
    UnitDown,          // unitId: a party or rescue unit's hit points ran out
    EnemyDied,         // unitId, delay
    EnemyRemoved,      // unitId
    BaseHit,           // value damage, value2 0 player base / 1 enemy base, delay, flag critical,
                       // otherId the attacker
    BerserkOn,         // unitId of the boss
    Berserk2On,
    WaveWon,           // the enemy base reached this wave's floor
    ClearSequence,     // the clear sequence starts (victory plate, dark cover)
    Victory,           // the battle is won
    Defeat,            // the battle is lost
    BattleEnd,         // time to send the items used and hand over (value 1 won, 0 lost)
    EnergyChanged,     // value energy, value2 delta
    VqLevelUp,         // value new income level
    ResumeSaved,       // value wave
    OnceASecond,       // the once-a-second step ran (m_secondTimer passed 1 s of frame time)
    UnitHealed,        // unitId healed, otherId healer, value amount, delay, value2 1 = effect 901
    // ---- skills ----
    SkillQueued,       // unitId caster, value slot
    SkillCutInStart,   // unitId caster, otherId caster card id, value skill id,
                       // value2 team members (0 = command cut-in), flag team skill
    SkillCutInEnd,     // unitId caster, value skill id (the caster plays its skill motion)
    SkillEffect,       // unitId caster, value skill id, value2 effect (-n "unionskill_n",
                       // 0 "skill_normal_skill01", k numbered animation k), delay
    SkillUsed,         // unitId caster, value skill id, value2 energy charged at the use
    SkillDamageStart,  // unitId caster, value the sound (element x 1000, or 8103)
    SkillHit,          // unitId enemy, otherId caster, value damage, flag critical, delay,
                       // value2 1 when the hit killed
    HealerSwingEffect, // unitId healer, delay, x/y the effect point, flag mirrored (effect 91)
    StatusChanged,     // unitId, value buff code, value2 1 debuff map / 0 buff map
    ParalysisStart,    // unitId enemy, value whole seconds
    ParalysisEnd,      // unitId enemy
    BaseInvincibleStart,  // value milliseconds
    BaseInvincibleEnd,
    BaseHealed,        // value amount, value2 new hit points
    VqIncomeSkill,     // unitId caster, value amount x 100, delay the time
    StartupSkillCutIns,  // read startupCutIns()
    DeathSkillCutIns,    // read deathCutIns()
    TeamSkillChosen,   // unitId carrier, value team skill id
    // ---- fever, jamming, items, drops, rescue, raid ----
    FeverStart,        // value 0 bonus zone / 1 bonus boxes: the telop at design (500, 320), sound 9036
    BonusZoneStart,    // x, y the zone's centre (layer points); the zone loop sound and countdown start
    BonusZoneShown,    // the zone becomes visible
    BonusBoxesStart,   // value the box count; read bonusBoxes()
    BonusBoxTaken,     // value the box id, unitId the collector, x, y the box (character layer)
    FeverReward,       // unitId, value energy, value2 gold, x, y the screen point
    FeverEnd,
    JammingStart,      // value kind 0..2: the telop, sound 9036
    JammingEffect,     // value kind: the kind's animation (jamming02/03/04_anime)
    JammingSound,      // sound 9031
    JammingApplied,    // value kind
    JammingParalysis,  // unitId: "paralyz_effect" on the unit for 30 s
    JammingEnd,        // the transformation lock of the paralysis jamming ends
    CubeUsed,          // value energy added ("battle_item1", sound 9998)
    TornadoStart,      // x the tornado's start (character layer), sound 2053
    TornadoEnd,
    DropIcons,         // unitId enemy, value the drop kind (DropKind), value2 quantity, x, y the enemy
    RescueCalled,      // unitId the rescuer, value the rescue count, value2 the cost
    OwnRescue,         // unitId: an own unit joins by chance
    RaidBossSet,       // unitId (sound 6187)
    RaidEntrance,      // unitId: the black cover and the raid warning
    RaidEntranceEnd,   // the cover is removed; sorties are allowed
    RaidWaveStart,     // value wave, value2 the energy income a second
    SkillDropped,      // unitId caster (0 when gone), value skill id (0 = its own), value2 energy given back
};

// What a kill's drop icons show.
enum class DropKind {
    SkillStone = 0,  // "skill_stone"
    ZeltCoin,        // "zelt_coin"
    Parts,           // "parts"
    Tool,            // "tool"
    Disk,            // "disk"
    Memory,          // "memory"
    Ring,            // "ring"
    Jewel,           // "jewel"
    Vy,              // "vy"
};

// A bonus box of the fever (character-layer points).
struct BonusBox {
    int id = 0;
    float x = 0.0f;
    float y = 0.0f;
    float fromY = 0.0f;
    float toY = 0.0f;
    float moveTime = 0.0f;  // seconds to fall from fromY to toY
    float age = 0.0f;
};

// One start-up or death weapon-skill cut-in: the card, the weapon skill and
// its place in the queue (0, 1, 2 ... : y 320, 480, 160, repeating).
struct SseInfo {
    uint32_t cardId = 0;
    uint32_t weaponSkillId = 0;
    int32_t order = 0;
};

// One step of the start-up cut-in queue: when it plays (seconds after the
// queue starts), the request and the design y of its cut-in.
struct StartupCutInStep {
    float at = 0.0f;
    SseInfo info;
    float y = 320.0f;
};

// The skill gauge and marks of one party slot.
struct SkillSlotState {
    float gauge = 100.0f;           // 0..100
    bool readyMark = false;         // "skill_attack_btn_1": ready and energy above the cost
    bool shortMark = false;         // "skill_attack_btn_2": ready, energy at or below the cost
    bool coolingShortMark = false;  // "skill_attack_btn_3": cooling, energy at or below the cost
    int cost = 0;                   // the slot's command skill cost
};

// A fired skill waiting for its cut-in: the unit and the skill (0 = its own
// command skill; a team skill or the tutorial's skill otherwise).
struct SkillQueueEntry {
    UnitRef unit;
    int skillId = 0;
    // A team skill chosen while the energy was short of its cost: it waits
    // in the queue and is paid when the energy covers it.
    int unpaidCost = 0;
    // The energy paid for it already: given back when it is dropped unused
    // (its unit left the field before its turn).
    int paidCost = 0;
};

struct BattleEvent {
    BattleEventType type = BattleEventType::WaveStart;
    int unitId = 0;
    int otherId = 0;
    int value = 0;
    int value2 = 0;
    bool flag = false;
    float delay = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
};

struct BattleConfig {
    uint64_t seed = 1;          // the rules generator's seed for this battle
    uint64_t cosmeticSeed = 2;  // quake and hit offsets
    BattleGeometry geometry;
    BattleMotionSource* motions = nullptr;  // null: DefaultMotionSource
    bool tutorial = false;                  // the scripted tutorial runs
    float unitScale = 0.5f;                 // 1.0 on the large tablet, else 0.5
    // Lengths of the skill cut-ins; 0 or less: the scene ends each cut-in
    // with onFinishedSkillEffect().
    float commandCutInTime = 2.0f;
    float teamCutInTime = 3.0f;
};

class BattleModel {
public:
    static constexpr float kFrameTime = 1.0f / 60.0f;

    BattleModel();
    ~BattleModel();
    BattleModel(const BattleModel&) = delete;
    BattleModel& operator=(const BattleModel&) = delete;

    // Builds the battle from a loaded stage. False (phase Error, errorText
    // set) when the stage cannot be fought (no waves, no party unit).
    bool init(const BattleStage& stage, const BattleConfig& config);
    // Enters the error state (a missing master row or party unit found by
    // the loader); the scene shows the error dialog and leads to the title.
    void setError(const std::string& text);

    // One frame: the clock and timeline (wave start, intro, clear sequence,
    // delayed rules), the motions, then the frame step while it is scheduled.
    void step();

    // ---- input (call before step() of the frame) ----
    // A tap on a party panel: sortie when the unit is off the field, level-up
    // when it stands on it. True when something happened.
    bool tapUnitPanel(int slot);
    bool sorTieChara(BattleUnit* unit);
    bool levelupChara(BattleUnit* unit);
    bool transformChara(BattleUnit* unit);
    // Swipes on a fielded unit's panel: forward (right) or back (left).
    bool orderForward(int slot);
    bool orderBack(int slot);
    bool transformSlot(int slot);
    // The energy income level-up button.
    void onClickSpGetUp();
    // The dash button.
    void dashTouchDown();
    void dashTouchUp();
    // The pause menu (sets / clears m_isStopped).
    void setPaused(bool paused);
    void giveUp();
    // ---- the end of the battle and the continue (BattleModelEnd.cpp) ----
    // Holds everything at the end: no dash, effects paused, stopped, every
    // unit standing still. The frame step stays off.
    void freezeForEnd();
    // A lost battle's continue offer: the continue count rises and the energy
    // becomes what a continue restarts with, int(start x (1 + 0.5 x count)).
    int prepareContinue();
    // The fight starts again after a paid continue: enemies pushed back one
    // screen beyond the player base, own units at the start line at full hit
    // points, the player base whole again, every team skill usable again.
    // Nothing when the battle did not end in a defeat (a give-up never continues).
    bool gameContinue();
    // A touch on a slot's skill gauge: queues the unit's command skill and
    // pays its cost. True when it was queued.
    bool execSkill(int slot);
    bool useCommandSkill(int slot) { return execSkill(slot); }
    bool execSkill(BattleUnit* unit);
    // The end of the running cut-in when the scene times cut-ins itself.
    void onFinishedSkillEffect();
    // The tutorial fires team skill 2005 with the first party unit.
    void castUniteSkillFromTutorial();
    // A tap on a skill gauge under the tutorial: the unit's skill scene at
    // once, without the energy, cool-down or queue (false when the unit is
    // not fighting or a skill scene runs).
    bool startSkillSceneFromTutorial(int slot);
    // After a continue: every team skill may fire again.
    void clearUsedTeamSkills() { m_uniteSkillDirector.clear(); }

    // ---- fever, jamming, items, drops, rescue, raid, tutorial hooks ----
    // The fever and jamming rolls (every 12 s from 17 s in a normal battle).
    void checkFever();
    void checkJamming();
    void doCheckFever();
    void doCheckJamming();
    void startBonusZone();
    void startBonusBox();
    void endFever();
    void jamming();
    void jamming1();
    void jamming2();
    void jamming3();
    void cancelJamming3();
    // The energy cube and the tornado (the HUD's item buttons).
    void onClickItem1();
    void onClickItem2();
    bool isCubeUsable() const { return m_cubeUsable && m_cubeCount > 0; }
    bool isTornadoUsable() const { return m_tornadoUsable && m_tornadoCount > 0; }
    // Drops: the roll at set-up, an enemy's shares, a kill's payout.
    void judgeDropItems();
    void setEnemyDropItems(BattleUnit* enemy);
    std::map<int, int> calcDropItem(BattleUnit* enemy);
    float getDropBonus(int thingId) const;
    void dropItem(BattleUnit* enemy);
    static const char* dropKindName(DropKind kind);
    // Rescue.
    void loadRescueData();
    BattleUnit* getRescue(int index);
    bool onRescue();
    void rescueMyUnit();
    bool isRescueEnabled() const;
    static int rescueCost(int count);
    // The rarity of the free own unit of a wave for a roll of 0..9999 (0: none).
    static int ownRescueRarity(int ownedCount, long roll);
    // The player ids of the called rescuers.
    std::vector<std::string> setFriendIds() const;
    // Raid.
    void setNextRaid();
    void setRaidBoss(BattleUnit* boss);
    void RaidAnimation(BattleUnit* boss);
    // Tutorial hooks (called by name from the tutorial's script).
    void pauseFromTutorial() { m_isTutorialPaused = true; }
    void resumeFromTutorial();
    void initWave1FromTutorial();
    void initWave2FromTutorial();
    void createEnemy7FromTutorial();
    void createEnemy8FromTutorial();
    void createEnemy11FromTutorial();
    void createEnemy12FromTutorial();
    void resetCooltimeFromTutorial();
    void moveEbaseFromTutorial();
    void showStartupSkillFromTutorial();
    void setEnemyHpLowFromTutorial();
    void startBonusZoneFromTutorial() { startBonusZone(); }
    void jammingFromTutorial() { jamming(); }
    const std::vector<BonusBox>& bonusBoxes() const { return m_bonusBoxes; }
    const std::vector<UnitRef>& rescueCandidates() const { return m_rescueCandidates; }
    const std::vector<UnitRef>& calledRescuers() const { return m_calledRescuers; }
    // The x of the first tornado node (character layer); false when none blows.
    bool tornadoFront(float& x) const;

    // ---- reading ----
    BattlePhase phase() const { return m_phase; }
    const std::string& errorText() const { return m_errorText; }
    bool isOver() const { return m_isOver; }
    // Events since the last call, in order.
    std::vector<BattleEvent> takeEvents();
    const std::vector<BattleEvent>& pendingEvents() const { return m_events; }
    // A hash of the rules state (positions, hit points, modes, timers,
    // energy, wave, clocks, flags, queue), for replays.
    uint64_t stateHash() const;
    // The wave-start state as the resume store keeps it.
    ResumeState resumeSnapshot() const;
    // Called at every wave start with the state to store (the battle scene
    // writes it into the mission-resume store and saves).
    void setResumeWriter(std::function<void(const ResumeState&)> writer) { m_resumeWriter = std::move(writer); }
    // Names of the frame step's stages as they run (tests).
    void setTrace(std::vector<std::string>* trace) { m_trace = trace; }
    float timeScale() const { return m_isDash ? 2.0f : 1.0f; }
    const BattleGeometry& geometry() const { return m_geometry; }
    const BattleStage& stage() const { return m_stage; }
    int frameCount() const { return m_frame; }
    // Party unit of a slot 0..4 (never null after init; may have no stats).
    BattleUnit* deckUnit(int slot) const;
    BattleUnit* findUnit(int uniqueId) const;

    // Energy.
    void calcVq(int delta);
    static int getVqGetUpCost(int level);
    static float getVqGetUpRateOf(int level);
    float getVqGetUpRate() const { return getVqGetUpRateOf(m_vqLevel); }
    bool isVqGetUpEnabled() const;

    // The five party units, one a slot (a slot without a unit keeps a unit
    // without stats), their quest element rows, motions and energy bonuses;
    // the energy the battle starts with.
    void loadCharaData();

    // Spawns one enemy (the pop rule calls it; tests and benchmarks too).
    BattleUnit* createEnemy(int cardId, int enemyId, int element, int weaponType, int protectorType,
                            int transformType, int level, bool isBoss);
    float getEnemySize();
    // The size factor for a roll n of 1..100 over a grade's size rows (the
    // first three rows are tried from the third to the first; none matching
    // keeps the enemy's own size, 1).
    static float sizeFactorFor(const std::vector<EnemySizeRow>& rows, int n);
    // A party swing's damage to the enemy base: the attack, doubled by a
    // critical hit, raised by the attack-up buff (code 1) in percent, in
    // single precision; the defense plays no part.
    static int enemyBaseDamage(int attack, bool critical, float attackUp);
    // The lane row of a spawn for a roll, avoiding the last row.
    static int laneRowFor(long roll, int lastRow);
    void removeAllEnemy();

    // ---- loading ahead ----
    // The motions of the current wave's enemies (and of the party, whose
    // pictures a clear sequence may have dropped), queued to be loaded one
    // card a frame by preloadStep; whatever is left is loaded when the wave
    // starts. Run at set-up (outside the tutorial) and by the clear sequence.
    void preloadAnimations();
    // Queues the motions of one enemy as a temporary unit of these stats shows them.
    void preloadAnimation(int cardId, int enemyId, int element, int weaponType, int protectorType, int level);
    // Loads the first queued card; false when the queue was empty.
    bool preloadStep();
    // Loads every queued card now.
    void finishPreloads();
    std::size_t pendingPreloads() const { return m_preloads.size(); }

    // ---- skills (read by the scene) ----
    // The skill record of an id (null when it is not loaded).
    const SkillRecord* skillRecord(int skillId) const;
    // The command skill of a unit (its card's), or null.
    const SkillRecord* commandSkillOf(const BattleUnit* unit) const;
    static bool isTeamSkillId(int skillId) { return skillId >= 2000 && skillId <= 4000; }
    // A team skill: an id of the team range or one with cast requirements
    // (master data may number team skills outside the range).
    bool isTeamSkill(int skillId) const {
        return isTeamSkillId(skillId) || m_uniteSkillDirector.castReqMap().count(skillId) != 0;
    }
    // A value with a low and a high end at a level (level limit N).
    static float levelValue(float low, float high, int levelLimit, int level);
    // The balloon text of a name ("ATK" ...) and whether its arrow points up.
    static const char* balloonText(const std::string& name);
    static bool balloonIsUp(const std::string& name);
    std::vector<int> teamSkillMembers(int skillId) const { return m_uniteSkillDirector.getCastReqUnitIds(skillId); }
    const std::vector<SseInfo>& startupCutIns() const { return m_startupCutIns; }
    const std::vector<SseInfo>& deathCutIns() const { return m_deathCutIns; }
    // The start-up queue's plan: the last request first, one every 0.5 s, at
    // y 320, 480, 160 by order (repeating every three).
    static std::vector<StartupCutInStep> startupCutInPlan(const std::vector<SseInfo>& requests);
    // The summed energy income bonus of the income skill while it runs.
    float getVqGetUpSkill() const;
    const UniteSkillDirector& uniteSkillDirector() const { return m_uniteSkillDirector; }
    const SkillLogger& skillLogger() const { return m_skillLogger; }
    // Weapon skills fired this wave: (card id, weapon skill id) by card id.
    const std::vector<std::pair<int, int>>& firedWeapons() const { return m_weaponIds; }

    // ---- skill effects (public for the tutorial and tests) ----
    void useSkillDamage(BattleUnit* unit, const SkillRecord& skill, int element, int element2);
    void useSkillAddStatus(BattleUnit* unit, const SkillRecord& skill);
    void useSkillPowerUp();
    void useSkillParalysis(BattleUnit* unit, const SkillRecord& skill, bool fromTutorial = false);
    void useSkillKnockBack(BattleUnit* unit, const SkillRecord& skill);
    void useSkillArmorPierce(BattleUnit* unit, const SkillRecord& skill);
    void useSkillBaseInvincible(BattleUnit* unit, const SkillRecord& skill);
    void setVqGetUpSkill(BattleUnit* unit, const SkillRecord& skill);
    void useSkillHealBase(BattleUnit* unit, const SkillRecord& skill);
    void useSkillHeal(BattleUnit* unit, const SkillRecord& skill);
    void useSkillHealAndInvincible(BattleUnit* unit, const SkillRecord& skill);
    void setBaseInvincible(float seconds);
    // Empties the debuff map of every own unit on the field, the player base
    // included (no flow of the battle calls it).
    void recoveryStatus();
    void paralyse(BattleUnit* enemy, float seconds);
    void recoveryParalysis();
    // The wave-start roll and application of the weapon skills.
    void addWeaponSkill();
    void useSkillDeath(BattleUnit* dead);

    // The floor of the enemy base's hit points in the current wave.
    float enemyBaseFloor() const;

    // ---- state (read by the scene; written only by the model) ----
    int m_questCategoryId = 1;
    int m_wave = 1;
    int m_waveMax = 1;
    std::deque<EnemyPopInfo> m_enemyPopInfo;
    std::deque<std::pair<int, bool>> m_preloads;  // (look card id, extra motions) still to load
    float m_popClock = 0.0f;
    int m_aliveEnemyCount = 0;
    bool m_popUnbounded = false;  // quest category 7: the schedule never waits
    int m_lastRow = 0;
    int m_bossCardId = -1;
    int m_seSet = 0;

    std::vector<UnitRef> m_deckUnits;   // five, by party slot
    std::vector<UnitRef> m_fieldUnits;  // the player base first, then sortied units
    std::vector<UnitRef> m_enemies;     // the enemy base first, then popped enemies
    UnitRef m_playerBase;
    UnitRef m_enemyBase;
    int m_playerBaseHp = 0;
    int m_playerBaseMaxHp = 0;
    int m_enemyBaseHp = 0;
    int m_enemyBaseMaxHp = 0;
    float m_enemyBaseDistance = 0.9f;
    float m_cameraX = 0.0f;
    float m_playerBaseMaxX = 0.0f;

    int m_vq = 0;
    int m_startVq = 0;
    int m_vqLevel = 0;
    float m_vqSkillTimer = 0.0f;

    float m_secondTimer = 0.0f;
    float m_battleTime = 0.0f;
    float m_transitTime = 0.0f;  // the time the HUD shows
    float m_baseInvincibleTime = 0.0f;
    bool m_isStopped = true;
    bool m_isEffectPaused = false;
    bool m_isWaveClear = false;
    bool m_isVictory = false;
    bool m_isGiveUp = false;
    bool m_isBossWarning = false;
    bool m_isTutorialPaused = false;
    int m_tutorialStagedWave = 0;  // waves up to this one are staged by the tutorial
    bool m_isResuming = true;
    bool m_isDash = false;
    bool m_dashTapPending = false;
    bool m_dashLocked = false;
    int m_dashFrames = 0;
    int m_continueCount = 0;
    int m_rescueCount = 0;
    std::array<int, 4> m_rewards{{0, 0, 0, 0}};
    bool m_isUpdateScheduled = false;  // the frame step runs this frame
    bool m_isOver = false;             // victory, defeat or give-up latched
    bool m_isPaused = false;           // the pause menu holds the whole battle
    // Raid (quest category 6): the HUD time counts down from 60 s and the raid
    // ends as a victory at 0; energy flows in at m_raidVqIncome a second (set by
    // the raid's wave step); hits score raid points.
    bool m_isRaidIntro = false;
    int m_raidVqIncome = 0;
    float m_raidVqFraction = 0.0f;
    int m_raidPoints = 0;

    // Skills.
    std::deque<SkillQueueEntry> m_skillQueue;
    struct ActiveSkill {
        UnitRef unit;     // null when no skill scene runs
        int unitId = 0;
        int skillId = 0;
    } m_activeSkill;
    float m_vqGetUpSkillTime = 0.0f;  // the last income skill's time
    std::array<SkillSlotState, 5> m_skillSlots{};
    std::vector<UnitRef> m_paralysedList;
    // Buff display per party slot: the list rebuilt each frame and the item
    // shown now (code 0: none), rotated once a second.
    std::array<std::deque<buffList>, 5> m_buffLists{};
    std::array<buffList, 5> m_slotBuffShown{};
    // Texts under the slots: flags (set by jamming), text and timer.
    std::array<bool, 5> m_isVyShort{{false, false, false, false, false}};
    std::array<bool, 5> m_isTransformLocked{{false, false, false, false, false}};
    std::array<std::string, 5> m_slotText{};
    std::array<float, 5> m_slotTextTimer{{0, 0, 0, 0, 0}};

    // The generator of fever, jamming, drops and rescue, apart from the
    // rules stream (seeded and re-derived at each wave start like it).
    engine::Random m_fieldRandom;
    // Fever and jamming.
    int m_feverRate = 5;
    int m_jammingRate = 5;
    bool m_isFever = false;
    int m_feverForm = 0;  // 1 during a bonus zone, 0 during bonus boxes
    bool m_isJamming = false;
    bool m_isTransformLockedAll = false;  // the paralysis jamming runs
    bool m_feverChecks = false;           // the rolls are scheduled
    bool m_jammingChecks = false;
    struct Zone {
        bool exists = false;
        bool visible = false;
        float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;  // centre and size, layer points
    } m_zone;
    float m_referenceX = 0.0f;
    std::vector<UnitRef> m_zoneRewarded;
    std::vector<BonusBox> m_bonusBoxes;
    std::vector<int> m_jamming3Units;  // unique ids under the paralysis effect
    int m_goldPerEnemy = 0;
    // Items.
    int m_cubeCount = 0;
    int m_tornadoCount = 0;
    bool m_cubeUsable = true;
    bool m_tornadoUsable = true;
    bool m_tornadoRequest = false;
    struct TornadoEffect {
        float x0 = 0.0f;     // start x (character layer)
        float travel = 0.0f;  // distance of one move
        float moveTime = 0.0f;
        int repeats = 1;
        float life = 0.0f;    // seconds it lives
        float age = 0.0f;
        bool easeIn = false;  // ease-in of rate 4 (the animation)
        float x() const;
    };
    std::vector<TornadoEffect> m_tornadoEffects;
    bool m_isTornado = false;
    // Drops (thing id -> value).
    std::map<int, float> m_dropPool;
    std::map<int, int> m_cardPool, m_weaponPool, m_chipPool;
    std::map<int, float> m_dropShare, m_dropDue, m_dropPaid;
    std::map<int, int> m_gotItems;
    float m_dropMultiplier = 1.0f;
    // Rescue.
    std::vector<UnitRef> m_rescueCandidates;
    std::vector<UnitRef> m_calledRescuers;
    std::vector<UnitRef> m_ownRescuers;

private:
    // A delayed step of the timeline, counted down by the frame time like
    // the engine's actions (so its firing frame does not depend on how long
    // the battle has run).
    struct Timer {
        float remaining = 0.0f;
        int kind = 0;
        int unitId = 0;
        int value = 0;
        uint64_t order = 0;
    };
    enum TimerKind {
        kTimerNextWave = 1,
        kTimerShowBattleNumber,
        kTimerHideBattleNumber,
        kTimerSetWaveClear,
        kTimerClearSequenceEnd,
        kTimerBattleEnd,
        kTimerBossWarning2,
        kTimerBossWarningEnd,
        kTimerBossSwing,
        kTimerVyDrop,
        kTimerSkillCutInEnd,
        kTimerSkillUse,
        kTimerRecoveryParalysis,
        kTimerStartupSkills,
        kTimerDeathMotion,    // a swing's kill plays its death motion after the hit delay
        kTimerDamagedMotion,  // a staggered unit's big-hit motion after the hit delay
        // the battlefield's extras
        kTimerCheckFever,
        kTimerCheckJamming,
        kTimerDoCheckFever,
        kTimerDoCheckJamming,
        kTimerStartBonusZone,
        kTimerStartBonusBox,
        kTimerShowZone,
        kTimerEndZone,
        kTimerEndFever,
        kTimerJammingEffect,
        kTimerJammingApply,
        kTimerAfterDown,
        kTimerCancelJamming3,
        kTimerRaidEntrance,
        kTimerRaidEntranceWarning,
        kTimerRaidEntranceEnd,
    };
    void runFieldTimer(const Timer& timer);
    void doFever(float dt);
    void bonus1();
    void bonus0(float dt);
    void feverReward(BattleUnit* unit, float px, float py);
    void checkUseItemStep();
    void tornadoStep(float dt);
    void tornadoPush(BattleUnit* enemy);
    void afterDownEffect(BattleUnit* unit);
    void jammingKnockDown(BattleUnit* unit);
    std::vector<BattleUnit*> jammingTargets() const;
    bool forcedSortie(BattleUnit* unit);
    void initField();
    long fieldRoll() { return m_fieldRandom.next(); }
    void fieldResume(ResumeState& r) const;
    bool m_forceSortie = false;

    void schedule(float delay, int kind, int unitId = 0, int value = 0);
    void runTimers();
    void runTimer(const Timer& timer);
    void emit(BattleEventType type, const BattleUnit* unit = nullptr, int value = 0, int value2 = 0,
              bool flag = false, float delay = 0.0f);
    void trace(const char* stage);
    long rulesRoll();
    long cosmeticRoll();
    void reseedForWave(int wave);

    // timeline
    void nextWave();
    void restoreResume();
    void writeResume();
    void showBattleNumber();
    void hideBattleNumber();
    void setWaveClear();
    void waveClear();
    void winBattle();
    void loseBattle(float hitDelay);

    // frame step
    void frameStep(float dt);
    // Stages 1 to 9 shared by both frame steps; false when the frame ends early.
    bool commonUpdate(float dt);
    void baseInvincibleStep(float dt);
    void NomalUpdate(float dt);
    void RaidUpdate(float dt);
    void checkUseSkill();
    void dropQueuedSkill(const SkillQueueEntry& entry);
    void addSkillEffectLayer(BattleUnit* unit, int skillId);
    void spendSkillGauge(BattleUnit* unit);
    void finishSkillEffect();
    void runSkillUse();
    void useSkill(BattleUnit* unit, int skillId);
    void loggingAndUseUniteSkill(BattleUnit* unit);
    void disableSkillEffectFlag();
    void allCharaStop();
    float skillHitDelay(const BattleUnit* unit) const;
    void addUnitStatus(BattleUnit* unit, const SkillRecord& skill, bool debuff, int code, float amount);
    void healUnit(BattleUnit* healer, BattleUnit* target, int amount, float delay, bool effect);
    void checkPlayerStatus(BattleUnit* unit);
    void setBuffInfoPlayer(BattleUnit* unit);
    void changeEnemyBuffInfo(BattleUnit* enemy);
    void checkBuffEnemy(BattleUnit* enemy);
    void updatePlayerDebuff(float dt);
    void showStartupSkillEffect();
    void showDeathSkillEffect(int slot);
    void setElemBuff(int kind, const WeaponSkillRecord& weapon, BattleUnit* unit);
    void addDropRate(const WeaponSkillRecord& weapon, int level, BattleUnit* holder);
    void checkUseItem();
    void checkPlayer(float dt);
    void checkEnemy(float dt);
    void checkSkillCoolDown(float dt);
    void checkDeathCharacter(float dt);
    void checkUnitCost();
    void dashBookkeeping();
    void setCharacterLayerCamera();

    // modes
    float enemyWalkStep(const BattleUnit* enemy, float dt, float ownStep) const;
    void modeForward(BattleUnit* unit, float dt);
    void modeAttack(BattleUnit* unit, float dt);
    void modeBack(BattleUnit* unit, float dt);
    void modeRetreat(BattleUnit* unit, float dt);
    void modeKnockBack(BattleUnit* unit, float dt, float strength, bool fixed);
    void modeAttackPlayer(BattleUnit* unit, float dt);
    void modeAttackEnemy(BattleUnit* unit, float dt);
    void modeAttackBoss(BattleUnit* boss);
    void beforeBossAttackMotion(BattleUnit* boss, float dt);
    void hitEnemy(BattleUnit* attacker, BattleUnit* enemy, bool critical);
    void hitPartyUnit(BattleUnit* attacker, BattleUnit* unit, int attack, bool critical);
    void useHeal(BattleUnit* healer);
    void checkBossAnimation(BattleUnit* boss);
    void setBoss(BattleUnit* boss);
    void hitEnemyBase(BattleUnit* attacker, bool critical);
    bool hitPlayerBase(BattleUnit* attacker, int damage, bool critical);
    void applyStaggerAndKnockBack(BattleUnit* defender, int damage);
    void setDeathCharacter(BattleUnit* enemy);
    // The death motion (8/19, or 30/41 with the reverse flag), looped.
    void setDeathAnimation(BattleUnit* unit);
    // The big-hit reaction motion of a staggered unit.
    void setDamagedAnimationM(BattleUnit* unit);
    void leaveField(BattleUnit* unit);
    void sortieLane(BattleUnit* unit);

    // geometry
    struct Rect {
        float x = 0, y = 0, w = 0, h = 0;
        bool intersects(const Rect& o) const {
            return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
        }
    };
    Rect bodyRect(const BattleUnit* unit) const;
    Rect attackRect(const BattleUnit* unit) const;
    Rect baseRect(const BattleUnit* base) const;
    bool isInsideAttackRange(BattleUnit* unit) const;
    int retreatMotion(const BattleUnit* unit) const;
    int knockedBackMotion(const BattleUnit* unit) const;
    void purgeDeadEnemies();
    std::vector<BattleUnit*> sortedByDistance(const std::vector<UnitRef>& side, const BattleUnit* from) const;

    int walkMotion(const BattleUnit* unit, bool back) const;
    int standMotion(const BattleUnit* unit) const;
    int swingMotion(const BattleUnit* unit, bool critical) const;
    bool isStandMotion(int motion) const;
    void removeFrom(std::vector<UnitRef>& side, BattleUnit* unit);
    bool contains(const std::vector<UnitRef>& side, const BattleUnit* unit) const;
    const BossRecord* bossOf(const BattleUnit* unit) const;
    MotionTablePtr motionsFor(int cardId, bool extra);
    BattleMotionSource* motionSource();

    BattleStage m_stage;
    BattleGeometry m_geometry;
    BattleConfig m_config;
    DefaultMotionSource m_defaultMotions;
    engine::Random m_rules;
    engine::Random m_cosmetic;
    BattlePhase m_phase = BattlePhase::Setup;
    std::string m_errorText;
    std::vector<BattleEvent> m_events;
    std::vector<Timer> m_timers;
    uint64_t m_timerOrder = 0;
    double m_clock = 0.0;  // model seconds since init (scaled by the dash); not used by the rules
    int m_frame = 0;
    std::function<void(const ResumeState&)> m_resumeWriter;
    std::vector<std::string>* m_trace = nullptr;
    SkillLogger m_skillLogger;
    UniteSkillDirector m_uniteSkillDirector;
    std::vector<std::pair<int, int>> m_weaponIds;  // fired weapons, by card id
    std::vector<SseInfo> m_startupCutIns;
    std::vector<SseInfo> m_deathCutIns;
};

}  // namespace battle
