// The busiest screens built so far, drawn offscreen at 1280x720 with the GL
// renderer on Mesa and the placeholder content pack, 600 frames each, after a
// start like the program's (scripted server, nothing to download):
//   - TitleDialogHeaderFooter: the title at its start button with the header
//     and footer over it and a message dialog on top;
//   - LoadingWithTips: the loading scene before a battle (unit picture, tips,
//     looping animations), kept from moving on;
//   - BattleCommandCutIn / BattleTeamCutIn: the fixture quest 1-1-1-1-1 with
//     the party of the local game server's login answer (the server runs in
//     the process), two units on the field, then a command skill fired from
//     its slot (or the tutorial's team skill), again and again, through the
//     battle's own road (the model queues it, the HUD shows the cut-in). Each
//     frame is timed on its own. The peer, in the same run: while a cut-in is
//     up, every second frame is drawn with the cut-in layer hidden (the same
//     battle at the same moment, without the cut-in on screen); and frames
//     of the battle running between skills. Reported: median, 95th
//     percentile and worst frame of each, in milliseconds.
// Reports the time per frame (GL finished every frame), draw calls, quads and
// triangles of the last frame, and the peak resident memory of the process.
// With ROBOLANE_BENCH_SHOTS=DIR the last frame of each screen is written to
// DIR/<screen>.png, to see what was measured.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Battle/BattleLayer.h"
#include "Battle/BattleModel.h"
#include "Battle/BattleQuestEntry.h"
#include "Battle/BattleScene.h"
#include "Battle/SkillEffectLayer.h"
#include "Data/MasterDataLoader.h"
#include "Data/SQLiteManager.h"
#include "Game.h"
#include "Store.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LoadingScene.h"
#include "Misc/misc.h"
#include "Network/NetworkDialog.h"
#include "Network/NetworkManager.h"
#include "Network/ServerConfig.h"
#include "Platform/Constants.h"
#include "Platform/GameApplication.h"
#include "Title/TitleScene.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/backend/desktop/DesktopApp.h"
#include "engine/backend/desktop/GLRenderer.h"
#include "engine/base/Ref.h"
#include "engine/host/FakeHost.h"
#include "engine/host/Host.h"
#include "engine/network/FakeHttpBackend.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Texture2D.h"
#include "engine/platform/TextureCache.h"
#include "engine/render/RenderTexture.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "Screens.h"

namespace fs = std::filesystem;

