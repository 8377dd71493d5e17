// The battlefield's extras over hand-built stages: fever (bonus zone and
// boxes) and jamming with their rolls, the energy cube and the tornado, the
// drop roll and payout, rescue calls and the free own unit, the raid's own
// steps, the tutorial's hooks, and a replay of a battle holding all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "battle/BattleTestSupport.h"

using battle::BattleEventType;
using battle::BattleModel;
using battle::BattlePhase;
using battle::BattleUnit;
using battle_test::runUntil;

namespace {

// Only reads the batch it is given, so a test can take the events once and then ask for several
// types from the same vector.
int countEvents(const std::vector<battle::BattleEvent>& events, BattleEventType type) {
    return static_cast<int>(
        std::count_if(events.begin(), events.end(), [type](const battle::BattleEvent& e) { return e.type == type; }));
}

// Steps and gathers the events.
std::vector<battle::BattleEvent> stepFor(BattleModel& model, int frames) {
    // The result is in frame order because each step's events are appended before the next step
    // runs. They have been taken from the model by then, so a caller must look for them in the
    // return value and not in a later takeEvents call.
    std::vector<battle::BattleEvent> all;
    for (int i = 0; i < frames; ++i) {
        model.step();
        auto events = model.takeEvents();
        all.insert(all.end(), events.begin(), events.end());
    }
    return all;
}

// Runs the battle up to the Fight phase, giving up after 2000 frames. The ASSERT leaves only this
// helper, not the calling test, so after a timeout the test goes on and fails at its own later
// checks.
void toFight(BattleModel& model) {
    runUntil(model, [&] { return model.phase() == BattlePhase::Fight; }, 2000);
    ASSERT_EQ(model.phase(), BattlePhase::Fight);
}

// A long lane (the enemy base three screens away) with enemies that stand
// where they pop: the rolls are not blocked by the base being near.
battle::BattleStage longLane(int enemies = 0, int category = 1) {
    // Every scheduled enemy is a plain card 901 with enemy record 1 and delay 0, so all of them
    // pop as soon as the wave starts. Tests that need walking enemies raise moveSpeed again on the
    // returned stage before init.
    std::vector<battle::EnemyPopInfo> schedule;
    for (int i = 0; i < enemies; ++i) schedule.push_back(battle_test::pop(901, 1, 0.0f));
    auto stage = battle_test::stage(1, schedule, 3);
    stage.cards[901] = battle_test::card(901);
    stage.enemies[1] = battle_test::enemy(1);
    stage.enemies[1].moveSpeed = 0;
    stage.enemies[1].reach = 0;
    stage.enemyBaseDistance = 3.0f;
    stage.questCategoryId = category;
    // The drop payout is spread over this count, so it must match the number of enemies for the
    // amounts to add up. An empty lane still passes 1; longLane(4) passes 4.
    stage.questEnemyCount = std::max(1, enemies);
    return stage;
}

// Ids start at 100, so k = 0 gives "100" and k = 19 gives "119", the two ends the rescue test
// looks for. Even k are friends, odd k are not. All share card 40, which addCandidates puts in the
// stage.
battle::RescueCandidateRecord candidate(int k) {
    battle::RescueCandidateRecord r;
    r.playerId = std::to_string(100 + k);
    r.name = "player" + std::to_string(k);
    r.cardId = 40;
    r.level = 5;
    r.isFriend = k % 2 == 0;
    return r;
}

// Changes the stage in place and has to run before init. Twenty is the smallest count that enables
// the rescue button, which is why most callers pass 20.
void addCandidates(battle::BattleStage& stage, int n) {
    stage.cards[40] = battle_test::card(40);
    for (int k = 0; k < n; ++k) stage.field.rescueCandidates.push_back(candidate(k));
}

// Builds one drop row. The "max" columns are the span of a random addition, not an upper limit: 10
// and 1 mean 10 + randInt(1) = 10, which makes the roll certain. A negative qc stands for a row
// without coefficients, while 0 would still count as having one.
battle::QuestThingRow thing(const char* type, int id, int qMin, int qMax, int rMin, int rMax, int qc, int rc,
                            int category = 0) {
    battle::QuestThingRow row;
    row.thingType = type;
    row.thingId = id;
    row.quantityMin = qMin;
    row.quantityMax = qMax;
    row.dropRateMin = rMin;
    row.dropRateMax = rMax;
    row.hasCoefficient = qc >= 0;
    row.quantityCoefficient = qc;
    row.dropRateCoefficient = rc;
    row.itemCategory = category;
    return row;
}

}  // namespace

// ---- fever and jamming ----

TEST(BattleFever, RollsStartAtSeventeenSecondsAndHappenOnce) {
    auto stage = longLane();
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    // Both rates are overwritten after init so that the outcome rests on timing alone: at 100 the
    // fever roll succeeds, and at 0 no jamming can start first and block it.
    model.m_feverRate = 100;
    model.m_jammingRate = 0;
    toFight(model);
    ASSERT_TRUE(model.tapUnitPanel(0));
    int fever = -1;
    for (int frame = 0; frame < 60 * 60 && fever < 0; ++frame) {
        model.step();
        for (const auto& e : model.takeEvents())
            if (e.type == BattleEventType::FeverStart) fever = model.frameCount();
    }
    // The first roll 17 s after the set-up plus a delay of 0..6 s.
    ASSERT_GT(fever, 0);
    // In frames at 60 a second the window is 1020 to 1381: 17 s with no delay up to 23 s with the
    // longest, plus one frame of slack for the step that reports it.
    EXPECT_GE(fever, 17 * 60);
    EXPECT_LE(fever, 23 * 60 + 1);
    EXPECT_TRUE(model.m_isFever);
    EXPECT_TRUE(model.m_isEffectPaused);
    // The rate is still 100 during this further minute, so a second roll would show up as another
    // FeverStart. The minute is also long enough for the running fever to end by itself.
    auto later = stepFor(model, 60 * 60);
    EXPECT_EQ(countEvents(later, BattleEventType::FeverStart), 0);
    EXPECT_EQ(countEvents(later, BattleEventType::FeverEnd), 1);
    EXPECT_FALSE(model.m_isFever);
}

