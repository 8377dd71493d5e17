// Battle units: the four set-ups, the damage rule with its affinity and
// hit-timing tables, stagger and knock-back, level-up, power-up, berserk and
// death bonuses. Expected values are worked out by hand from the rules.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "battle/BattleTestSupport.h"

using battle::BattleUnit;
using battle::HitContext;
using battle::UnitRef;

namespace {

// The member sits in a static ring of 16 and so outlives this call. The seventeenth call
// overwrites the first entry, so a test should not count on more than 16 of these members at once.
// Attack and defence go to both forms alike, which keeps the results independent of the form a
// unit is in.
UnitRef partyUnit(int attack = 100, int defense = 50, int element = 1) {
    static battle::PartyMember members[16];
    static int next = 0;
    battle::PartyMember& m = members[next++ % 16];
    m = battle_test::member(11, element);
    m.robotAttack = m.vehicleAttack = attack;
    m.robotDefense = m.vehicleDefense = defense;
    UnitRef unit = UnitRef::adopt(new BattleUnit());
    unit->setParameter(0, m);
    return unit;
}

// The literal 2 is the element that the damage tests count on: they set damageRates[1] and expect
// it to apply to this defender. Attack, defence and life are the values at level 1, and the set-up
// scales them when `level` is higher.
UnitRef enemyUnit(int attack = 80, int defense = 40, int life = 1000, int level = 1) {
    auto e = battle_test::enemy(1);
    e.attack = attack;
    e.defense = defense;
    e.lifePoint = life;
    UnitRef unit = UnitRef::adopt(new BattleUnit());
    unit->setEnemyParameter(battle_test::card(901), e, 2, 1, 1, level);
    return unit;
}

}  // namespace

TEST(BattleUnitSetUp, PartyUnitTakesTheOwnedUnitsStatsAndTheRarityCost) {
    // The reset acts on the class and not on one unit, so the id 101 expected below does not
    // depend on units that earlier tests set up.
    BattleUnit::clearEnemyUniqueId();
    auto m = battle_test::member(11);
    m.hp = 1234;
    m.robotAttack = 150;
    m.vehicleAttack = 120;
    m.card.robot.weaponType = 3;
    m.card.vehicle.weaponType = 2;
    m.card.robot.critical = 7.0f;
    m.card.vehicle.critical = 3.0f;
    UnitRef u = UnitRef::adopt(new BattleUnit());
    ASSERT_TRUE(u->setParameter(2, m));
    EXPECT_EQ(u->m_hp, 1234);
    EXPECT_EQ(u->m_maxHp, 1234);
    EXPECT_EQ(u->m_baseHp, 1234);
    EXPECT_EQ(u->m_statuses[0].attack, 150);   // robot
    EXPECT_EQ(u->m_statuses[1].attack, 120);   // vehicle
    EXPECT_EQ(u->m_weaponType[0], 3);
    EXPECT_EQ(u->m_weaponType[1], 2);
    // The cost is the card's rarityCost of 500, not its costVq of 400.
    EXPECT_EQ(u->m_cost, 500);
    EXPECT_EQ(u->m_baseCost, 500);
    EXPECT_EQ(u->m_level, 1);
    // Form 1 is the vehicle and index 0 of the statuses is the robot, so a new unit fights with
    // m_statuses[1]. That is why the critical rate reads 3 here and 7 after changeType().
    EXPECT_EQ(u->m_form, 1);
    EXPECT_EQ(u->m_enemyUniqueId, 101);
    EXPECT_FLOAT_EQ(u->getCriticalRate(), 3.0f);  // vehicle form
    u->changeType();
    EXPECT_FLOAT_EQ(u->getCriticalRate(), 7.0f);  // robot form
    // The folder is named after the card id padded to five digits, so 11 becomes 00011.
    EXPECT_EQ(u->m_folder, "dlc/ss/00011/");
    // An empty slot leaves the unit without stats.
    UnitRef empty = UnitRef::adopt(new BattleUnit());
    EXPECT_FALSE(empty->setParameter(3, battle::PartyMember()));
    EXPECT_FALSE(empty->hasStats());
}

