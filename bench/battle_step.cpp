// The battle model's frame step in steady combat, alone (no scene): every
// unit of both sides stands in reach of the other side and swings, nobody
// dies. Sizes are (player-side units incl. the base, enemies incl. the base).
// Also the cost of spawning one enemy with a motion list of 22 or 44 motions,
// which the pop rule may do every frame.
#include <benchmark/benchmark.h>

#include "Battle/BattleModel.h"
#include "BattleBenchCombat.h"

namespace {

using battlebench::card;
using battlebench::enemy;

battle::BattleStage stage() { return battlebench::stage(900, 901, {10, 11, 12, 13, 14}); }

// A model in steady combat with `players` player-side units (the base, five
// party units, rescue units for the rest) and `enemies` enemies (the base and
// popped enemies).
struct Combat {
    battle::BattleModel model;
    std::vector<battle::UnitRef> rescues;

    Combat(int players, int enemies) {
        model.init(stage(), battle::BattleConfig());
        while (model.phase() != battle::BattlePhase::Fight) model.step();
        battlebench::fieldCombat(model, players, enemies, 700, [](int) { return 900; }, rescues, [this] {
            model.step();
            model.takeEvents();
        });
    }
};

void BM_FrameStep(benchmark::State& state) {
    Combat combat(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::size_t events = 0;
    for (auto _ : state) {
        combat.model.step();
        events += combat.model.takeEvents().size();
    }
    state.counters["events_per_frame"] =
        benchmark::Counter(static_cast<double>(events), benchmark::Counter::kAvgIterations);
    state.counters["field"] = static_cast<double>(combat.model.m_fieldUnits.size());
    state.counters["enemies"] = static_cast<double>(combat.model.m_enemies.size());
}
BENCHMARK(BM_FrameStep)
    ->Args({6, 11})
    ->Args({11, 11})
    ->Args({26, 11})
    ->Args({26, 51})
    ->Args({26, 201})
    ->Unit(benchmark::kMicrosecond);

// The same combat with skills: every party unit carries a command skill
// (damage to every enemy, attack down on them, a paralysis on one of them),
// every unit and enemy carries ten buff and debuff entries that the damage
// rule sums and the slot lists and balloons are built from, and one skill is
// fired every n seconds (third argument; a cut-in of 2 s and the follow-up of
// 1.5 s hold the fight meanwhile, as in play, so with n = 1 most frames are
// held; n = 5 leaves the fight running two thirds of the time).
void BM_FrameStepSkills(benchmark::State& state) {
    battle::BattleStage s = stage();
    for (std::size_t i = 0; i < s.party.size(); ++i) {
        battle::SkillRecord skill;
        skill.id = 501 + static_cast<int>(i);
        skill.levelLimit = 5;
        skill.cost = 10;
        skill.damage = 500;
        skill.damageLimit = 1500;
        skill.delay = 3.0f;
        skill.elementIds = 1 + static_cast<int>(i) % 5;
        skill.damageRow.present = true;
        skill.damageRow.effectValue = skill.damageRow.effectValueLimit = 1.5f;
        skill.status.present = true;
        skill.status.parameterId = 3;
        skill.status.target = "enemy";
        skill.status.targetElements = {0};
        skill.status.effectValue = skill.status.effectValueLimit = 2.0f;
        skill.special.present = i % 2 == 0;
        skill.special.specialId = 1;
        skill.special.effectTime = skill.special.effectTimeLimit = 1;
        s.skills[skill.id] = skill;
        s.party[i].card.commandSkillId = skill.id;
        s.party[i].skillLevel = 3;
    }
    battle::BattleModel model;
    std::vector<battle::UnitRef> rescues;
    model.init(s, battle::BattleConfig());
    while (model.phase() != battle::BattlePhase::Fight) model.step();
    battlebench::fieldCombat(model, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 700,
                             [](int) { return 900; }, rescues, [&model] {
                                 model.step();
                                 model.takeEvents();
                             });
    const int codes[10] = {1, 2, 3, 4, 5, 11, 22, 33, 44, 55};
    for (auto* side : {&model.m_fieldUnits, &model.m_enemies}) {
        for (const battle::UnitRef& unit : *side) {
            for (int code : codes) {
                if (unit->m_isEnemy)
                    unit->addSkillStack(true, code + 5, -1.0f);
                else
                    unit->addSkillStack(false, code, 1.0f);
            }
        }
    }
    std::size_t events = 0;
    int frame = 0;
    int fired = 0;
    const int every = 60 * static_cast<int>(state.range(2));
    for (auto _ : state) {
        if (frame % every == 0) {
            model.calcVq(99999);
            if (model.execSkill(frame / every % 5)) ++fired;
        }
        ++frame;
        model.step();
        events += model.takeEvents().size();
    }
    state.counters["events_per_frame"] =
        benchmark::Counter(static_cast<double>(events), benchmark::Counter::kAvgIterations);
    state.counters["skills_fired"] = static_cast<double>(fired);
    state.counters["field"] = static_cast<double>(model.m_fieldUnits.size());
    state.counters["enemies"] = static_cast<double>(model.m_enemies.size());
}
BENCHMARK(BM_FrameStepSkills)
    ->Args({11, 11, 1})
    ->Args({26, 11, 1})
    ->Args({26, 11, 5})
    ->Args({26, 51, 5})
    ->Unit(benchmark::kMicrosecond);

// The frame on which a skill lands: its damage over every enemy, its
// lowering on each of them and its paralysis, with ten entries on everyone.
void BM_SkillEffects(benchmark::State& state) {
    battle::BattleStage s = stage();
    battle::BattleModel model;
    std::vector<battle::UnitRef> rescues;
    model.init(s, battle::BattleConfig());
    while (model.phase() != battle::BattlePhase::Fight) model.step();
    battlebench::fieldCombat(model, 26, static_cast<int>(state.range(0)), 700, [](int) { return 900; }, rescues,
                             [&model] {
                                 model.step();
                                 model.takeEvents();
                             });
    battle::SkillRecord skill;
    skill.id = 501;
    skill.damage = skill.damageLimit = 1000;
    skill.elementIds = 1;
    skill.status.present = true;
    skill.status.parameterId = 3;
    skill.status.target = "enemy";
    skill.status.targetElements = {0, 1, 2};
    skill.status.effectValue = skill.status.effectValueLimit = 1.0f;
    skill.special.present = true;
    skill.special.specialId = 1;
    skill.special.effectTime = skill.special.effectTimeLimit = 1;
    battle::BattleUnit* caster = model.deckUnit(0);
    for (auto _ : state) {
        model.useSkillDamage(caster, skill, 1, 0);
        model.useSkillAddStatus(caster, skill);
        model.useSkillParalysis(caster, skill);
        model.recoveryParalysis();
        benchmark::DoNotOptimize(model.takeEvents());
    }
}
BENCHMARK(BM_SkillEffects)->Arg(11)->Arg(51)->Unit(benchmark::kMicrosecond);

// A motion source that builds a new list for every unit, as a player list
// does when it is made for a spawned enemy.
class FreshMotions : public battle::BattleMotionSource {
public:
    battle::MotionTablePtr motionsFor(int cardId, bool extraMotions) override {
        (void)cardId;
        return battle::DefaultMotionSource::makeTable(extraMotions ? 44 : 22);
    }
};

void BM_SpawnEnemy(benchmark::State& state) {
    FreshMotions motions;
    battle::BattleModel model;
    battle::BattleConfig config;
    config.motions = &motions;
    model.init(stage(), config);
    while (model.phase() != battle::BattlePhase::Fight) model.step();
    int look = state.range(0) == 44 ? 901 : 900;
    for (auto _ : state) {
        battle::BattleUnit* e = model.createEnemy(look, 1, 2, 1, 1, 1, 10, false);
        benchmark::DoNotOptimize(e);
        model.m_enemies.pop_back();
        model.takeEvents();
    }
}
BENCHMARK(BM_SpawnEnemy)->Arg(22)->Arg(44)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