TEST(BattleFever, NoRollSucceedsWhileTheBaseIsNearOrInTheTutorialOrAfterTheFirstBoss) {
    // Each case breaks one condition and leaves the others favourable, so a start in a failing
    // case points straight at the rule that was lost.
    struct Case {
        const char* name;
        float distance;
        bool tutorial;
        bool boss;
    } cases[] = {
        {"base near", 0.9f, false, false},
        {"tutorial", 3.0f, true, false},
        {"first boss", 3.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stage = longLane();
        stage.enemyBaseDistance = c.distance;
        if (c.boss) {
            // Replaces the whole first wave with a single boss at delay 0, so it has appeared well
            // before the first roll at 17 s.
            stage.waves[0] = {battle_test::pop(901, 1, 0.0f, true)};
            stage.questEnemyCount = 1;
        }
        battle::BattleConfig config;
        config.tutorial = c.tutorial;
        BattleModel model;
        ASSERT_TRUE(model.init(stage, config));
        // With both rates at 100 a roll that is allowed succeeds, so the zero counts below come
        // from the blocking condition and not from bad luck.
        model.m_feverRate = model.m_jammingRate = 100;
        toFight(model);
        model.tapUnitPanel(0);
        // Forty seconds go past the latest moment of the first roll, 23 s, so the roll has had its
        // chance.
        auto events = stepFor(model, 60 * 40);
        EXPECT_EQ(countEvents(events, BattleEventType::FeverStart), 0);
        EXPECT_EQ(countEvents(events, BattleEventType::JammingStart), 0);
    }
}

TEST(BattleFever, AJammingBlocksTheFeverAndTheReverse) {
    for (bool feverFirst : {true, false}) {
        BattleModel model;
        ASSERT_TRUE(model.init(longLane(), battle::BattleConfig()));
        toFight(model);
        model.tapUnitPanel(0);
        // The rates are certain here too; the flag of the other effect is the one thing left that
        // can stop the roll.
        model.m_feverRate = model.m_jammingRate = 100;
        if (feverFirst)
            model.m_isFever = true;
        else
            model.m_isJamming = true;
        // An effect pause could also hold the check back, so it is cleared to leave the fever or
        // jamming flag as the cause.
        model.m_isEffectPaused = false;
        // The opposite check is called directly instead of waiting for its 17 s timer. The active
        // effect is just a flag set by hand, so no start event of its own gets into the batch.
        if (feverFirst)
            model.doCheckJamming();
        else
            model.doCheckFever();
        auto events = model.takeEvents();
        EXPECT_EQ(countEvents(events, BattleEventType::JammingStart), 0);
        EXPECT_EQ(countEvents(events, BattleEventType::FeverStart), 0);
    }
}

TEST(BattleFever, TheZoneRewardsAVehicleOnceAndNeitherRobotsNorRescuers) {
    auto stage = longLane();
    // onRescue needs twenty candidates, even though this test calls a single one.
    addCandidates(stage, 20);
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    toFight(model);
    model.m_goldPerEnemy = 7;
    ASSERT_TRUE(model.tapUnitPanel(0));
    ASSERT_TRUE(model.tapUnitPanel(1));
    ASSERT_TRUE(model.onRescue());
    BattleUnit* vehicle = model.deckUnit(0);
    BattleUnit* robot = model.deckUnit(1);
    BattleUnit* rescuer = model.calledRescuers().front().get();
    // Form 0 is the robot and 1 the vehicle. Writing the field directly skips transformChara, so
    // no energy is spent and no transformation motion runs.
    robot->m_form = 0;
    model.startBonusZone();
    // 0.6 s is 36 frames, so 40 steps are enough for the zone to be visible while nearly all of
    // its 10 s are left.
    stepFor(model, 40);  // shown after 0.6 s
    ASSERT_TRUE(model.m_zone.visible);
    // Put all three inside the zone (screen point = x - base x + 3 % W).
    for (BattleUnit* u : {vehicle, robot, rescuer}) {
        // The screen formula solved for x. With a zone at 300, a base at 50 and a width of 1000, x
        // = 300 + 50 - 30 = 320, which maps back to 320 - 50 + 30 = 300.
        u->m_x = model.m_zone.x + model.m_playerBase->m_x - 0.03f * model.geometry().screenWidth;
        u->m_y = model.m_zone.y;
        u->m_mode = battle::kModeWait;
    }
    // Energy and cost are read before the step that pays the reward, because the checks below
    // compare against them.
    int vq = model.m_vq;
    int cost = vehicle->m_cost;
    model.step();
    auto events = model.takeEvents();
    // All three units stand on the same point, so exactly one reward shows that form and rescue
    // status decide, not position. This has to be an ASSERT: the search below dereferences its
    // result without testing it for end().
    ASSERT_EQ(countEvents(events, BattleEventType::FeverReward), 1);
    auto reward = *std::find_if(events.begin(), events.end(),
                                [](const battle::BattleEvent& e) { return e.type == BattleEventType::FeverReward; });
    EXPECT_EQ(reward.unitId, vehicle->m_enemyUniqueId);
    EXPECT_EQ(reward.value, cost);
    EXPECT_EQ(reward.value2, 7);
    // At least, not equal, so that energy gained from another source in the same frame does not
    // fail the check.
    EXPECT_GE(model.m_vq, vq + cost);
    // Gold is kept in two places that must move together: reward counter 1, and the collected
    // items under currency id 2.
    EXPECT_EQ(model.m_rewards[1], 7);
    auto got = model.m_gotItems.find(2);
    ASSERT_NE(got, model.m_gotItems.end());
    EXPECT_EQ(got->second, 7);
    // Once a zone.
    events = stepFor(model, 30);
    EXPECT_EQ(countEvents(events, BattleEventType::FeverReward), 0);
    // The zone goes 10 s after it was shown and the fever ends.
    events = stepFor(model, 60 * 10);
    EXPECT_EQ(countEvents(events, BattleEventType::FeverEnd), 1);
    EXPECT_FALSE(model.m_zone.exists);
}

TEST(BattleFever, BoxesAreSpacedByTheirCountAndRobotsCollectThem) {
    std::set<int> counts;
    // Walks through seeds until each of the four possible box counts has turned up, so the spacing
    // rule is checked for every count. The limit of 39 seeds keeps the loop finite if one count
    // can no longer occur.
    for (uint64_t seed = 1; seed < 40 && counts.size() < 4; ++seed) {
        battle::BattleConfig config;
        config.seed = seed;
        BattleModel model;
        ASSERT_TRUE(model.init(longLane(), config));
        toFight(model);
        model.startBonusBox();
        const auto& boxes = model.bonusBoxes();
        int n = static_cast<int>(boxes.size());
        ASSERT_GE(n, 2);
        ASSERT_LE(n, 5);
        counts.insert(n);
        // Offsets are measured from the first box, whose own place may vary. 500 / n is a
        // whole-number division done before multiplying, so with three boxes they are 0, 166 and
        // 332, not 333.
        for (int i = 1; i < n; ++i)
            EXPECT_FLOAT_EQ(boxes[static_cast<std::size_t>(i)].x - boxes[0].x,
                            model.geometry().scaled(static_cast<float>((500 / n) * i)));
    }
    EXPECT_EQ(counts.size(), 4u);  // 2..5 boxes: 250, 166, 125, 100 apart

    battle::BattleConfig config;
    BattleModel model;
    auto stage = longLane();
    addCandidates(stage, 20);
    ASSERT_TRUE(model.init(stage, config));
    toFight(model);
    model.m_goldPerEnemy = 3;
    ASSERT_TRUE(model.tapUnitPanel(0));
    ASSERT_TRUE(model.onRescue());
    BattleUnit* vehicle = model.deckUnit(0);
    BattleUnit* rescuer = model.calledRescuers().front().get();
    // Here the rescuer is the robot and the deck unit stays a vehicle. That also shows that a
    // rescuer, which the zone refuses, may collect boxes.
    rescuer->m_form = 0;
    model.startBonusBox();
    stepFor(model, 60);  // the boxes have fallen
    ASSERT_FALSE(model.bonusBoxes().empty());
    // Kept as a copy, because a box that is taken leaves the list during the step below.
    const battle::BonusBox box = model.bonusBoxes().front();
    // Both units are put on the same box, so their form is the one difference that can decide who
    // takes it.
    for (BattleUnit* u : {vehicle, rescuer}) {
        u->m_x = box.x;
        u->m_y = box.y;
        u->m_mode = battle::kModeWait;
    }
    std::size_t before = model.bonusBoxes().size();
    int gold = model.m_rewards[1];
    model.step();
    auto events = model.takeEvents();
    // The rescuer in robot form takes the box; the vehicle does not.
    int takenCount = countEvents(events, BattleEventType::BonusBoxTaken);
    // A single step may take more than one box, so the later checks scale with the count: two
    // boxes taken means two fewer in the list and 2 x 3 = 6 gold.
    ASSERT_GE(takenCount, 1);
    EXPECT_EQ(model.bonusBoxes().size(), before - static_cast<std::size_t>(takenCount));
    EXPECT_EQ(model.m_rewards[1], gold + 3 * takenCount);
    for (const auto& e : events)
        if (e.type == BattleEventType::BonusBoxTaken) EXPECT_EQ(e.unitId, rescuer->m_enemyUniqueId);
    auto taken = *std::find_if(events.begin(), events.end(),
                               [](const battle::BattleEvent& e) { return e.type == BattleEventType::BonusBoxTaken; });
    EXPECT_EQ(taken.unitId, rescuer->m_enemyUniqueId);
}

TEST(BattleJamming, TheThreeKindsForceTransformKnockDownOrLockForThirtySeconds) {
    // kind 0: vehicles pay their cost in energy and become robots, robots are knocked down;
    // kind 1 the reverse; kind 2 locks transformation for 30 s.
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        BattleModel model;
        ASSERT_TRUE(model.init(longLane(), battle::BattleConfig()));
        toFight(model);
        ASSERT_TRUE(model.tapUnitPanel(0));
        ASSERT_TRUE(model.tapUnitPanel(1));
        BattleUnit* vehicle = model.deckUnit(0);
        BattleUnit* robot = model.deckUnit(1);
        // Goes through the real transformation so that the unit is a proper robot before the
        // jamming. The energy is read further down, after this step, so its price does not distort
        // the comparison.
        model.transformChara(robot);
        ASSERT_EQ(robot->m_form, 0);
        int found = -1;
        // Looks for a seed whose first draw modulo 3 is the wanted kind and gives the same seed to
        // the field's generator. This works as long as jamming() takes its kind from the first
        // draw after seeding; any draw placed in between would select another kind.
        for (long seed = 1; seed < 60 && found != kind; ++seed) {
            engine::Random probe;
            probe.seed(seed);
            found = static_cast<int>(probe.next() % 3);
            if (found == kind) model.m_fieldRandom.seed(seed);
        }
        ASSERT_EQ(found, kind);
        int vq = model.m_vq;
        int vehicleCost = vehicle->m_cost, robotCost = robot->m_cost;
        model.jamming();
        EXPECT_TRUE(model.m_isJamming);
        EXPECT_TRUE(model.m_isEffectPaused);
        // The jamming takes effect 3 s after it starts. These 182 frames reach just past that, so
        // the effects are checked while still fresh.
        auto events = stepFor(model, 3 * 60 + 2);
        ASSERT_EQ(countEvents(events, BattleEventType::JammingApplied), 1);
        EXPECT_FALSE(model.m_isEffectPaused);
        if (kind == 0) {
            EXPECT_EQ(vehicle->m_form, 0);
            EXPECT_EQ(robot->m_form, 0);
            // Robot motions lie one full set after the vehicle motions, so a knocked-down robot
            // shows the death motion plus kMotionsPerSet and a knocked-down vehicle the plain one.
            EXPECT_EQ(robot->m_motion, battle::kMotionDeath + battle::kMotionsPerSet);
            EXPECT_GE(model.m_vq, vq + vehicleCost);
            // Kinds 0 and 1 are over as soon as they have been applied. Kind 2 keeps the jamming
            // flag up for as long as its lock lasts.
            EXPECT_FALSE(model.m_isJamming);
        } else if (kind == 1) {
            EXPECT_EQ(vehicle->m_form, 1);
            EXPECT_EQ(vehicle->m_motion, battle::kMotionDeath);
            EXPECT_EQ(robot->m_form, 1);
            EXPECT_GE(model.m_vq, vq + robotCost);
            EXPECT_FALSE(model.m_isJamming);
            stepFor(model, 31);  // 0.5 s later the knocked-down unit walks again
            EXPECT_NE(vehicle->m_motion, battle::kMotionDeath);
        } else {
            EXPECT_TRUE(model.m_isTransformLockedAll);
            EXPECT_TRUE(model.m_isTransformLocked[0]);
            EXPECT_TRUE(model.m_isTransformLocked[1]);
            // One paralysis event for each of the two units sent out. The lock flag is kept per
            // slot as well as for the whole party, and both must be released later.
            EXPECT_EQ(countEvents(events, BattleEventType::JammingParalysis), 2);
            stepFor(model, 30 * 60);
            EXPECT_FALSE(model.m_isTransformLockedAll);
            EXPECT_FALSE(model.m_isTransformLocked[0]);
            EXPECT_FALSE(model.m_isJamming);
        }
    }
}

