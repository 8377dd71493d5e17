// Command skills, buffs and paralysis, team skills and weapon passive skills
// over hand-built stages: the queue and its timing, the cost paid at firing,
// the damage share, stacks, the specials, the healer's swing, gauges and
// marks, the team-skill choice and every weapon skill range.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "battle/BattleTestSupport.h"

using battle::BattleEventType;
using battle::BattleModel;
using battle::BattlePhase;
using battle::BattleUnit;
using battle_test::runUntil;

namespace {

int countEvents(const std::vector<battle::BattleEvent>& events, BattleEventType type) {
    return static_cast<int>(
        std::count_if(events.begin(), events.end(), [type](const battle::BattleEvent& e) { return e.type == type; }));
}

battle::SkillRecord skill(int id, int cost, int damage, float delay = 10.0f, int element = 0) {
    battle::SkillRecord s;
    s.id = id;
    s.name = "skill" + std::to_string(id);
    s.levelLimit = 1;
    s.cost = cost;
    s.damage = s.damageLimit = damage;
    s.delay = delay;
    s.elementIds = element;
    return s;
}

// A party of `partySize` whose units carry skill 501 + slot (cost 300, power
// 1000, delay 10 s), and enemies that stand where they pop without reaching
// anybody (defence 0, so a hit deals its attack).
battle::BattleStage skillStage(int enemies, int partySize = 3, std::vector<int> elements = {}) {
    std::vector<battle::EnemyPopInfo> schedule;
    for (int i = 0; i < enemies; ++i) {
        battle::EnemyPopInfo p = battle_test::pop(901, 1, 0.0f);
        p.attackElements = i < static_cast<int>(elements.size()) ? elements[static_cast<std::size_t>(i)] : 2;
        schedule.push_back(p);
    }
    auto stage = battle_test::stage(1, schedule, partySize);
    stage.enemies[1].moveSpeed = 0;
    stage.enemies[1].reach = 0;
    stage.enemies[1].defense = 0;
    stage.enemies[1].lifePoint = 100000;
    for (int s = 0; s < partySize; ++s) {
        battle::PartyMember& m = stage.party[static_cast<std::size_t>(s)];
        m.card.commandSkillId = 501 + s;
        m.card.skillCost = 300;
        m.card.skillDelay = 10.0f;
        m.skillLevel = 1;
        // The party stands at the base: no swing reaches the enemies.
        m.card.vehicle.reach = m.card.robot.reach = 0.0f;
        m.card.vehicle.moveSpeed = m.card.robot.moveSpeed = 0.0f;
        stage.skills[501 + s] = skill(501 + s, 300, 1000);
    }
    stage.skills[battle::kTutorialTeamSkillId] = skill(battle::kTutorialTeamSkillId, 200, 500, 0.0f);
    return stage;
}

void toFight(BattleModel& model) {
    runUntil(model, [&] { return model.phase() == BattlePhase::Fight; }, 2000);
    ASSERT_EQ(model.phase(), BattlePhase::Fight);
}

// Into the fight with every party unit sent and every enemy popped.
void fieldAll(BattleModel& model, int partySize, int enemies) {
    toFight(model);
    model.calcVq(99999);
    for (int s = 0; s < partySize; ++s) ASSERT_TRUE(model.tapUnitPanel(s));
    runUntil(model, [&] { return static_cast<int>(model.m_enemies.size()) == enemies + 1; }, 600);
    ASSERT_EQ(static_cast<int>(model.m_enemies.size()), enemies + 1);
}

// Steps until an event of the type is seen; answers the events of that frame.
std::vector<battle::BattleEvent> stepUntilEvent(BattleModel& model, BattleEventType type, int limit = 1000) {
    for (int i = 0; i < limit; ++i) {
        model.step();
        auto events = model.takeEvents();
        if (countEvents(events, type) > 0) return events;
    }
    return {};
}

}  // namespace