TEST(BattleUnitSetUp, EnemyStatsScaleWithTheLevel) {
    // Growth per level is the base value divided by 29 as an integer, times level - 1. A life of
    // 1000 gains 34 a level and has 1034 at level 2; 58 gains 2 and has 78 at level 11. A life of
    // 28 is below 29, so its gain is 0 and it stays 28 even at level 30.
    struct Case {
        int life, level, hp;
    } cases[] = {{2900, 1, 2900}, {2900, 30, 5800}, {1000, 2, 1034}, {28, 30, 28}, {58, 11, 78}};
    for (const Case& c : cases) {
        UnitRef e = enemyUnit(290, 58, c.life, c.level);
        EXPECT_EQ(e->m_hp, c.hp) << c.life << " at " << c.level;
        EXPECT_EQ(e->m_maxHp, c.hp);
        EXPECT_EQ(e->m_baseHp, c.life);
        EXPECT_EQ(e->m_statuses[0].attack, 290 + 10 * (c.level - 1));
        EXPECT_EQ(e->m_statuses[1].defense, 58 + 2 * (c.level - 1));
        // baseAttack keeps the unscaled value while attack holds the scaled one.
        EXPECT_EQ(e->m_statuses[0].baseAttack, 290);
        EXPECT_EQ(e->m_scaledAttack, e->m_statuses[0].attack);
        EXPECT_TRUE(e->m_isEnemy);
        // Both the bonus and the cost come from the enemy row's sp of 20; the card's own vqBonus
        // of 10 is not used for an enemy.
        EXPECT_EQ(e->m_vqBonus, 20);
        EXPECT_EQ(e->m_cost, 20);
    }
}

TEST(BattleUnitSetUp, RescueShareFollowsWhoLendsIt) {
    // Each rescue set-up raises a shared count that enters the card id. Starting from zero makes
    // the three ids below 307, 308 and 309.
    BattleUnit::clearRescueCount();
    auto card = battle_test::card(40);
    card.baseHp = 1000;
    card.robot.baseAttack = 201;
    card.vehicle.baseDefense = 99;
    // A friend's unit brings 80 % of the card's values, a stranger's 50 % and the player's own 20
    // %, each truncated: 201 attack gives 160, 100 and 40. The stay is 25 s, and a unit that is
    // not the player's own adds 0.1 s for each of its 12 skill levels, which makes 26.2 s.
    struct Case {
        bool own, isFriend;
        int hp, robotAttack, vehicleDefense;
        float stay;
    } cases[] = {
        {false, true, 800, 160, 79, 25.0f + 0.1f * 12},
        {false, false, 500, 100, 49, 25.0f + 0.1f * 12},
        {true, false, 200, 40, 19, 25.0f},
    };
    int n = 0;
    for (const Case& c : cases) {
        UnitRef r = UnitRef::adopt(new BattleUnit());
        r->setRescueParameter(card, 7, 12, "friend", c.own, c.isFriend);
        EXPECT_EQ(r->m_hp, c.hp);
        EXPECT_EQ(r->m_statuses[0].attack, c.robotAttack);
        EXPECT_EQ(r->m_statuses[1].defense, c.vehicleDefense);
        EXPECT_FLOAT_EQ(r->m_rescueTime, c.stay);
        EXPECT_EQ(r->m_cardId, 300 + 7 + n);  // a count of rescue set-ups is part of the id
        EXPECT_EQ(r->m_lookCardId, 40);
        EXPECT_EQ(r->m_slot, 7);              // 7 mod 5 + 5
        EXPECT_EQ(r->m_baseCost, 400);        // the template's energy cost
        EXPECT_EQ(r->m_cost, 500);            // the rarity's cost
        EXPECT_EQ(r->m_folder, "dlc/ss/00040/");
        EXPECT_TRUE(r->isRescue());
        ++n;
    }
}

TEST(BattleUnitSetUp, BasesOfBothSides) {
    UnitRef p = UnitRef::adopt(new BattleUnit());
    // The base id alone decides the side, the hit points, the race and the element: 1001 stands on
    // the player's side and 7 on the enemy's.
    p->setBaseParameter(1001);
    EXPECT_EQ(p->m_hp, 30000);
    EXPECT_EQ(p->m_race, 1);
    EXPECT_EQ(p->m_element, 4);
    EXPECT_FALSE(p->m_isEnemy);
    UnitRef e = UnitRef::adopt(new BattleUnit());
    e->setBaseParameter(7);
    EXPECT_EQ(e->m_hp, 20000);
    EXPECT_EQ(e->m_race, 2);
    EXPECT_EQ(e->m_element, 5);
    EXPECT_TRUE(e->m_isEnemy);
    EXPECT_TRUE(e->isBase());
}