// ---- items ----

TEST(BattleItems, TheCubeAddsItsEnergyOnceAndTheTornadoFiresOnTheNextFrame) {
    // The expected gains fit start energy x (1.5 + 1.1 x continues) with the fraction cut: 1000 x
    // 1.5 = 1500, 1000 x 2.6 = 2600, and 999 x 3.7 = 3696.3, which gives 3696.
    struct Case {
        int continues;
        int startVq;
        int expected;
    } cases[] = {{0, 1000, 1500}, {1, 1000, 2600}, {2, 999, 3696}};
    for (const Case& c : cases) {
        auto stage = longLane();
        stage.field.cubeCount = 2;
        // The party is cut down to one member without an energy bonus so that the start energy
        // equals playerSp exactly; the ASSERT further down confirms it before the gain is
        // computed.
        stage.party = {};
        stage.party[0] = battle_test::member(11);
        stage.party[0].vqBonus = 0;
        stage.playerSp = c.startVq;
        BattleModel model;
        ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
        model.m_continueCount = c.continues;
        toFight(model);
        ASSERT_EQ(model.m_startVq, c.startVq);
        int vq = model.m_vq;
        model.onClickItem1();
        // Energy is capped at 99999, so the expectation has to apply the same cap.
        EXPECT_EQ(model.m_vq, std::min(99999, vq + c.expected));
        EXPECT_EQ(model.m_cubeCount, 1);
        EXPECT_FALSE(model.isCubeUsable());  // one a battle
        // One cube is still held, so it is the once-a-battle rule that refuses this second press,
        // not an empty stock.
        model.onClickItem1();
        EXPECT_EQ(model.m_cubeCount, 1);
        EXPECT_EQ(model.resumeSnapshot().cubeCount, 1);
        // The snapshot stores the used state next to the count. With the count alone, a resumed
        // battle would find one cube left and allow a second use.
        EXPECT_FALSE(model.resumeSnapshot().cubeUsable);
    }
    auto stage = longLane(3);
    stage.field.tornadoCount = 1;
    // The tornado part needs enemies that move and a base close by, the opposite of what longLane
    // sets up.
    stage.enemyBaseDistance = 1.0f;
    stage.enemies[1].moveSpeed = 30;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    toFight(model);
    stepFor(model, 3 * 60);  // the enemies pop and walk a while
    // The press comes while the fight is stopped, and the step follows after it has been released.
    // The count staying at 1 shows that a refused press is dropped and not kept for later.
    model.m_isStopped = true;
    model.onClickItem2();  // refused while stopped
    model.m_isStopped = false;
    model.step();
    EXPECT_EQ(model.m_tornadoCount, 1);
    // An accepted press only records the request; the stock is reduced and the start event sent by
    // the next step.
    model.onClickItem2();
    EXPECT_EQ(model.m_tornadoCount, 1);  // counted by the next frame
    std::vector<float> before;
    // Positions are stored in list order with the base left out. The comparison after the storm
    // walks the list in the same way, so it relies on no enemy joining or leaving in between.
    for (const auto& e : model.m_enemies)
        if (!e->isBase()) before.push_back(e->m_x);
    auto events = stepFor(model, 1);
    EXPECT_EQ(model.m_tornadoCount, 0);
    EXPECT_EQ(countEvents(events, BattleEventType::TornadoStart), 1);
    EXPECT_EQ(model.m_seSet, 9);
    // The wind blows for 3 s; two more frames make sure its end event is in this batch.
    events = stepFor(model, 60 * 3 + 2);
    EXPECT_EQ(countEvents(events, BattleEventType::TornadoEnd), 1);
    // Every enemy the wind passed was pushed towards the enemy base.
    std::size_t i = 0;
    for (const auto& e : model.m_enemies) {
        if (e->isBase()) continue;
        EXPECT_GT(e->m_x, before[i++]);
    }
    float x = 0;
    // With no wind blowing the function reports false, so its out parameter must not be used then.
    EXPECT_FALSE(model.tornadoFront(x));
}

