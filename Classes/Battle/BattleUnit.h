// Every combatant of a battle: party units, rescue units, enemies (bosses
// included) and the two bases. A unit holds the stats of both its forms, its
// position and mode on the battlefield, its timers, its buffs and the state
// of its current motion; it owns the damage rule. No node or picture: the
// battle scene draws a unit from these fields.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Battle/BattleMotion.h"
#include "Battle/BattleRecords.h"
#include "Battle/Status.h"
#include "engine/base/Ref.h"

namespace battle {

// Modes of a unit on the battlefield.
enum UnitMode {
    kModeForward = 0,
    kModeRetreat = 1,
    kModeBack = 2,
    kModeAttack = 3,
    kModeKnockBack = 4,
    kModeWait = 5,
};

// Motion numbers k of a set (index k + 11 x set).
enum MotionKind {
    kMotionStand = 0,
    kMotionMove = 1,
    kMotionAttack = 2,
    kMotionSmallHit = 3,
    kMotionBigHit = 4,
    kMotionKnockedBack = 5,
    kMotionTransform = 6,
    kMotionPierce = 7,
    kMotionDeath = 8,
    kMotionCritical = 9,
    kMotionRetreat = 10,
};
constexpr int kMotionsPerSet = 11;
// Base motions.
constexpr int kBaseMotionHit = 15;
constexpr int kBaseMotionWithdraw = 17;
constexpr int kBaseMotionInvincible = 18;
constexpr int kBaseMotionDestroyed = 19;
constexpr int kBaseMotionStand = 20;

constexpr int kMaxBattleLevel = 30;
constexpr int kPlayerBaseId = 1001;

// One entry of a buff or debuff map.
struct buffInfo {
    int level = 0;
    int element = 0;
    float amount = 0.0f;
    int weaponCount = 0;
    int stacks = 0;
    float time = 0.0f;
    bool shown = false;
    bool expiring = false;
};

// Buff codes: 10 x element + kind + 1 (kind 0..4 raises, 5..9 lowerings),
// then the drop-bonus markers and paralysis.
constexpr int kBuffVyDrop = 61;
constexpr int kBuffItemDrop = 62;
constexpr int kBuffMaterialDrop = 63;
constexpr int kBuffSkillStone = 64;
constexpr int kBuffParalysis = 65;
inline int buffCode(int kind, int element) {
    return kind >= 0 && kind <= 9 && element >= 0 && element <= 5 ? 10 * element + kind + 1 : 0;
}

// One item of a party slot's buff display list.
struct buffList {
    int code = 0;
    int element = 0;
    int count = 0;
    float amount = 0.0f;
};

// A timed drop bonus (amount, seconds left; time 0 = for the wave).
struct dropUpInfo {
    float amount = 0.0f;
    float time = 0.0f;
};
constexpr int kDropBonusVqIncome = 99999;

// Process-wide raises that weapon skills give to every unit of an element
// (index element - 1); all zero unless weapon skills write them.
struct ElementRaise {
    float attack = 0.0f;
    float defense = 0.0f;
    float critical = 0.0f;
    float move = 0.0f;
    float haste = 0.0f;
    float multi = 0.0f;
};
class WeaponSkillTable {
public:
    static WeaponSkillTable& shared();
    // The raise of an element; element outside 1..5 reads as no raise.
    const ElementRaise& of(int element) const;
    ElementRaise* mutableOf(int element);
    void clear();

private:
    std::array<ElementRaise, 5> m_raises{};
    ElementRaise m_none{};
};

// Context of one hit that the damage rule reads besides the two units.
struct HitContext {
    int questCategoryId = 1;
};

class BattleUnit : public engine::Ref {
public:
    // Autoreleased unit with the construction defaults (no stats yet).
    static BattleUnit* create();
    BattleUnit();
    ~BattleUnit() override;

