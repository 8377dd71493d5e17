// The battle's frame with its scene, on the headless back end: one engine
// frame runs the model's step, the scene's reading of the model (views of
// every unit with their motion players, bars, panels, effects of the
// events) and the drawing into the recording renderer. The same steady
// combat as the model-alone benchmark (bench_battle_step): every unit of both
// sides in reach of the other side, swinging, nobody dying; sizes are
// (player-side units incl. the base, enemies incl. the base). The units look
// like cards of the content pack, so their motion players load real files.
// Also the cost of the view of one spawned enemy: its motion list of 22 or
// 44 players loaded from the files.
#include <benchmark/benchmark.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "Battle/BattleLayer.h"
#include "Battle/BattleModel.h"
#include "Battle/BattleUnitView.h"
#include "BattleBenchCombat.h"
#include "Misc/misc.h"
#include "SSPlayer/SSPlayerList.h"
#include "SSPlayer/SsbaCache.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/host/FakeHost.h"
#include "engine/host/Host.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace fs = std::filesystem;

namespace {

// The content pack of this build: beside the benchmark program.
std::string contentDir() {
    char self[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string program = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
    return program.substr(0, program.rfind('/') + 1) + "content/";
}

// Cards of the content pack: 1001 has 22 motions, 1011 (reverse flag) 44.
constexpr int kPlainLook = 1001;
constexpr int kMirroredLook = 1011;

using battlebench::card;
using battlebench::enemy;

battle::BattleStage stage() {
    battle::BattleStage s = battlebench::stage(kPlainLook, kMirroredLook, {1001, 1002, 1003, 1021, 1022});
    s.enemyBaseId = 1;
    s.bgNo = 2;
    return s;
}

// The program's surroundings: the content pack as the package, a fake host,
// no sound, the Android screen profile, a headless application.
struct Surroundings {
    engine::host::FakeHost host;
    std::unique_ptr<engine::HeadlessApp> app;
    std::string error;

    Surroundings() {
        const std::string content = contentDir();
        if (!fs::exists(content + "Db/gamedata.db")) {
            error = "no content pack at " + content + " (build the content_pack target)";
            return;
        }
        engine::host::Host::setCurrent(&host);
        auto* files = engine::FileUtils::getInstance();
        files->setPackageRoot(content);
        files->setSearchPaths({"common/"});
        files->setWritablePath(fs::temp_directory_path().string() + "/");
        engine::AudioEngine::getInstance()->setBackend(std::make_unique<engine::RecordingAudioBackend>());
        misc::setDisplaySize(1280, 720);
        misc::setScreenSize(960, 640);
        misc::setDeviceType(3);
        app = std::make_unique<engine::HeadlessApp>();
    }
    ~Surroundings() {
        app.reset();
        engine::AutoreleasePool::getInstance()->clear();
        engine::host::Host::setCurrent(nullptr);
    }
};

// A battle scene in steady combat (as in bench_battle_step).
struct SceneCombat {
    BattleLayer* layer = nullptr;
    std::vector<battle::UnitRef> rescues;

    SceneCombat(Surroundings& s, int players, int enemies) {
        engine::Scene* scene = engine::Scene::create();
        layer = new BattleLayer();
        battle::BattleConfig config;
        config.geometry = battle::BattleGeometry::fromScreen();
        layer->initWithStage(stage(), "", &config);
        layer->autorelease();
        scene->addChild(layer, 0, 1);
        s.app->director()->runWithScene(scene);
        s.app->stepFrame();
        battle::BattleModel& model = layer->model();
        while (model.phase() != battle::BattlePhase::Fight) s.app->stepFrame();
        battlebench::fieldCombat(
            model, players, enemies, 1031, [](int i) { return i % 2 ? kPlainLook : kMirroredLook; }, rescues,
            [&s] { s.app->stepFrame(); });
    }
};

void BM_SceneFrameStep(benchmark::State& state) {
    Surroundings s;
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    SceneCombat combat(s, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int before = combat.layer->stepsRun();
    for (auto _ : state) s.app->stepFrame();
    battle::BattleModel& model = combat.layer->model();
    state.counters["steps_per_frame"] = benchmark::Counter(static_cast<double>(combat.layer->stepsRun() - before),
                                                           benchmark::Counter::kAvgIterations);
    state.counters["field"] = static_cast<double>(model.m_fieldUnits.size());
    state.counters["enemies"] = static_cast<double>(model.m_enemies.size());
    state.counters["views"] = static_cast<double>(combat.layer->viewCount());
}
BENCHMARK(BM_SceneFrameStep)
    ->Args({6, 11})
    ->Args({11, 11})
    ->Args({26, 11})
    ->Args({26, 51})
    ->Args({26, 201})
    ->Unit(benchmark::kMicrosecond);
// The same frames in fixed counts, for instruction counts (callgrind): the
// count of 301 frames less that of 1, over 300, is one frame's.
BENCHMARK(BM_SceneFrameStep)->Name("BM_SceneFrameStepCounted")->Args({26, 11})->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneFrameStep)->Name("BM_SceneFrameStepCounted")->Args({26, 11})->Iterations(301)->Unit(benchmark::kMicrosecond);

// The view of one spawned enemy: its motion list read from the files.
void BM_SceneSpawnView(benchmark::State& state) {
    Surroundings s;
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    engine::Scene* scene = engine::Scene::create();
    s.app->director()->runWithScene(scene);
    battle::BattleUnit unit;
    unit.setEnemyParameter(card(state.range(0) == 44 ? kMirroredLook : kPlainLook, state.range(0) == 44), enemy(), 1,
                           1, 1, 10);
    unit.setMotionTable(battle::DefaultMotionSource::makeTable(state.range(0) == 44 ? 44 : 22));
    unit.changeAnimation(1, true);
    int players = 0;
    for (auto _ : state) {
        BattleUnitView* view = BattleUnitView::create(unit, scene, 0.7f);
        players = view ? view->motions()->getPlayerCount() : 0;
        engine::AutoreleasePool::getInstance()->clear();
    }
    state.counters["players"] = players;
    SsbaCache::getInstance()->clearCache();
}
BENCHMARK(BM_SceneSpawnView)->Arg(22)->Arg(44)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