namespace {

// The screens reached by name, registered as the program does at start-up.
const bool kScreensRegistered = [] {
    registerScreens();
    return true;
}();

constexpr int kFrames = 600;
const std::string kBase = "http://game.test";

long peakRssKb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The content pack of this build: beside the benchmark program.
std::string contentDir() {
    char self[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string program = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
    return program.substr(0, program.rfind('/') + 1) + "content/";
}

engine::network::HttpClient* client() { return engine::network::HttpClient::getInstance(); }

// The game started offscreen as the program starts it, with fresh data in a
// temporary folder and a scripted server with nothing to download.
class OffscreenGame {
public:
    bool open(std::string& error, int width = 1280, int height = 720) {
        const std::string content = contentDir();
        if (!fs::exists(content + "Db/gamedata.db")) {
            error = "no content pack at " + content + " (build the content_pack target)";
            return false;
        }
        char pattern[] = "/tmp/robolane-bench-XXXXXX";
        if (!::mkdtemp(pattern)) {
            error = "no temporary folder";
            return false;
        }
        m_root = std::string(pattern) + "/";
        std::string downloadRoot = m_root + "download/";
        fs::create_directories(downloadRoot + "Db");
        fs::copy_file(content + "Db/gamedata.db", downloadRoot + "Db/gamedata.db");

        engine::host::Host::setCurrent(&m_host);
        auto* files = engine::FileUtils::getInstance();
        files->setPackageRoot(content);
        files->setWritablePath(m_root);
        files->purgeCachedEntries();
        engine::UserDefault::getInstance()->setFilePath(m_root + "UserDefault.json");
        engine::UserDefault::getInstance()->setStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH, downloadRoot);
        SQLiteManager::sharedInstance()->setDatabasePath(downloadRoot + "Db/gamedata.db");
        engine::AudioEngine::getInstance()->setBackend(std::make_unique<engine::RecordingAudioBackend>());

        m_backend = std::make_shared<engine::network::FakeHttpBackend>();
        m_backend->answer("GET", kBase + "/api/version/*", 200, R"({"dlcversion":{},"gameversion":{}})");
        client()->discardPending();
        client()->setBackend(m_backend);
        NetworkManager::sharedInstance()->resetState();
        ServerConfig::setBaseUrl(kBase);
        NetworkDialog::setPresenter([](const NetworkDialog::Request&) {});

        engine::DesktopOptions options;
        options.offscreen = true;
        options.width = width;
        options.height = height;
        options.stencil = false;  // as the program opens it
        app = std::make_unique<engine::DesktopApp>(options);
        if (!app->init()) {
            error = "no offscreen OpenGL ES: " + app->lastError();
            return false;
        }
        if (!app->start(&m_game)) {
            error = "the game did not start";
            return false;
        }
        for (int i = 0; i < 600; ++i) {
            TitleLayer* title = TitleLayer::runningInstance();
            if (title && title->getState() == kLoadingStateReady && title->getStartButton()) return true;
            frame();
        }
        error = "the title did not reach its start button";
        return false;
    }

    ~OffscreenGame() {
        app.reset();
        client()->discardPending();
        client()->setBackend(nullptr);
        NetworkDialog::setPresenter(nullptr);
        ServerConfig::setBaseUrl("");
        NetworkManager::sharedInstance()->resetState();
        engine::AudioEngine::destroyInstance();
        engine::TextureCache::getInstance()->removeAllTextures();
        engine::AutoreleasePool::getInstance()->clear();
        engine::host::Host::setEvents(nullptr);
        engine::host::Host::setCurrent(nullptr);
        if (!m_root.empty()) {
            std::error_code ignored;
            fs::remove_all(m_root, ignored);
        }
    }

    // One frame; answers sent before it are handed over in it.
    void frame() {
        std::size_t pending = client()->pendingCount();
        if (pending > 0) client()->waitForReady(pending, 2000);
        app->runFrames(1);
    }

    // The player and party of the local server's rules, applied as the
    // title's login applies them.
    bool login(std::string& error) {
        std::string why;
        if (!m_store.open(m_root + "server-state.db", why)) {
            error = "no server store: " + why;
            return false;
        }
        m_server = std::make_unique<robolane_server::Game>(m_store, 7, m_root + "download/Db/gamedata.db");
        m_server->setNewPlayersFinishedTutorial(true);
        if (m_server->createAccount("bench-device", "bench-password").isError()) {
            error = "no account";
            return false;
        }
        int64_t player = 0;
        robolane_server::Answer refused;
        if (!m_server->authenticate("bench-device", "bench-password", true, player, refused)) {
            error = "not authenticated";
            return false;
        }
        robolane_server::Answer answer =
            m_server->handle("GET", "account/login", {{"load", "all"}}, robolane_server::Json(), player);
        if (answer.isError()) {
            error = "the login was refused";
            return false;
        }
        TitleLayer::applyLoginAnswer(answer.body);
        return true;
    }

    std::unique_ptr<engine::DesktopApp> app;

private:
    robolane_server::Store m_store;
    std::unique_ptr<robolane_server::Game> m_server;
    engine::host::FakeHost m_host;
    GameApplication m_game;
    std::shared_ptr<engine::network::FakeHttpBackend> m_backend;
    std::string m_root;
};

// Draws `kFrames` frames of the screen `build` puts up and reports them.
void runScreen(benchmark::State& state, const char* name, const std::function<bool(OffscreenGame&)>& build) {
    auto game = std::make_unique<OffscreenGame>();
    std::string error;
    if (!game->open(error) || !build(*game)) {
        state.SkipWithError(error.empty() ? "the screen could not be built" : error.c_str());
        return;
    }
    for (int i = 0; i < 2; ++i) game->frame();  // uploads and program compiles out of the way
    glFinish();
    double frames = 0;
    double seconds = 0;
    const char* shots = std::getenv("ROBOLANE_BENCH_SHOTS");
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) {
            if (shots && i == kFrames - 1) game->app->captureNextFrame();
            game->frame();
            glFinish();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames += kFrames;
    }
    if (shots) game->app->saveScreenshot(std::string(shots) + "/" + name + ".png");
    const engine::GLRenderer::Stats& stats = game->app->renderer()->lastFrameStats();
    state.counters["frames"] = frames;
    state.counters["ms_per_frame"] = frames > 0 ? seconds * 1000.0 / frames : 0.0;
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["quads"] = stats.quads;
    state.counters["triangles"] = stats.triangles;
    game.reset();
    state.counters["peak_rss_mb"] = static_cast<double>(peakRssKb()) / 1024.0;
}

void BM_TitleDialogHeaderFooter(benchmark::State& state) {
    runScreen(state, "title_dialog_header_footer", [](OffscreenGame&) {
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        HeaderFooterLayer* frame =
            HeaderFooterLayer::create(true, kHeaderTypeExpAp, "タイトル", kButtonTypeBack, kCurrentSceneMypage);
        if (!scene || !frame) return false;
        scene->addChild(frame, 10);
        return DialogLayer::showDialog("通信に失敗しました。\nもう一度お試しください。",
                                       engine::Vec2(misc::getScreenWD(0.5f), misc::getScreenHT(0.5f)),
                                       kDialogLayerTypeYesNo, nullptr, nullptr, nullptr, nullptr) != nullptr;
    });
}

void BM_LoadingWithTips(benchmark::State& state) {
    runScreen(state, "loading_with_tips", [](OffscreenGame& game) {
        LoadingScene* scene = LoadingScene::create(kNextSceneBattle);
        if (!scene) return false;
        engine::Director::getInstance()->replaceScene(scene);
        game.frame();
        // Kept on screen: the layer's update would move on to the battle.
        if (LoadingLayer* layer = scene->getLoadingLayer()) {
            layer->unscheduleUpdate();
            layer->unscheduleAllSelectors();
        }
        return true;
    });
}

// ---- a battle with a skill cut-in ----

BattleLayer* runningBattle() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    return scene ? dynamic_cast<BattleLayer*>(scene->getChildByTag(1)) : nullptr;
}