    // ---- the four set-ups ----
    // A party unit from its party record (kept by reference: it must outlive
    // the unit; the model keeps it in its stage); false (unit left without stats)
    // when the slot holds no unit.
    bool setParameter(int slot, const PartyMember& member);
    // An enemy of a level from its look (card) and its enemy row.
    void setEnemyParameter(const CardRecord& card, const EnemyRecord& enemy, int element, int weaponType,
                           int protectorType, int level);
    // A rescue unit of a template. isFriend and isOwn choose the share of
    // the template's stats (0.8 friend, 0.2 own, 0.5 otherwise).
    void setRescueParameter(const CardRecord& card, int index, int level, const std::string& friendId, bool isOwn,
                            bool isFriend);
    // A rescuing unit of a card shown by name outside a battle's rescue list
    // (the card, its level and skill level, the name shown, and whether it is
    // the player's own unit): the first rescue place, lent by nobody.
    void setRescueParameter(const CardRecord& card, int level, int skillLevel, const std::string& name, bool own);
    // A base: id 1001 is the player base, any other id the enemy base.
    void setBaseParameter(int id);

    // The enemy unique-id counter (reset to 100 per battle; set-ups other
    // than the bases take the next value).
    static void clearEnemyUniqueId();
    static int nextEnemyUniqueId();
    // The count of rescue set-ups, part of a rescue unit's card id.
    static void clearRescueCount();

    // ---- effective stats of the current form ----
    Status* currentStatus() { return &m_statuses[clampForm(m_form)]; }
    const Status* currentStatus() const { return &m_statuses[clampForm(m_form)]; }
    int getAttack() const;
    int getDefense() const;
    int getMoveSpeed() const;
    float getAtkSpeed() const;
    int getAtkArea() const;
    int getAtkMulti() const;
    int getToughness() const;
    int getKnockback() const;
    float getCriticalRate() const;  // before the critical raises
    int weaponTypeNow() const;      // weapon type of the current form
    int protectorTypeNow() const;

    // ---- timing and rolls (rolls use the rules generator) ----
    bool isAttackable(float dt);
    bool isMultiAttackable();
    // `roll` is the next value of the rules generator (0 .. 2^31-1).
    bool isCritical(long roll) const;
    bool isSkillUsable(int energy) const;

    // ---- the damage rule ----
    // Damage of a hit by `attacker` with `attack`; written to damageOut and
    // taken from m_hp unless invincible. Answers the new hit points.
    int hitDamage(int attack, int attackerElement, int& damageOut, bool critical, int multi,
                  const BattleUnit* attacker, const HitContext& context);
    // Stagger and knock-back thresholds after a hit the unit survived.
    bool isStaggeredBy(int damage) const;
    // Knock-back strength (0 when below 1 or when the toughness or maximum
    // hit points are 0).
    float knockBackStrength() const;

    // ---- growth ----
    void changeType() { m_form = (m_form + 1) % 2; }
    void levelup();
    void setPowerUp() { ++m_powerUpCount; }
    void powerup();
    // Boss berserk after a hit it survived; steps are the boss's rows.
    void berserker(const BossRecord* boss);
    void setDeathUp(int index, float value);
    bool getDeathUp() const;
    void deathup(const BattleUnit* dying);
    void setSelfAttackUp(float v) { m_selfAttackUp = v; }
    void setSelfDefenseUp(float v) { m_selfDefenseUp = v; }
    void setSelfMoveUp(float v);
    void setSelfCriticalUp(float v);
    void setSelfMultiAtkUp(int v) { m_selfMultiUp = v; }
    void setQuestBonusElemnts(const std::vector<QuestElementRow>& rows);

    // ---- timers ----
    void decCoolTime(float dt);
    void setCoolTime(float t) { m_coolTime = t; }
    float getCoolTime() const { return m_coolTime; }
    void setDeathTime(float t) { m_deathTime = t; }
    float decDeathTime(float dt);
    void setKnockBack(float distance) { m_knockBack = distance; }
    float decKnockBack(float dt, bool fast);
    void setArmorPierce(float time, float value) {
        m_armorPierceTime = time;
        m_armorPierceValue = value;
    }
    void countDownBuffs(float dt);
    // Counts the timed drop bonuses down; an entry whose time runs out is removed.
    void countDownDropBonus(float dt);
    // One command-skill stack of `amount` on a code (at most five stacks).
    void addSkillStack(bool debuffMap, int code, float amount);
    // One more weapon count on a marker, inserted when absent.
    void addMarker(int code, float amount = 0.0f);
    // Whole seconds of paralysis left (0 when not paralysed).
    int paralysisSeconds() const;
    bool isParalysedNow() const;

