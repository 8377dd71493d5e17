/*
 * Holds the state and rules of one combatant: a party unit, enemy, rescuer or base. A set-up
 * method fills one status per form, and the getters then combine the current form's status with
 * the raises shared by its element and the unit's own raises. hitDamage() resolves a hit on this
 * unit and adds to the damage total that knockBackStrength() reads. Level-ups recompute from base
 * values, while the timer methods expect the elapsed time from the caller. Set-up has to come
 * before the getters, the quest bonus rows and the level-ups.
 */
#include "Battle/BattleUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace battle {

namespace {

// Raised before use, so the first unit gets 101 and stays clear of ids 1 and 2, which the two
// bases take.
int g_enemyUniqueId = 100;
// Added to a rescuer's card id, so that repeated set-ups with the same index get different ids
// until the count is cleared.
int g_rescueCount = 0;

// Card 42 gives "dlc/ss/00042/"; the id is padded to five digits.
std::string folderOf(int cardId) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "dlc/ss/%05d/", cardId);
    return buffer;
}

std::string fileNameOf(int cardId) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%05d", cardId);
    return buffer;
}

// Attack and defence come from the caller because a party member brings its own totals and a
// rescuer a share of the card's. They are stored twice: level-ups scale the base copy, so the
// raises do not compound.
void fillStatus(Status& status, const FormRecord& form, int attack, int defense) {
    status.transformationType = form.transformationType;
    status.attack = attack;
    status.baseAttack = attack;
    status.defense = defense;
    status.baseDefense = defense;
    status.moveSpeed = toInt(form.moveSpeed);
    status.attackSpeed = form.attackSpeed;
    status.reach = toInt(form.reach);
    status.attackLimit = form.attackLimit;
    status.toughness = form.toughness;
    status.knockBack = toInt(form.knockBack);
}

// Frames from the start of a swing to its damage, by weapon type 1..4, kind
// (normal, critical, skill), form (robot, vehicle) and attack type 1..3.
const int kHitFrames[4][3][2][3] = {
    {{{20, 25, 30}, {30, 35, 40}}, {{30, 30, 30}, {40, 40, 40}}, {{15, 15, 15}, {15, 15, 15}}},
    {{{30, 35, 40}, {35, 40, 45}}, {{40, 40, 40}, {45, 45, 45}}, {{15, 15, 15}, {15, 15, 15}}},
    {{{40, 45, 50}, {45, 50, 55}}, {{50, 50, 50}, {55, 55, 55}}, {{15, 15, 15}, {15, 15, 15}}},
    {{{30, 35, 40}, {35, 40, 45}}, {{40, 40, 40}, {45, 45, 45}}, {{15, 15, 15}, {15, 15, 15}}},
};

// Rows are weapon types 1 to 4 and columns protector types 1 to 3; weapon 2 against protector 3
// gives 0.8.
const float kAffinity[4][3] = {
    {1.0f, 1.0f, 1.0f},
    {1.2f, 1.0f, 0.8f},
    {1.0f, 0.8f, 1.0f},
    {1.2f, 1.0f, 1.0f},
};

}  // namespace

// Converting NaN or an out-of-range value to int is undefined in C++, so NaN becomes 0 and the
// rest stops at the int limits. Values in range lose their fraction towards zero.
int toInt(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(value);
}

// Widened first because 2147483647 has no exact float form, while the limits compare exactly in
// double.
int toInt(float value) { return toInt(static_cast<double>(value)); }