// ---- drops ----

TEST(BattleDrops, TenGoldOverFourKillsPaysTwoThreeTwoThree) {
    auto stage = longLane(4);
    stage.questEnemyCount = 4;
    // Base values and spans are chosen so that no chance is left: quantity 10 with span 1, rate
    // 100 with span 1, both coefficients 100.
    stage.field.questThings = {thing("Currency", 2, 10, 1, 100, 1, 100, 100)};
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    // quantity = 10 + randInt(1) = 10; rate = 100 + randInt(1) = 100: it drops.
    ASSERT_EQ(model.m_dropPool.count(2), 1u);
    EXPECT_FLOAT_EQ(model.m_dropPool[2], 10.0f);
    toFight(model);
    stepFor(model, 10);
    // 10 / 4 = 2.5, held as a whole number, gives 2. Paying just this amount for each kill would
    // lose 2 of the 10 gold, so the payout below has to carry the fractions.
    EXPECT_EQ(model.m_goldPerEnemy, 2);
    std::vector<int> paid;
    // Loops over a copy of the list that holds its own references, so the units stay valid and the
    // loop undisturbed whatever the drop calculation does to m_enemies.
    for (const auto& e : std::vector<battle::UnitRef>(model.m_enemies.begin(), model.m_enemies.end())) {
        if (e->isBase()) continue;
        auto drops = model.calcDropItem(e.get());
        paid.push_back(drops.count(2) ? drops[2] : 0);
    }
    // The shares follow the running total cut to whole numbers: 2.5, 5, 7.5 and 10 become 2, 5, 7
    // and 10, and the differences are 2, 3, 2, 3. Together they make up exactly the 10 gold
    // rolled.
    EXPECT_EQ(paid, (std::vector<int>{2, 3, 2, 3}));
}

// The limits are hard at 100. A quantity coefficient of 99 drops nothing, although 5 x 0.99 would
// still leave more than 4, and a rate of 99 fails where 100 succeeds. The type and the id or item
// category must also be ones the battle knows.
TEST(BattleDrops, TheRollNeedsACoefficientRowNonZeroFactorsAndARateOfAHundred) {
    struct Case {
        const char* name;
        battle::QuestThingRow row;
        bool drops;
    } cases[] = {
        {"no coefficient row", thing("Currency", 2, 5, 1, 100, 1, -1, 0), false},
        {"quantity coefficient below 100", thing("Currency", 2, 5, 1, 100, 1, 99, 100), false},
        {"rate below 100", thing("Currency", 2, 5, 1, 99, 1, 100, 100), false},
        {"gold", thing("Currency", 2, 5, 1, 100, 1, 100, 100), true},
        {"currency id outside 1..5", thing("Currency", 6, 5, 1, 100, 1, 100, 100), false},
        {"parts item", thing("Item", 4001, 1, 1, 100, 1, 100, 100, 4), true},
        {"item of no battle category", thing("Item", 7001, 1, 1, 100, 1, 100, 100, 0), false},
        {"weapon", thing("Passiveskill", 3001, 1, 1, 100, 1, 100, 100), true},
        {"force chip", thing("Rune", 2001, 1, 1, 100, 1, 100, 100), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stage = longLane(1);
        stage.field.questThings = {c.row};
        BattleModel model;
        ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
        // No case uses a card, so the card pool is left out of the sum. A row lands in a single
        // pool, which makes the total 0 or 1.
        std::size_t n = model.m_dropPool.size() + model.m_weaponPool.size() + model.m_chipPool.size();
        EXPECT_EQ(n, c.drops ? 1u : 0u);
    }
    // A card whose rate times coefficient is 0 drops only on a roll of 0.
    int dropped = 0;
    // A card can still drop at rate 0 if its roll is 0, so one run proves nothing. 300 seeds are
    // played, and the limit below allows two lucky ones; as the seeds are fixed, the result is the
    // same on every run.
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        auto stage = longLane(1);
        stage.field.questThings = {thing("Card", 1001, 1, 1, 0, 0, 100, 100)};
        battle::BattleConfig config;
        config.seed = seed;
        BattleModel model;
        ASSERT_TRUE(model.init(stage, config));
        dropped += static_cast<int>(model.m_cardPool.size());
    }
    EXPECT_LE(dropped, 2);
}

TEST(BattleDrops, WeaponBonusesRaiseThePayoutAndKillsFillCountersAndGotItems) {
    auto stage = longLane(2);
    // With two kills each pays half of the pools: 10 gold gives 5 and 4 parts give 2, before any
    // bonus.
    stage.questEnemyCount = 2;
    stage.field.questThings = {thing("Currency", 2, 10, 1, 100, 1, 100, 100),
                               thing("Item", 4001, 4, 1, 100, 1, 100, 100, 4)};
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    toFight(model);
    ASSERT_TRUE(model.tapUnitPanel(0));
    ASSERT_TRUE(model.tapUnitPanel(1));
    // Bonuses are stored by item id and added across the units on the field, then to a base of 1:
    // 1 + 0.2 + 0.3 = 1.5 for id 2. An id without an entry, such as 4001, keeps the neutral factor
    // 1.
    model.deckUnit(0)->m_dropBonus[2] = battle::dropUpInfo{0.2f, 0.0f};
    model.deckUnit(1)->m_dropBonus[2] = battle::dropUpInfo{0.3f, 0.0f};
    EXPECT_FLOAT_EQ(model.getDropBonus(2), 1.5f);
    EXPECT_FLOAT_EQ(model.getDropBonus(4001), 1.0f);
    stepFor(model, 5);
    BattleUnit* enemy = nullptr;
    for (const auto& e : model.m_enemies)
        if (!e->isBase()) enemy = e.get();
    ASSERT_NE(enemy, nullptr);
    // One kill pays 5 x 1.5 = 7.5 gold, cut to 7, and 2 x 1.0 = 2 parts. The collected items are
    // kept by item id, the reward counters by a small index: 1 for gold, 2 for parts.
    model.dropItem(enemy);
    auto events = model.takeEvents();
    // 5 gold x 1.5 = 7, 2 parts.
    EXPECT_EQ(model.m_gotItems[2], 7);
    EXPECT_EQ(model.m_gotItems[4001], 2);
    EXPECT_EQ(model.m_rewards[1], 7);
    EXPECT_EQ(model.m_rewards[2], 2);
    int icons = 0;
    for (const auto& e : events) {
        if (e.type != BattleEventType::DropIcons) continue;
        ++icons;
        if (e.value == static_cast<int>(battle::DropKind::ZeltCoin)) EXPECT_EQ(e.value2, 7);
        if (e.value == static_cast<int>(battle::DropKind::Parts)) EXPECT_EQ(e.value2, 2);
        if (e.value == static_cast<int>(battle::DropKind::Vy)) EXPECT_EQ(e.value2, enemy->m_vqBonus);
    }
    // The third icon is the energy for the kill, which appears although the quest lists no such
    // drop; its amount is the enemy's own bonus.
    EXPECT_EQ(icons, 3);
    EXPECT_STREQ(BattleModel::dropKindName(battle::DropKind::ZeltCoin), "zelt_coin");
}

// ---- rescue ----