    // ---- motions ----
    void setMotionTable(MotionTablePtr table) { m_motionTable = std::move(table); }
    const MotionTable* motionTable() const { return m_motionTable.get(); }
    // Loads the unit's motion list once from the motion source (by its look's
    // card id; the mirrored sets for units with the reverse flag); later
    // calls, and a call without a source, change nothing.
    void loadAnimation(BattleMotionSource* cache);
    // Switches to motion n (started from its first frame, looped or once);
    // an index outside the unit's motion list changes nothing. Answers the
    // player of the motion when the unit is drawn, else none.
    SSPlayer* changeAnimation(int n, bool loop);
    // Switches to motion n without restarting it when it is current.
    SSPlayer* changeAnimation(int n);
    // The player of the unit's current motion; none while it is not drawn.
    SSPlayer* getSSPlayer() const { return m_drawing ? m_drawing->currentPlayer() : nullptr; }
    // The drawing side attaches itself while it draws the unit.
    void setDrawing(UnitDrawing* drawing) { m_drawing = drawing; }
    const UnitDrawing* drawing() const { return m_drawing; }
    // The explosions of hits on the unit: they follow its x while they play
    // (each living unit's death-time step moves them and drops finished ones).
    void addExplosion(std::shared_ptr<FollowingEffect> effect) {
        if (effect) m_explosions.push_back(std::move(effect));
    }
    const std::vector<std::shared_ptr<FollowingEffect>>& getExplosions() const { return m_explosions; }
    int getAnimationType() const { return m_motion; }
    bool isMotionPlaying() const;
    void stopMotion() { m_motionStopped = true; }
    void advanceMotion(float dt);
    bool currentMotionHasEffectPoint() const;

    int getEnemyUniqueId() const { return m_enemyUniqueId; }
    int getEnemyId() const { return m_enemyId; }
    bool getIsPierce() const { return m_isPierce; }
    void setIsPierce(bool pierce) { m_isPierce = pierce; }
    bool isRescue() const { return m_isRescue; }
    bool hasStats() const { return m_hasStats; }
    bool isBase() const { return m_isBase; }
    bool isPartyUnit() const { return m_hasStats && !m_isEnemy && !m_isRescue && !m_isBase; }
    // `start` plus the amounts of a kind's codes of every element (1, 11 ... 51
    // for kind 0), added in single precision in code order.
    float sumBuffs(bool debuffMap, int kind, float start = 0.0f) const;

    static int clampForm(int form) { return form == 0 ? 0 : 1; }

    // ---- state (read by the scene, written by the battle model) ----
    const PartyMember* m_unitData = nullptr;  // party units only
    int m_cardId = 0;
    int m_lookCardId = 0;  // card id of the motions (a rescue unit's real card)
    std::string m_name;
    int m_slot = 0;
    int m_hp = 0;
    int m_maxHp = 0;
    int m_race = 0;
    int m_element = 0;
    Status m_statuses[2];
    int m_form = 1;
    float m_x = 0.0f;
    float m_y = 0.0f;
    int m_z = 0;  // draw order in the character layer
    int m_mode = kModeForward;
    int m_order = kModeForward;
    float m_attackTimer = 0.0f;
    int m_multiCount = 0;
    int m_cost = 0;
    int m_vqBonus = 0;
    int m_rarity = 0;
    bool m_isAwakened = false;
    int m_skillLevel = 0;
    int m_skillCost = 0;
    float m_holdTimer = 0.0f;
    int m_attackType = 1;
    int m_weaponType[2] = {1, 1};
    int m_protectorType[2] = {1, 1};
    std::vector<QuestElementRow> m_questBonus;
    int m_level = 1;
    int m_isBoss = 0;
    int m_isInvincible = 0;
    std::string m_folder;
    std::string m_fileName;
    std::map<int, buffInfo> m_buffs;
    std::map<int, buffInfo> m_debuffs;
    std::map<int, dropUpInfo> m_dropBonus;
    // Enemy balloon: the names queued and the one shown ("" = no balloon).
    std::vector<std::string> m_balloonNames;
    std::string m_balloonName;
    bool m_isParalysed = false;
    float m_critical[2] = {0.0f, 0.0f};  // [0] vehicle, [1] robot
    float m_rescueTime = 0.0f;
    bool m_isRescue = false;
    bool m_isFriendRescue = false;
    bool m_isOwnRescue = false;
    bool m_isEnemy = false;
    bool m_isSkillReady = false;
    bool m_reverseFlag = false;
    bool m_sandFlag = false;
    int m_damageTotal = 0;
    float m_hitDelay = 0.0f;
    bool m_isRetreating = false;
    bool m_isStandby = true;
    int m_baseHp = 0;
    int m_baseCost = 0;
    std::string m_friendId;
    std::string m_berserk = "off";
    std::string m_berserk2 = "off";
    bool m_isBerserk = false;
    float m_armorPierceTime = 0.0f;
    float m_armorPierceValue = 0.0f;
    float m_coolTime = 0.0f;
    float m_deathTime = 0.0f;
    float m_deathUp[5] = {0, 0, 0, 0, 0};
    float m_knockBack = 0.0f;
    float m_selfAttackUp = 0.0f;
    float m_selfDefenseUp = 0.0f;
    float m_selfCriticalUp = 0.0f;
    float m_selfMoveUp = 0.0f;
    int m_selfMultiUp = 0;
    int m_powerUpCount = 0;
    int m_enemyUniqueId = 0;
    int m_scaledAttack = 0;
    int m_enemyId = 0;
    bool m_isPierce = false;
    float m_skillDelay = 0.0f;
    float m_scale = 1.0f;    // size factor of a common enemy, 2 for a boss
    bool m_mirrored = false;  // drawn facing left
    bool m_hasStats = false;
    bool m_isBase = false;