int clampToInt(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The product is formed in 64 bits and divided last: base 1000 at level 3 gives 13000 / 10 = 1300,
// and base 15 at level 1 gives 165 / 10 = 16.
int levelScaled(int base, int level) { return clampToInt(static_cast<int64_t>(base) * (level + 10) / 10); }

int addClamped(int a, int b) {
    int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// ---- weapon-skill raises ----

WeaponSkillTable& WeaponSkillTable::shared() {
    // One table for the whole process, so raises stay in force across units until clear() is
    // called.
    static WeaponSkillTable table;
    return table;
}

const ElementRaise& WeaponSkillTable::of(int element) const {
    // An element outside 1 to 5 reads the neutral entry, so the getters need no check of their
    // own.
    if (element < 1 || element > 5) return m_none;
    return m_raises[static_cast<std::size_t>(element - 1)];
}

ElementRaise* WeaponSkillTable::mutableOf(int element) {
    // Unlike of(), this answers null for an unknown element, and the caller has to test for it
    // before writing.
    if (element < 1 || element > 5) return nullptr;
    return &m_raises[static_cast<std::size_t>(element - 1)];
}

void WeaponSkillTable::clear() { m_raises.fill(ElementRaise{}); }

// ---- tables ----

float affinity(int weaponType, int protectorType) {
    // Types outside the table take the nearest row or column, so bad data cannot index past its
    // ends.
    int w = std::clamp(weaponType, 1, 4);
    int p = std::clamp(protectorType, 1, 3);
    return kAffinity[w - 1][p - 1];
}

int hitTimingFrames(int weaponType, int kind, int form, int attackType) {
    // Type 2, a normal hit, the vehicle form and attack type 3 read 45 frames, which hitTiming()
    // turns into 0.75 seconds. Any form other than 0 counts as vehicle.
    int w = std::clamp(weaponType, 1, 4);
    int k = std::clamp(kind, 0, 2);
    int f = form == 0 ? 0 : 1;
    int a = std::clamp(attackType, 1, 3);
    return kHitFrames[w - 1][k][f][a - 1];
}

float hitTiming(int weaponType, int kind, int form, int attackType) {
    return static_cast<float>(hitTimingFrames(weaponType, kind, form, attackType)) / 60.0f;
}

// ---- construction ----

BattleUnit* BattleUnit::create() {
    auto* unit = new BattleUnit();
    // The pool drops its reference later, so whoever keeps the unit has to retain it.
    unit->autorelease();
    return unit;
}

BattleUnit::BattleUnit() = default;
BattleUnit::~BattleUnit() = default;

void BattleUnit::clearEnemyUniqueId() { g_enemyUniqueId = 100; }
int BattleUnit::nextEnemyUniqueId() { return ++g_enemyUniqueId; }
void BattleUnit::clearRescueCount() { g_rescueCount = 0; }

// The bonus rows must be emptied here because setQuestBonusElemnts() appends. Buffs and the unit's
// own raises are not touched, so they outlive a new set-up.
void BattleUnit::resetForSetUp() {
    m_statuses[0] = Status();
    m_statuses[1] = Status();
    m_questBonus.clear();
    m_hasStats = true;
}

void BattleUnit::takeTemplate(const CardRecord& card) {
    m_name = card.name;
    m_rarity = card.rarity;
    m_element = card.element;
    m_race = card.race;
    m_attackType = card.attackType;
    m_reverseFlag = card.reverseFlag;
    m_sandFlag = card.sandFlag;
    // The order here is the reverse of the weapon and protector arrays below; getCriticalRate()
    // depends on it, so change both together.
    m_critical[0] = card.vehicle.critical;
    m_critical[1] = card.robot.critical;
    m_weaponType[0] = card.robot.weaponType;
    m_weaponType[1] = card.vehicle.weaponType;
    m_protectorType[0] = card.robot.protectorType;
    m_protectorType[1] = card.vehicle.protectorType;
}

bool BattleUnit::setParameter(int slot, const PartyMember& member) {
    // Refused before anything is changed, so a failed call leaves the unit as it was.
    if (!member.present) return false;
    resetForSetUp();
    const CardRecord& card = member.card;
    // Keeps a pointer, not a copy: hitDamage() reads the damage rates and chip power through it,
    // so the member has to outlive the unit or its next set-up.
    m_unitData = &member;
    m_cardId = card.cardId;
    m_lookCardId = card.cardId;
    m_slot = slot;
    m_isAwakened = member.awakened;
    m_skillLevel = member.skillLevel;
    m_hp = m_maxHp = m_baseHp = member.hp;
    m_vqBonus = member.vqBonus;
    fillStatus(m_statuses[0], card.robot, member.robotAttack, member.robotDefense);
    fillStatus(m_statuses[1], card.vehicle, member.vehicleAttack, member.vehicleDefense);
    takeTemplate(card);
    m_cost = m_baseCost = card.rarityCost;
    m_skillCost = card.skillCost;
    m_level = 1;
    m_isBoss = 0;
    m_isInvincible = 0;
    m_coolTime = 0.0f;
    m_deathTime = 0.0f;
    // A new id for each set-up, so a unit that sorties again is not taken for its earlier self by
    // id.
    m_enemyUniqueId = nextEnemyUniqueId();
    m_isEnemy = false;
    m_isSkillReady = false;
    m_damageTotal = 0;
    m_rescueTime = 0.0f;
    m_isRescue = false;
    std::fill(std::begin(m_deathUp), std::end(m_deathUp), 0.0f);
    m_mode = kModeForward;
    m_order = kModeForward;
    m_knockBack = 0.0f;
    // m_powerUpCount stays: level-ups waiting for the next sortie outlive a retreat.
    m_skillDelay = card.skillDelay;
    m_folder = folderOf(m_cardId);
    m_fileName = fileNameOf(m_cardId);
    return true;
}

void BattleUnit::setEnemyParameter(const CardRecord& card, const EnemyRecord& enemy, int element, int weaponType,
                                   int protectorType, int level) {
    resetForSetUp();
    m_cardId = card.cardId;
    m_lookCardId = card.cardId;
    m_enemyId = enemy.enemyId;
    m_name = enemy.name;
    m_critical[0] = m_critical[1] = enemy.critical;
    m_cost = m_vqBonus = enemy.sp;
    m_race = card.race;
    m_attackType = card.attackType;
    m_reverseFlag = card.reverseFlag;
    m_sandFlag = card.sandFlag;
    m_element = element;
    // At least 1, so that L - 1 below never turns growth into a loss.
    int L = std::clamp(level, 1, 100000);
    auto scale = [L](int v) {
        // Each level adds a 29th of the value, with the division done first. A value of 300 gains
        // 10 per level and reaches 400 at level 11; a value from 0 to 28 does not grow at all.
        int64_t scaled = static_cast<int64_t>(v) + static_cast<int64_t>(v / 29) * (L - 1);
        return static_cast<int>(std::clamp<int64_t>(scaled, INT32_MIN, INT32_MAX));
    };
    m_baseHp = enemy.lifePoint;
    m_hp = m_maxHp = scale(enemy.lifePoint);
    // Both forms get the same numbers, so the enemy's stats do not depend on its form.
    for (Status& s : m_statuses) {
        s.transformationType = 0;
        s.attack = scale(enemy.attack);
        s.defense = scale(enemy.defense);
        s.baseAttack = enemy.attack;
        s.baseDefense = enemy.defense;
        s.moveSpeed = enemy.moveSpeed;
        s.attackSpeed = enemy.attackSpeed;
        s.reach = enemy.reach;
        s.attackLimit = enemy.attackLimit;
        s.toughness = enemy.toughness;
        s.knockBack = enemy.knockBack;
    }
    // berserker() multiplies this stored value rather than the current attack, so calling it
    // repeatedly does not stack the rate.
    m_scaledAttack = scale(enemy.attack);
    m_weaponType[0] = m_weaponType[1] = weaponType;
    m_protectorType[0] = m_protectorType[1] = protectorType;
    m_level = L;
    m_mode = kModeForward;
    m_order = kModeForward;
    m_form = 1;
    m_isEnemy = true;
    m_isStandby = false;
    m_enemyUniqueId = nextEnemyUniqueId();
    m_folder = folderOf(m_cardId);
    m_fileName = fileNameOf(m_cardId);
}

void BattleUnit::setRescueParameter(const CardRecord& card, int index, int level, const std::string& friendId,
                                    bool isOwn, bool isFriend) {
    resetForSetUp();
    m_cardId = 300 + index + g_rescueCount++;
    m_lookCardId = card.cardId;
    // Rescuers use slots 5 to 9. The double remainder keeps a negative index in range: -1 gives
    // slot 9.
    m_slot = ((index % 5) + 5) % 5 + 5;
    // Share of the card's stats a rescuer brings; the own flag wins if both are set. Base HP 1000
    // becomes 500 for a rescuer who is neither own nor a friend.
    float f = isOwn ? 0.2f : (isFriend ? 0.8f : 0.5f);
    m_hp = m_maxHp = m_baseHp = toInt(static_cast<float>(card.baseHp) * f);
    auto part = [f](int v) { return toInt(static_cast<float>(v) * f); };
    fillStatus(m_statuses[0], card.robot, part(card.robot.baseAttack), part(card.robot.baseDefense));
    fillStatus(m_statuses[1], card.vehicle, part(card.vehicle.baseAttack), part(card.vehicle.baseDefense));
    takeTemplate(card);
    m_baseCost = card.costVq;
    m_cost = card.rarityCost;
    m_vqBonus = card.vqBonus;
    m_level = std::clamp(level, 1, kMaxBattleLevel);
    // A tenth of a second per level on top of 25 seconds, so level 20 gives 27. It uses the level
    // passed in, not the one clamped for battle above.
    m_rescueTime = isOwn ? 25.0f : 25.0f + 0.1f * static_cast<float>(level);
    m_isRescue = true;
    m_isOwnRescue = isOwn;
    m_isFriendRescue = isFriend;
    m_friendId = friendId;
    m_isEnemy = false;
    m_mode = kModeForward;
    m_order = kModeForward;
    m_enemyUniqueId = nextEnemyUniqueId();
    // The files are looked up by the real card, because m_cardId was replaced by a made-up rescue
    // id.
    m_folder = folderOf(card.cardId);
    m_fileName = fileNameOf(card.cardId);
}

void BattleUnit::setRescueParameter(const CardRecord& card, int level, int skillLevel, const std::string& name,
                                    bool own) {
    // The name and skill level have to be set after this call, since it takes the card's own name.
    setRescueParameter(card, 0, level, "", own, false);
    m_skillLevel = skillLevel;
    m_name = name;
}

void BattleUnit::setBaseParameter(int id) {
    m_statuses[0] = Status();
    m_statuses[1] = Status();
    m_questBonus.clear();
    // resetForSetUp() is not used here because it would mark the base as having stats.
    m_hasStats = false;
    m_isBase = true;
    m_cardId = id;
    m_lookCardId = id;
    // Any id other than the player base's makes an enemy base.
    if (id == kPlayerBaseId) {
        m_hp = m_maxHp = m_baseHp = 30000;
        m_race = 1;
        m_element = 4;
        m_isEnemy = false;
        m_enemyUniqueId = 1;
    } else {
        m_hp = m_maxHp = m_baseHp = 20000;
        m_race = 2;
        m_element = 5;
        m_isEnemy = true;
        m_enemyUniqueId = 2;
    }
    m_isStandby = false;
    m_mode = kModeForward;
    m_folder = folderOf(id);
    m_fileName = fileNameOf(id);
}

// ---- effective stats ----

int BattleUnit::getAttack() const {
    float a = static_cast<float>(currentStatus()->attack);
    // The raises are fractions that are added together before they are applied: attack 1000 with
    // 0.25 from the element and 0.25 of its own gives 1500, not 1562.
    return toInt(a + a * (WeaponSkillTable::shared().of(m_element).attack + m_selfAttackUp));
}

int BattleUnit::getDefense() const {
    // While a pierce is running the defence is zero, whatever the raises; decDeathTime() ends it.
    if (m_armorPierceTime != 0.0f && m_armorPierceValue >= 0.0f) return 0;
    float d = static_cast<float>(currentStatus()->defense);
    return toInt(d + d * (WeaponSkillTable::shared().of(m_element).defense + m_selfDefenseUp));
}

int BattleUnit::getMoveSpeed() const {
    float s = static_cast<float>(currentStatus()->moveSpeed);
    return toInt(s + s * (WeaponSkillTable::shared().of(m_element).move + m_selfMoveUp));
}

float BattleUnit::getAtkSpeed() const {
    float s = currentStatus()->attackSpeed;
    // This is the wait between attacks, so haste shortens it: 2.0 seconds with haste 0.25 gives
    // 1.5.
    return s - s * WeaponSkillTable::shared().of(m_element).haste;
}

// A rescuer keeps the robot form's reach in either form.
int BattleUnit::getAtkArea() const { return m_isRescue ? m_statuses[0].reach : currentStatus()->reach; }

int BattleUnit::getAtkMulti() const {
    float raise = WeaponSkillTable::shared().of(m_element).multi;
    // Here the raises are counts added to the limit, not fractions of it.
    return toInt(static_cast<float>(currentStatus()->attackLimit) + raise + static_cast<float>(m_selfMultiUp));
}

int BattleUnit::getToughness() const { return currentStatus()->toughness; }
int BattleUnit::getKnockback() const { return currentStatus()->knockBack; }

// m_critical holds the vehicle rate first, then the robot rate; form index 0
// is the robot form.
float BattleUnit::getCriticalRate() const { return clampForm(m_form) == 0 ? m_critical[1] : m_critical[0]; }

int BattleUnit::weaponTypeNow() const { return m_weaponType[clampForm(m_form)]; }
int BattleUnit::protectorTypeNow() const { return m_protectorType[clampForm(m_form)]; }

// ---- timing and rolls ----

bool BattleUnit::isAttackable(float dt) {
    m_attackTimer -= dt;
    if (m_attackTimer <= 0.0f) {
        // The full wait starts again and any overshoot is dropped, so at most one attack comes
        // from a call, however long the frame.
        m_attackTimer = getAtkSpeed();
        return true;
    }
    return false;
}

bool BattleUnit::isMultiAttackable() {
    // With a limit of 3 the answers run true, true, false and then start over; a limit of 1 or
    // less answers false at once.
    ++m_multiCount;
    if (m_multiCount < getAtkMulti()) return true;
    m_multiCount = 0;
    return false;
}

bool BattleUnit::isCritical(long roll) const {
    float c = getCriticalRate();
    float rate = c + c * (WeaponSkillTable::shared().of(m_element).critical + m_selfCriticalUp);
    // A non-negative roll gives 0 to 99, so a rate of 30 hits on 0 to 29, a rate of 0 never and a
    // rate of 100 always.
    return rate > static_cast<float>(roll % 100);
}

// The exact comparison works because decCoolTime() stops at exactly 0.
bool BattleUnit::isSkillUsable(int energy) const { return m_coolTime == 0.0f && energy >= m_skillCost; }

// ---- the damage rule ----

float BattleUnit::sumBuffs(bool debuffMap, int kind, float start) const {
    const auto& map = debuffMap ? m_debuffs : m_buffs;
    float sum = start;
    for (int element = 0; element <= 5; ++element) {
        // Codes are ten times the element plus kind + 1, so kind 0 adds up codes 1, 11, 21, 31, 41
        // and 51. An expired entry stays in the map with amount 0 and adds nothing.
        auto it = map.find(10 * element + kind + 1);
        if (it != map.end()) sum += it->second.amount;
    }
    return sum;
}

int BattleUnit::hitDamage(int attack, int attackerElement, int& damageOut, bool critical, int multi,
                          const BattleUnit* attacker, const HitContext& context) {
    (void)attackerElement;
    (void)multi;
    if (!attacker) return m_hp;
    // Attack and defence percentages from the buffs and debuffs.
    // Summed in single precision from 100 in code order, never truncated.
    float P = attacker->sumBuffs(true, 5, attacker->sumBuffs(false, 0, 100.0f));
    // P is built from the attacker's maps and Q from this unit's own. A sum of 120 scales the
    // value by 1.2.
    float Q = sumBuffs(true, 6, sumBuffs(false, 1, 100.0f));
    float T = affinity(attacker->weaponTypeNow(), protectorTypeNow());
    // The rate is looked up by the element of the unit being hit.
    int position = m_element - 1;
    bool inRange = position >= 0 && position < 5;
    // In these two categories the quest bonus B takes the place of the members' damage rates.
    bool bonusCategory = context.questCategoryId == 4 || context.questCategoryId == 5;
    float B = 1.0f;
    if (!bonusCategory) {
        if (attacker->isPartyUnit() && attacker->m_unitData) {
            float r = inRange ? attacker->m_unitData->damageRates[static_cast<std::size_t>(position)] : 100.0f;
            T = T * r / 100.0f;
        } else if (isPartyUnit() && m_unitData) {
            float r = inRange ? m_unitData->damageRates[static_cast<std::size_t>(position)] : 100.0f;
            // The rate is mirrored around 100 when a party unit is hit: a rate of 120 makes it
            // take 0.8 of the damage.
            T = T * (2.0f - r / 100.0f);
        }
    } else {
        // A unit without a bonus row at that position reads as 100 (no bonus).
        auto bonusAt = [&](const BattleUnit* unit) {
            if (inRange && static_cast<std::size_t>(position) < unit->m_questBonus.size())
                return unit->m_questBonus[static_cast<std::size_t>(position)].value;
            return 100.0f;
        };
        if (attacker->isPartyUnit()) {
            float v = bonusAt(attacker);
            float s = attacker->m_unitData ? attacker->m_unitData->elementChipPower : 0.0f;
            // Cut to a whole percentage before use: 125 with chip power 0.5 gives 187.5, then 187,
            // so B is 1.87.
            B = static_cast<float>(toInt(v * (1.0f + s))) / 100.0f;
        } else if (isPartyUnit()) {
            B = bonusAt(attacker) / 100.0f;
        }
    }
    int D = toInt(static_cast<float>(getDefense()) * Q / 100.0f);
    int A = toInt(static_cast<float>(attack) * P / 100.0f);
    // Doubled before defence is taken off, so a critical gains more than double: A 1000 against D
    // 600 deals 1400 instead of 400 at T 1.
    if (critical) A = addClamped(A, A);
    int damage = 0;
    if (!bonusCategory) {
        // A 1500 against D 1000 at T 1.2 deals 600. When attack does not exceed defence, nothing
        // joins the knock-back total, although the minimum below is still dealt.
        if (A > D) {
            damage = toInt((static_cast<float>(A) - static_cast<float>(D)) * T);
            m_damageTotal = addClamped(m_damageTotal, damage);
        }
    } else {
        damage = toInt(static_cast<float>(toInt(static_cast<float>(A) * B - static_cast<float>(D))) * T);
        m_damageTotal = addClamped(m_damageTotal, toInt(static_cast<float>(A) * T - static_cast<float>(D)));
    }
    // Every hit with an attacker reports at least 100, which also covers a negative result from
    // the bonus branch.
    if (damage < 100) damage = 100;
    damageOut = damage;
    // An invincible unit still reports the damage and keeps its total growing; only its HP is
    // spared. HP may fall below zero, which decDeathTime() treats as dead.
    if (!m_isInvincible) m_hp = addClamped(m_hp, -damage);
    return m_hp;
}

bool BattleUnit::isStaggeredBy(int damage) const {
    // Judges a single hit, in 64 bits to avoid overflow. With max HP 1000 and toughness 20 the
    // threshold is 20 x 500 / 100 = 100 damage.
    return static_cast<int64_t>(damage) * 100 >= static_cast<int64_t>(getToughness()) * (m_maxHp / 2);
}

float BattleUnit::knockBackStrength() const {
    // Judges the damage gathered so far: max HP 1000 and toughness 20 give a limit of 200, so a
    // total of 300 answers 1.5 and a total of 150 answers 0. The total is not reset here.
    float limit = static_cast<float>(m_maxHp) * static_cast<float>(getToughness()) / 100.0f;
    if (!(limit > 0.0f)) return 0.0f;  // no toughness: never knocked back by damage
    float ratio = static_cast<float>(m_damageTotal) / limit;
    return ratio >= 1.0f ? ratio : 0.0f;
}

// ---- growth ----

void BattleUnit::levelup() {
    if (m_level >= kMaxBattleLevel) return;
    // The formulas below take the level before the raise: going from 3 to 4 turns base HP 1000
    // into a maximum of 1300.
    int L = m_level;
    m_level = L + 1;
    // Exact: base x (L + 10) / 10 in integers (a float factor such as 1.3f lies
    // below its true value and would lose a point).
    m_maxHp = levelScaled(m_baseHp, L);
    // Heals a tenth of the new maximum without passing it: 500 HP with a maximum of 1300 becomes
    // 630.
    m_hp = std::min(toInt(static_cast<double>(m_hp) + static_cast<double>(m_maxHp) / 10.0), m_maxHp);
    m_cost = clampToInt(static_cast<int64_t>(L + 1) * m_baseCost / 5);
    for (Status& s : m_statuses) {
        s.attack = levelScaled(s.baseAttack, L);
        s.defense = levelScaled(s.baseDefense, L);
    }
}

void BattleUnit::powerup() {
    while (m_powerUpCount >= m_level && m_level < kMaxBattleLevel) levelup();
    // Waiting level-ups that did not reach the current level are dropped as well. A count of 3
    // takes a level 1 unit to level 4, but a count of 2 does nothing for a level 3 unit.
    m_powerUpCount = 0;
}

void BattleUnit::berserker(const BossRecord* boss) {
    if (m_isBoss != 1 || !boss || boss->berserkId == 1) return;
    // The loop does not stop at the first match, so when several steps apply the last one in the
    // list sets the attack. The order of the steps therefore matters.
    for (const BerserkStep& step : boss->steps) {
        if (static_cast<float>(m_hp) <= static_cast<float>(m_maxHp) * step.hpRate) {
            m_isBerserk = true;
            // Moves on from "off" only, so a state that has already advanced is not started again
            // by the next call.
            if (m_berserk == "off") m_berserk = "on";
            if (static_cast<float>(m_hp) <= 0.25f * static_cast<float>(m_maxHp) && boss->berserkId == 3 &&
                m_berserk2 == "off")
                m_berserk2 = "on";
            int attack = toInt(static_cast<float>(m_scaledAttack) * step.attackRate);
            m_statuses[0].attack = attack;
            m_statuses[1].attack = attack;
        }
    }
}

void BattleUnit::setDeathUp(int index, float value) {
    if (index >= 0 && index < 5) m_deathUp[index] = value;
}

bool BattleUnit::getDeathUp() const {
    return std::any_of(std::begin(m_deathUp), std::end(m_deathUp), [](float v) { return v > 0.0f; });
}

void BattleUnit::recordMarker(int code) { addMarker(code); }

void BattleUnit::addMarker(int code, float amount) {
    auto it = m_buffs.find(code);
    if (it != m_buffs.end()) {
        // A repeated marker just counts up; the amount passed with it is ignored.
        ++it->second.weaponCount;
        it->second.shown = true;
        return;
    }
    // A marker stands for the wave (the wave start resets the weapon counts):
    // it is not timed, so the per-frame countdown leaves it shown.
    buffInfo info;
    info.amount = amount;
    info.weaponCount = 1;
    info.shown = true;
    info.expiring = false;
    m_buffs[code] = info;
}

void BattleUnit::addSkillStack(bool debuffMap, int code, float amount) {
    auto& map = debuffMap ? m_debuffs : m_buffs;
    auto it = map.find(code);
    if (it == map.end()) {
        buffInfo info;
        info.amount = amount;
        info.stacks = 1;
        info.shown = true;
        info.expiring = false;
        map[code] = info;
        return;
    }
    buffInfo& info = it->second;
    // Five stacks are the most: five casts of 10 add up to 50 and a sixth changes nothing.
    if (info.stacks > 4) return;
    info.amount += amount;
    ++info.stacks;
    info.shown = true;
    info.expiring = false;
}

bool BattleUnit::isParalysedNow() const {
    auto it = m_debuffs.find(kBuffParalysis);
    // The entry stays in the map after it runs out, so the shown flag has to be tested as well as
    // its presence.
    return it != m_debuffs.end() && it->second.shown;
}

int BattleUnit::paralysisSeconds() const {
    auto it = m_debuffs.find(kBuffParalysis);
    if (it == m_debuffs.end() || !it->second.shown) return 0;
    // Rounded up, with a margin for the frame sums of the countdown.
    return toInt(std::ceil(it->second.time - 1e-3f));
}

void BattleUnit::countDownDropBonus(float dt) {
    for (auto it = m_dropBonus.begin(); it != m_dropBonus.end();) {
        // Entries whose time is already zero or less count as untimed and are kept; an entry goes
        // when its countdown reaches zero.
        if (it->second.time > 0.0f) {
            it->second.time -= dt;
            if (it->second.time <= 0.0f) {
                it = m_dropBonus.erase(it);
                continue;
            }
        }
        ++it;
    }
}

void BattleUnit::deathup(const BattleUnit* dying) {
    if (!dying) return;
    m_selfAttackUp += dying->m_deathUp[0];
    m_selfDefenseUp += dying->m_deathUp[1];
    m_selfCriticalUp += dying->m_deathUp[2];
    m_selfMoveUp += dying->m_deathUp[3];
    // The fifth value raises the target count, so its fraction is dropped before it is added.
    m_selfMultiUp = addClamped(m_selfMultiUp, toInt(dying->m_deathUp[4]));
    for (int i = 0; i < 5; ++i) {
        // Marker codes are one above the index, which is why the setters below record 4 for
        // movement and 3 for criticals.
        if (dying->m_deathUp[i] > 0.0f) recordMarker(i + 1);
    }
}

void BattleUnit::setSelfMoveUp(float v) {
    // Replaces the raise, including what deathup() had added before.
    m_selfMoveUp = v;
    recordMarker(4);
}

void BattleUnit::setSelfCriticalUp(float v) {
    m_selfCriticalUp = v;
    recordMarker(3);
}

void BattleUnit::setQuestBonusElemnts(const std::vector<QuestElementRow>& rows) {
    for (const QuestElementRow& row : rows) {
        if (row.elementId < 1 || row.elementId > 5) continue;
        // Compares with the unit's element, so this has to follow the set-up that assigns it. A
        // second call without a new set-up would add the rows again.
        if (row.elementId == m_element) m_questBonus.push_back(row);
    }
}

// ---- timers ----

void BattleUnit::decCoolTime(float dt) { m_coolTime = std::max(0.0f, m_coolTime - dt); }

float BattleUnit::decDeathTime(float dt) {
    // A dead unit gets its remaining death time back, and 0 means it has run out. A living unit
    // always gets 1, so the caller can test for 0 alone.
    if (m_hp < 1) {
        m_deathTime = std::max(0.0f, m_deathTime - dt);
        return m_deathTime;
    }
    // The explosions still playing follow the unit; finished ones are dropped.
    m_explosions.erase(std::remove_if(m_explosions.begin(), m_explosions.end(),
                                      [](const std::shared_ptr<FollowingEffect>& e) { return !e->isPlaying(); }),
                       m_explosions.end());
    for (const auto& explosion : m_explosions) explosion->moveToX(m_x);
    if (m_armorPierceTime > 0.0f) {
        m_armorPierceTime -= dt;
        if (m_armorPierceTime < 0.0f) {
            m_armorPierceTime = 0.0f;
            // Time and value are cleared together, since getDefense() looks at both.
            m_armorPierceValue = 0.0f;
        }
    }
    return 1.0f;
}

float BattleUnit::decKnockBack(float dt, bool fast) {
    if (m_knockBack <= 0.0f) return 0.0f;
    // The distance for this frame: 0.5 seconds at the fast rate gives 0.5 x 120 x 4 = 240.
    // Otherwise the unit's raised move speed sets the pace. The last step is not shortened to what
    // remains, so m_knockBack can end below zero.
    float amount = dt * (fast ? 120.0f : static_cast<float>(getMoveSpeed())) * 4.0f;
    m_knockBack -= amount;
    return amount;
}

void BattleUnit::countDownBuffs(float dt) {
    for (auto* map : {&m_buffs, &m_debuffs}) {
        for (auto& entry : *map) {
            buffInfo& info = entry.second;
            info.time -= dt;
            // Time also runs down for entries that do not expire, but the flag keeps them shown.
            // An expired entry is blanked rather than erased, and its weapon count is left alone.
            if (info.time <= 0.0f && info.expiring) {
                info.level = 0;
                info.element = 0;
                info.amount = 0.0f;
                info.stacks = 0;
                info.time = 0.0f;
                info.shown = false;
            }
        }
    }
}

// ---- motions ----

void BattleUnit::loadAnimation(BattleMotionSource* cache) {
    // The table is fetched once; later calls keep it, even after a set-up with another card.
    if (m_motionTable || !cache) return;
    // The look id comes first because a rescuer's m_cardId is not a real card.
    m_motionTable = cache->motionsFor(m_lookCardId > 0 ? m_lookCardId : m_cardId, m_reverseFlag);
}

SSPlayer* BattleUnit::changeAnimation(int n, bool loop) {
    // A motion the table lacks leaves the current one running, with its time and loop flag intact.
    if (m_motionTable && !m_motionTable->has(n)) return getSSPlayer();
    m_motion = n;
    m_motionLoop = loop;
    m_motionTime = 0.0f;
    m_motionStopped = false;
    // Raised even when the same motion restarts, so the drawing can tell a replay from the motion
    // already shown. The timing state is kept up to date without a drawing too.
    ++m_motionSerial;
    return m_drawing ? m_drawing->showMotion(n, loop, m_motionSerial) : nullptr;
}

SSPlayer* BattleUnit::changeAnimation(int n) {
    // Asking for the current motion does not restart it; the other overload does.
    if (n == m_motion) return getSSPlayer();
    return changeAnimation(n, m_motionLoop);
}

bool BattleUnit::isMotionPlaying() const {
    if (m_motionStopped || m_motion < 0) return false;
    if (m_motionLoop) return true;
    // Used when no table entry gives a length, so a one-shot motion still ends after half a
    // second. The end is reached only if advanceMotion() is fed the frame time.
    float length = 0.5f;
    if (m_motionTable && m_motionTable->has(m_motion))
        length = m_motionTable->motions[static_cast<std::size_t>(m_motion)].length;
    return m_motionTime < length;
}

void BattleUnit::advanceMotion(float dt) {
    if (!m_motionStopped && m_motion >= 0) m_motionTime += dt;
}

bool BattleUnit::currentMotionHasEffectPoint() const {
    // has() is tested before the index is used, which also covers a unit that has no motion yet.
    return m_motionTable && m_motionTable->has(m_motion) &&
           m_motionTable->motions[static_cast<std::size_t>(m_motion)].hasEffectPoint;
}

}  // namespace battle
