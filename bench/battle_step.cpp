// The battle model's frame step in steady combat, alone (no scene): every
// unit of both sides stands in reach of the other side and swings, nobody
// dies. Sizes are (player-side units incl. the base, enemies incl. the base).
// Also the cost of spawning one enemy with a motion list of 22 or 44 motions,
// which the pop rule may do every frame.
#include <benchmark/benchmark.h>

#include "Battle/BattleModel.h"

namespace {

battle::CardRecord card(int cardId, bool mirroredMotions) {
    battle::CardRecord c;
    c.cardId = cardId;
    c.name = "bench";
    c.rarityCost = 10;
    c.costVq = 10;
    c.baseHp = 100000;
    c.element = 1 + cardId % 5;
    c.reverseFlag = mirroredMotions;
    for (battle::FormRecord* f : {&c.vehicle, &c.robot}) {
        f->weaponType = 1 + cardId % 3;
        f->protectorType = 1 + cardId % 3;
        f->baseAttack = 300;
        f->baseDefense = 50;
        f->attackLimit = 3;
        f->moveSpeed = 60.0f;
        f->attackSpeed = 0.5f;
        f->toughness = 100000;
        f->knockBack = 1.0f;
        f->reach = 200.0f;
        f->critical = 20.0f;
    }
    return c;
}

battle::EnemyRecord enemy() {
    battle::EnemyRecord e;
    e.enemyId = 1;
    e.name = "bench";
    e.lifePoint = 100000;
    e.attack = 200;
    e.defense = 30;
    e.attackLimit = 3;
    e.moveSpeed = 40;
    e.attackSpeed = 0.5f;
    e.toughness = 100000;
    e.knockBack = 1;
    e.reach = 200;
    e.critical = 20.0f;
    return e;
}

battle::BattleStage stage() {
    battle::BattleStage s;
    s.waveMax = 1;
    s.waves.resize(1);
    s.cards[900] = card(900, false);
    s.cards[901] = card(901, true);
    s.enemies[1] = enemy();
    for (int i = 0; i < 5; ++i) {
        battle::PartyMember& m = s.party[static_cast<std::size_t>(i)];
        m.present = true;
        m.card = card(10 + i, false);
        m.hp = 100000;
        m.robotAttack = m.vehicleAttack = 300;
        m.robotDefense = m.vehicleDefense = 50;
    }
    s.playerSp = 99999;
    s.enemyBaseHp = 1000000;
    return s;
}

// A model in steady combat with `players` player-side units (the base, five
// party units, rescue units for the rest) and `enemies` enemies (the base and
// popped enemies).
struct Combat {
    battle::BattleModel model;
    std::vector<battle::UnitRef> rescues;

    Combat(int players, int enemies) {
        model.init(stage(), battle::BattleConfig());
        while (model.phase() != battle::BattlePhase::Fight) model.step();
        for (int s = 0; s < 5; ++s) model.tapUnitPanel(s);
        battle::CardRecord rescueCard = card(700, false);
        for (int i = 6; i < players; ++i) {
            battle::UnitRef r = battle::UnitRef::adopt(new battle::BattleUnit());
            r->setRescueParameter(rescueCard, i, 10, "", false, true);
            r->m_rescueTime = 1e9f;
            model.calcVq(99999);
            model.sorTieChara(r.get());
            rescues.push_back(r);
        }
        for (int i = 1; i < enemies; ++i) model.createEnemy(900, 1, 1 + i % 5, 1 + i % 3, 1 + i % 3, 1, 10, false);
        const auto& g = model.geometry();
        for (std::size_t i = 1; i < model.m_fieldUnits.size(); ++i) {
            battle::BattleUnit* u = model.m_fieldUnits[i].get();
            u->m_x = g.wd(0.40f);
            u->m_form = 0;
            u->m_isInvincible = 1;
        }
        for (std::size_t i = 1; i < model.m_enemies.size(); ++i) {
            battle::BattleUnit* e = model.m_enemies[i].get();
            e->m_x = g.wd(0.50f) + static_cast<float>(i % 7);
            e->m_isInvincible = 1;
        }
        for (int i = 0; i < 120; ++i) {
            model.step();
            model.takeEvents();
        }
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