TEST(BattleDamage, AffinityTable) {
    // Rows are weapon types 1 to 4 and columns are protector types 1 to 3, hence the - 1 on both
    // indexes below.
    const float expected[4][3] = {{1.0f, 1.0f, 1.0f}, {1.2f, 1.0f, 0.8f}, {1.0f, 0.8f, 1.0f}, {1.2f, 1.0f, 1.0f}};
    for (int w = 1; w <= 4; ++w)
        for (int p = 1; p <= 3; ++p) EXPECT_FLOAT_EQ(battle::affinity(w, p), expected[w - 1][p - 1]);
    // Types outside the table are clamped.
    EXPECT_FLOAT_EQ(battle::affinity(0, 0), 1.0f);
    // Weapon 9 is read as 4, so this is the last row's third value. In the next check protector 7
    // is read as 3, which gives the 0.8 of weapon 2.
    EXPECT_FLOAT_EQ(battle::affinity(9, 3), 1.0f);
    EXPECT_FLOAT_EQ(battle::affinity(2, 7), 0.8f);
}

TEST(BattleDamage, HitTimingTable) {
    struct Case {
        // Weapon and attackType count from 1, kind and form from 0. The row {0, 0, 0, 0} is
        // therefore read as weapon 1 and attackType 1 and gives the same 20 frames as the first
        // row, while {2, -1, 5, 2} is read as kind 0 and form 1.
        int weapon, kind, form, attackType, frames;
    } cases[] = {
        {1, 0, 0, 1, 20}, {1, 0, 0, 3, 30}, {1, 0, 1, 2, 35}, {1, 1, 0, 2, 30}, {1, 1, 1, 1, 40}, {1, 2, 1, 3, 15},
        {2, 0, 0, 2, 35}, {2, 0, 1, 3, 45}, {2, 1, 1, 1, 45}, {3, 0, 0, 3, 50}, {3, 0, 1, 1, 45}, {3, 1, 0, 2, 50},
        {3, 1, 1, 3, 55}, {4, 0, 1, 2, 40}, {4, 1, 0, 1, 40}, {4, 2, 0, 1, 15},
        // Indexes from damaged master data are clamped, never read outside the table.
        {0, 0, 0, 0, 20}, {7, 1, 1, 9, 45}, {2, -1, 5, 2, 40},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(battle::hitTimingFrames(c.weapon, c.kind, c.form, c.attackType), c.frames)
            << c.weapon << "/" << c.kind << "/" << c.form << "/" << c.attackType;
        // The same table in seconds at 60 frames a second: 45 frames are 0.75 s.
        EXPECT_FLOAT_EQ(battle::hitTiming(c.weapon, c.kind, c.form, c.attackType), c.frames / 60.0f);
    }
}

TEST(BattleDamage, RuleTable) {
    // The damage is (attack - defence) times the affinity times the element rate, truncated, and
    // at least 100. A critical hit doubles the attack before the defence comes off, so 300 against
    // 100 gives 600 - 100 = 500 and not 400.
    struct Case {
        const char* name;
        int attack, defense;
        bool critical;
        int weapon, protector;
        float attackerRate;  // party attacker's rate against the defender's element
        int expected;
    } cases[] = {
        {"plain", 300, 100, false, 1, 1, 100.0f, 200 - 0},  // A 300, D 100 → 200
        {"low attack still deals 100", 500, 600, false, 1, 1, 100.0f, 100},
        {"critical doubles before the defence", 300, 100, true, 1, 1, 100.0f, 500},
        {"affinity 1.2", 300, 100, false, 2, 1, 100.0f, 240},
        {"affinity 0.8", 300, 100, false, 2, 3, 100.0f, 160},
        {"element rate 150", 300, 100, false, 1, 1, 150.0f, 300},
        {"element rate 50 floors at 100", 300, 100, false, 1, 1, 50.0f, 100},
        {"truncation", 333, 100, false, 3, 2, 100.0f, 186},  // 233 × 0.8 = 186.4
    };
    for (const Case& c : cases) {
        battle::PartyMember m = battle_test::member(11);
        m.robotAttack = m.vehicleAttack = c.attack;
        // Weapon and protector are set for both forms, so the form that happens to be active
        // cannot change the row's affinity.
        m.card.vehicle.weaponType = m.card.robot.weaponType = c.weapon;
        m.damageRates[1] = c.attackerRate;  // defender element 2
        UnitRef attacker = UnitRef::adopt(new BattleUnit());
        attacker->setParameter(0, m);
        UnitRef defender = enemyUnit(80, c.defense);
        defender->m_protectorType[0] = defender->m_protectorType[1] = c.protector;
        int damage = 0;
        // hitDamage() hands the damage back through its third argument and returns the hit points
        // left. Each row builds a new defender with 1000 of them, so both results can be checked
        // against the same expected number.
        int hp = defender->hitDamage(attacker->getAttack(), 1, damage, c.critical, 1, attacker.get(), HitContext{1});
        EXPECT_EQ(damage, c.expected) << c.name;
        EXPECT_EQ(hp, 1000 - c.expected) << c.name;
    }
}