TEST(BattleSkills, LevelValueFollowsTheLevelLimit) {
    struct Case {
        float low, high;
        int limit, level;
        float expected;
    } cases[] = {
        {100, 400, 5, 1, 100}, {100, 400, 5, 5, 400}, {100, 400, 5, 3, 250},
        {100, 400, 1, 4, 100},  // a limit of 1 reads the low end at every level
        {100, 400, 0, 9, 100}, {1.5f, 3.0f, 4, 2, 2.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(BattleModel::levelValue(c.low, c.high, c.limit, c.level), c.expected)
            << c.low << ".." << c.high << " limit " << c.limit << " level " << c.level;
}

TEST(BattleSkills, FiredSkillRunsQueueCutInFollowUpAndSharesDamage) {
    // Four enemies and the base: a power of 1000 gives 250 a head, plus
    // int(250 x E) to the two enemies of the skill's element.
    auto stage = skillStage(4, 1, {1, 2, 1, 3});
    stage.skills[501].elementIds = 1;
    stage.skills[501].damageRow.present = true;
    stage.skills[501].damageRow.effectValue = 1.5f;
    stage.skills[501].damageRow.effectValueLimit = 1.5f;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    fieldAll(model, 1, 4);
    model.takeEvents();
    BattleUnit* unit = model.deckUnit(0);
    int vq = model.m_vq;
    ASSERT_TRUE(model.execSkill(0));
    // Paid at once; the gauge empties and a second touch is refused.
    EXPECT_EQ(model.m_vq, vq - 300);
    EXPECT_FLOAT_EQ(model.m_skillSlots[0].gauge, 0.0f);
    EXPECT_FALSE(model.execSkill(0));
    model.step();
    auto events = model.takeEvents();
    ASSERT_EQ(countEvents(events, BattleEventType::SkillCutInStart), 1);
    EXPECT_TRUE(model.m_isEffectPaused);
    EXPECT_TRUE(unit->m_motionStopped);
    float clock = model.m_battleTime;
    // The cut-in (2 s) then the follow-up (1.5 s): the battle clock stands still.
    int frames = 0;
    int skillMotion = -1;
    std::vector<battle::BattleEvent> all;
    while (frames < 400) {
        model.step();
        ++frames;
        auto e = model.takeEvents();
        all.insert(all.end(), e.begin(), e.end());
        if (countEvents(e, BattleEventType::SkillCutInEnd)) skillMotion = unit->m_motion;
        if (countEvents(e, BattleEventType::SkillUsed)) break;
    }
    EXPECT_NEAR(frames, 60 * 3.5, 2);
    EXPECT_NEAR(model.m_battleTime, clock, 0.02f);  // one frame runs after the flag clears
    EXPECT_EQ(countEvents(all, BattleEventType::SkillCutInEnd), 1);
    EXPECT_EQ(countEvents(all, BattleEventType::SkillEffect), 1);
    EXPECT_EQ(skillMotion, 7);  // the skill motion of the vehicle form
    std::vector<int> dealt;
    for (const auto& e : all)
        if (e.type == BattleEventType::SkillHit) dealt.push_back(e.value);
    std::sort(dealt.begin(), dealt.end());
    EXPECT_EQ(dealt, (std::vector<int>{250, 250, 250 + 375, 250 + 375}));
    EXPECT_FALSE(model.m_isEffectPaused);
    EXPECT_NEAR(unit->m_coolTime, 10.0f, 0.02f);
    EXPECT_EQ(model.m_vq, vq - 300);  // nothing more charged at the use
    // The gauge refills over the delay.
    for (int i = 0; i < 300; ++i) model.step();
    EXPECT_NEAR(model.m_skillSlots[0].gauge, 50.0f, 1.5f);
}

TEST(BattleSkills, CostIsPaidWhenFiredAndSkillsWaitForTheRunningScene) {
    auto stage = skillStage(1, 3);
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    fieldAll(model, 3, 1);
    // Energy for two skills: two fire, the third is refused in the same frame.
    model.calcVq(-99999);
    model.calcVq(600);
    EXPECT_TRUE(model.execSkill(0));
    EXPECT_TRUE(model.execSkill(1));
    EXPECT_FALSE(model.execSkill(2));
    EXPECT_EQ(model.m_vq, 0);
    // Nothing is left to spend during the cut-in; the two scenes run one after the other.
    model.takeEvents();
    std::vector<int> starts;
    for (int i = 0; i < 60 * 8; ++i) {
        model.step();
        for (const auto& e : model.takeEvents()) {
            if (e.type == BattleEventType::SkillCutInStart) starts.push_back(i);
        }
    }
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_GE(starts[1] - starts[0], 60 * 3.5 - 2);
    EXPECT_GE(model.m_vq, 0);
}

// A skill is paid when fired; when its unit goes down before its turn (a
// boss's delayed swing lands while another skill's scene holds the field)
// the skill is dropped and what was paid for it comes back.
TEST(BattleSkills, ASkillDroppedBeforeItsTurnGivesItsEnergyBack) {
    auto stage = skillStage(1, 3);
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    fieldAll(model, 3, 1);
    model.calcVq(-99999);
    model.calcVq(600);
    ASSERT_TRUE(model.execSkill(0));
    ASSERT_TRUE(model.execSkill(1));
    ASSERT_EQ(model.m_vq, 0);
    model.step();  // the first scene starts; the second waits
    ASSERT_TRUE(model.m_isEffectPaused);
    model.deckUnit(1)->m_hp = 0;
    model.takeEvents();
    std::vector<battle::BattleEvent> seen;
    for (int i = 0; i < 60 * 8; ++i) {
        model.step();
        for (const auto& e : model.takeEvents()) seen.push_back(e);
    }
    EXPECT_EQ(countEvents(seen, BattleEventType::SkillCutInStart), 0);  // the first had started already
    EXPECT_EQ(countEvents(seen, BattleEventType::SkillUsed), 1);
    auto dropped = std::find_if(seen.begin(), seen.end(),
                                [](const battle::BattleEvent& e) { return e.type == BattleEventType::SkillDropped; });
    ASSERT_NE(dropped, seen.end());
    EXPECT_EQ(dropped->value2, 300);
    EXPECT_EQ(model.m_vq, 300);
}

TEST(BattleSkills, ADroppedEntryTakesItsSkillIdAlong) {
    // The tutorial's team skill waits behind a running skill; its unit goes
    // down meanwhile. The next command skill is the unit's own, not 2005.
    auto stage = skillStage(1, 3);
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    fieldAll(model, 3, 1);
    ASSERT_TRUE(model.execSkill(1));
    model.step();
    model.castUniteSkillFromTutorial();
    model.deckUnit(0)->m_hp = 0;
    stepUntilEvent(model, BattleEventType::SkillUsed);
    model.step();
    model.deckUnit(0)->m_hp = 1;
    ASSERT_TRUE(model.execSkill(2));
    auto events = stepUntilEvent(model, BattleEventType::SkillCutInStart);
    auto start = std::find_if(events.begin(), events.end(),
                              [](const battle::BattleEvent& e) { return e.type == BattleEventType::SkillCutInStart; });
    ASSERT_NE(start, events.end());
    EXPECT_EQ(start->value, 503);
    EXPECT_FALSE(start->flag);
}

TEST(BattleSkills, GaugesAndMarksOfEverySlot) {
    auto stage = skillStage(1, 3);
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    fieldAll(model, 3, 1);
    // A rescue unit ahead in the side does not stop the refresh of the slots after it.
    battle::UnitRef rescue = battle::UnitRef::adopt(new BattleUnit());
    rescue->setRescueParameter(battle_test::card(77), 2, 1, "f", false, true);
    model.m_fieldUnits.insert(model.m_fieldUnits.begin() + 1, rescue);
    struct Case {
        int vq;
        bool ready, shortMark;
    } cases[] = {{301, true, false}, {300, false, true}, {299, false, true}};
    for (const Case& c : cases) {
        model.calcVq(-99999);
        model.calcVq(c.vq);
        model.step();
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(model.m_skillSlots[s].readyMark, c.ready) << "vq " << c.vq << " slot " << s;
            EXPECT_EQ(model.m_skillSlots[s].shortMark, c.shortMark) << "vq " << c.vq << " slot " << s;
            EXPECT_EQ(model.m_skillSlots[s].cost, 300);
        }
    }
    // With exactly the cost the skill fires although the ready mark is off.
    model.calcVq(-99999);
    model.calcVq(300);
    model.step();
    EXPECT_TRUE(model.execSkill(2));
    model.step();
    // A cooling slot short of energy shows the third mark; a skill with no
    // delay is full at once.
    stepUntilEvent(model, BattleEventType::SkillUsed);
    model.step();
    EXPECT_TRUE(model.m_skillSlots[2].coolingShortMark);
    EXPECT_FALSE(model.m_skillSlots[2].readyMark);
    model.deckUnit(1)->m_skillDelay = 0.0f;
    model.deckUnit(1)->setCoolTime(5.0f);
    model.step();
    EXPECT_FLOAT_EQ(model.m_skillSlots[1].gauge, 100.0f);
}

TEST(BattleSkills, StatusStacksCapAtFiveAndDebuffsAreNegative) {
    auto stage = skillStage(2, 2);
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    fieldAll(model, 2, 2);
    battle::SkillRecord up = skill(601, 0, 0);
    up.status.present = true;
    up.status.parameterId = 3;
    up.status.target = "player";
    up.status.targetElements = {0};
    up.status.effectValue = up.status.effectValueLimit = 10.0f;
    for (int i = 0; i < 6; ++i) model.useSkillAddStatus(model.deckUnit(0), up);
    const battle::buffInfo& atk = model.deckUnit(1)->m_buffs.at(1);
    EXPECT_EQ(atk.stacks, 5);
    EXPECT_FLOAT_EQ(atk.amount, 50.0f);
    EXPECT_TRUE(atk.shown);
    EXPECT_EQ(model.m_playerBase->m_buffs.count(1), 0u);  // never the base
    // Defence down on the enemies, only those of element 2 ("2" matches, "3" does not).
    battle::SkillRecord down = up;
    down.status.parameterId = 4;
    down.status.target = "enemy";
    down.status.targetElements = {2, 3};
    model.useSkillAddStatus(model.deckUnit(0), down);
    for (const auto& enemy : model.m_enemies) {
        if (enemy->isBase()) {
            EXPECT_TRUE(enemy->m_debuffs.empty());
            continue;
        }
        ASSERT_EQ(enemy->m_debuffs.count(7), 1u);
        EXPECT_FLOAT_EQ(enemy->m_debuffs.at(7).amount, -10.0f);
    }
    // The entries stay past the per-frame countdown and reach the slot display.
    for (int i = 0; i < 130; ++i) model.step();
    EXPECT_TRUE(model.deckUnit(1)->m_buffs.at(1).shown);
    EXPECT_EQ(model.m_slotBuffShown[1].code, 1);
    EXPECT_EQ(model.m_slotBuffShown[1].count, 5);
    // Power-up levels every living unit on the field.
    battle::SkillRecord power = up;
    power.status.parameterId = 12;
    int level = model.deckUnit(0)->m_level;
    model.useSkillAddStatus(model.deckUnit(0), power);
    EXPECT_EQ(model.deckUnit(0)->m_level, level + 1);
    EXPECT_EQ(model.deckUnit(1)->m_level, level + 1);
    // The enemy balloon turns through the names once a second.
    for (int i = 0; i < 130; ++i) model.step();
    EXPECT_EQ(model.m_enemies[1]->m_balloonName, "defense_down");
    EXPECT_STREQ(BattleModel::balloonText("defense_down"), "DEF");
    EXPECT_FALSE(BattleModel::balloonIsUp("defense_down"));
}

TEST(BattleSkills, TheEightSpecials) {
    struct Case {
        int special;
        std::function<void(BattleModel&)> check;
    };
    auto special = [](int id, float value, int time) {
        battle::SkillRecord s = skill(700 + id, 0, 0);
        s.special.present = true;
        s.special.specialId = id;
        s.special.triggerRate = s.special.triggerRateLimit = 0.5f;
        s.special.effectValue = s.special.effectValueLimit = value;
        s.special.effectTime = s.special.effectTimeLimit = time;
        return s;
    };
    std::vector<Case> cases = {
        {2, [](BattleModel& m) {
             for (const auto& e : m.m_enemies)
                 if (!e->isBase()) EXPECT_EQ(e->m_mode, battle::kModeKnockBack);
         }},
        {3, [](BattleModel& m) {
             for (const auto& e : m.m_enemies)
                 if (!e->isBase()) EXPECT_EQ(e->getDefense(), 0);
         }},
        {4, [](BattleModel& m) {
             EXPECT_FLOAT_EQ(m.m_baseInvincibleTime, 3.0f);
             EXPECT_EQ(m.m_playerBase->m_motion, battle::kBaseMotionInvincible);
         }},
        {5, [](BattleModel& m) {
             EXPECT_FLOAT_EQ(m.m_vqSkillTimer, 3.0f);
             EXPECT_FLOAT_EQ(m.getVqGetUpSkill(), 50.0f);
         }},
        {6, [](BattleModel& m) { EXPECT_EQ(m.m_playerBaseHp, 4000 + 50); }},
        {7, [](BattleModel& m) {
             EXPECT_EQ(m.deckUnit(0)->m_hp, 1000);  // capped at the maximum
             EXPECT_EQ(m.deckUnit(1)->m_hp, 550);
         }},
        {8, [](BattleModel& m) {
             EXPECT_EQ(m.m_playerBaseHp, 4050);
             EXPECT_FLOAT_EQ(m.m_baseInvincibleTime, 3.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.special);
        auto stage = skillStage(2, 2);
        stage.enemies[1].toughness = 0;
        BattleModel model;
        ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
        fieldAll(model, 2, 2);
        model.m_playerBaseHp = model.m_playerBase->m_hp = 4000;
        model.deckUnit(0)->m_hp = 980;
        model.deckUnit(1)->m_hp = 500;
        battle::SkillRecord s = special(c.special, 50.0f, 3);
        switch (c.special) {
            case 2: model.useSkillKnockBack(model.deckUnit(0), s); break;
            case 3: model.useSkillArmorPierce(model.deckUnit(0), s); break;
            case 4: model.useSkillBaseInvincible(model.deckUnit(0), s); break;
            case 5: model.setVqGetUpSkill(model.deckUnit(0), s); break;
            case 6: model.useSkillHealBase(model.deckUnit(0), s); break;
            case 7: model.useSkillHeal(model.deckUnit(0), s); break;
            case 8: model.useSkillHealAndInvincible(model.deckUnit(0), s); break;
        }
        c.check(model);
    }
    // The base heal never passes the maximum; the invincibility ends with the base standing again.
    auto stage = skillStage(1, 1);
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    fieldAll(model, 1, 1);
    model.useSkillHealBase(model.deckUnit(0), special(6, 99999.0f, 0));
    EXPECT_EQ(model.m_playerBaseHp, model.m_playerBaseMaxHp);
    model.setBaseInvincible(0.5f);
    model.takeEvents();
    auto events = stepUntilEvent(model, BattleEventType::BaseInvincibleEnd, 60);
    EXPECT_EQ(countEvents(events, BattleEventType::BaseInvincibleEnd), 1);
    EXPECT_EQ(model.m_playerBase->m_motion, battle::kBaseMotionStand);
}

TEST(BattleSkills, ParalysisHoldsOneEnemyAndEndsWithItsEffect) {
    auto stage = skillStage(3, 1);
    stage.enemies[1].moveSpeed = 30;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    fieldAll(model, 1, 3);
    battle::SkillRecord s = skill(801, 0, 0);
    s.special.present = true;
    s.special.specialId = 1;
    s.special.effectTime = s.special.effectTimeLimit = 2;
    model.takeEvents();
    model.useSkillParalysis(model.deckUnit(0), s);
    auto events = model.takeEvents();
    ASSERT_EQ(countEvents(events, BattleEventType::ParalysisStart), 1);
    BattleUnit* target = model.findUnit(events[0].unitId);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->m_isParalysed);
    EXPECT_EQ(target->paralysisSeconds(), 2);
    float x = target->m_x;
    for (int i = 0; i < 60; ++i) model.step();
    EXPECT_FLOAT_EQ(target->m_x, x);  // held where it stood
    EXPECT_EQ(target->paralysisSeconds(), 1);  // the countdown runs down
    // A second paralysis of the same enemy adds its time and a stack.
    model.paralyse(target, 2.0f);
    EXPECT_EQ(target->m_debuffs.at(battle::kBuffParalysis).stacks, 2);
    EXPECT_NEAR(target->m_debuffs.at(battle::kBuffParalysis).time, 3.0f, 0.05f);
    // The first recovery ends every listed paralysis at once, with one end event.
    model.takeEvents();
    events = stepUntilEvent(model, BattleEventType::ParalysisEnd, 120);
    EXPECT_EQ(countEvents(events, BattleEventType::ParalysisEnd), 1);
    EXPECT_FALSE(target->m_isParalysed);
    EXPECT_FALSE(target->isParalysedNow());
    EXPECT_TRUE(model.m_paralysedList.empty());
    for (int i = 0; i < 30; ++i) model.step();
    EXPECT_NE(target->m_x, x);  // walks again
    // No live enemy: nobody is touched.
    model.removeAllEnemy();
    model.takeEvents();
    model.useSkillParalysis(model.deckUnit(0), s);
    EXPECT_EQ(countEvents(model.takeEvents(), BattleEventType::ParalysisStart), 0);
}

TEST(BattleSkills, HealerSwingHealsTheWoundedInReach) {
    auto stage = skillStage(1, 3);
    for (int s = 0; s < 3; ++s) {
        auto& m = stage.party[static_cast<std::size_t>(s)];
        m.card.vehicle.reach = m.card.robot.reach = 300.0f;
    }
    stage.party[0].card.vehicle.weaponType = stage.party[0].card.robot.weaponType = 4;
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    fieldAll(model, 3, 1);
    BattleUnit* healer = model.deckUnit(0);
    BattleUnit* full = model.deckUnit(1);
    BattleUnit* wounded = model.deckUnit(2);
    // Line them up: the healer behind the others, all in its reach.
    healer->m_x = 100.0f;
    full->m_x = wounded->m_x = 200.0f;
    wounded->m_hp = 500;
    model.takeEvents();
    auto events = stepUntilEvent(model, BattleEventType::UnitHealed, 120);
    ASSERT_EQ(countEvents(events, BattleEventType::UnitHealed), 1);
    EXPECT_EQ(full->m_hp, 1000);
    EXPECT_EQ(wounded->m_hp, 500 + healer->getAttack());
}

TEST(BattleSkills, TeamSkillLogWindowAndChoice) {
    battle::SkillLogger log;
    log.add(10.0f, 1);
    log.add(11.5f, 2);
    log.add(12.9f, 3);
    std::map<int, battle::TeamSkillRecord> reqs;
    reqs[2002] = battle::TeamSkillRecord{2002, {{1, 2, 3, 0, 0}}};
    reqs[2001] = battle::TeamSkillRecord{2001, {{1, 2, 0, 0, 0}}};
    reqs[2003] = battle::TeamSkillRecord{2003, {{2, 3, 0, 0, 0}}};
    battle::UniteSkillDirector director;
    director.init(reqs);
    EXPECT_FLOAT_EQ(director.castReqMap().at(2002).timeLimit, 3.0f);
    // The three-member skill wins over the two-member ones.
    EXPECT_EQ(director.getUniteSkillId(12.9f, log), 2002);
    EXPECT_TRUE(log.entries().empty());
    // Cast at 9.8 instead of 10.0, the window of 3 s misses it; the
    // two-member skills tie and the lower id wins.
    log.add(9.8f, 1);
    log.add(11.5f, 2);
    log.add(12.9f, 3);
    EXPECT_EQ(director.getUniteSkillId(12.9f, log), 2003);
    EXPECT_EQ(director.getUniteSkillId(12.9f, log), 0);  // used, and the log was cleared
    // At 1.0 a window of 3 s covers 0 .. 1.0.
    battle::SkillLogger early;
    early.add(0.0f, 5);
    EXPECT_TRUE(early.isCasted(1.0f, 3.0f, 5));
    EXPECT_FALSE(early.isCasted(1.0f, 3.0f, 6));
    early.add(0.0f, 6);  // the same time again is dropped
    EXPECT_FALSE(early.isCasted(1.0f, 3.0f, 6));
    EXPECT_EQ(director.getCastReqUnitIds(2002), (std::vector<int>{1, 2, 3}));
    director.clear();
    EXPECT_TRUE(director.usedSet().empty());
}

TEST(BattleSkills, TeamSkillFollowsTheCastThatCompletesIt) {
    auto stage = skillStage(2, 2);
    stage.teamSkills[2001] = battle::TeamSkillRecord{2001, {{11, 12, 0, 0, 0}}};
    stage.skills[2001] = skill(2001, 100, 800, 0.0f);
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    fieldAll(model, 2, 2);
    ASSERT_TRUE(model.execSkill(0));
    ASSERT_TRUE(model.execSkill(1));
    int vq = model.m_vq;
    std::vector<battle::BattleEvent> all;
    for (int i = 0; i < 60 * 14; ++i) {
        model.step();
        auto e = model.takeEvents();
        all.insert(all.end(), e.begin(), e.end());
    }
    std::vector<int> used;
    for (const auto& e : all)
        if (e.type == BattleEventType::SkillUsed) used.push_back(e.value);
    // Both own skills first, then the team skill once, its cost charged when chosen.
    EXPECT_EQ(used, (std::vector<int>{501, 502, 2001}));
    EXPECT_EQ(countEvents(all, BattleEventType::TeamSkillChosen), 1);
    EXPECT_EQ(model.m_vq, vq - 100);
    // A team skill sets no cool time on its carrier beyond its own skill's.
    EXPECT_LE(model.deckUnit(1)->m_coolTime, 10.0f);
    auto cutIn = std::find_if(all.begin(), all.end(), [](const battle::BattleEvent& e) {
        return e.type == BattleEventType::SkillCutInStart && e.value == 2001;
    });
    ASSERT_NE(cutIn, all.end());
    EXPECT_TRUE(cutIn->flag);
    EXPECT_EQ(cutIn->value2, 2);
    EXPECT_EQ(model.teamSkillMembers(2001), (std::vector<int>{11, 12}));
}

// A team skill met while the energy is short of its cost waits in the queue
// and fires (and is paid) once the energy covers it.
TEST(BattleSkills, ATeamSkillMetWithTooLittleEnergyWaitsForIt) {
    auto stage = skillStage(2, 2);
    stage.teamSkills[2001] = battle::TeamSkillRecord{2001, {{11, 12, 0, 0, 0}}};
    stage.skills[2001] = skill(2001, 100, 800, 0.0f);
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    fieldAll(model, 2, 2);
    model.calcVq(-99999);
    model.calcVq(600);  // both members' skills, nothing left for the team skill
    ASSERT_TRUE(model.execSkill(0));
    ASSERT_TRUE(model.execSkill(1));
    ASSERT_EQ(model.m_vq, 0);
    std::vector<battle::BattleEvent> all;
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            model.step();
            auto e = model.takeEvents();
            all.insert(all.end(), e.begin(), e.end());
        }
    };
    run(60 * 12);
    auto used = [&] {
        std::vector<int> out;
        for (const auto& e : all)
            if (e.type == BattleEventType::SkillUsed) out.push_back(e.value);
        return out;
    };
    EXPECT_EQ(countEvents(all, BattleEventType::TeamSkillChosen), 1);
    EXPECT_EQ(used(), (std::vector<int>{501, 502}));
    ASSERT_EQ(model.m_skillQueue.size(), 1u);
    EXPECT_EQ(model.m_skillQueue.front().skillId, 2001);
    // One short: it still waits.
    model.calcVq(99);
    run(60 * 4);
    EXPECT_EQ(used(), (std::vector<int>{501, 502}));
    model.calcVq(1);
    run(60 * 6);  // its cut-in (3 s) and follow-up (1.5 s)
    EXPECT_EQ(used(), (std::vector<int>{501, 502, 2001}));
    EXPECT_EQ(model.m_vq, 0);
    EXPECT_TRUE(model.m_skillQueue.empty());
}