// The cut-in layer on screen, if any (the HUD adds it to the running scene).
engine::Node* cutInOnScreen() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren()) {
        if (dynamic_cast<CommandSkillEffectLayer*>(child) || dynamic_cast<UniteSkillEffectLayer*>(child)) return child;
    }
    return nullptr;
}

// Median, 95th percentile and worst of frame times, in milliseconds.
struct FrameTimes {
    std::vector<double> ms;
    double at(double fraction) const {
        if (ms.empty()) return 0.0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1) + 0.5);
        return sorted[std::min(index, sorted.size() - 1)];
    }
    void report(benchmark::State& state, const std::string& name) const {
        state.counters[name + "_frames"] = static_cast<double>(ms.size());
        state.counters[name + "_median_ms"] = at(0.5);
        state.counters[name + "_p95_ms"] = at(0.95);
        state.counters[name + "_p99_ms"] = at(0.99);
        state.counters[name + "_worst_ms"] = at(1.0);
    }
};

// The battle of the fixture quest with two units on the field.
bool startBattle(OffscreenGame& game, std::string& error) {
    if (!MasterDataLoader::loadAll()) {
        error = "the master data did not load";
        return false;
    }
    if (!game.login(error)) return false;
    if (!BattleQuestEntry::prepare(BattleQuestKey{1, 1, 1, 1, 1, 1})) {
        error = "the quest could not be prepared";
        return false;
    }
    engine::Director::getInstance()->replaceScene(BattleScene::create());
    // The wave starts at 5 s and its intro ends 1.85 s later.
    for (int i = 0; i < 60 * 7 + 2; ++i) game.frame();
    BattleLayer* battle = runningBattle();
    if (!battle || battle->isShowingError()) {
        error = "the battle did not start";
        return false;
    }
    battle::BattleModel& model = battle->model();
    int sent = 0;
    for (int slot = 0; slot < 5 && sent < 2; ++slot) {
        if (!model.deckUnit(slot)->hasStats()) continue;
        if (model.tapUnitPanel(slot)) ++sent;
        for (int i = 0; i < 40; ++i) game.frame();
    }
    if (sent == 0) {
        error = "no unit could be sent out";
        return false;
    }
    return true;
}