    // Current motion: index, loop flag, time into it, stopped flag, and a
    // counter raised at every (re)start so the scene can restart its player.
    int m_motion = -1;
    bool m_motionLoop = false;
    float m_motionTime = 0.0f;
    bool m_motionStopped = false;
    uint32_t m_motionSerial = 0;

private:
    void resetForSetUp();
    // Name, rarity, element, race, setting flags and both forms' critical
    // rates, weapon and protector types of a template.
    void takeTemplate(const CardRecord& card);
    void recordMarker(int code);
    MotionTablePtr m_motionTable;
    UnitDrawing* m_drawing = nullptr;  // not owned
    std::vector<std::shared_ptr<FollowingEffect>> m_explosions;
};

// A float truncated toward zero into an int, saturating at the int range
// (NaN reads as 0): master data and long fights must not overflow.
int toInt(float value);
int toInt(double value);
// a + b and a - b saturating at the int range.
int addClamped(int a, int b);
int clampToInt(int64_t value);
// A stat of level L raised to level L + 1: base x (L + 10) / 10, exact.
int levelScaled(int base, int level);

// The affinity of a weapon type against a protector type (both clamped).
float affinity(int weaponType, int protectorType);
// Hit delay in seconds from the timing table: kind 0 normal, 1 critical,
// 2 skill; form 0 robot, 1 vehicle; attack type 1..3. Out-of-range indexes
// are clamped.
float hitTiming(int weaponType, int kind, int form, int attackType);
int hitTimingFrames(int weaponType, int kind, int form, int attackType);

// Holds one reference to a unit for as long as it lives.
class UnitRef {
public:
    UnitRef() = default;
    explicit UnitRef(BattleUnit* unit) : m_unit(unit) {
        if (m_unit) m_unit->retain();
    }
    UnitRef(const UnitRef& other) : UnitRef(other.m_unit) {}
    UnitRef& operator=(const UnitRef& other) {
        if (other.m_unit) other.m_unit->retain();
        if (m_unit) m_unit->release();
        m_unit = other.m_unit;
        return *this;
    }
    ~UnitRef() {
        if (m_unit) m_unit->release();
    }
    // Takes over the reference the caller holds (of a unit made with new).
    static UnitRef adopt(BattleUnit* unit) {
        UnitRef ref;
        ref.m_unit = unit;
        return ref;
    }
    BattleUnit* get() const { return m_unit; }
    BattleUnit* operator->() const { return m_unit; }
    explicit operator bool() const { return m_unit != nullptr; }

private:
    BattleUnit* m_unit = nullptr;
};

}  // namespace battle