namespace {

battle::WeaponSkillRecord weapon(int id, std::vector<int> elements, float value = 0.2f) {
    battle::WeaponSkillRecord w;
    w.id = id;
    w.levelLimit = 1;
    w.parameterType = 1;
    w.parameterId = 1;
    w.targetElements = std::move(elements);
    w.effectValue = w.effectValueLimit = value;
    w.triggerRate = w.triggerRateLimit = 1.0f;
    return w;
}

// A party of three (elements 1, 1, 3; cards 11, 12, 13); slot 0 holds the weapon.
battle::BattleStage weaponStage(const battle::WeaponSkillRecord& w) {
    auto stage = skillStage(0, 3);
    stage.party[1].card.element = 1;
    stage.party[2].card.element = 3;
    stage.party[0].weapons.push_back(battle::FittedWeapon{"w1", w.id, 1});
    stage.weaponSkills[w.id] = w;
    return stage;
}

}  // namespace

TEST(BattleWeaponSkills, EveryIdRangeAtTheWaveStart) {
    using Check = std::function<void(BattleModel&)>;
    const battle::ElementRaise& fire = battle::WeaponSkillTable::shared().of(1);
    struct Case {
        int id;
        std::vector<int> elements;
        int parameterId;
        Check check;
    };
    std::vector<Case> cases = {
        {1, {1}, 1, [&](BattleModel& m) {
             EXPECT_FLOAT_EQ(fire.attack, 0.2f);
             EXPECT_EQ(m.deckUnit(0)->m_buffs.at(1).weaponCount, 1);
             EXPECT_EQ(m.deckUnit(1)->m_buffs.at(1).weaponCount, 1);
             EXPECT_EQ(m.deckUnit(2)->m_buffs.count(1), 0u);  // element 3 is not a target
         }},
        {37, {}, 1, [](BattleModel& m) {
             // k = 3: one party unit of element 3, so 0.2 x (1 + 1).
             EXPECT_FLOAT_EQ(m.deckUnit(0)->m_selfAttackUp, 0.4f);
             EXPECT_EQ(m.deckUnit(0)->m_buffs.at(1).weaponCount, 1);
         }},
        {40, {1, 3}, 1, [&](BattleModel& m) {
             EXPECT_FLOAT_EQ(fire.defense, 0.2f);
             EXPECT_FLOAT_EQ(battle::WeaponSkillTable::shared().of(3).defense, 0.2f);
             EXPECT_EQ(m.deckUnit(2)->m_buffs.at(2).weaponCount, 1);
         }},
        {74, {}, 1, [](BattleModel& m) { EXPECT_FLOAT_EQ(m.deckUnit(0)->m_selfDefenseUp, 0.2f * 3.0f); }},
        {79, {1}, 1, [&](BattleModel&) { EXPECT_FLOAT_EQ(fire.critical, 0.2f); }},
        {84, {}, 1, [](BattleModel& m) {
             EXPECT_FLOAT_EQ(m.deckUnit(0)->m_selfCriticalUp, 0.2f);
             EXPECT_EQ(m.deckUnit(0)->m_buffs.at(3).weaponCount, 1);  // one marker for one weapon
         }},
        {92, {1}, 1, [&](BattleModel& m) {
             EXPECT_FLOAT_EQ(fire.move, 0.2f);
             EXPECT_EQ(m.deckUnit(1)->m_buffs.at(4).weaponCount, 1);
         }},
        {91, {}, 1, [](BattleModel& m) { EXPECT_FLOAT_EQ(m.deckUnit(0)->m_selfMoveUp, 0.2f); }},
        {99, {1}, 1, [&](BattleModel& m) {
             EXPECT_FLOAT_EQ(fire.multi, 2.0f);
             EXPECT_EQ(m.deckUnit(1)->getAtkMulti(), 3);
         }},
        {98, {}, 1, [](BattleModel& m) {
             EXPECT_EQ(m.deckUnit(0)->m_selfMultiUp, 2);
             EXPECT_TRUE(m.deckUnit(0)->m_buffs.empty());
         }},
        {100, {}, 1, [](BattleModel& m) {
             EXPECT_FLOAT_EQ(m.deckUnit(0)->m_dropBonus.at(1).amount, 0.2f);
             EXPECT_FLOAT_EQ(m.deckUnit(0)->m_buffs.at(battle::kBuffMaterialDrop).amount, 1002001.0f);
         }},
        {110, {}, 5, [](BattleModel& m) { EXPECT_EQ(m.deckUnit(0)->m_buffs.count(battle::kBuffSkillStone), 1u); }},
        {126, {}, 1006002, [](BattleModel& m) {
             EXPECT_FLOAT_EQ(m.deckUnit(0)->m_buffs.at(battle::kBuffItemDrop).amount, 1006002.0f);
         }},
        {127, {}, 1, [](BattleModel& m) {
             EXPECT_EQ(m.deckUnit(0)->m_powerUpCount, 1);
             EXPECT_EQ(m.deckUnit(1)->m_powerUpCount, 0);
         }},
        {128, {}, 1, [](BattleModel& m) {
             for (int s = 0; s < 3; ++s) EXPECT_EQ(m.deckUnit(s)->m_powerUpCount, 1);
         }},
        {131, {}, 1, [](BattleModel& m) {
             EXPECT_FLOAT_EQ(m.deckUnit(0)->m_deathUp[2], 0.2f);
             EXPECT_TRUE(m.firedWeapons().size() == 1);
             EXPECT_TRUE(m.startupCutIns().empty());  // death skills are not announced at the start
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        battle::WeaponSkillRecord w = weapon(c.id, c.elements, (c.id == 99 || c.id == 98) ? 2.0f : 0.2f);
        w.parameterId = c.parameterId;
        BattleModel model;
        ASSERT_TRUE(model.init(weaponStage(w), battle::BattleConfig()));
        runUntil(model, [&] { return model.phase() == BattlePhase::Fight; }, 2000);
        c.check(model);
        if (c.id < 129) {
            ASSERT_EQ(model.startupCutIns().size(), 1u);
            EXPECT_EQ(model.startupCutIns()[0].cardId, 11u);
            EXPECT_EQ(model.startupCutIns()[0].weaponSkillId, static_cast<uint32_t>(c.id));
        }
        // Weapon markers stay shown past the per-frame countdown and reach the slot display.
        if (!model.deckUnit(0)->m_buffs.empty()) {
            model.calcVq(99999);
            model.tapUnitPanel(0);
            for (int i = 0; i < 130; ++i) model.step();
            EXPECT_TRUE(model.deckUnit(0)->m_buffs.begin()->second.shown);
            EXPECT_NE(model.m_slotBuffShown[0].code, 0);
        }
    }
    // A new battle starts from a clear table.
    BattleModel fresh;
    ASSERT_TRUE(fresh.init(skillStage(0, 1), battle::BattleConfig()));
    EXPECT_FLOAT_EQ(battle::WeaponSkillTable::shared().of(1).attack, 0.0f);
}

TEST(BattleWeaponSkills, StartupCutInsPlayLastFirstHalfASecondApart) {
    std::vector<battle::SseInfo> requests;
    for (int n = 0; n < 4; ++n) requests.push_back(battle::SseInfo{11, static_cast<uint32_t>(1 + n), n});
    auto plan = BattleModel::startupCutInPlan(requests);
    ASSERT_EQ(plan.size(), 4u);
    const int orders[] = {3, 2, 1, 0};
    const float ys[] = {320.0f, 160.0f, 480.0f, 320.0f};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(plan[i].info.order, orders[i]);
        EXPECT_FLOAT_EQ(plan[i].y, ys[i]);
        EXPECT_FLOAT_EQ(plan[i].at, 0.5f * static_cast<float>(i));
    }
    EXPECT_TRUE(BattleModel::startupCutInPlan({}).empty());
}

TEST(BattleWeaponSkills, TriggerChanceAndDeathSkills) {
    // A chance of 0.3 fires on about 30 of 100 waves; no fire, no cut-in.
    battle::WeaponSkillRecord w = weapon(1, {1});
    w.triggerRate = w.triggerRateLimit = 0.3f;
    int fired = 0;
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        BattleModel model;
        battle::BattleConfig config;
        config.seed = seed;
        ASSERT_TRUE(model.init(weaponStage(w), config));
        runUntil(model, [&] { return model.phase() == BattlePhase::Fight; }, 2000);
        if (!model.firedWeapons().empty()) {
            ++fired;
            EXPECT_EQ(model.startupCutIns().size(), 1u);
        } else {
            EXPECT_TRUE(model.startupCutIns().empty());
        }
    }
    EXPECT_NEAR(fired, 60, 20);
    // A death skill: the holder dies and the survivors gain its raise with a marker.
    battle::WeaponSkillRecord death = weapon(129, {}, 0.5f);
    BattleModel model;
    ASSERT_TRUE(model.init(weaponStage(death), battle::BattleConfig()));
    runUntil(model, [&] { return model.phase() == BattlePhase::Fight; }, 2000);
    model.calcVq(99999);
    for (int s = 0; s < 3; ++s) ASSERT_TRUE(model.tapUnitPanel(s));
    model.step();
    model.takeEvents();
    model.deckUnit(0)->m_hp = 0;
    model.step();
    auto events = model.takeEvents();
    EXPECT_EQ(countEvents(events, BattleEventType::DeathSkillCutIns), 1);
    ASSERT_EQ(model.deathCutIns().size(), 1u);
    EXPECT_EQ(model.deathCutIns()[0].weaponSkillId, 129u);
    EXPECT_FLOAT_EQ(model.deckUnit(1)->m_selfAttackUp, 0.5f);
    EXPECT_TRUE(model.deckUnit(2)->m_buffs.at(1).shown);
}