TEST(BattleRescue, CallsCostMoreEachTimeAndNeedTwentyCandidates) {
    EXPECT_EQ(BattleModel::rescueCost(0), 0);
    // The price of a call is 150 x the calls already made, so the first is free and the twentieth
    // costs 150 x 19 = 2850.
    EXPECT_EQ(BattleModel::rescueCost(1), 150);
    EXPECT_EQ(BattleModel::rescueCost(19), 2850);
    // Both sides of the limit: with 19 candidates the list is still filled, but the button stays
    // off.
    for (int n : {19, 20}) {
        auto stage = longLane();
        addCandidates(stage, n);
        BattleModel model;
        ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
        EXPECT_EQ(model.isRescueEnabled(), n == 20);
        EXPECT_EQ(model.rescueCandidates().size(), static_cast<std::size_t>(n));
    }
    auto stage = longLane();
    addCandidates(stage, 20);
    // A rescuer without a cost of its own leaves the price of the call as the sole change in
    // energy. No frame runs inside the loop below, so no income disturbs the differences either.
    stage.cards[40].rarityCost = 0;
    stage.playerSp = 99999;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    toFight(model);
    model.calcVq(99999);
    int spent = 0;
    for (int i = 0; i < 20; ++i) {
        int vq = model.m_vq;
        ASSERT_TRUE(model.onRescue()) << i;
        spent += vq - model.m_vq;
        EXPECT_EQ(vq - model.m_vq, 150 * i);
    }
    // The prices sum to 150 x (0 + 1 + ... + 19) = 150 x 190 = 28500, well within the energy
    // given, so no call in the loop fails for lack of it.
    EXPECT_EQ(spent, 150 * 190);
    EXPECT_EQ(model.m_rescueCount, 20);
    EXPECT_FALSE(model.onRescue());  // a twenty-first press does nothing
    // The ids come back in the order of the calls, which here is the order of the candidate list.
    auto ids = model.setFriendIds();
    ASSERT_EQ(ids.size(), 20u);
    EXPECT_EQ(ids.front(), "100");
    EXPECT_EQ(ids.back(), "119");
    const BattleUnit* first = model.calledRescuers().front().get();
    EXPECT_EQ(first->m_name, "player0");
    EXPECT_TRUE(first->m_isFriendRescue);
    EXPECT_TRUE(first->isRescue());
}

TEST(BattleRescue, ACallTheSortieRefusesTakesNeitherEnergyNorTheCandidate) {
    auto stage = longLane();
    addCandidates(stage, 20);
    stage.cards[40].rarityCost = 500;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    toFight(model);
    // The first call is free, the second costs 150: with 600 the rescuer's
    // own cost of 500 is not left after paying.
    model.calcVq(-99999);
    // calcVq adds to the energy and holds it at 0 from below, so taking 99999 and then adding 500
    // sets it to exactly 500. That is just the rescuer's own cost, enough because the first call
    // is free.
    model.calcVq(500);
    ASSERT_TRUE(model.onRescue());
    model.calcVq(-99999);
    model.calcVq(600);
    // 600 - 150 = 450 is below the rescuer's cost of 500, so the call is refused. The energy, the
    // call count and the list must then stay as they were, or a failed press would raise the next
    // price.
    EXPECT_FALSE(model.onRescue());
    EXPECT_EQ(model.m_vq, 600);
    EXPECT_EQ(model.m_rescueCount, 1);
    EXPECT_EQ(model.calledRescuers().size(), 1u);
    // 650 - 150 = 500 just meets the cost, so the call succeeds. The energy ends at 500, which
    // shows that the rescuer's own cost has to be available but is not deducted.
    model.calcVq(50);
    EXPECT_TRUE(model.onRescue());
    EXPECT_EQ(model.m_vq, 500);
    EXPECT_EQ(model.m_rescueCount, 2);
    // Too little for the call itself: nothing changes either.
    model.calcVq(-99999);
    // The third call costs 2 x 150 = 300, so 299 is one short.
    model.calcVq(299);
    EXPECT_FALSE(model.onRescue());
    EXPECT_EQ(model.m_vq, 299);
}

TEST(BattleRescue, TheOwnUnitsRarityDrawAndItsFreeSortieEachWave) {
    struct Case {
        int owned;
        long roll;
        int rarity;
    } cases[] = {{90, 0, 5}, {90, 1, 4}, {90, 7, 3}, {90, 99, 2}, {90, 599, 1}, {90, 600, 0},
                 {45, 299, 1}, {45, 300, 0}, {0, 0, 0}};
    // A lower roll gives a higher rarity, and 0 means that no unit comes. The limit for rarity 1
    // grows with the number of units owned: 45 give 300, 90 give 600, and 9000 give the 60000 used
    // below. Owning none never draws.
    for (const Case& c : cases) EXPECT_EQ(BattleModel::ownRescueRarity(c.owned, c.roll), c.rarity) << c.owned << " " << c.roll;

    // 9000 units: every roll below 60000 (all of them) gives at least rarity 1.
    auto stage = battle_test::stage(2, {}, 1);
    stage.cards[41] = battle_test::card(41);
    stage.field.ownUnitCount = 9000;
    // One unit for each rarity from 1 to 5, so whichever rarity is drawn there is a unit to send.
    for (int r = 1; r <= 5; ++r) stage.field.ownUnits.push_back(battle::OwnUnitRecord{41, 3, r});
    stage.playerSp = 0;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    auto events = stepFor(model, 6 * 60);
    ASSERT_EQ(countEvents(events, BattleEventType::OwnRescue), 1);
    int own = 0;
    for (const auto& u : model.m_fieldUnits)
        if (u->m_isOwnRescue) ++own;
    EXPECT_EQ(own, 1);
    EXPECT_EQ(model.m_vq, model.m_startVq);  // free
    // The own unit is not a rescue call: it leaves the call count alone, so the player's first
    // call stays free, and it is missing from the list of called rescuers.
    EXPECT_EQ(model.m_rescueCount, 0);
    EXPECT_TRUE(model.calledRescuers().empty());
}

// ---- raid ----

TEST(BattleRaid, IncomeByRarityIntroAndPoints) {
    // Category 6 is what turns this stage into a raid. The single pop is flagged as the boss,
    // whose entrance drives the intro.
    auto stage = battle_test::stage(1, {battle_test::pop(901, 1, 0.0f, true)}, 5);
    stage.questCategoryId = 6;
    for (auto& m : stage.party) {
        m.card.rarity = 5;
        m.vqBonus = 100;
    }
    stage.enemies[1].moveSpeed = 30;  // the boss walks (at 80 while the intro runs)
    stage.enemies[1].reach = 0;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    EXPECT_TRUE(model.m_isRaidIntro);
    // The wave starts about 5 s after the set-up. Two frames more also catch the boss being set,
    // but not yet its entrance, so the intro still refuses a sortie.
    auto events = stepFor(model, 5 * 60 + 2);
    ASSERT_EQ(countEvents(events, BattleEventType::RaidWaveStart), 1);
    EXPECT_EQ(model.m_raidVqIncome, 12);  // int(600) / 50
    EXPECT_EQ(model.phase(), BattlePhase::Fight);
    // The boss pops, is set up and enters; no sortie meanwhile.
    EXPECT_EQ(countEvents(events, BattleEventType::RaidBossSet), 1);
    EXPECT_FALSE(model.tapUnitPanel(0));
    // 7.6 s covers the entrance from beginning to end. The same tap that was refused before must
    // then succeed.
    events = stepFor(model, static_cast<int>(7.6f * 60));
    EXPECT_EQ(countEvents(events, BattleEventType::RaidEntrance), 1);
    EXPECT_EQ(countEvents(events, BattleEventType::RaidEntranceEnd), 1);
    EXPECT_FALSE(model.m_isRaidIntro);
    EXPECT_TRUE(model.tapUnitPanel(0));
    // The next raid wave adds the previous income: (12 + 600) / 50 = 12.
    model.setNextRaid();
    EXPECT_EQ(model.m_raidVqIncome, 12);
}

