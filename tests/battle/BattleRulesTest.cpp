// The battlefield rules over hand-built stages: energy economy, sortie and
// level-up costs, lanes, the pop rule, size rolls, the enemy base's floors,
// walking back, the camera, the dash, and the faults the rules mend (overheal,
// a defeat reported once, removal while walking the sides, resume costs).
#include <gtest/gtest.h>

#include <algorithm>

#include "battle/BattleTestSupport.h"

using battle::BattleEventType;
using battle::BattleModel;
using battle::BattlePhase;
using battle::BattleUnit;
using battle_test::runUntil;

namespace {

// Counts over the list it is given. A test that wants a total for the whole battle has to join the
// batches from takeEvents first, as the floor and defeat tests do.
int countEvents(const std::vector<battle::BattleEvent>& events, BattleEventType type) {
    return static_cast<int>(
        std::count_if(events.begin(), events.end(), [type](const battle::BattleEvent& e) { return e.type == type; }));
}

// Enemies that stand where they pop and never reach anybody.
battle::BattleStage standingEnemies(int count, float every = 0.0f, int category = 1) {
    // Row i is due at i × every seconds, so the default of 0 makes all rows due at once and leaves
    // only the pop rule to space them out. With every = 1 and two rows the times are 0 s and 1 s.
    std::vector<battle::EnemyPopInfo> schedule;
    for (int i = 0; i < count; ++i) schedule.push_back(battle_test::pop(901, 1, every * static_cast<float>(i)));
    auto stage = battle_test::stage(1, schedule, 2);
    // All rows name enemy 1, so these two edits cover every enemy of the stage. With no speed and
    // no reach the field changes only through pops and through what the test itself does.
    stage.enemies[1].moveSpeed = 0;
    stage.enemies[1].reach = 0;
    stage.questCategoryId = category;
    return stage;
}

// Runs the set-up and the wave intro until the fight begins. The step limit keeps a model that
// never gets there from looping for ever, and the assertion then reports it. An ASSERT in a helper
// leaves only the helper: the calling test goes on.
void toFight(BattleModel& model) {
    runUntil(model, [&] { return model.phase() == BattlePhase::Fight; }, 2000);
    ASSERT_EQ(model.phase(), BattlePhase::Fight);
}

// The first entry of m_enemies is the enemy base, which is why one is taken off here and why loops
// over spawned enemies start at index 1. The cast comes before the subtraction, so it is done in
// signed numbers.
int enemiesOnField(const BattleModel& model) { return static_cast<int>(model.m_enemies.size()) - 1; }

}  // namespace

TEST(BattleEnergy, CountClampsAndIncomeLevels) {
    BattleModel model;
    ASSERT_TRUE(model.init(battle_test::stage(1, {}), battle::BattleConfig()));
    EXPECT_EQ(model.m_vq, 2000 + 10 + 10);  // stored energy plus the party's bonuses
    // 2020 + 200000 is far over the limit and is held at 99999, so the next call, which takes off
    // exactly 99999, brings the count to 0.
    model.calcVq(200000);
    EXPECT_EQ(model.m_vq, 99999);
    model.calcVq(-99999);
    model.calcVq(300);
    // 300 - 500 would be -200. The count stops at 0 and keeps no debt.
    model.calcVq(-500);
    EXPECT_EQ(model.m_vq, 0);
    // The price is 150 × (level + 1) for levels 0 to 9. The 0 at level 10 means that there is
    // nothing more to buy, not that the next level is free.
    const int costs[] = {150, 300, 450, 600, 750, 900, 1050, 1200, 1350, 1500, 0};
    const float rates[] = {1.0f, 1.7f, 2.5f, 3.6f, 4.8f, 6.2f, 7.8f, 9.6f, 11.5f, 13.7f, 16.0f};
    for (int level = 0; level <= 10; ++level) {
        EXPECT_EQ(BattleModel::getVqGetUpCost(level), costs[level]);
        EXPECT_FLOAT_EQ(BattleModel::getVqGetUpRateOf(level), rates[level]);
    }
    // Levels outside the table are answered as its nearest end: -3 as level 0 and 14 as level 10.
    EXPECT_EQ(BattleModel::getVqGetUpCost(-3), 150);
    EXPECT_EQ(BattleModel::getVqGetUpCost(14), 0);

    // The level-up button: refused while stopped, then paid level by level;
    // at level 10 it stays disabled whatever the energy.
    model.calcVq(99999);
    // No step has run since init, so the battle is still stopped. The click must leave the level
    // alone although the energy is at its maximum.
    model.onClickSpGetUp();
    EXPECT_EQ(model.m_vqLevel, 0);
    toFight(model);
    int spent = 0;
    // No step runs between the clicks, so no income mixes with the payments. The ten prices add up
    // to 150 × 55 = 8250, which leaves 99999 - 8250 = 91749.
    for (int level = 0; level < 10; ++level) {
        model.onClickSpGetUp();
        spent += costs[level];
    }
    EXPECT_EQ(model.m_vqLevel, 10);
    EXPECT_EQ(model.m_vq, 99999 - spent);
    // Fills the energy to the limit again, so that the refusal below can only come from the level
    // and not from a lack of energy.
    model.calcVq(99999);
    EXPECT_FALSE(model.isVqGetUpEnabled());
    model.onClickSpGetUp();
    EXPECT_EQ(model.m_vqLevel, 10);
    EXPECT_EQ(model.m_vq, 99999);
}

TEST(BattleEnergy, SortieAndFieldLevelUpCosts) {
    auto stage = battle_test::stage(1, {}, 1);
    stage.playerSp = 490;  // 490 + the unit's bonus 10 = exactly its cost
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    BattleUnit* unit = model.deckUnit(0);
    EXPECT_FALSE(model.tapUnitPanel(0));  // stopped before the first wave
    toFight(model);
    // The sortie takes all 500, which shows that energy equal to the cost is enough. No step runs
    // before the level-up further down, so the zeros are exact.
    ASSERT_TRUE(model.tapUnitPanel(0));
    EXPECT_EQ(model.m_vq, 0);
    EXPECT_EQ(unit->m_cost, 100);  // on the field: level × sortie cost / 5
    EXPECT_FALSE(model.tapUnitPanel(0));  // a second tap levels up, unaffordable here
    // The level-up is paid at the price shown before it: 100 at level 1. Only then does the price
    // become 2 × 500 / 5 = 200.
    model.calcVq(100);
    ASSERT_TRUE(model.tapUnitPanel(0));
    EXPECT_EQ(unit->m_level, 2);
    EXPECT_EQ(unit->m_cost, 200);
    EXPECT_EQ(model.m_vq, 0);
    // Enough for all that follows: levels 2 to 28 cost 200 + 300 + ... + 2800 = 40500, and the
    // last step from level 29 costs 2900.
    model.calcVq(99999);
    while (unit->m_level < 29) ASSERT_TRUE(model.levelupChara(unit));
    EXPECT_EQ(unit->m_cost, 2900);
    // The step from 29 to 30 is the last one that is sold. The energy is read after it, so that
    // the refused call can be shown to take nothing.
    ASSERT_TRUE(model.levelupChara(unit));
    int vq = model.m_vq;
    EXPECT_FALSE(model.levelupChara(unit));  // level 30: nothing, no charge
    EXPECT_EQ(model.m_vq, vq);
    // Retreat: back to level 1 and the sortie cost.
    unit->m_hp = 0;
    // Zero hit points do not put the unit on standby at once; the retreat takes some frames.
    // Standby is the sign that the level, the cost and the hit points have been reset.
    runUntil(model, [&] { return unit->m_isStandby; }, 600);
    EXPECT_TRUE(unit->m_isStandby);
    EXPECT_EQ(unit->m_level, 1);
    EXPECT_EQ(unit->m_cost, 500);
    EXPECT_EQ(unit->m_hp, unit->m_maxHp);
}