TEST(BattleDamage, DefenderSideRateBuffsInvincibleAndNoAttacker) {
    // A party unit hit by an enemy: T × (2 − r / 100) with the defender's own
    // rate at its own element's position.
    battle::PartyMember m = battle_test::member(11, 3);
    m.robotDefense = m.vehicleDefense = 100;
    // Index 2 belongs to element 3, the unit's own. On the defending side a rate above 100 lowers
    // the damage: 150 gives a factor of 2 - 1.5 = 0.5.
    m.damageRates[2] = 150.0f;
    UnitRef unit = UnitRef::adopt(new BattleUnit());
    unit->setParameter(0, m);
    UnitRef enemy = enemyUnit(400);
    int damage = 0;
    unit->hitDamage(enemy->getAttack(), 2, damage, false, 1, enemy.get(), HitContext{1});
    EXPECT_EQ(damage, 150);  // (400 − 100) × 0.5
    EXPECT_EQ(unit->m_damageTotal, 150);

    // Attack and defence percentages from the buff and debuff maps.
    UnitRef target = enemyUnit(80, 100);
    UnitRef attacker = partyUnit(400);
    // Indexing the map creates the entry when the code is not there yet. Percentages of one stat
    // are added up before they are applied: 100 + 50 - 25 = 125, not 1.5 times 0.75.
    attacker->m_buffs[21].amount = 50.0f;   // attack up, element 2
    attacker->m_debuffs[6].amount = -25.0f; // attack down
    target->m_buffs[2].amount = 100.0f;     // defence up
    target->hitDamage(attacker->getAttack(), 1, damage, false, 1, attacker.get(), HitContext{1});
    EXPECT_EQ(damage, 300);  // A = 400 × 125 % = 500, D = 100 × 200 % = 200

    // Invincible: the damage is reported, the hit points stay.
    UnitRef wall = enemyUnit(80, 0);
    wall->m_isInvincible = 1;
    EXPECT_EQ(wall->hitDamage(300, 1, damage, false, 1, attacker.get(), HitContext{1}), 1000);
    EXPECT_GT(damage, 0);
    // Without an attacker nothing happens.
    damage = -1;
    EXPECT_EQ(wall->hitDamage(300, 1, damage, false, 1, nullptr, HitContext{1}), 1000);
    EXPECT_EQ(damage, -1);
}

TEST(BattleDamage, BonusCategoriesUseTheQuestElementRows) {
    // Category 4: B = int(v × (1 + s)) / 100 with v the attacker's bonus row.
    battle::PartyMember m = battle_test::member(11, 1);
    m.robotAttack = m.vehicleAttack = 300;
    m.elementChipPower = 0.5f;
    UnitRef attacker = UnitRef::adopt(new BattleUnit());
    attacker->setParameter(0, m);
    // The rows for element 1 keep their order, so 120 is at position 0 and 150 at position 1. The
    // defender's element minus 1 picks the position, so dropping or sorting rows differently would
    // change the damage.
    attacker->setQuestBonusElemnts({{1, 120.0f}, {2, 999.0f}, {1, 150.0f}, {7, 1.0f}});
    ASSERT_EQ(attacker->m_questBonus.size(), 2u);  // only its own element, 1..5
    UnitRef defender = enemyUnit(80, 100);
    defender->m_element = 2;  // position 1: the second row, 150
    int damage = 0;
    defender->hitDamage(attacker->getAttack(), 1, damage, false, 1, attacker.get(), HitContext{4});
    // B = int(150 × 1.5) / 100 = 2.25; int(300 × 2.25 − 100) × 1.0 = 575
    EXPECT_EQ(damage, 575);
    // The running total leaves the quest bonus out: 300 - 100 = 200 is added although 575 was
    // dealt. Stagger and knock-back strength therefore do not grow with the bonus.
    EXPECT_EQ(defender->m_damageTotal, 200);  // int(A × T − D)
    // A position with no row reads as no bonus.
    defender->m_element = 5;
    defender->hitDamage(attacker->getAttack(), 1, damage, false, 1, attacker.get(), HitContext{5});
    EXPECT_EQ(damage, 350);  // int(300 × 1.5 − 100)
}