TEST(BattleRaid, AResumedRaidBringsItsUnitsBackAndTheOwnRescueJoinsTheFirstWave) {
    auto stage = battle_test::stage(2, {battle_test::pop(901, 1, 0.0f, true)}, 3);
    stage.questCategoryId = 6;
    // The resume data is indexed by deck slot. Slots 0 and 2 were on the field, so just those
    // return, each with its saved level and form.
    stage.resume.present = true;
    stage.resume.wave = 2;
    stage.resume.vq = 700;
    stage.resume.onField = {true, false, true, false, false};
    stage.resume.level = {3, 1, 2, 1, 1};
    stage.resume.form = {0, 1, 1, 1, 1};
    stage.resume.time = 42.0f;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    stepFor(model, 5 * 60 + 2);
    ASSERT_EQ(model.m_wave, 2);
    EXPECT_TRUE(model.m_isRaidIntro);  // the boss has not entered yet
    EXPECT_EQ(model.m_fieldUnits.size(), 3u);
    EXPECT_EQ(model.deckUnit(0)->m_level, 3);
    EXPECT_EQ(model.deckUnit(0)->m_form, 0);
    EXPECT_EQ(model.deckUnit(2)->m_level, 2);
    // Exactly the saved 700: the returning units are not charged for a second time.
    EXPECT_EQ(model.m_vq, 700);
    // About 5 s have been stepped, yet the clock still reads 42, so the wait for the wave is not
    // added to the saved time.
    EXPECT_NEAR(model.m_transitTime, 42.0f, 0.1f);

    auto own = battle_test::stage(1, {battle_test::pop(901, 1, 0.0f, true)}, 1);
    own.questCategoryId = 6;
    own.cards[41] = battle_test::card(41);
    // With 9000 units owned, a rarity of at least 1 is certain. There is one unit of each rarity,
    // so the draw has to produce a sortie.
    own.field.ownUnitCount = 9000;
    own.field.ownUnits = {battle::OwnUnitRecord{41, 1, 1}, battle::OwnUnitRecord{41, 1, 2},
                          battle::OwnUnitRecord{41, 1, 3}, battle::OwnUnitRecord{41, 1, 4},
                          battle::OwnUnitRecord{41, 1, 5}};
    BattleModel raid;
    ASSERT_TRUE(raid.init(own, battle::BattleConfig()));
    auto events = stepFor(raid, 5 * 60 + 2);
    EXPECT_EQ(countEvents(events, BattleEventType::OwnRescue), 1);
}

// While the raid intro runs only enemies in vehicle form walk, at 80 scaled
// units a second whatever their speed; robot-form enemies stand.
TEST(BattleRaid, OnlyVehicleEnemiesWalkDuringTheIntroAtEighty) {
    battle::EnemyPopInfo boss = battle_test::pop(901, 1, 0.0f, true);
    battle::EnemyPopInfo escort = battle_test::pop(902, 2, 0.0f);
    escort.transformType = 2;  // robot form
    // The delay of 0.1 s puts the scout last in the enemy list, which the index lookups below
    // depend on. It shares the escort's records and differs from it in form, so form alone
    // explains any difference in their walk.
    battle::EnemyPopInfo scout = battle_test::pop(902, 2, 0.1f);
    auto stage = battle_test::stage(1, {boss, escort, scout}, 1);
    stage.questCategoryId = 6;
    stage.cards[902] = battle_test::card(902);
    stage.enemies[2] = battle_test::enemy(2);
    // The boss and the others get different speeds, neither of them 80, so using a unit's own
    // speed during the intro would be noticed.
    stage.enemies[1].moveSpeed = 30;
    stage.enemies[2].moveSpeed = 45;
    stage.enemies[1].reach = stage.enemies[2].reach = 0;
    battle::BattleConfig config;
    // A scale other than 1 shows whether the speed is scaled: 80 x 1.5 = 120 units a second, where
    // an unscaled walk would cover 80.
    config.geometry.rate = 1.5f;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, config));
    // A raid has no enemy base on the field: the side holds the three pops.
    runUntil(model, [&] { return model.m_enemies.size() == 3; }, 8 * 60);
    ASSERT_EQ(model.m_enemies.size(), 3u);
    ASSERT_TRUE(model.m_isRaidIntro);
    BattleUnit* b = model.m_enemies[0].get();
    BattleUnit* robot = model.m_enemies[1].get();
    BattleUnit* vehicle = model.m_enemies[2].get();
    ASSERT_TRUE(b->m_isBoss);
    ASSERT_EQ(robot->m_form, 0);
    ASSERT_EQ(vehicle->m_form, 1);
    // One step before measuring, so that the frame in which the last enemy popped is not part of
    // the distance.
    model.step();
    const float bx = b->m_x, rx = robot->m_x, vx = vehicle->m_x;
    for (int i = 0; i < 60; ++i) model.step();
    // The intro must still be running after the measured second, otherwise the distance would mix
    // both speeds.
    ASSERT_TRUE(model.m_isRaidIntro);
    // Enemies walk towards smaller x, hence the old position minus the new one.
    EXPECT_NEAR(bx - b->m_x, 80.0f * 1.5f, 0.5f);
    EXPECT_NEAR(vx - vehicle->m_x, 80.0f * 1.5f, 0.5f);
    EXPECT_FLOAT_EQ(robot->m_x, rx);
    // After the intro every enemy walks at its own speed again.
    runUntil(model, [&] { return !model.m_isRaidIntro; }, 10 * 60);
    ASSERT_FALSE(model.m_isRaidIntro);
    const float rx2 = robot->m_x;
    for (int i = 0; i < 60; ++i) model.step();
    // The robot, which stood still during the intro, now covers 45 x 1.5 = 67.5 units in a second.
    EXPECT_NEAR(rx2 - robot->m_x, 45.0f * 1.5f, 0.5f);
}

// A raid has no enemy base: a party unit with no enemy in reach walks on
// past where a base would stand and never swings at one.
TEST(BattleRaid, PartyUnitsNeitherStopNorSwingWhereABaseWouldStand) {
    battle::EnemyPopInfo boss = battle_test::pop(901, 1, 0.0f, true);
    auto stage = battle_test::stage(1, {boss}, 1);
    stage.questCategoryId = 6;
    stage.enemies[1].moveSpeed = 0;
    stage.enemies[1].reach = 0;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    runUntil(model, [&] { return !model.m_isRaidIntro && model.phase() == BattlePhase::Fight; }, 20 * 60);
    ASSERT_FALSE(model.m_isRaidIntro);
    ASSERT_EQ(model.m_enemies.size(), 1u);
    // The boss stands far beyond the base's place.
    const float baseX = model.m_enemyBase->m_x;
    // In a raid the base object still exists and has a position, but it is not in the enemy list.
    // The boss is moved four screens past that point so that nothing there is within the unit's
    // reach.
    model.m_enemies[0]->m_x = baseX + 4.0f * model.geometry().screenWidth;
    model.calcVq(99999);
    ASSERT_TRUE(model.tapUnitPanel(0));
    BattleUnit* unit = model.deckUnit(0);
    // Starts a fifth of a screen before the base's place and walks until a fifth beyond it, so the
    // whole spot where a swing could happen is crossed.
    unit->m_x = baseX - model.geometry().screenWidth * 0.2f;
    // Throws away earlier events, so the BaseHit count covers this walk alone.
    model.takeEvents();
    std::vector<battle::BattleEvent> events;
    for (int i = 0; i < 60 * 10 && unit->m_x <= baseX + model.geometry().screenWidth * 0.2f; ++i) {
        model.step();
        for (const auto& e : model.takeEvents()) events.push_back(e);
        // An EXPECT keeps the walk going and names each frame in which the unit attacks.
        EXPECT_NE(unit->m_mode, battle::kModeAttack) << "frame " << i;
    }
    // The loop also ends after 10 s, so this check tells a finished crossing from a unit that got
    // stuck.
    EXPECT_GT(unit->m_x, baseX + model.geometry().screenWidth * 0.2f);
    EXPECT_EQ(countEvents(events, BattleEventType::BaseHit), 0);
}