// Processor time of the whole process (every thread, the GL driver's too),
// in milliseconds: on a loaded machine it stays near what the frame costs
// while the wall time also holds the waits for a processor.
double processCpuMs() {
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Processor time of the calling thread (the game's own work in a frame:
// what it loads, builds, steps and hands to the driver), in milliseconds.
double threadCpuMs() {
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Counters of the process and of the calling thread that tell a frame's
// wait apart from its work: times a thread was taken off a processor while
// it could run (preempted by other processes or threads), and page faults
// served (memory touched for the first time, or taken back by the system);
// and the machine's processor time (all processes, of every processor, and
// that taken by the host of this virtual machine), from /proc/stat in
// clock ticks.
struct WaitCounters {
    long processPreempted = 0;
    long threadPreempted = 0;
    long faults = 0;
    double machineBusyMs = 0.0;
    double stolenMs = 0.0;
    double processMs = 0.0;
    static WaitCounters now() {
        WaitCounters c;
        if (FILE* stat = std::fopen("/proc/stat", "r")) {
            unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
            if (std::fscanf(stat, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &user, &nice, &system, &idle, &iowait,
                            &irq, &softirq, &steal) == 8) {
                const double tickMs = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
                c.machineBusyMs = static_cast<double>(user + nice + system + irq + softirq) * tickMs;
                c.stolenMs = static_cast<double>(steal) * tickMs;
            }
            std::fclose(stat);
        }
        c.processMs = processCpuMs();
        rusage usage {};
        if (getrusage(RUSAGE_SELF, &usage) == 0) {
            c.processPreempted = usage.ru_nivcsw;
            c.faults = usage.ru_minflt + usage.ru_majflt;
        }
        if (getrusage(RUSAGE_THREAD, &usage) == 0) c.threadPreempted = usage.ru_nivcsw;
        return c;
    }
    WaitCounters since(const WaitCounters& start) const {
        return WaitCounters{processPreempted - start.processPreempted, threadPreempted - start.threadPreempted,
                            faults - start.faults,     machineBusyMs - start.machineBusyMs,
                            stolenMs - start.stolenMs, processMs - start.processMs};
    }
    // Processor time of other processes (to the tick, so roughly).
    double othersMs() const { return std::max(0.0, machineBusyMs - processMs); }
};

double timedFrame(OffscreenGame& game, double* cpuMs = nullptr, double* mainMs = nullptr) {
    double cpuStart = cpuMs ? processCpuMs() : 0.0;
    double mainStart = mainMs ? threadCpuMs() : 0.0;
    auto start = std::chrono::steady_clock::now();
    game.frame();
    glFinish();
    double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (cpuMs) *cpuMs = processCpuMs() - cpuStart;
    if (mainMs) *mainMs = threadCpuMs() - mainStart;
    return wall;
}

// Fires the skill (`team`: the tutorial's team skill of the first slot;
// otherwise the command skill of the first unit on the field that can fire)
// until `rounds` cut-ins were drawn; times the frames as the header says.
void runBattleCutIn(benchmark::State& state, const char* name, bool team) {
    constexpr int kRounds = 9;  // the first warms up: pictures loaded, programs compiled
    constexpr int kFramesBetween = 60;
    auto game = std::make_unique<OffscreenGame>();
    std::string error;
    if (!game->open(error) || !startBattle(*game, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    FrameTimes withCutIn, hidden, running;
    int cutIns = 0;
    const char* shots = std::getenv("ROBOLANE_BENCH_SHOTS");
    bool shot = false;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            FrameTimes ignored;
            FrameTimes& between = round == 0 ? ignored : running;
            BattleLayer* battle = runningBattle();
            if (!battle || battle->model().isOver()) {
                state.SkipWithError("the battle ended during the run");
                return;
            }
            battle::BattleModel& model = battle->model();
            for (int i = 0; i < kFramesBetween; ++i) between.ms.push_back(timedFrame(*game));
            bool fired = false;
            if (team) {
                if (model.deckUnit(0) && model.deckUnit(0)->hasStats()) {
                    model.castUniteSkillFromTutorial();
                    fired = true;
                }
            } else {
                // A unit can fire once its cool time after the sortie has run out.
                for (int i = 0; i < 60 * 30 && !fired; ++i) {
                    model.m_vq = std::max(model.m_vq, 9999);
                    for (int slot = 0; slot < 5 && !fired; ++slot) fired = model.execSkill(slot);
                    if (!fired) between.ms.push_back(timedFrame(*game));
                }
            }
            if (!fired) {
                state.SkipWithError("no skill could be fired");
                return;
            }
            // Until the cut-in is up (the queue is read in the next steps).
            for (int i = 0; i < 10 && !cutInOnScreen(); ++i) game->frame();
            engine::Node* cutIn = cutInOnScreen();
            if (!cutIn) {
                state.SkipWithError("no cut-in came up");
                return;
            }
            if (round > 0) ++cutIns;
            cutIn->retain();
            for (int frame = 0; cutIn->getParent() && frame < 600; ++frame) {
                const bool peer = frame % 2 == 1;
                cutIn->setVisible(!peer);
                if (shots && !shot && !peer && frame == 40) game->app->captureNextFrame();
                double ms = timedFrame(*game);
                if (shots && !shot && !peer && frame == 40) {
                    game->app->saveScreenshot(std::string(shots) + "/" + name + ".png");
                    shot = true;
                }
                // The last frame drawn may already be without the layer.
                if (!cutIn->getParent()) break;
                if (round > 0) (peer ? hidden : withCutIn).ms.push_back(ms);
            }
            cutIn->setVisible(true);
            cutIn->release();
            // The skill's effects play out before the next one.
            for (int i = 0; i < 240 && (model.m_isEffectPaused || cutInOnScreen()); ++i) game->frame();
        }
    }
    withCutIn.report(state, "cutin");
    hidden.report(state, "peer_hidden");
    running.report(state, "running");
    state.counters["cutins"] = cutIns;
    game.reset();
    state.counters["peak_rss_mb"] = static_cast<double>(peakRssKb()) / 1024.0;
    std::printf("%s: cut-in frames median %.2f ms, p95 %.2f ms, worst %.2f ms (%zu frames); the same frames with the "
                "cut-in hidden %.2f / %.2f / %.2f ms; the battle between skills %.2f / %.2f / %.2f ms\n",
                name, withCutIn.at(0.5), withCutIn.at(0.95), withCutIn.at(1.0), withCutIn.ms.size(), hidden.at(0.5),
                hidden.at(0.95), hidden.at(1.0), running.at(0.5), running.at(0.95), running.at(1.0));
}

// ---- a whole battle, played ----

const char* phaseName(battle::BattlePhase phase) {
    switch (phase) {
        case battle::BattlePhase::Setup: return "set-up";
        case battle::BattlePhase::WaveIntro: return "wave intro";
        case battle::BattlePhase::Fight: return "fight";
        case battle::BattlePhase::WaveClear: return "clear sequence";
        case battle::BattlePhase::Victory: return "victory";
        case battle::BattlePhase::Defeat: return "defeat";
        case battle::BattlePhase::Error: return "error";
    }
    return "?";
}

// What one frame did besides drawing: pictures decoded, files read, what
// the battle went through.
struct FrameWork {
    std::size_t textures = 0;
    std::size_t files = 0;
    unsigned renderTargets = 0;
    int wave = 0;
    battle::BattlePhase phase = battle::BattlePhase::Setup;
    std::size_t enemies = 0;
    bool cutIn = false;
    bool boss = false;
    bool berserk = false;

    static FrameWork now(BattleLayer* battle) {
        FrameWork w;
        w.textures = engine::TextureCache::getInstance()->loadCount();
        w.files = engine::FileUtils::getInstance()->filesRead();
        w.renderTargets = engine::RenderTexture::createdCount();
        if (battle) {
            battle::BattleModel& model = battle->model();
            w.wave = model.m_wave;
            w.phase = model.phase();
            w.enemies = model.m_enemies.size();
            for (const auto& enemy : model.m_enemies) {
                if (enemy->m_isBoss) w.boss = true;
                if (enemy->m_isBoss && enemy->m_berserk != "off") w.berserk = true;
            }
        }
        w.cutIn = cutInOnScreen() != nullptr;
        return w;
    }
};

// The pictures of the texture cache that went to GL since the last call: a
// picture takes a new back-end handle when it is uploaded (the first time,
// or again after its GL texture was dropped for going unused).
class PictureUploads {
public:
    std::vector<std::string> since() {
        std::vector<std::string> names;
        engine::TextureCache* cache = engine::TextureCache::getInstance();
        std::unordered_map<const engine::Texture2D*, unsigned> now;
        for (const std::string& key : cache->keys()) {
            const engine::Texture2D* texture = cache->textureForKey(key);
            if (!texture) continue;
            const unsigned handle = texture->getBackendHandle();
            auto before = m_handles.find(texture);
            if (handle != 0 && (before == m_handles.end() || before->second != handle))
                names.push_back(key.substr(key.rfind('/') + 1));
            now.emplace(texture, handle);
        }
        m_handles.swap(now);
        return names;
    }

private:
    std::unordered_map<const engine::Texture2D*, unsigned> m_handles;
};

// The cause of a slow frame, as far as the counters tell it.
std::string describe(const FrameWork& before, const FrameWork& after, int uploads = 0,
                     const std::vector<std::string>& pictures = {}) {
    std::string out;
    char text[256];
    std::snprintf(text, sizeof text, "wave %d, %s", after.wave, phaseName(after.phase));
    out += text;
    if (after.phase != before.phase || after.wave != before.wave) {
        std::snprintf(text, sizeof text, " (from wave %d, %s)", before.wave, phaseName(before.phase));
        out += text;
    }
    if (after.enemies > before.enemies) out += ", an enemy spawned";
    if (after.boss && !before.boss) out += " (the boss)";
    if (after.berserk && !before.berserk) out += ", the boss turned berserk";
    if (after.cutIn && !before.cutIn) out += ", a cut-in came up";
    if (!after.cutIn && before.cutIn) out += ", a cut-in ended";
    if (after.files > before.files) {
        std::size_t read = after.files - before.files;
        std::snprintf(text, sizeof text, ", %zu files read (", read);
        out += text;
        std::vector<std::string> names = engine::FileUtils::getInstance()->recentReads(std::min<std::size_t>(read, 6));
        for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + names[i].substr(names[i].rfind('/') + 1);
        out += read > names.size() ? ", ...)" : ")";
    }
    if (after.renderTargets > before.renderTargets) {
        std::snprintf(text, sizeof text, ", %u render targets made", after.renderTargets - before.renderTargets);
        out += text;
    }
    if (!pictures.empty()) {
        std::snprintf(text, sizeof text, ", %zu cached pictures uploaded to GL (", pictures.size());
        out += text;
        for (std::size_t i = 0; i < pictures.size() && i < 6; ++i) out += (i ? ", " : "") + pictures[i];
        out += pictures.size() > 6 ? ", ...)" : ")";
    }
    if (uploads > 0) {
        // In drawing: label texts, render targets, pictures.
        std::snprintf(text, sizeof text, ", %d textures uploaded while drawing", uploads);
        out += text;
    }
    if (after.textures > before.textures) {
        std::size_t loaded = after.textures - before.textures;
        std::snprintf(text, sizeof text, ", %zu pictures decoded (", loaded);
        out += text;
        std::vector<std::string> names = engine::TextureCache::getInstance()->recentLoads(std::min<std::size_t>(loaded, 6));
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::string name = names[i].substr(names[i].rfind('/') + 1);
            out += (i ? ", " : "") + name;
        }
        out += loaded > names.size() ? ", ...)" : ")";
    }
    return out;
}

// Quest 1-1-1-2-1 played from the battle scene's start to the battle's end:
// three waves, the boss's entrance and berserk steps, command skills and a
// team skill, two clear sequences. Every unit is sent whenever it can be
// (the energy kept up), a command skill fired every 4 s, the team skill once
// in the second wave. Every frame after the first second is timed, in wall
// time and in processor time of the process (its GL driver threads too; the
// figure to read on a loaded machine). A frame over 33 ms is named by what
// it did; every frame that read a file, decoded a picture, uploaded a cached
// picture to GL or made a render target is listed with what it was. Each listed frame
// also tells how often the game's thread and the process's threads were
// preempted in it, the page faults served, and the draw calls and pixels
// drawn: a frame slow by waiting, not by its work, shows there.
void BM_WholeBattle(benchmark::State& state) {
    constexpr double kSlowMs = 33.0;
    constexpr int kMaxFrames = 60 * 600;
    auto game = std::make_unique<OffscreenGame>();
    std::string error;
    if (!game->open(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (!MasterDataLoader::loadAll()) {
        state.SkipWithError("the master data did not load");
        return;
    }
    if (!game->login(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (!BattleQuestEntry::prepare(BattleQuestKey{1, 1, 1, 2, 1, 1})) {
        state.SkipWithError("the quest could not be prepared");
        return;
    }
    FrameTimes wall, cpu, main;
    struct Slow {
        double wallMs, mainMs;
        std::string text;
    };
    std::vector<Slow> slow, loading;  // slow frames that loaded or built nothing; frames that did
    const engine::GLRenderer::Stats* stats = &game->app->renderer()->lastFrameStats();
    int uploadFrames = 0, pictureUploadFrames = 0;
    std::vector<Slow> busiest;  // the frames of most game-thread time, the most first
    PictureUploads pictureUploads;
    int cutIns = 0, bossSeen = 0, berserkSeen = 0, teamSkills = 0, clears = 0, maxWave = 0, slowWall = 0;
    bool won = false;
    for (auto _ : state) {
        auto built = std::chrono::steady_clock::now();
        engine::Director::getInstance()->replaceScene(BattleScene::create());
        double buildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - built).count();
        state.counters["scene_create_ms"] = buildMs;
        FrameWork last = FrameWork::now(runningBattle());
        for (int frame = 0; frame < kMaxFrames; ++frame) {
            BattleLayer* battle = runningBattle();
            if (!battle) {
                // The scene is replaced in the next frame.
                if (frame > 10) break;
                game->frame();
                continue;
            }
            battle::BattleModel& model = battle->model();
            if (model.isOver() && model.phase() == battle::BattlePhase::Victory) won = true;
            if (model.phase() == battle::BattlePhase::Fight && !model.isOver()) {
                model.m_vq = std::max(model.m_vq, 9999);
                if (frame % 30 == 0)
                    for (int slot = 0; slot < 5; ++slot) model.tapUnitPanel(slot);
                if (frame % 240 == 0 && !last.cutIn && !model.m_isEffectPaused)
                    for (int slot = 0; slot < 5; ++slot)
                        if (model.execSkill(slot)) break;
                if (model.m_wave == 2 && teamSkills == 0 && !last.cutIn && !model.m_isEffectPaused) {
                    model.castUniteSkillFromTutorial();
                    ++teamSkills;
                }
            }
            double cpuMs = 0.0, mainMs = 0.0;
            const WaitCounters waitStart = WaitCounters::now();
            double ms = timedFrame(*game, &cpuMs, &mainMs);
            const WaitCounters waits = WaitCounters::now().since(waitStart);
            const int uploads = stats->textureUploads;
            const std::vector<std::string> uploadedPictures = pictureUploads.since();
            battle = runningBattle();
            FrameWork now = FrameWork::now(battle);
            if (now.cutIn && !last.cutIn) ++cutIns;
            if (now.boss && !last.boss) ++bossSeen;
            if (now.berserk && !last.berserk) ++berserkSeen;
            if (now.phase == battle::BattlePhase::WaveClear && last.phase != battle::BattlePhase::WaveClear) ++clears;
            maxWave = std::max(maxWave, now.wave);
            if (frame >= 60) {
                wall.ms.push_back(ms);
                cpu.ms.push_back(cpuMs);
                main.ms.push_back(mainMs);
                if (ms > kSlowMs) ++slowWall;
                const bool loaded = now.files > last.files || now.textures > last.textures ||
                                    now.renderTargets > last.renderTargets || !uploadedPictures.empty();
                if (uploads > 0) ++uploadFrames;
                if (!uploadedPictures.empty()) ++pictureUploadFrames;
                if (mainMs > kSlowMs || ms > kSlowMs || loaded) {
                    char head[256];
                    double loads[1] = {0};
                    if (getloadavg(loads, 1) < 1) loads[0] = -1;
                    std::snprintf(head, sizeof head,
                                  "frame %d: %.1f ms (game thread %.1f ms, process %.1f ms; preempted: game thread "
                                  "%ld, process %ld; other processes about %.0f ms, stolen by the host %.0f ms; %ld "
                                  "page faults; %d draw calls, %.2f Mpixels; load %.1f): ",
                                  frame, ms, mainMs, cpuMs, waits.threadPreempted, waits.processPreempted,
                                  waits.othersMs(), waits.stolenMs, waits.faults, stats->drawCalls,
                                  stats->pixels / 1e6, loads[0]);
                    (loaded ? loading : slow).push_back(Slow{ms, mainMs, head + describe(last, now, uploads, uploadedPictures)});
                }
                constexpr std::size_t kBusiest = 6;
                if (busiest.size() < kBusiest || mainMs > busiest.back().mainMs) {
                    char head[160];
                    std::snprintf(head, sizeof head, "frame %d: game thread %.1f ms (wall %.1f ms, process %.1f ms): ",
                                  frame, mainMs, ms, cpuMs);
                    busiest.push_back(Slow{ms, mainMs, head + describe(last, now, uploads, uploadedPictures)});
                    std::sort(busiest.begin(), busiest.end(), [](const Slow& a, const Slow& b) { return a.mainMs > b.mainMs; });
                    if (busiest.size() > kBusiest) busiest.pop_back();
                }
            }
            last = now;
            // The battle's end: a second of its result before stopping.
            if (won && battle && battle->model().isOver()) {
                for (int i = 0; i < 60; ++i) {
                    double c = 0.0, m = 0.0;
                    wall.ms.push_back(timedFrame(*game, &c, &m));
                    cpu.ms.push_back(c);
                    main.ms.push_back(m);
                }
                break;
            }
        }
    }
    wall.report(state, "battle");
    cpu.report(state, "battle_process_cpu");
    main.report(state, "battle_thread_cpu");
    state.counters["cutins"] = cutIns;
    state.counters["team_skills"] = teamSkills;
    state.counters["boss"] = bossSeen;
    state.counters["berserk"] = berserkSeen;
    state.counters["clear_sequences"] = clears;
    state.counters["won"] = won ? 1 : 0;
    state.counters["slow_frames_wall"] = slowWall;
    state.counters["slow_frames_thread_cpu"] = static_cast<double>(
        std::count_if(main.ms.begin(), main.ms.end(), [&](double v) { return v > kSlowMs; }));
    game.reset();
    state.counters["peak_rss_mb"] = static_cast<double>(peakRssKb()) / 1024.0;
    std::printf("whole battle: %zu frames after the first second; wall median %.2f ms, p95 %.2f ms, p99 %.2f ms, "
                "worst %.2f ms (%d over 33 ms); game thread median %.2f ms, p95 %.2f ms, p99 %.2f ms, worst %.2f ms; "
                "process median %.2f ms, p99 %.2f ms; waves reached %d, clear sequences %d, boss %d, berserk %d, "
                "cut-ins %d, team skills %d, won %d\n",
                wall.ms.size(), wall.at(0.5), wall.at(0.95), wall.at(0.99), wall.at(1.0), slowWall, main.at(0.5),
                main.at(0.95), main.at(0.99), main.at(1.0), cpu.at(0.5), cpu.at(0.99), maxWave, clears, bossSeen,
                berserkSeen, cutIns, teamSkills, won ? 1 : 0);
    // The slowest named frames first.
    state.counters["frames_loading"] = static_cast<double>(loading.size());
    state.counters["frames_uploading_pictures"] = pictureUploadFrames;
    std::printf("  %zu frames after the first second read a file, decoded a picture, uploaded a cached picture to GL "
                "or made a render target (%d uploaded cached pictures; %d uploaded any texture, label texts "
                "too):\n",
                loading.size(), pictureUploadFrames, uploadFrames);
    for (std::size_t i = 0; i < loading.size() && i < 80; ++i) std::printf("  loaded %s\n", loading[i].text.c_str());
    if (loading.size() > 80) std::printf("  ... %zu more\n", loading.size() - 80);
    for (const Slow& frame : busiest) std::printf("  busiest %s\n", frame.text.c_str());
    std::sort(slow.begin(), slow.end(), [](const Slow& a, const Slow& b) { return a.mainMs > b.mainMs; });
    for (std::size_t i = 0; i < slow.size() && i < 20; ++i) std::printf("  slow %s\n", slow[i].text.c_str());
    if (slow.size() > 20) std::printf("  ... %zu more\n", slow.size() - 20);
    if (!won) state.SkipWithError("the battle was not won");
}

// ---- the busiest battle frame at 1920x1080 ----

// The fixture battle at 1920x1080 with 26 units on the field (the party's
// five and enemies of the first wave's kinds, topped up as they fall), the
// HUD, their effects and a command skill's cut-in, drawn in rounds of 10
// frames; each round is followed by a round of 10 empty frames of the same
// back end (the director paused, the scene hidden: the clear, the swap and
// GL finishing alone). Reported for both: median and 95th percentile per
// frame, in wall time and in processor time of the process (the GL driver's
// rasterizing threads too: the figure to read on a loaded machine); for the
// battle, draw calls, pixels written per frame (and that over the frame's
// pixel count, the overdraw), the pixels drawn without blending and the quads
// left out, averaged over its frames, and the machine's load.
void BM_BusiestBattle1080(benchmark::State& state) {
    constexpr int kUnits = 26;
    constexpr int kRound = 10;
    constexpr int kRounds = 24;
    auto game = std::make_unique<OffscreenGame>();
    std::string error;
    if (!game->open(error, 1920, 1080) || !startBattle(*game, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::Director* director = engine::Director::getInstance();
    // ROBOLANE_BENCH_UNTRIMMED=1: every quad drawn whole and blended, to compare.
    if (std::getenv("ROBOLANE_BENCH_UNTRIMMED")) game->app->renderer()->setTrimming(false);
    const engine::GLRenderer::Stats* stats = &game->app->renderer()->lastFrameStats();
    FrameTimes busiest, empty, busiestCpu, emptyCpu, busiestThread;
    double drawCalls = 0, batches = 0, pixels = 0, opaquePixels = 0, skipped = 0, backdropCopies = 0, frames = 0;
    int fewest = INT_MAX;
    auto fieldCount = [](battle::BattleModel& model) {
        return static_cast<int>(model.m_fieldUnits.size() + model.m_enemies.size()) - 2;  // without the bases
    };
    const char* shots = std::getenv("ROBOLANE_BENCH_SHOTS");
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            BattleLayer* battle = runningBattle();
            if (!battle || battle->model().isOver()) {
                state.SkipWithError("the battle ended during the run");
                return;
            }
            battle::BattleModel& model = battle->model();
            // Up to 26: the party sent, enemies of the wave's kinds added.
            model.m_vq = std::max(model.m_vq, 9999);
            for (int slot = 0; slot < 5; ++slot) model.tapUnitPanel(slot);
            const auto& rows = model.stage().waves.front();
            for (std::size_t i = 0; fieldCount(model) < kUnits && !rows.empty() && i < 40; ++i) {
                const auto& row = rows[i % rows.size()];
                model.createEnemy(row.cardId, row.enemyId, row.attackElements, row.weaponId, row.protectorId,
                                  row.transformType, row.level, false);
            }
            // A cut-in up for the round (a command skill while none is).
            if (!cutInOnScreen() && !model.m_isEffectPaused)
                for (int slot = 0; slot < 5; ++slot)
                    if (model.execSkill(slot)) break;
            for (int i = 0; i < 10 && !cutInOnScreen(); ++i) game->frame();
            const bool withCutIn = cutInOnScreen() != nullptr;
            for (int i = 0; i < kRound; ++i) {
                if (shots && round == kRounds / 2 && i == kRound - 1) game->app->captureNextFrame();
                double cpuMs = 0.0, threadMs = 0.0;
                double ms = timedFrame(*game, &cpuMs, &threadMs);
                if (round == 0) continue;  // pictures loaded, programs compiled
                busiest.ms.push_back(ms);
                busiestCpu.ms.push_back(cpuMs);
                busiestThread.ms.push_back(threadMs);
                drawCalls += stats->drawCalls;
                batches += stats->batches;
                pixels += stats->pixels;
                opaquePixels += stats->opaquePixels;
                skipped += stats->quadsSkipped;
                backdropCopies += stats->backdropCopies;
                frames += 1;
                fewest = std::min(fewest, fieldCount(model));
            }
            if (shots && round == kRounds / 2) {
                game->app->saveScreenshot(std::string(shots) + "/battle_1080.png");
                // The same still frame with the backdrop kept and drawn whole.
                director->pause();
                game->frame();
                for (bool kept : {true, false}) {
                    game->app->renderer()->setBackdropCache(kept);
                    game->app->captureNextFrame();
                    game->frame();
                    game->app->saveScreenshot(std::string(shots) + (kept ? "/battle_1080_kept.png" : "/battle_1080_whole.png"));
                }
                game->app->renderer()->setBackdropCache(true);
                director->resume();
            }
            if (round > 0 && !withCutIn) state.counters["rounds_without_cutin"] += 1;
            // The peer: empty frames of the same back end.
            engine::Scene* scene = director->getRunningScene();
            director->pause();
            if (scene) scene->setVisible(false);
            for (int i = 0; i < kRound; ++i) {
                double cpuMs = 0.0;
                double ms = timedFrame(*game, &cpuMs);
                if (round > 0) {
                    empty.ms.push_back(ms);
                    emptyCpu.ms.push_back(cpuMs);
                }
            }
            if (scene) scene->setVisible(true);
            director->resume();
        }
    }
    busiest.report(state, "busiest");
    empty.report(state, "empty");
    busiestCpu.report(state, "busiest_process_cpu");
    busiestThread.report(state, "busiest_thread_cpu");
    emptyCpu.report(state, "empty_process_cpu");
    const double framePixels = 1920.0 * 1080.0;
    state.counters["draw_calls"] = frames > 0 ? drawCalls / frames : 0;
    state.counters["batches"] = frames > 0 ? batches / frames : 0;
    state.counters["pixels_written"] = frames > 0 ? pixels / frames : 0;
    state.counters["pixels_unblended"] = frames > 0 ? opaquePixels / frames : 0;
    state.counters["quads_skipped"] = frames > 0 ? skipped / frames : 0;
    state.counters["backdrop_copies"] = frames > 0 ? backdropCopies / frames : 0;
    state.counters["overdraw"] = frames > 0 ? pixels / frames / framePixels : 0;
    state.counters["fewest_units"] = fewest == INT_MAX ? 0 : fewest;
    game.reset();
    double loads[3] = {0, 0, 0};
    if (getloadavg(loads, 3) < 0) loads[0] = -1;
    std::printf("busiest battle 1920x1080 (load %.1f): median %.2f ms, p95 %.2f ms (%zu frames, at least %d units, "
                "%.0f draw calls of %.0f batches, %.2f Mpixels written = %.2f x the frame, %.2f Mpixels of them "
                "unblended, %.0f quads left out, backdrop copied in %.0f %% of frames); empty frame median %.2f ms, "
                "p95 %.2f ms; ratio of medians %.2f; processor time of the "
                "process per frame: busiest median %.2f ms, p95 %.2f ms, empty median %.2f ms; of the game's thread: "
                "busiest median %.2f ms\n",
                loads[0], busiest.at(0.5), busiest.at(0.95), busiest.ms.size(), fewest == INT_MAX ? 0 : fewest,
                frames > 0 ? drawCalls / frames : 0, frames > 0 ? batches / frames : 0,
                frames > 0 ? pixels / frames / 1e6 : 0,
                frames > 0 ? pixels / frames / framePixels : 0, frames > 0 ? opaquePixels / frames / 1e6 : 0,
                frames > 0 ? skipped / frames : 0, frames > 0 ? 100.0 * backdropCopies / frames : 0, empty.at(0.5),
                empty.at(0.95),
                empty.at(0.5) > 0 ? busiest.at(0.5) / empty.at(0.5) : 0, busiestCpu.at(0.5), busiestCpu.at(0.95),
                emptyCpu.at(0.5), busiestThread.at(0.5));
}

void BM_BattleCommandCutIn(benchmark::State& state) { runBattleCutIn(state, "battle_command_cutin", false); }
void BM_BattleTeamCutIn(benchmark::State& state) { runBattleCutIn(state, "battle_team_cutin", true); }

}  // namespace

BENCHMARK(BM_TitleDialogHeaderFooter)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadingWithTips)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BattleCommandCutIn)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BattleTeamCutIn)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeBattle)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BusiestBattle1080)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