TEST(BattleDamage, StaggerAndKnockBackThresholds) {
    struct Case {
        // The single hit decides the stagger and the running total decides the knock-back. The row
        // with toughness 20 separates the two: a total of 199 is well past the stagger threshold
        // of 100, yet the hit of 99 does not stagger. The strength is the total divided by its
        // threshold, and 0 as long as that quotient is below 1.
        int toughness, maxHp, damage, total;
        bool stagger;
        float strength;
    } cases[] = {
        {10, 1000, 50, 50, true, 0.0f},      // threshold 10 × 500 / 100 = 50
        {10, 1000, 49, 49, false, 0.0f},
        {10, 1000, 100, 100, true, 1.0f},    // total / (1000 × 10 / 100) = 1
        {10, 1000, 60, 190, true, 1.9f},
        {20, 1000, 99, 199, false, 0.0f},    // stagger at 100, knock-back at 200
        {0, 1000, 1, 5000, true, 0.0f},      // no toughness: no knock-back (no division by 0)
        {10, 0, 1, 10, true, 0.0f},
    };
    for (const Case& c : cases) {
        UnitRef u = enemyUnit();
        u->m_statuses[0].toughness = u->m_statuses[1].toughness = c.toughness;
        // A maximum of 0 makes both thresholds 0: the smallest hit staggers, and the strength has
        // to be 0 because there is nothing to divide by.
        u->m_maxHp = c.maxHp;
        u->m_damageTotal = c.total;
        EXPECT_EQ(u->isStaggeredBy(c.damage), c.stagger) << c.toughness << "/" << c.damage;
        EXPECT_FLOAT_EQ(u->knockBackStrength(), c.strength) << c.toughness << "/" << c.total;
    }
}

TEST(BattleDamage, KnockBackTravelsAtTheFastRate) {
    UnitRef u = enemyUnit();
    u->setKnockBack(20.0f);
    float moved = 0.0f;
    int frames = 0;
    // The distance left goes 20, 12, 4, -4. The third call still returns the full 8 with only 4
    // left, and the fourth finds a negative rest and ends the loop.
    for (float d; (d = u->decKnockBack(1.0f / 60.0f, true)) > 0.0f; ++frames) moved += d;
    EXPECT_EQ(frames, 3);                  // 8 units a frame (480 a second)
    EXPECT_NEAR(moved, 24.0f, 1e-3);       // the last step may overshoot
    EXPECT_LT(u->m_knockBack, 0.0f);
}

TEST(BattleGrowth, LevelUpTable) {
    UnitRef u = partyUnit(100, 50);
    u->m_baseCost = 500;
    // Starting below the maximum makes the healing visible. Each level gives back a tenth of the
    // new maximum: 900 + 110 = 1010, then 1010 + 120 = 1130.
    u->m_hp = 900;
    struct Step {
        // Maximum, attack and defence are the base times (level + 9) / 10, always from the base
        // and never from the previous level's value. The cost is level x 500 / 5, so it drops from
        // the sortie cost of 500 to 200 at level 2.
        int level, maxHp, hp, cost, attack, defense;
    } steps[] = {
        {2, 1100, 1010, 200, 110, 55},
        {3, 1200, 1130, 300, 120, 60},
        {4, 1300, 1260, 400, 130, 65},
    };
    for (const Step& s : steps) {
        u->levelup();
        EXPECT_EQ(u->m_level, s.level);
        EXPECT_EQ(u->m_maxHp, s.maxHp);
        EXPECT_EQ(u->m_hp, s.hp);
        EXPECT_EQ(u->m_cost, s.cost);
        EXPECT_EQ(u->m_statuses[0].attack, s.attack);
        EXPECT_EQ(u->m_statuses[1].defense, s.defense);
    }
    while (u->m_level < 30) u->levelup();
    EXPECT_EQ(u->m_statuses[0].attack, 390);  // 3.9 at level 30
    // The healing adds up to far more than the wound by now, so this holds only because the hit
    // points are capped at the maximum.
    EXPECT_EQ(u->m_hp, u->m_maxHp);
    int cost = u->m_cost;
    // Level 30 is the ceiling: a further call must leave the level and the cost as they are.
    u->levelup();
    EXPECT_EQ(u->m_level, 30);
    EXPECT_EQ(u->m_cost, cost);
}

TEST(BattleGrowth, PowerUpCatchesUpPendingLevels) {
    struct Case {
        // setPowerUp() only counts; powerup() then raises one level for each pending count. With
        // 40 pending the level stops at 30, and the surplus is dropped, as the count still ends at
        // 0.
        int pending, level;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {5, 6}, {40, 30}};
    for (const Case& c : cases) {
        UnitRef u = partyUnit();
        for (int i = 0; i < c.pending; ++i) u->setPowerUp();
        u->powerup();
        EXPECT_EQ(u->m_level, c.level) << c.pending;
        EXPECT_EQ(u->m_powerUpCount, 0);
    }
}