// ---- tutorial hooks ----

// The tutorial's script stages its first wave and pauses the battle before
// the set-up's wave start is due. While it is paused nothing advances (the
// wave start waits too); once it resumes the wave starts with the tutorial's
// empty schedule, not the quest's enemies, so the player cannot lose it.
TEST(BattleTutorialHooks, APausedTutorialBattleStandsStillAndKeepsItsStagedWave) {
    auto stage = longLane(3);
    stage.enemies[1].moveSpeed = 200;  // the quest's enemies would reach the base
    battle::BattleConfig config;
    config.tutorial = true;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, config));
    // Staging and pausing both come before toFight, while the wave start is still pending. That is
    // the order in which a late wave start could overwrite the empty schedule.
    model.initWave1FromTutorial();
    model.pauseFromTutorial();
    const int frames = model.frameCount();
    const battle::BattlePhase phase = model.phase();
    for (int i = 0; i < 60 * 60; ++i) model.step();
    EXPECT_EQ(model.frameCount(), frames) << "a paused battle runs no frame";
    EXPECT_EQ(model.phase(), phase);
    model.resumeFromTutorial();
    toFight(model);
    // At a speed of 200 the three quest enemies would have crossed the lane within this minute, so
    // an untouched base means they never appeared.
    for (int i = 0; i < 60 * 60 && !model.isOver(); ++i) model.step();
    EXPECT_FALSE(model.isOver());
    EXPECT_EQ(model.m_enemies.size(), 1u);  // the enemy base alone
    EXPECT_EQ(model.m_playerBaseHp, model.m_playerBaseMaxHp);
}

TEST(BattleTutorialHooks, TheTutorialBattleCannotBeLostToItsEnemies) {
    // Enemies that walk to the player's base and hit it hard, nobody sent to
    // stop them: outside the tutorial the base falls; under it the base keeps
    // one hit point and the battle goes on.
    for (bool tutorial : {false, true}) {
        SCOPED_TRACE(tutorial ? "tutorial" : "normal battle");
        auto stage = longLane(3);
        stage.enemies[1].moveSpeed = 400;
        stage.enemies[1].reach = 60;
        // One blow of this strength is meant to exceed the base's hit points, so the tutorial's
        // floor is tested by a hit that would otherwise end the battle.
        stage.enemies[1].attack = 100000;
        battle::BattleConfig config;
        config.tutorial = tutorial;
        BattleModel model;
        ASSERT_TRUE(model.init(stage, config));
        toFight(model);
        bool hit = false;
        // Up to three minutes; the normal battle leaves the loop early when its base falls, while
        // the tutorial runs the full time under attack.
        for (int i = 0; i < 60 * 180 && !model.isOver(); ++i) {
            model.step();
            for (const auto& e : model.takeEvents())
                if (e.type == battle::BattleEventType::BaseHit) hit = true;
        }
        // Required in both runs: without it, the tutorial base could have survived simply because
        // nobody reached it.
        EXPECT_TRUE(hit);
        EXPECT_EQ(model.isOver(), !tutorial);
        EXPECT_EQ(model.m_playerBaseHp, tutorial ? 1 : 0);
    }
}

TEST(BattleTutorialHooks, PauseResumeWavesEnemiesAndHitPoints) {
    auto stage = longLane();
    battle::BattleConfig config;
    config.tutorial = true;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, config));
    EXPECT_TRUE(model.isRescueEnabled());  // no candidates, button enabled
    EXPECT_TRUE(model.rescueCandidates().empty());
    toFight(model);
    model.pauseFromTutorial();
    EXPECT_TRUE(model.m_isTutorialPaused);
    // The effect pause is set by hand to show that the tutorial's resume clears it too, besides
    // its own pause.
    model.m_isEffectPaused = true;
    model.resumeFromTutorial();  // the pause menu is not open: only the two flags
    EXPECT_FALSE(model.m_isTutorialPaused);
    EXPECT_FALSE(model.m_isEffectPaused);
    EXPECT_FALSE(model.m_isStopped);
    // Now with the pause menu open: the same call must also undo the stop and the pause that the
    // menu brought.
    model.setPaused(true);
    model.resumeFromTutorial();
    EXPECT_FALSE(model.m_isStopped);
    EXPECT_FALSE(model.m_isPaused);
    // Whatever stopped the fight, the tutorial's resume lets it go on.
    model.m_isStopped = true;
    model.resumeFromTutorial();
    EXPECT_FALSE(model.m_isStopped);
    BattleModel fresh;
    // A battle stands stopped from init until its first wave, and resuming releases even that
    // stop. A script that resumes too early therefore sets the fight going before the wave.
    ASSERT_TRUE(fresh.init(longLane(), config));
    ASSERT_TRUE(fresh.m_isStopped);  // before the first wave
    fresh.resumeFromTutorial();
    EXPECT_FALSE(fresh.m_isStopped);

    model.initWave1FromTutorial();
    EXPECT_EQ(model.m_waveMax, 2);
    // The energy is set to a fixed 5000, whatever was left from the fight before.
    EXPECT_EQ(model.m_vq, 5000);
    EXPECT_TRUE(model.m_enemyPopInfo.empty());

    battle::BattleStage hooks = longLane();
    // The cards and enemy records for the spawning hooks below have to be in the stage before
    // init, since longLane brings just one of each.
    for (int id : {118, 3, 2014}) hooks.cards[id] = battle_test::card(id);
    for (int id : {118, 3, 5012}) hooks.enemies[id] = battle_test::enemy(id);
    BattleModel t;
    ASSERT_TRUE(t.init(hooks, config));
    toFight(t);
    t.createEnemy7FromTutorial();
    // The base takes index 0 and the two new enemies 1 and 2. The next hook adds eight, giving 3 +
    // 8 = 11, and the first of those sits at index 3.
    EXPECT_EQ(t.m_enemies.size(), 3u);
    t.createEnemy8FromTutorial();
    EXPECT_EQ(t.m_enemies.size(), 11u);
    EXPECT_EQ(t.m_enemies[3]->m_form, 1);  // f = 1: vehicle
    EXPECT_EQ(t.m_enemies[4]->m_form, 0);  // f = 2: robot
    t.createEnemy11FromTutorial();
    t.createEnemy12FromTutorial();
    EXPECT_TRUE(t.m_enemies.back()->m_isBoss);
    // The alive count leaves out the base: 2 + 8 from the first two hooks and 2 more from the last
    // two make 12, while the list holds one entry more.
    EXPECT_EQ(t.m_aliveEnemyCount, 12);
    // The two values lie on either side of a whole-number step: 100 is reduced to 1 and 63 to 0.
    // There is no floor of 1, so a weak enemy is left with no hit points at all.
    t.m_enemies[1]->m_hp = 100;
    t.m_enemies[2]->m_hp = 63;
    t.setEnemyHpLowFromTutorial();
    EXPECT_EQ(t.m_enemies[1]->m_hp, 1);
    EXPECT_EQ(t.m_enemies[2]->m_hp, 0);
    t.moveEbaseFromTutorial();
    // The enemy base moves from three screens away to exactly one, measured from the player's
    // base.
    EXPECT_FLOAT_EQ(t.m_enemyBase->m_x, t.m_playerBase->m_x + t.geometry().screenWidth);
    t.deckUnit(0)->setCoolTime(5.0f);
    t.resetCooltimeFromTutorial();
    EXPECT_FLOAT_EQ(t.deckUnit(0)->getCoolTime(), 0.0f);
    // The tutorial's own zone and jamming run even though the rolls never do.
    t.startBonusZoneFromTutorial();
    EXPECT_TRUE(t.m_zone.exists);
    t.jammingFromTutorial();
    EXPECT_TRUE(t.m_isJamming);
}