TEST(BattleEnergy, RescueIsNotChargedButNeedsItsCost) {
    auto stage = battle_test::stage(1, {}, 1);
    stage.playerSp = 0;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    toFight(model);
    // A rescue is not part of the deck, so the test makes the unit itself and holds it in a
    // reference, while sorTieChara gets the plain pointer. The reference has to outlive the checks
    // below.
    battle::UnitRef rescue = battle::UnitRef::adopt(new BattleUnit());
    rescue->setRescueParameter(battle_test::card(40), 1, 5, "", false, true);
    EXPECT_FALSE(model.sorTieChara(rescue.get()));  // 10 < 500
    // 10 + 490 = 500, just the sortie cost. The energy still reads 500 after the sortie, so the
    // cost is a condition here and not a price.
    model.calcVq(490);
    ASSERT_TRUE(model.sorTieChara(rescue.get()));
    EXPECT_EQ(model.m_vq, 500);
    EXPECT_EQ(rescue->m_form, 1);
    // 0.425 lies halfway between the lanes of party slots 1 (0.40) and 2 (0.45), so a rescue does
    // not stand on a deck unit's lane.
    EXPECT_FLOAT_EQ(rescue->m_y, model.geometry().ht(0.425f));  // rescue slot 6
    // Party depths go down in twos, 1498 for slot 1 and 1496 for slot 2. The odd number 1497 puts
    // the rescue between them, in keeping with its height on the screen.
    EXPECT_EQ(rescue->m_z, 1500 - 3);
}

TEST(BattleLanes, PartyLanesAndEnemyRows) {
    auto stage = battle_test::stage(1, {}, 5);
    stage.playerSp = 5000;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    toFight(model);
    // The five lanes run from 0.35 for slot 0 to 0.55 for slot 4, with depths 1500 down to 1492.
    // No step runs after a tap, so each unit is still at the player base's x when it is checked.
    for (int s = 0; s < 5; ++s) {
        ASSERT_TRUE(model.tapUnitPanel(s));
        BattleUnit* unit = model.deckUnit(s);
        EXPECT_FLOAT_EQ(unit->m_y, model.geometry().ht(0.35f + 0.05f * static_cast<float>(s)));
        EXPECT_EQ(unit->m_z, 1500 - 2 * s);
        EXPECT_FLOAT_EQ(unit->m_x, model.m_playerBase->m_x);
    }
    struct Case {
        long roll;
        int last, row;
    } cases[] = {{0, 1, 0}, {3, 3, 0}, {4, 4, 1}, {7, 2, 4}, {12, 0, 2}, {10, 0, 2}};
    // The expected rows follow one rule: roll % 5, moved on by 2 (again % 5) if that is the last
    // row. Roll 7 gives 2, which repeats the last row 2, so it becomes 4. Roll 12 also gives 2,
    // but the last row was 0, so 2 stands.
    for (const Case& c : cases) EXPECT_EQ(BattleModel::laneRowFor(c.roll, c.last), c.row) << c.roll;

    // Spawned enemies: never the same row twice in a row, y and z by row.
    BattleModel spawns;
    // Category 7 has no limit of ten alive, so all 60 enemies can stand on the field together. At
    // one pop a frame, the 70 steps below are enough for them.
    ASSERT_TRUE(spawns.init(standingEnemies(60, 0.0f, 7), battle::BattleConfig()));
    toFight(spawns);
    for (int i = 0; i < 70; ++i) spawns.step();
    // -1 is no row, so the first enemy passes whatever row it got. Nothing is removed in this run,
    // so neighbours in m_enemies are also neighbours in spawn order.
    int last = -1;
    for (std::size_t i = 1; i < spawns.m_enemies.size(); ++i) {
        const BattleUnit* e = spawns.m_enemies[i].get();
        EXPECT_NE(e->m_slot, last);
        last = e->m_slot;
        EXPECT_FLOAT_EQ(e->m_y, spawns.geometry().ht(0.35f + 0.05f * static_cast<float>(e->m_slot)));
        // Enemy depths go down by one a row, where the party's go down by two a slot.
        EXPECT_EQ(e->m_z, 1500 - e->m_slot);
        EXPECT_TRUE(e->m_mirrored);
    }
}

TEST(BattlePopRule, AtMostTenAliveOneAFrame) {
    BattleModel model;
    ASSERT_TRUE(model.init(standingEnemies(14), battle::BattleConfig()));
    toFight(model);  // the first frame step already popped one
    EXPECT_EQ(enemiesOnField(model), 1);
    for (int frame = 2; frame <= 10; ++frame) {
        model.step();
        EXPECT_EQ(enemiesOnField(model), frame);  // due together, one a frame
    }
    // Half a second more with rows still due: the field must stay at ten, with the remaining 14 -
    // 10 = 4 waiting in m_enemyPopInfo.
    for (int i = 0; i < 30; ++i) model.step();
    EXPECT_EQ(enemiesOnField(model), 10);
    EXPECT_EQ(model.m_aliveEnemyCount, 10);
    EXPECT_EQ(model.m_enemyPopInfo.size(), 4u);
    // A removal lets the next one in, the frame after.
    BattleUnit* victim = model.m_enemies[3].get();
    // The victim is taken from the middle of the list, not from its end. Its plain pointer is not
    // used again after the step, because that step removes the unit.
    victim->m_hp = 0;
    model.step();  // removed by this frame's death step
    // The field reads 9 and not 10: the place freed in this frame is not filled in the same frame.
    // The next step fills it and takes one row from the schedule, 4 to 3.
    EXPECT_EQ(enemiesOnField(model), 9);
    model.step();
    EXPECT_EQ(enemiesOnField(model), 10);
    EXPECT_EQ(model.m_enemyPopInfo.size(), 3u);
}

TEST(BattlePopRule, CategorySevenNeverWaitsAndCountsStayTrue) {
    BattleModel model;
    ASSERT_TRUE(model.init(standingEnemies(14, 0.0f, 7), battle::BattleConfig()));
    toFight(model);
    for (int i = 0; i < 14; ++i) model.step();
    EXPECT_EQ(enemiesOnField(model), 14);
    EXPECT_EQ(model.m_aliveEnemyCount, 14);
    // All fourteen fall in the same frame, so the alive count has to go down once for each of
    // them. The loop starts at 1 to leave the enemy base out.
    for (std::size_t i = 1; i < model.m_enemies.size(); ++i) model.m_enemies[i]->m_hp = 0;
    model.step();
    EXPECT_EQ(enemiesOnField(model), 0);
    EXPECT_EQ(model.m_aliveEnemyCount, 0);  // never negative
}