TEST(BattleSkills, SkillsEverySecondReplayAlike) {
    auto run = [](uint64_t seed) {
        auto stage = skillStage(6, 3, {1, 2, 3, 1, 2, 3});
        stage.enemies[1].moveSpeed = 20;
        stage.enemies[1].reach = 100;
        stage.enemies[1].lifePoint = 3000;
        stage.skills[501].special.present = true;
        stage.skills[501].special.specialId = 1;
        stage.skills[501].special.effectTime = stage.skills[501].special.effectTimeLimit = 2;
        stage.skills[502].status.present = true;
        stage.skills[502].status.parameterId = 3;
        stage.skills[502].status.target = "enemy";
        stage.skills[502].status.targetElements = {0};
        stage.skills[502].status.effectValue = stage.skills[502].status.effectValueLimit = 5.0f;
        stage.skills[503].damage = stage.skills[503].damageLimit = 4000;
        for (int s = 0; s < 3; ++s) stage.skills[static_cast<int>(501 + s)].delay = 3.0f;
        BattleModel model;
        battle::BattleConfig config;
        config.seed = seed;
        EXPECT_TRUE(model.init(stage, config));
        std::vector<uint64_t> hashes;
        runUntil(model, [&] { return model.phase() == BattlePhase::Fight; }, 2000);
        model.calcVq(99999);
        for (int s = 0; s < 3; ++s) model.tapUnitPanel(s);
        for (int frame = 0; frame < 60 * 40 && !model.isOver(); ++frame) {
            if (frame % 60 == 0) model.execSkill((frame / 60) % 3);
            model.step();
            model.takeEvents();
            if (frame % 30 == 0) hashes.push_back(model.stateHash());
        }
        return hashes;
    };
    auto a = run(7);
    EXPECT_EQ(a, run(7));
    EXPECT_NE(a, run(8));
}