// ---- replay ----

namespace {
// A battle with a fever, a jamming, a rescue call, both items and drops:
// the hashes once a second and the counts of what happened.
struct Replay {
    // A run that ends early gives a shorter list, so comparing the vectors catches a different
    // length as well as a different state.
    std::vector<uint64_t> hashes;
    int fevers = 0, jammings = 0, rescues = 0, cubes = 0, tornados = 0, drops = 0;
};

// The stage and the player's inputs are fixed, so the seed is the one thing that differs between
// runs. Anything that drew on another source of chance or on real time would break the comparison.
Replay playEverything(uint64_t seed) {
    auto stage = longLane();
    stage.waves[0].clear();
    // Twelve enemies, one every 2 s from 0 to 22 s, so kills and drops are spread over the fight
    // and go on past the first roll at 17 s.
    for (int i = 0; i < 12; ++i) stage.waves[0].push_back(battle_test::pop(901, 1, 2.0f * static_cast<float>(i)));
    stage.enemies[1].moveSpeed = 30;
    stage.enemies[1].reach = 100;
    stage.questEnemyCount = 12;
    stage.field.questThings = {thing("Currency", 2, 60, 30, 100, 50, 100, 100),
                               thing("Item", 4001, 6, 3, 100, 1, 100, 100, 4)};
    stage.field.cubeCount = stage.field.tornadoCount = 1;
    addCandidates(stage, 20);
    stage.playerSp = 3000;
    // More hit points than three units can take away in 90 s, so the battle is not won before all
    // the extras have happened.
    stage.enemyBaseHp = 1000000;
    battle::BattleConfig config;
    config.seed = seed;
    BattleModel model;
    Replay out;
    // A failed init returns empty counts, which the caller's checks for at least one fever and one
    // jamming then report.
    if (!model.init(stage, config)) return out;
    model.m_feverRate = model.m_jammingRate = 100;
    bool sent = false;
    for (int frame = 0; frame < 60 * 90 && !model.isOver(); ++frame) {
        // Read before the step, so the inputs below are tied to the battle's own frame number and
        // not to the loop counter.
        int t = model.frameCount();
        if (model.phase() == BattlePhase::Fight) {
            if (!sent)
                for (int s = 0; s < 3; ++s) model.tapUnitPanel(s);
            sent = true;
            // Each equality holds for one frame, so every input is given once. Frames 480, 600 and
            // 720 all lie before the first possible fever or jamming at 1020, which keeps those
            // effects out of their way.
            if (t == 60 * 8) model.onRescue();
            if (t == 60 * 10) model.onClickItem1();
            if (t == 60 * 12) model.onClickItem2();
        }
        model.step();
        for (const auto& e : model.takeEvents()) {
            // Each comparison is 0 or 1, so adding it counts the matching events.
            out.fevers += e.type == BattleEventType::FeverStart;
            out.jammings += e.type == BattleEventType::JammingStart;
            out.rescues += e.type == BattleEventType::RescueCalled;
            out.cubes += e.type == BattleEventType::CubeUsed;
            out.tornados += e.type == BattleEventType::TornadoStart;
            out.drops += e.type == BattleEventType::DropIcons;
        }
        if (frame % 60 == 0) out.hashes.push_back(model.stateHash());
    }
    return out;
}
}  // namespace

TEST(BattleFieldReplay, ABattleWithEveryExtraReplaysAlike) {
    Replay first = playEverything(7);
    // The counts are checked before the hashes: two equal runs in which nothing special happened
    // would prove little.
    EXPECT_GE(first.fevers, 1);
    EXPECT_GE(first.jammings, 1);
    EXPECT_EQ(first.rescues, 1);
    EXPECT_EQ(first.cubes, 1);
    EXPECT_EQ(first.tornados, 1);
    EXPECT_GT(first.drops, 0);
    Replay again = playEverything(7);
    EXPECT_EQ(first.hashes, again.hashes);
    // Another seed must give other hashes. Otherwise a hash that ignored the state would pass the
    // equality check above.
    Replay other = playEverything(8);
    EXPECT_NE(first.hashes, other.hashes);
}

// The start-up skill hook's buffs on card 169 stay shown (inserted with time
// 0, they must not expire on the next frame's countdown).
TEST(BattleTutorialHooks, TheStartupSkillsBuffsStayShown) {
    auto stage = longLane();
    // The hook works on card 169, so that card is put in slot 0 and sent out before the hook is
    // called.
    stage.party[0] = battle_test::member(169);
    battle::BattleConfig config;
    config.tutorial = true;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, config));
    toFight(model);
    ASSERT_TRUE(model.tapUnitPanel(0));
    model.showStartupSkillFromTutorial();
    ASSERT_EQ(model.startupCutIns().size(), 1u);
    EXPECT_EQ(model.startupCutIns()[0].cardId, 169u);
    // Two seconds take the buffs through many countdowns; one wrongly treated as expired would be
    // gone after the first.
    stepFor(model, 120);
    BattleUnit* unit = model.deckUnit(0);
    for (int element = 1; element <= 5; ++element) {
        // The buff key is 10 x element + 1, so the five elements use 11, 21, 31, 41 and 51 and
        // cannot replace each other.
        const auto it = unit->m_buffs.find(10 * element + 1);
        ASSERT_NE(it, unit->m_buffs.end()) << element;
        EXPECT_TRUE(it->second.shown) << element;
        EXPECT_FLOAT_EQ(it->second.amount, 25.0f) << element;
        EXPECT_EQ(it->second.element, element);
    }
}

// The text under a slot: "VY不足" while the energy is below the unit's cost,
// "ZV不可" while transformation is locked, both alternating every 2 s.
TEST(BattleSlotTexts, VyShortLockedAndBoth) {
    BattleModel model;
    ASSERT_TRUE(model.init(longLane(), battle::BattleConfig()));
    toFight(model);
    model.calcVq(-99999);  // 0 energy against a cost of 500
    // The texts are worked out during a step, so each change of energy or lock needs one before it
    // can be seen.
    model.step();
    EXPECT_TRUE(model.m_isVyShort[0]);
    EXPECT_EQ(model.m_slotText[0], "VY不足");
    EXPECT_EQ(model.m_slotText[4], "");  // no unit in slot 4
    model.m_isTransformLocked[0] = true;
    // The text switches every 120 frames. After 119 the first one still stands, after 121 in all
    // the second has come, and after 242 the first is back.
    stepFor(model, 119);
    EXPECT_EQ(model.m_slotText[0], "VY不足");
    stepFor(model, 2);
    EXPECT_EQ(model.m_slotText[0], "ZV不可");
    stepFor(model, 121);
    EXPECT_EQ(model.m_slotText[0], "VY不足");
    // The comparison is strict: 500 energy against a cost of 500 is enough. With the shortage gone
    // the lock text stands alone and no longer alternates.
    model.calcVq(500);  // exactly the cost: not short
    model.step();
    EXPECT_FALSE(model.m_isVyShort[0]);
    EXPECT_EQ(model.m_slotText[0], "ZV不可");
    model.m_isTransformLocked[0] = false;
    model.step();
    EXPECT_EQ(model.m_slotText[0], "");
}