TEST(BattleGrowth, BerserkStepsTheLastMatchingRowDecides) {
    battle::BossRecord boss;
    boss.berserkId = 3;
    // Each step holds the share of hit points at or below which it applies and its attack factor.
    // At 500 of 1000 the first two steps match and the later one wins, giving 150. The factors
    // replace each other and do not multiply, which would give 180.
    boss.steps = {{0.8f, 1.2f}, {0.5f, 1.5f}, {0.25f, 2.0f}};
    struct Case {
        int hp;
        bool berserk;
        const char* stage1;
        const char* stage2;
        int attack;
    } cases[] = {
        {900, false, "off", "off", 100},
        {800, true, "on", "off", 120},
        {500, true, "on", "off", 150},
        {250, true, "on", "on", 200},
    };
    for (const Case& c : cases) {
        UnitRef u = enemyUnit(100, 40, 1000);
        u->m_isBoss = 1;
        // Setting the hit points directly lets each row begin exactly on a threshold: 800 of 1000
        // already counts as 0.8.
        u->m_hp = c.hp;
        u->berserker(&boss);
        EXPECT_EQ(u->m_isBerserk, c.berserk) << c.hp;
        EXPECT_EQ(u->m_berserk, c.stage1) << c.hp;
        EXPECT_EQ(u->m_berserk2, c.stage2) << c.hp;
        EXPECT_EQ(u->m_statuses[0].attack, c.attack) << c.hp;
        EXPECT_EQ(u->m_statuses[1].attack, c.attack) << c.hp;
    }
    // Berserk id 1 and common enemies never go berserk.
    boss.berserkId = 1;
    UnitRef u = enemyUnit(100, 40, 1000);
    u->m_isBoss = 1;
    u->m_hp = 10;
    u->berserker(&boss);
    EXPECT_FALSE(u->m_isBerserk);
    // With the id no longer 1, the cleared boss flag is what has to keep this unit calm.
    boss.berserkId = 2;
    u->m_isBoss = 0;
    u->berserker(&boss);
    EXPECT_FALSE(u->m_isBerserk);
}

TEST(BattleGrowth, DeathBonusesAddToTheSurvivorsAndMarkTheirBuffs) {
    UnitRef dying = partyUnit();
    // The first argument picks the stat: 0 attack, 3 movement, 4 multi-hit. The buff code marked
    // on the survivor is that number plus 1, hence codes 1, 4 and 5 below.
    dying->setDeathUp(0, 0.1f);
    dying->setDeathUp(3, 0.2f);
    dying->setDeathUp(4, 1.7f);
    dying->setDeathUp(5, 9.0f);  // ignored
    EXPECT_TRUE(dying->getDeathUp());
    UnitRef survivor = partyUnit(100);
    survivor->deathup(dying.get());
    survivor->deathup(dying.get());
    EXPECT_FLOAT_EQ(survivor->m_selfAttackUp, 0.2f);
    EXPECT_FLOAT_EQ(survivor->m_selfMoveUp, 0.4f);
    // The 1.7 is truncated at each death, so two deaths give 1 + 1 = 2. Adding first would give
    // 3.4 and so 3.
    EXPECT_EQ(survivor->m_selfMultiUp, 2);
    EXPECT_EQ(survivor->getAttack(), 120);
    EXPECT_EQ(survivor->m_buffs[1].weaponCount, 2);
    EXPECT_EQ(survivor->m_buffs[4].weaponCount, 2);
    EXPECT_EQ(survivor->m_buffs[5].weaponCount, 2);
    EXPECT_EQ(survivor->m_buffs.count(2), 0u);
    EXPECT_TRUE(survivor->m_buffs[1].shown);
    EXPECT_FALSE(partyUnit()->getDeathUp());
}

