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
