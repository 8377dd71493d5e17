// The battle model's frame step in steady combat with the battlefield's
// extras running, against the same combat without them in the same run:
// bonus boxes on the field (every robot-form unit tested against each box),
// a tornado blowing (every enemy tested against its front, re-fired when it
// ends), and a kill's drop payout every frame over five pooled things with
// the drop bonuses of the units on the field summed for each.
// Sizes are (player-side units incl. the base, enemies incl. the base).
#include <benchmark/benchmark.h>

#include "Battle/BattleModel.h"
#include "BattleBenchCombat.h"

namespace {

struct FieldCombat {
    battle::BattleModel model;
    std::vector<battle::UnitRef> rescues;
    bool extras = false;

    FieldCombat(int players, int enemies, bool withExtras) : extras(withExtras) {
        battle::BattleStage stage = battlebench::stage(900, 901, {10, 11, 12, 13, 14});
        stage.questEnemyCount = 1000;
        stage.field.tornadoCount = 1000000;
        for (int id : {2, 5, 4001, 4002, 6001}) {
            battle::QuestThingRow row;
            row.thingType = id < 10 ? "Currency" : "Item";
            row.thingId = id;
            row.quantityMin = 500;
            row.quantityMax = 1;
            row.dropRateMin = 100;
            row.dropRateMax = 1;
            row.hasCoefficient = true;
            row.quantityCoefficient = 100;
            row.dropRateCoefficient = 100;
            row.itemCategory = id == 6001 ? 6 : 4;
            row.evolutionQuality = 2;
            stage.field.questThings.push_back(row);
        }
        model.init(stage, battle::BattleConfig());
        while (model.phase() != battle::BattlePhase::Fight) model.step();
        battlebench::fieldCombat(model, players, enemies, 700, [](int) { return 900; }, rescues, [this] {
            model.step();
            model.takeEvents();
        });
        for (const auto& u : model.m_fieldUnits) u->m_dropBonus[2] = battle::dropUpInfo{0.1f, 0.0f};
    }

    void frame() {
        if (extras) {
            if (model.bonusBoxes().empty()) model.startBonusBox();
            if (!model.m_isTornado) {
                model.m_tornadoUsable = true;
                model.onClickItem2();
            }
            if (model.m_enemies.size() > 1) model.dropItem(model.m_enemies.back().get());
        }
        model.step();
    }
};

void BM_FieldFrameStep(benchmark::State& state) {
    FieldCombat combat(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0);
    std::size_t events = 0;
    for (auto _ : state) {
        combat.frame();
        events += combat.model.takeEvents().size();
    }
    state.counters["events_per_frame"] =
        benchmark::Counter(static_cast<double>(events), benchmark::Counter::kAvgIterations);
    state.counters["extras"] = static_cast<double>(state.range(2));
}
// Third argument: 0 plain combat (the peer), 1 with the extras.
BENCHMARK(BM_FieldFrameStep)
    ->Args({11, 11, 0})
    ->Args({11, 11, 1})
    ->Args({26, 51, 0})
    ->Args({26, 51, 1})
    ->Args({26, 201, 0})
    ->Args({26, 201, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