TEST(BattleTiming, AttackTimerAndMultiHitCount) {
    UnitRef u = partyUnit();
    // The unit starts in vehicle form, so index 1 holds the values in use.
    u->m_statuses[1].attackSpeed = 0.5f;
    u->m_statuses[1].attackLimit = 2;
    EXPECT_TRUE(u->isAttackable(1.0f / 60.0f));  // the first frame of attack mode swings
    // Starting at 1 counts the successful call too: 29 calls fail and the thirtieth swings, which
    // is 0.5 s at 60 frames a second.
    int frames = 1;
    while (!u->isAttackable(1.0f / 60.0f)) ++frames;
    EXPECT_EQ(frames, 30);
    EXPECT_TRUE(u->isMultiAttackable());
    // With a limit of 2 the first query allows one more hit, and the second ends the series and
    // puts the counter back to 0 for the next swing.
    EXPECT_FALSE(u->isMultiAttackable());
    EXPECT_EQ(u->m_multiCount, 0);
    // A rate above the roll mod 100 is a critical hit.
    u->m_critical[0] = 30.0f;
    // 129 mod 100 is 29, below the rate of 30. The next roll gives exactly 30, and an equal value
    // does not count.
    EXPECT_TRUE(u->isCritical(129));
    EXPECT_FALSE(u->isCritical(130));
}

// The percentages P and Q are sums of float buff values from 100, never
// truncated; the products are single precision and truncated where int()
// stands (D = int(d x Q / 100), A = int(a x P / 100)).
TEST(BattleDamage, FractionalBuffsAreSummedInSinglePrecision) {
    struct Case {
        const char* name;
        int attack, defense;
        // The first number of a pair is the buff code, the second its percentage. In the debuff
        // row -20 and -1.25 leave 78.75 %, so 1000 becomes 787.5, is truncated to 787 and deals
        // 387 against a defence of 400. Whole-number percentages would miss that.
        std::vector<std::pair<int, float>> attackerBuffs, attackerDebuffs, defenderBuffs, defenderDebuffs;
        int expected;
    } cases[] = {
        {"attack up 12.5", 1000, 0, {{1, 12.5f}}, {}, {}, {}, 1125},
        {"three attack codes", 1000, 400, {{1, 10.0f}, {11, 2.5f}, {51, -3.0f}}, {}, {}, {}, 695},
        {"attack-down debuffs", 1000, 400, {}, {{6, -20.0f}, {56, -1.25f}}, {}, {}, 387},
        {"defence-up buffs", 1000, 400, {}, {}, {{2, 30.0f}, {22, 7.7f}}, {}, 450},
        {"defence-down debuff", 1000, 400, {}, {}, {}, {{7, -12.5f}}, 650},
        // 1000 x 128.4f / 100 is 1283.99.. in single precision (exactly 1284):
        // the rule's single precision gives D = 1283.
        {"single precision defence", 2000, 1000, {}, {}, {{2, 28.4f}}, {}, 717},
    };
    for (const Case& c : cases) {
        UnitRef attacker = partyUnit(c.attack);
        UnitRef defender = enemyUnit(80, c.defense);
        for (const auto& [code, amount] : c.attackerBuffs) attacker->m_buffs[code].amount = amount;
        for (const auto& [code, amount] : c.attackerDebuffs) attacker->m_debuffs[code].amount = amount;
        for (const auto& [code, amount] : c.defenderBuffs) defender->m_buffs[code].amount = amount;
        for (const auto& [code, amount] : c.defenderDebuffs) defender->m_debuffs[code].amount = amount;
        int damage = 0;
        // The reported damage is not cut to the hit points the defender has: the first row reports
        // 1125 against 1000.
        defender->hitDamage(attacker->getAttack(), 1, damage, false, 1, attacker.get(), HitContext{1});
        EXPECT_EQ(damage, c.expected) << c.name;
    }
}