TEST(BattlePopRule, SortieTimesCountFromTheWaveStart) {
    BattleModel model;
    ASSERT_TRUE(model.init(standingEnemies(2, 1.0f), battle::BattleConfig()));
    toFight(model);
    // The wave clock ran from the start of the frame step (after the intro).
    model.step();
    EXPECT_EQ(enemiesOnField(model), 1);  // time 0
    // toFight ran the first fight step and the line above the second, so 59 more make the 61st. 60
    // frames of 1/60 s have passed when it starts, which is the 1 s of the second row.
    int frames = runUntil(model, [&] { return enemiesOnField(model) == 2; }, 200);
    EXPECT_EQ(frames, 59);  // the second at 1 s of wave clock
}

TEST(BattleSizes, SizeRollTable) {
    // A row matches when the roll is at most its probability / 100, and the smallest matching
    // probability wins: 20, 50 and 100 here. Roll 21 misses the 1.2 row and takes 1.0. The last
    // row ties with the first at 10000 and never wins, so a 9.0 in a result would mean that the
    // order of ties had changed.
    std::vector<battle::EnemySizeRow> rows = {{10000, 0.8f}, {5000, 1.0f}, {2000, 1.2f}, {10000, 9.0f}};
    struct Case {
        int n;
        float factor;
    } cases[] = {{1, 1.2f}, {20, 1.2f}, {21, 1.0f}, {50, 1.0f}, {51, 0.8f}, {100, 0.8f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(BattleModel::sizeFactorFor(rows, c.n), c.factor) << c.n;
    // Probabilities below 100 never match (div 100 is 0): the enemy keeps size 1.
    EXPECT_FLOAT_EQ(BattleModel::sizeFactorFor({{40, 0.8f}, {30, 1.0f}, {20, 1.2f}}, 1), 1.0f);
    // Without rows, or with a factor of 0, the size is 1. A factor of 0 used as it stands would
    // make the scale 0.
    EXPECT_FLOAT_EQ(BattleModel::sizeFactorFor({}, 1), 1.0f);
    EXPECT_FLOAT_EQ(BattleModel::sizeFactorFor({{10000, 0.0f}}, 5), 1.0f);
    // A common enemy's scale is the factor times the unit scale; a boss is twice the unit scale.
    auto stage = standingEnemies(1);
    // A single row at 10000 matches rolls up to 100, so the random roll cannot change the result:
    // 1.5 × 0.5 = 0.75.
    stage.enemySizes = {{10000, 1.5f}};
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    toFight(model);
    model.step();
    EXPECT_FLOAT_EQ(model.m_enemies[1]->m_scale, 1.5f * 0.5f);
}

// A party swing on the enemy base: int((attack + attack x critical) x
// (100 + attack-up) / 100) in single precision, no defense. The last two
// rows are where double precision would give one less.
TEST(BattleFloors, EnemyBaseDamageTable) {
    // The result is cut, not rounded: 999 × 100.3 / 100 is about 1001.997 and gives 1001. A
    // critical counts the attack twice before the percentage is applied: (1000 + 1000) × 112.5 /
    // 100 = 2250.
    struct Case {
        int attack;
        bool critical;
        float attackUp;
        int damage;
    } cases[] = {
        {80, false, 0.0f, 80},      {80, true, 0.0f, 160},     {1000, false, 12.5f, 1125},
        {1000, true, 12.5f, 2250},  {999, false, 0.3f, 1001},  {1, false, 0.0f, 1},
        {0, true, 50.0f, 0},        {1000, false, 2.3f, 1023}, {3000, false, 0.7f, 3021},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BattleModel::enemyBaseDamage(c.attack, c.critical, c.attackUp), c.damage)
            << c.attack << " " << c.critical << " " << c.attackUp;
    }
    // These indices name the last two rows of the table, so a new row has to go in after them or
    // the indices must move too. 2.3f is a little below 2.3. In double precision that shortfall
    // survives and 1022.9999 is cut to 1022, while single precision rounds to 1023 before the cut.
    for (const Case& c : {cases[7], cases[8]}) {
        double a = c.attack;
        EXPECT_EQ(static_cast<int>(a * (100.0 + static_cast<double>(c.attackUp)) / 100.0), c.damage - 1);
    }
}

TEST(BattleFloors, ThreeWavesOfAThirtyThousandBase) {
    auto stage = battle_test::stage(3, {}, 1);
    stage.enemyBaseHp = 30000;
    // One hit of 25000 would take the base from 30000 to 5000, through the first floor and the
    // second. Only the floor can explain a stop at 20000.
    stage.party[0].robotAttack = stage.party[0].vehicleAttack = 25000;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    std::vector<battle::BattleEvent> events;
    // With three waves each floor is a third of the maximum lower than the one before: 30000 × (3
    // - wave) / 3.
    const int floors[] = {20000, 10000, 0};
    for (int wave = 1; wave <= 3; ++wave) {
        runUntil(model, [&] { return model.phase() == BattlePhase::Fight; }, 3000);
        EXPECT_EQ(model.m_wave, wave);
        EXPECT_FLOAT_EQ(model.enemyBaseFloor(), static_cast<float>(floors[wave - 1]));
        model.tapUnitPanel(0);
        runUntil(model, [&] { return model.m_isWaveClear; }, 3000);
        EXPECT_EQ(model.m_enemyBaseHp, floors[wave - 1]);  // one big hit stops at the floor
        // takeEvents hands over what has gathered since the last call, so the batches are joined
        // here for the counts over the whole battle at the end.
        auto e = model.takeEvents();
        events.insert(events.end(), e.begin(), e.end());
        // Two more seconds in which a late hit could still land. The base must not go below the
        // floor of the wave that has just been won.
        for (int i = 0; i < 120; ++i) model.step();
        EXPECT_EQ(model.m_enemyBaseHp, floors[wave - 1]);  // nothing more in the same wave
    }
    EXPECT_EQ(model.phase(), BattlePhase::Victory);
    auto e = model.takeEvents();
    events.insert(events.end(), e.begin(), e.end());
    // Three waves give two WaveWon events, because the last wave reports Victory in its place.
    EXPECT_EQ(countEvents(events, BattleEventType::WaveWon), 2);
    for (const auto& e : events) {
        // For a BaseHit, otherId is the unit that struck. The party has one unit, so each hit must
        // carry the id of slot 0.
        if (e.type == BattleEventType::BaseHit) EXPECT_EQ(e.otherId, model.deckUnit(0)->m_enemyUniqueId);
    }
    EXPECT_EQ(countEvents(events, BattleEventType::Victory), 1);
    EXPECT_EQ(countEvents(events, BattleEventType::BattleEnd), 1);
}

TEST(BattleFloors, AWaveWithoutEnemiesIsWonAtTheBase) {
    auto stage = battle_test::stage(2, {}, 1);
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    toFight(model);
    model.tapUnitPanel(0);
    // The sortie is the only order given. The unit has to walk to the base and wear it down with
    // ordinary hits, so the limit is a generous 20000 frames. 1500 is the floor of the first of
    // two waves, and the second wave starts from it.
    runUntil(model, [&] { return model.m_wave == 2 && model.phase() == BattlePhase::Fight; }, 20000);
    EXPECT_EQ(model.m_enemyBaseHp, 1500);
}

TEST(BattleMovement, WalkingBackHealsTenAFrameUpToTheMaximum) {
    BattleModel model;
    ASSERT_TRUE(model.init(battle_test::stage(1, {}, 1), battle::BattleConfig()));
    toFight(model);
    BattleUnit* unit = model.deckUnit(0);
    model.tapUnitPanel(0);
    for (int i = 0; i < 60; ++i) model.step();
    // Chosen so that the last step of ten does not fit: 975, 985, 995, then 1000 and not 1005.
    unit->m_hp = 975;
    ASSERT_TRUE(model.orderBack(0));
    runUntil(model, [&] { return unit->m_x <= model.m_playerBase->m_x; }, 600);
    // The value is read on arrival instead of being assumed, and the minimum below covers a unit
    // that has already reached its maximum.
    int hp = unit->m_hp;
    model.step();
    EXPECT_EQ(unit->m_hp, std::min(1000, hp + 10));
    for (int i = 0; i < 5; ++i) model.step();
    EXPECT_EQ(unit->m_hp, 1000);  // 995 + 10 stops at 1000
    EXPECT_EQ(unit->m_motion, 0);  // standing, vehicle form
}

TEST(BattleMovement, CameraFollowsTheFrontUntilTheEnemyBaseIsNear) {
    BattleModel model;
    ASSERT_TRUE(model.init(battle_test::stage(1, {}, 1), battle::BattleConfig()));
    toFight(model);
    const float W = model.geometry().screenWidth;
    BattleUnit* unit = model.deckUnit(0);
    model.tapUnitPanel(0);
    float last = model.m_cameraX;
    // Ends when the unit leaves the forward mode, at the latest after 2000 steps. The mode check
    // below then tells a real arrival at the enemy base from a run that only hit the limit.
    for (int i = 0; i < 2000 && unit->m_mode == battle::kModeForward; ++i) {
        model.step();
        EXPECT_GE(model.m_cameraX, last);  // never back within a wave
        last = model.m_cameraX;
    }
    EXPECT_EQ(unit->m_mode, battle::kModeAttack);
    // It stopped following once the enemy base stood within 0.35 W of the front.
    EXPECT_LT(model.m_enemyBase->m_x - model.m_cameraX, 0.35f * W + 1.0f);
    EXPECT_GE(model.m_playerBase->m_x, model.geometry().wd(0.03f));
}

TEST(BattleDash, DoubleTapWithinTwentyFramesLocks) {
    // 20 frames between the two touches is the last gap that locks, and 21 is the first that does
    // not. Each gap gets its own model, so no touch is carried over.
    for (int gap : {20, 21}) {
        BattleModel model;
        ASSERT_TRUE(model.init(battle_test::stage(1, {}, 1), battle::BattleConfig()));
        // The battle has not started, so this touch must do nothing.
        model.dashTouchDown();  // stopped: nothing
        EXPECT_FALSE(model.m_isDash);
        toFight(model);
        model.dashTouchDown();
        model.dashTouchUp();
        for (int i = 0; i < gap; ++i) model.step();
        model.dashTouchDown();
        model.dashTouchUp();
        // Both touches are already released here, so only the lock can keep the dash on. With a
        // gap of 21 there is no lock and the speed is back at 1.
        EXPECT_EQ(model.m_dashLocked, gap == 20) << gap;
        EXPECT_EQ(model.m_isDash, gap == 20) << gap;
        EXPECT_FLOAT_EQ(model.timeScale(), gap == 20 ? 2.0f : 1.0f);
        if (gap == 20) {
            model.dashTouchDown();  // the next touch unlocks
            EXPECT_FALSE(model.m_isDash);
            EXPECT_FALSE(model.m_dashLocked);
        }
    }
}

TEST(BattleFaults, DefeatIsReportedOnceAndStopsTheFrameStep) {
    std::vector<battle::EnemyPopInfo> schedule;
    // Six strong enemies 0.2 s apart reach a weak base nearly together, so several can be striking
    // around the frame in which it falls. That is the case in which a defeat could be reported
    // more than once.
    for (int i = 0; i < 6; ++i) schedule.push_back(battle_test::pop(901, 1, 0.2f * static_cast<float>(i)));
    auto stage = battle_test::stage(1, schedule, 1);
    stage.enemies[1].attack = 400;
    stage.enemies[1].moveSpeed = 200;
    stage.playerBaseHp = 900;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    std::vector<battle::BattleEvent> events;
    for (int i = 0; i < 60 * 60 && !model.isOver(); ++i) {
        model.step();
        auto e = model.takeEvents();
        events.insert(events.end(), e.begin(), e.end());
    }
    ASSERT_EQ(model.phase(), BattlePhase::Defeat);
    EXPECT_EQ(model.m_playerBaseHp, 0);
    // The positions are kept at the moment of defeat and compared after 300 more steps. The
    // comparison goes by index, so it also needs the enemy list to stay as it is once the battle
    // is over.
    std::vector<float> xs;
    for (const auto& u : model.m_enemies) xs.push_back(u->m_x);
    for (int i = 0; i < 300; ++i) {
        model.step();
        auto e = model.takeEvents();
        events.insert(events.end(), e.begin(), e.end());
    }
    // The list covers the fight and the 300 steps after it, so a repeated report would show here
    // even if it came late.
    EXPECT_EQ(countEvents(events, BattleEventType::Defeat), 1);
    EXPECT_EQ(countEvents(events, BattleEventType::BattleEnd), 1);
    EXPECT_EQ(countEvents(events, BattleEventType::Victory), 0);
    for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_FLOAT_EQ(model.m_enemies[i]->m_x, xs[i]);
    EXPECT_FALSE(model.tapUnitPanel(0));
}

TEST(BattleFaults, UnitsLeavingInOneFrameAreAllHandled) {
    auto stage = battle_test::stage(1, {}, 3);
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    toFight(model);
    for (int s = 0; s < 3; ++s) model.tapUnitPanel(s);
    model.step();
    // All three fall before the same step. A loop that removes units while it walks the list could
    // pass over the neighbour of a removed one. The single entry left is the player base.
    for (int s = 0; s < 3; ++s) model.deckUnit(s)->m_hp = 0;
    runUntil(model, [&] { return model.m_fieldUnits.size() == 1; }, 10);
    EXPECT_EQ(model.m_fieldUnits.size(), 1u);
    for (int s = 0; s < 3; ++s) EXPECT_TRUE(model.deckUnit(s)->m_isStandby);
}

TEST(BattleFaults, ResumedUnitsPayTheirLevelsAtTheRightCost) {
    auto stage = battle_test::stage(3, {}, 2);
    stage.resume.present = true;
    stage.resume.wave = 2;
    stage.resume.vq = 777;
    stage.resume.vqLevel = 3;
    stage.resume.enemyBaseHp = 2000;
    stage.resume.playerBaseHp = 4000;
    stage.resume.onField = {true, false, false, false, false};
    // Slot 1 has level 5 stored but is not on the field, so its level must not be used: it stays
    // at level 1.
    stage.resume.level = {3, 5, 1, 1, 1};
    stage.resume.form = {0, 0, 1, 1, 1};
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    EXPECT_EQ(model.m_wave, 2);
    EXPECT_EQ(model.m_vq, 777);
    toFight(model);
    BattleUnit* unit = model.deckUnit(0);
    EXPECT_EQ(model.m_fieldUnits.size(), 2u);
    EXPECT_EQ(unit->m_level, 3);
    EXPECT_EQ(unit->m_form, 0);
    EXPECT_EQ(unit->m_cost, 300);  // 3 × 500 / 5
    EXPECT_EQ(model.deckUnit(1)->m_level, 1);
    // Paid for, slot 0 would have cost 500 for the sortie and 100 + 200 for two levels, 800 in all
    // and more than the 777 there are. The energy is unchanged, so the return is free, and no
    // party bonus is added to a stored value.
    EXPECT_EQ(model.m_vq, 777);
    EXPECT_EQ(model.m_vqLevel, 3);
    EXPECT_EQ(model.m_enemyBaseHp, 2000);
    EXPECT_EQ(model.m_playerBaseHp, 4000);
}

// Five units stored at level 30 (their level-ups together far dearer than
// any energy) all come back at level 30: stored levels cost nothing.
TEST(BattleFaults, ResumedUnitsComeBackAtTheirStoredLevelsHoweverDear) {
    auto stage = battle_test::stage(3, {}, 5);
    stage.resume.present = true;
    stage.resume.wave = 2;
    stage.resume.vq = 100;
    stage.resume.onField = {true, true, true, true, true};
    // From level 1 to 30 one unit costs 100 × (1 + 2 + ... + 29) = 43500, so five cost 217500,
    // over twice the energy limit of 99999. If the levels were paid for, no amount of stored
    // energy could bring them all back.
    stage.resume.level = {30, 30, 30, 30, 30};
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    toFight(model);
    for (int s = 0; s < 5; ++s) EXPECT_EQ(model.deckUnit(s)->m_level, 30) << "slot " << s;
    EXPECT_EQ(model.m_vq, 100);
}

namespace {

// Builds a row whose rates and coefficients are all 100, so the rows of a test differ only in
// type, id, quantity and category.
battle::QuestThingRow dropRow(const char* type, int id, int qMin, int qMax, int category = 0) {
    battle::QuestThingRow row;
    row.thingType = type;
    row.thingId = id;
    row.quantityMin = qMin;
    row.quantityMax = qMax;
    row.dropRateMin = 100;
    row.dropRateMax = 100;
    row.quantityCoefficient = 100;
    row.dropRateCoefficient = 100;
    row.hasCoefficient = true;
    row.itemCategory = category;
    return row;
}

}  // namespace

// A resume file is the device's: its pools and got items keep only what the
// quest's rows can drop, each at most what its row can give.
TEST(BattleFaults, ARestoredDropPoolKeepsOnlyWhatTheQuestCanDrop) {
    auto stage = battle_test::stage(3, {}, 1);
    stage.field.questThings = {dropRow("Currency", 2, 10, 20), dropRow("Item", 4001, 1, 2, 1),
                               dropRow("Card", 1001, 1, 1), dropRow("Rune", 2001, 1, 3)};
    stage.resume.present = true;
    stage.resume.wave = 2;
    stage.field.poolsRestored = true;
    // One entry for each case: id 1 has no row and goes, 15 of id 2 lies within its 10 to 20 and
    // stays, and 500 of id 4001 is cut down to 3.
    stage.field.dropPool = {{1, 999999.0f}, {2, 15.0f}, {4001, 500.0f}};
    // Each pool is held against the rows of its own kind. Card 9999 has no Card row and goes. The
    // weapon pool ends up empty, because no row of this quest gives a weapon.
    stage.field.cardPool = {{1001, 1}, {9999, 99}};
    stage.field.chipPool = {{2001, 2}};
    stage.field.weaponPool = {{3001, 5}};
    stage.field.gotItems = {{2, 123}, {1, 999999}, {4001, 900}};
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    EXPECT_EQ(model.m_dropPool, (std::map<int, float>{{2, 15.0f}, {4001, 3.0f}}));
    EXPECT_EQ(model.m_cardPool, (std::map<int, int>{{1001, 1}}));
    EXPECT_EQ(model.m_chipPool, (std::map<int, int>{{2001, 2}}));
    EXPECT_TRUE(model.m_weaponPool.empty());
    EXPECT_EQ(model.m_gotItems, (std::map<int, int>{{2, 123}, {4001, 3}}));
    // The got items go into the next wave-start save as they stand.
    EXPECT_EQ(model.resumeSnapshot().gotItems, model.m_gotItems);
}

TEST(BattleFaults, StoredWaveBeyondTheQuestIsClampedAndUnitsValuesToo) {
    // Wave 9 of a quest with two waves becomes wave 2, level 4000000 becomes 30 and form 7 becomes
    // 1. Each value is brought to the end of its range, and the battle still starts.
    auto stage = battle_test::stage(2, {}, 1);
    stage.resume.present = true;
    stage.resume.wave = 9;
    stage.resume.onField = {true, false, false, false, false};
    stage.resume.level = {4000000, 1, 1, 1, 1};
    stage.resume.form = {7, 1, 1, 1, 1};
    stage.resume.enemyBaseHp = 1;  // below the floor of wave 2's start
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    EXPECT_EQ(model.m_wave, 2);
    toFight(model);
    EXPECT_EQ(model.deckUnit(0)->m_level, 30);
    EXPECT_EQ(model.deckUnit(0)->m_form, 1);
    EXPECT_EQ(model.m_enemyBaseHp, 1);  // wave 2 of 2 has the floor 0: the stored 1 is kept
}

// A stored enemy base is held between the floor the wave starts above and
// its maximum (3000 over three waves: wave 2 runs above 1000).
TEST(BattleFaults, StoredEnemyBaseHitPointsStayBetweenTheWavesFloorAndTheMaximum) {
    // The floor of wave 2 is 3000 × (3 - 2) / 3 = 1000. 1 and 999 are raised to it, 5000 is
    // lowered to 3000, and 1500 and the maximum itself pass unchanged.
    struct Case {
        int stored, expected;
    } cases[] = {{1, 1000}, {999, 1000}, {1500, 1500}, {3000, 3000}, {5000, 3000}};
    for (const Case& c : cases) {
        auto stage = battle_test::stage(3, {}, 1);
        stage.enemyBaseHp = 3000;
        stage.resume.present = true;
        stage.resume.wave = 2;
        stage.resume.enemyBaseHp = c.stored;
        BattleModel model;
        ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
        toFight(model);
        EXPECT_EQ(model.m_enemyBaseHp, c.expected) << c.stored;
    }
}

// Level-ups waiting for the next sortie (weapon skills 127 and 128) are not
// lost when the unit falls and retreats.
TEST(BattleGrowth, PendingLevelUpsWaitThroughARetreat) {
    auto stage = battle_test::stage(1, {}, 1);
    stage.playerSp = 5000;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    toFight(model);
    BattleUnit* unit = model.deckUnit(0);
    ASSERT_TRUE(model.tapUnitPanel(0));
    // Leaves one level-up waiting while the unit is on the field. It must not be used up by the
    // fall, so after the retreat the unit is at level 1 with the count still 1. The next sortie
    // turns it into level 2 and sets the count to 0.
    unit->setPowerUp();
    unit->m_hp = 0;
    runUntil(model, [&] { return unit->m_isStandby; }, 600);
    ASSERT_TRUE(unit->m_isStandby);
    EXPECT_EQ(unit->m_powerUpCount, 1);
    EXPECT_EQ(unit->m_level, 1);
    ASSERT_TRUE(model.tapUnitPanel(0));
    EXPECT_EQ(unit->m_level, 2);
    EXPECT_EQ(unit->m_powerUpCount, 0);
}

TEST(BattleErrors, AStageWithoutWavesOrPartyIsAnErrorState) {
    BattleModel a;
    auto noWaves = battle_test::stage(1, {});
    noWaves.waves.clear();
    // init reports a missing part of the stage by returning false, and a later step on such a
    // model must do no harm.
    EXPECT_FALSE(a.init(noWaves, battle::BattleConfig()));
    EXPECT_EQ(a.phase(), BattlePhase::Error);
    a.step();  // does nothing
    BattleModel b;
    auto noParty = battle_test::stage(1, {}, 0);
    EXPECT_FALSE(b.init(noParty, battle::BattleConfig()));
    EXPECT_FALSE(b.errorText().empty());
    // A schedule row whose enemy is unknown ends in the error state, not a crash.
    BattleModel c;
    // The schedule keeps its row while the enemy table is emptied. init still accepts the stage,
    // so the error only appears once the battle runs, which is why this case is stepped and the
    // two above are not.
    auto broken = battle_test::stage(1, {battle_test::pop(901, 1, 0.0f)});
    broken.enemies.clear();
    ASSERT_TRUE(c.init(broken, battle::BattleConfig()));
    runUntil(c, [&] { return c.phase() == BattlePhase::Error; }, 1000);
    EXPECT_EQ(c.phase(), BattlePhase::Error);
}

namespace {

// One standing enemy of many hit points in front of the enemy base.
battle::BattleStage oneTough(bool boss) {
    // A boss uses enemy record 2 and a common enemy record 1. The loop below edits all records, so
    // the same values hold for either choice.
    auto stage = battle_test::stage(1, {battle_test::pop(901, boss ? 2 : 1, 0.0f, boss)}, 3);
    for (auto& e : stage.enemies) {
        e.second.lifePoint = 1000000;
        e.second.moveSpeed = 0;
        e.second.reach = 150;
        e.second.toughness = 100000;
    }
    if (boss) {
        battle::BossRecord b;
        b.enemyId = 2;
        b.berserkId = 2;
        b.pierceAttackPoint = 500;
        b.pierceAttackRate = 100.0f;  // every swing pierces
        // Twice the ordinary reach of 150, so a test can place units that only the pierce should
        // reach.
        b.pierceAttackReach = 300;
        stage.bosses[2] = b;
    }
    stage.playerSp = 5000;
    return stage;
}

}  // namespace

TEST(BattleBoss, EntranceWarningRowAndAPierceThatHitsEveryoneInReach) {
    BattleModel model;
    ASSERT_TRUE(model.init(oneTough(true), battle::BattleConfig()));
    toFight(model);
    ASSERT_EQ(enemiesOnField(model), 1);
    BattleUnit* boss = model.m_enemies[1].get();
    EXPECT_EQ(boss->m_isBoss, 1);
    EXPECT_FLOAT_EQ(boss->m_y, model.geometry().ht(0.35f));
    EXPECT_FLOAT_EQ(boss->m_scale, 2.0f * 0.5f);  // no size roll
    EXPECT_EQ(boss->m_form, 0);                   // robot form in a normal battle
    EXPECT_TRUE(model.m_isBossWarning);
    // The schedule's clock is read during the warning and again 30 frames later. It must stand
    // still, so that enemies due later do not come early because of the boss's entrance.
    float popClock = model.m_popClock;
    for (int i = 0; i < 30; ++i) model.step();
    EXPECT_FLOAT_EQ(model.m_popClock, popClock);  // the fight waits for the warning
    runUntil(model, [&] { return !model.m_isBossWarning; }, 400);
    EXPECT_FALSE(model.m_isBossWarning);
    for (int s = 0; s < 3; ++s) {
        ASSERT_TRUE(model.tapUnitPanel(s));
        BattleUnit* u = model.deckUnit(s);
        // 190 lies between the boss's ordinary reach of 150 and its pierce reach of 300.
        // Invincible, and without speed or reach in both forms, the units stay there and neither
        // die nor strike before the pierce comes.
        u->m_x = boss->m_x - 190.0f;
        u->m_isInvincible = 1;
        u->m_statuses[0].moveSpeed = u->m_statuses[1].moveSpeed = 0;
        u->m_statuses[0].reach = u->m_statuses[1].reach = 0;
    }
    // Throws away the events of the entrance and the sorties, so the loop below sees only what
    // happens from here on.
    model.takeEvents();
    std::vector<int> hitByPierce;
    bool pierced = false;
    for (int i = 0; i < 240 && !pierced; ++i) {
        model.step();
        for (const auto& e : model.takeEvents()) {
            // value2 of 1 marks the swing as a pierce. The flag is set while the events are read
            // in order, so only hits that follow the swing are collected. The outer loop ends
            // after that step, and no later swing can add to the count.
            if (e.type == BattleEventType::Swing && e.unitId == boss->m_enemyUniqueId && e.value2 == 1) pierced = true;
            if (pierced && e.type == BattleEventType::UnitHit && e.otherId == boss->m_enemyUniqueId)
                hitByPierce.push_back(e.unitId);
        }
    }
    ASSERT_TRUE(pierced);
    EXPECT_EQ(hitByPierce.size(), 3u);  // attack limit 1, yet all three in reach
    EXPECT_FALSE(boss->m_isPierce);     // cleared after the swing
}

TEST(BattleSwings, AnAttackLimitOfTwoHitsTheTwoNearest) {
    std::vector<battle::EnemyPopInfo> schedule;
    for (int i = 0; i < 3; ++i) schedule.push_back(battle_test::pop(901, 1, 0.0f));
    auto stage = battle_test::stage(1, schedule, 1);
    stage.enemies[1].moveSpeed = 0;
    stage.enemies[1].reach = 0;
    stage.enemies[1].lifePoint = 100000;
    // A sortie starts in vehicle form, so the limit and the reach are set on the vehicle side of
    // the card.
    stage.party[0].card.vehicle.attackLimit = 2;
    stage.party[0].card.vehicle.reach = 400.0f;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    toFight(model);
    for (int i = 0; i < 3; ++i) model.step();
    ASSERT_EQ(enemiesOnField(model), 3);
    // Farthest first in the array: the swing must still pick the nearest two.
    const float x0 = model.geometry().wd(0.3f);
    // The list holds the enemies at 300, 200 and 100 beyond x0. A swing that took the first two
    // entries in reach would hit the wrong pair.
    model.m_enemies[1]->m_x = x0 + 300.0f;
    model.m_enemies[2]->m_x = x0 + 200.0f;
    model.m_enemies[3]->m_x = x0 + 100.0f;
    model.takeEvents();
    // Sent from x0 - 100: the enemies are in reach at once and the first
    // swing comes with the sortie.
    battle::BattleUnit* unit = model.deckUnit(0);
    // A unit enters at the player base's x, so the base has to be moved before the tap. The
    // distances are then 200, 300 and 400, all within the reach of 400.
    model.m_playerBase->m_x = x0 - 100.0f;
    ASSERT_TRUE(model.tapUnitPanel(0));
    EXPECT_EQ(unit->m_mode, battle::kModeAttack);
    std::vector<int> hit;
    for (const auto& e : model.takeEvents())
        if (e.type == BattleEventType::UnitHit) hit.push_back(e.unitId);
    ASSERT_EQ(hit.size(), 2u);
    // The order counts too: the nearest enemy, last in the list, is hit first.
    EXPECT_EQ(hit[0], model.m_enemies[3]->m_enemyUniqueId);
    EXPECT_EQ(hit[1], model.m_enemies[2]->m_enemyUniqueId);
}

TEST(BattleSwings, AnInvincibleBaseIsNotHitAndTheEnemyHoldsItsGround) {
    auto stage = battle_test::stage(1, {battle_test::pop(901, 1, 0.0f)}, 1);
    stage.enemies[1].moveSpeed = 600;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    toFight(model);
    BattleUnit* enemy = model.m_enemies[1].get();
    runUntil(model, [&] { return enemy->m_mode == battle::kModeAttack; }, 600);
    ASSERT_EQ(enemy->m_mode, battle::kModeAttack);
    // 100 s is far more than the 240 frames, 4 s, of the first check, so the protection cannot run
    // out during it.
    model.m_baseInvincibleTime = 100.0f;
    int hp = model.m_playerBaseHp;
    float x = enemy->m_x;
    for (int i = 0; i < 240; ++i) model.step();
    EXPECT_EQ(model.m_playerBaseHp, hp);
    EXPECT_FLOAT_EQ(enemy->m_x, x);
    // The counter-check: with the protection gone, the same 240 frames do cost the base hit
    // points. The unchanged value before was therefore not due to too short a wait.
    model.m_baseInvincibleTime = 0.0f;
    for (int i = 0; i < 240; ++i) model.step();
    EXPECT_LT(model.m_playerBaseHp, hp);
}

TEST(BattleSwings, KnockBackRatioOnePointNinePushesOneStep) {
    auto stage = oneTough(false);
    stage.enemies[1].toughness = 10;
    stage.enemies[1].knockBack = 30;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    toFight(model);
    BattleUnit* enemy = model.m_enemies[1].get();
    // The threshold is a tenth of the maximum, 1000 / 10 = 100. The current hit points are set far
    // higher on their own, so that the blow pushes the enemy and does not kill it.
    enemy->m_maxHp = 1000;  // knock-back at 100 damage in total
    enemy->m_damageTotal = 90;
    enemy->m_hp = 100000;
    // 100 more brings the total to 190: ratio 1.9 → one step of 30.
    battle::PartyMember member = battle_test::member(11);
    // This attacker never enters the field. It is only there so that hitDamage has a unit to work
    // with.
    battle::UnitRef attacker = battle::UnitRef::adopt(new BattleUnit());
    attacker->setParameter(0, member);
    int damage = 0;
    enemy->hitDamage(140, 1, damage, false, 1, attacker.get(), battle::HitContext{1});
    // damage is filled in by the call: of the 140 passed in, 100 arrive. The strength is then (90
    // + 100) / 100 = 1.9.
    EXPECT_EQ(damage, 100);
    EXPECT_FLOAT_EQ(enemy->knockBackStrength(), 1.9f);
}

TEST(BattleRescue, ArrivesAsAVehicleFightsAsARobotAndLeavesWhenItsStayEnds) {
    BattleModel model;
    ASSERT_TRUE(model.init(oneTough(false), battle::BattleConfig()));
    toFight(model);
    battle::UnitRef rescue = battle::UnitRef::adopt(new BattleUnit());
    rescue->setRescueParameter(battle_test::card(40), 0, 0, "", false, false);
    // The rescue must not fall in the fight, so that only the end of its stay can send it away.
    // The enemy's million hit points keep the fight going for as long.
    rescue->m_isInvincible = 1;
    ASSERT_TRUE(model.sorTieChara(rescue.get()));
    EXPECT_EQ(rescue->m_form, 1);
    runUntil(model, [&] { return rescue->m_form == 0; }, 2000);
    ASSERT_EQ(rescue->m_form, 0);  // transformed on reaching the enemy
    EXPECT_FLOAT_EQ(rescue->m_rescueTime, 25.0f);
    // The stay is counted from the transformation and not from the sortie: 25 s × 60 = 1500
    // frames, give or take 3 for the frame in which each change is noticed.
    int frames = runUntil(model, [&] { return rescue->m_mode == battle::kModeBack; }, 2000);
    EXPECT_NEAR(frames, 25 * 60, 3);
    runUntil(model, [&] { return model.m_fieldUnits.size() == 1; }, 2000);
    EXPECT_EQ(model.m_fieldUnits.size(), 1u);  // gone from the field
}

TEST(BattleErrors, HugeMasterValuesDoNotOverflow) {
    auto stage = battle_test::stage(1, {battle_test::pop(901, 1, 0.0f)}, 1);
    // 2000000000 still fits a 32-bit int, whose maximum is 2147483647, but doubling it or adding a
    // percentage does not. The values are spread over hit points, attack, speed, level and cost,
    // so that many of the battle's sums meet them.
    stage.enemies[1].lifePoint = 2000000000;
    stage.enemies[1].attack = 2000000000;
    stage.enemies[1].moveSpeed = 2000000000;
    stage.waves[0][0].level = 2000000000;
    stage.party[0].robotAttack = stage.party[0].vehicleAttack = 2000000000;
    stage.party[0].card.vehicle.moveSpeed = 1e30f;
    stage.party[0].card.vehicle.reach = 1e30f;
    stage.party[0].card.rarityCost = 2000000000;
    stage.playerSp = 99999;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    for (int i = 0; i < 60 * 20 && !model.isOver(); ++i) {
        model.tapUnitPanel(0);
        model.step();
    }
    // There is no result to compare. The test is that the battle starts and that twenty seconds of
    // it, with a tap in each frame, run through to this line.
    SUCCEED();
}

TEST(BattleTransformation, FreeKeepsHitPointsAndLevelAndSwitchesTheStats) {
    auto stage = battle_test::stage(1, {}, 1);
    stage.party[0].robotAttack = 300;
    stage.party[0].vehicleAttack = 100;
    stage.party[0].card.robot.weaponType = 3;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    EXPECT_FALSE(model.transformSlot(0));  // not on the field
    toFight(model);
    ASSERT_TRUE(model.tapUnitPanel(0));
    BattleUnit* unit = model.deckUnit(0);
    model.calcVq(1000);
    // The second tap on a unit in the field is a level-up, paid from the energy added above. The
    // energy is read only after it, so the later comparison shows that the transformation itself
    // is free.
    model.tapUnitPanel(0);
    unit->m_hp = 700;
    int vq = model.m_vq;
    // Level 2 adds a tenth to the base attack: 100 gives 110 as a vehicle and 300 gives 330 as a
    // robot. The level bonus follows the unit into the other form.
    EXPECT_EQ(unit->getAttack(), 110);  // vehicle, level 2
    ASSERT_TRUE(model.transformSlot(0));
    EXPECT_EQ(unit->m_form, 0);
    EXPECT_EQ(unit->m_motion, 6);  // into the robot form
    EXPECT_EQ(unit->getAttack(), 330);
    EXPECT_EQ(unit->weaponTypeNow(), 3);
    EXPECT_EQ(unit->m_hp, 700);
    EXPECT_EQ(unit->m_level, 2);
    EXPECT_EQ(model.m_vq, vq);
    ASSERT_TRUE(model.transformSlot(0));
    EXPECT_EQ(unit->m_form, 1);
    EXPECT_EQ(unit->m_motion, 17);  // into the vehicle form
    // A left swipe walks it back.
    ASSERT_TRUE(model.orderBack(0));
    // No step has run since the order. The mode changes with the call itself, and orderForward
    // turns it round in the same way.
    EXPECT_EQ(unit->m_mode, battle::kModeBack);
    ASSERT_TRUE(model.orderForward(0));
    EXPECT_EQ(unit->m_mode, battle::kModeForward);
}

TEST(BattleRaid, RaidsRunTheirOwnFrameStepAgainstTheClock) {
    for (int category : {6, 1}) {
        auto stage = battle_test::stage(1, {}, 1);
        stage.questCategoryId = category;
        BattleModel model;
        ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
        std::vector<std::string> trace;
        // The trace collects the names of the parts that a frame step runs. One fight step is
        // enough to see which of the two clocks is used, and it must never be both.
        model.setTrace(&trace);
        toFight(model);
        model.step();
        bool raidClock = std::find(trace.begin(), trace.end(), "raidClock") != trace.end();
        bool hudClock = std::find(trace.begin(), trace.end(), "hudClock") != trace.end();
        EXPECT_EQ(raidClock, category == 6);
        EXPECT_EQ(hudClock, category != 6);
    }
    auto stage = battle_test::stage(1, {}, 1);
    stage.questCategoryId = 6;
    stage.playerSp = 0;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    EXPECT_FLOAT_EQ(model.m_transitTime, 60.0f);
    toFight(model);
    // 30 a second: half a unit a frame, whole units only, the fraction carried.
    model.m_raidVqIncome = 30;
    int vq = model.m_vq;
    model.step();
    EXPECT_EQ(model.m_vq, vq);
    model.step();
    EXPECT_EQ(model.m_vq, vq + 1);
    for (int i = 0; i < 58; ++i) model.step();
    EXPECT_EQ(model.m_vq, vq + 30);
    // The raid ends as a victory when its time runs out.
    runUntil(model, [&] { return model.isOver(); }, 60 * 70);
    EXPECT_EQ(model.phase(), BattlePhase::Victory);
    EXPECT_FLOAT_EQ(model.m_transitTime, 0.0f);
}

TEST(BattleRaid, TheBasesOfARaidDoNotFall) {
    auto stage = battle_test::stage(1, {battle_test::pop(901, 1, 0.0f)}, 1);
    stage.questCategoryId = 6;
    stage.enemies[1].attack = 5000;
    stage.enemies[1].moveSpeed = 400;
    // One hit of 5000 would bring down a base of 100 in an ordinary battle, so the untouched base
    // below shows that a raid takes points instead.
    stage.playerBaseHp = 100;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    toFight(model);
    model.m_raidPoints = 1000;
    // Stops at the first step that shows a loss, so just one hit is counted: 1000 - 1000 / 10 =
    // 900.
    runUntil(model, [&] { return model.m_raidPoints < 1000; }, 60 * 30);
    EXPECT_EQ(model.m_raidPoints, 900);  // a tenth taken by the hit
    EXPECT_EQ(model.m_playerBaseHp, 100);
    EXPECT_NE(model.phase(), BattlePhase::Defeat);
}

// An enemy killed by a party unit's swing plays its death motion once the
// hit lands (after the swing's hit delay), and leaves after twice the delay.
TEST(BattleSwings, ASwingKillPlaysTheDeathMotionAfterTheHitDelay) {
    auto stage = standingEnemies(1);
    stage.playerSp = 5000;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    toFight(model);
    ASSERT_TRUE(model.tapUnitPanel(0));
    runUntil(model, [&] { return enemiesOnField(model) == 1; }, 600);
    ASSERT_EQ(enemiesOnField(model), 1);
    BattleUnit* enemy = model.m_enemies.back().get();
    // With one hit point left, the first swing that hits is the one that kills.
    enemy->m_hp = 1;
    float delay = 0.0f;
    runUntil(model, [&] {
        // pendingEvents lets the test look at the events without taking them. The delay is read
        // from the death event in the frame of the swing, before the hit has landed.
        for (const auto& e : model.pendingEvents())
            if (e.type == BattleEventType::EnemyDied) {
                delay = e.delay;
                return true;
            }
        return false;
    }, 60 * 60);
    ASSERT_GT(delay, 0.0f);
    ASSERT_LT(enemy->m_hp, 1);
    // The hit points are gone already while the motion is still the old one: the result is settled
    // at the swing and only the picture waits.
    EXPECT_NE(enemy->m_motion, battle::kMotionDeath);  // the swing has not landed yet
    // The delay is in seconds, and the added half rounds it to the nearest whole frame. One step
    // more makes sure that the hit has landed, and the unit can still be read because it leaves
    // only after twice the delay.
    const int frames = static_cast<int>(delay * 60.0f + 0.5f);
    for (int i = 0; i < frames + 1; ++i) model.step();
    EXPECT_EQ(enemy->m_motion, battle::kMotionDeath);  // vehicle form, not mirrored
    EXPECT_TRUE(enemy->m_motionLoop);
}