// int(base x (L + 10) / 10) is exact: a float factor such as 2.1f lies below
// 2.1 and would lose a point (base 100 from level 11 gives 209 in floats).
TEST(BattleGrowth, LevelUpStatsAreExactForEveryBaseAndLevel) {
    // This guards the cases below. Were the float product to give 210 here, the row for base 100
    // from level 11 could no longer tell exact arithmetic from rounded.
    ASSERT_EQ(static_cast<int>(100 * (21 / 10.0f)), 209);  // what single precision gives
    struct Case {
        int base, fromLevel, expected;
    } cases[] = {{100, 11, 210}, {90, 3, 117}, {100, 16, 260}, {100, 21, 310}, {100, 1, 110}};
    for (const Case& c : cases) {
        UnitRef u = partyUnit(c.base, c.base);
        // The growth of the maximum starts from m_baseHp, which the set-up took from the member's
        // 1000, so it has to be replaced by hand.
        u->m_baseHp = c.base;
        while (u->m_level < c.fromLevel) u->levelup();
        u->levelup();
        EXPECT_EQ(u->m_level, c.fromLevel + 1);
        EXPECT_EQ(u->m_maxHp, c.expected) << c.base << " from " << c.fromLevel;
        EXPECT_EQ(u->m_statuses[0].attack, c.expected) << c.base << " from " << c.fromLevel;
        EXPECT_EQ(u->m_statuses[1].defense, c.expected) << c.base << " from " << c.fromLevel;
    }
    // Every base 100..5000 at every level, against the exact expression.
    int wrong = 0;
    // A stride of 7 gives 701 bases, each taken through all 29 level-ups. Mismatches are counted
    // instead of checked one by one, so a wrong formula gives one failure and not thousands.
    for (int base = 100; base <= 5000; base += 7) {
        UnitRef u = partyUnit(base, base);
        u->m_baseHp = base;
        u->m_baseCost = base;
        for (int L = 1; L < 30; ++L) {
            u->levelup();
            // L is the level before the step, so the new level L + 1 has the factor (L + 10) / 10.
            // Multiplying before dividing keeps the integers exact: 107 at L = 1 gives 1177 / 10 =
            // 117.
            const int exact = base * (L + 10) / 10;
            if (u->m_maxHp != exact || u->m_statuses[0].attack != exact || u->m_statuses[1].defense != exact ||
                u->m_cost != (L + 1) * base / 5)
                ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(BattleGrowth, PendingLevelUpsOutliveASecondSetUp) {
    battle::PartyMember m = battle_test::member(11);
    UnitRef u = UnitRef::adopt(new BattleUnit());
    u->setParameter(0, m);
    u->setPowerUp();
    u->setParameter(0, m);  // a retreat sets the unit up again
    // The second set-up must not clear the pending count, or the level-up earned before the
    // retreat would be lost.
    EXPECT_EQ(u->m_powerUpCount, 1);
    u->powerup();
    EXPECT_EQ(u->m_level, 2);
}

// The multi-hit count adds the weapon raise unrounded, then truncates the sum.
TEST(BattleTiming, MultiHitCountTruncatesTheSum) {
    struct Case {
        // The row {4, -1.5, 2} sums to 4.5 and gives 4. Truncating the raise to -1 first would
        // give 5.
        int limit;
        float raise;
        int self, expected;
    } cases[] = {{4, -1.5f, 2, 4}, {4, 1.5f, 0, 5}, {1, 0.5f, 0, 1}, {3, 0.0f, 1, 4}, {2, 2.9f, 0, 4}};
    for (const Case& c : cases) {
        UnitRef u = partyUnit();
        u->m_statuses[1].attackLimit = c.limit;
        u->setSelfMultiAtkUp(c.self);
        // The raise goes into a table shared by all units, under this unit's element. It is
        // cleared at the end of each round, so later rows and tests start without it; the check
        // between is an EXPECT, which lets the clearing run even on failure.
        battle::WeaponSkillTable::shared().mutableOf(u->m_element)->multi = c.raise;
        EXPECT_EQ(u->getAtkMulti(), c.expected) << c.limit << " " << c.raise << " " << c.self;
        battle::WeaponSkillTable::shared().clear();
    }
}

// The rescuing unit of a card by name (as a profile preview sets one up):
// a non-friend's share, the first rescue place, the name and skill level given.
TEST(BattleUnitSetUp, RescueUnitOfACardByName) {
    auto card = battle_test::card(40);
    card.baseHp = 1000;
    UnitRef r = UnitRef::adopt(new BattleUnit());
    // Leaving out the last argument makes the lender a non-friend, hence half of 1000 hit points.
    // The first 0 serves both as level, raised to 1, and as place, 0 mod 5 + 5 = 5.
    r->setRescueParameter(card, 0, 0, "test", false);
    EXPECT_TRUE(r->isRescue());
    EXPECT_EQ(r->m_name, "test");
    EXPECT_EQ(r->m_skillLevel, 0);
    EXPECT_EQ(r->m_level, 1);  // levels are at least 1
    EXPECT_EQ(r->m_slot, 5);
    EXPECT_EQ(r->m_hp, 500);
    EXPECT_EQ(r->m_lookCardId, 40);
    EXPECT_EQ(r->m_folder, "dlc/ss/00040/");
    EXPECT_FALSE(r->m_isOwnRescue);
    UnitRef own = UnitRef::adopt(new BattleUnit());
    // For the player's own unit the share is a fifth, so 200 hit points. The two numbers arrive as
    // level 12 and skill level 3.
    own->setRescueParameter(card, 12, 3, "mine", true);
    EXPECT_EQ(own->m_hp, 200);
    EXPECT_EQ(own->m_level, 12);
    EXPECT_EQ(own->m_skillLevel, 3);
    EXPECT_TRUE(own->m_isOwnRescue);
}
