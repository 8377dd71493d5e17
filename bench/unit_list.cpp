// The unit list with 3,000 units, drawn offscreen at 1280x720 with the GL
// renderer on Mesa and the placeholder content pack:
//   - Open: the scene built and its first frame drawn;
//   - SwitchSort: one order chosen as the sort popup does (the player's list
//     re-sorted, the rows rebuilt, the cards on screen built again) and a frame;
//   - Scroll: the row dragged along at 60 frames a second (20 points a frame,
//     back and forth over the whole row), 600 frames.
// Peer: ScrollKeepingCards scrolls the same row the same way with the table's
// cell reuse off, so every card once shown stays built: the same work per
// frame, without the bound on live cards.
// Reports ms per frame (GL finished every frame) and the slowest frame, the
// most cards alive at once, and the peak resident memory of the process
// (run in the order listed: the peer last, as it can only raise the peak).
// With ROBOLANE_BENCH_SHOTS=DIR the last frame of each is written to DIR.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Data/DeckManager.h"
#include "Data/MasterDataLoader.h"
#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Data/SQLiteManager.h"
#include "Data/UnitManager.h"
#include "Misc/misc.h"
#include "Platform/Constants.h"
#include "Unit/UnitListScene.h"
#include "Unit/UnitListTVC.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/backend/desktop/DesktopApp.h"
#include "engine/backend/desktop/GLRenderer.h"
#include "engine/base/JsonParse.h"
#include "engine/base/Ref.h"
#include "engine/host/FakeHost.h"
#include "engine/host/Host.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/TextureCache.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Application.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/ui/TableView.h"
#include "Screens.h"

namespace fs = std::filesystem;

namespace {

// The screens reached by name, registered as the program does at start-up.
const bool kScreensRegistered = [] {
    // The constant exists for its initializer, which runs before main() and so before any scene is
    // created.
    registerScreens();
    return true;
}();

constexpr int kUnits = 3000;
// One iteration drags 600 x 20 = 12,000 points, ten seconds of scrolling at 60 frames a second.
constexpr int kScrollFrames = 600;
constexpr float kStep = 20.0f;

// ru_maxrss is a high-water mark in kilobytes on Linux. It never falls, so a later benchmark also
// reports the peak of the earlier ones.
long peakRssKb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string contentDir() {
    char self[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink() writes no terminating zero, so the length has to come from n. On failure the
    // program path is empty, rfind() + 1 wraps to 0 and the result is the relative path
    // "content/".
    std::string program = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
    return program.substr(0, program.rfind('/') + 1) + "content/";
}

// An application delegate that starts nothing: the list builds its own data and scene, and start()
// only needs a delegate that answers true.
class NoGame : public engine::ApplicationDelegate {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// 3,000 held units over the fixture cards, five of them in party 1.
std::string unitRows() {
    // The row loop takes i % 36, so that number must change with the length of this table. With
    // 3,000 units the first 12 cards are held 84 times and the others 83 times.
    static const int cards[] = {1001, 1002, 1003, 1011, 1012, 1013, 1021, 1022, 1023, 1031, 1032, 1033,
                                1041, 1042, 1043, 1051, 1052, 1053, 1061, 1062, 1063, 1071, 1072, 1073,
                                1081, 1082, 1083, 1091, 1092, 1093, 1101, 1102, 1103, 1111, 1112, 1113};
    std::string out = "[";
    for (int i = 0; i < kUnits; ++i) {
        // The longest row takes about 112 characters. A row past the buffer would be cut without
        // notice and break the JSON, so enlarge it when adding fields.
        char row[192];
        // Ids run from 1000 to 3999. Stepping the level by 7 modulo 40 reaches each level from 1
        // to 40 out of order, so sorting by it has work to do: i = 7 gives 1 + 49 % 40 = 10. Every
        // 11th unit is locked, starting with the first.
        std::snprintf(row, sizeof row,
                      "%s{\"id\":\"%d\",\"card_id\":%d,\"level\":%d,\"skill_level\":1,\"exp\":0,\"vigility_count\":0,"
                      "\"created_at\":%d,\"lock\":%d}",
                      i ? "," : "", 1000 + i, cards[i % 36], 1 + (i * 7) % 40, 100000 + i, i % 11 == 0 ? 1 : 0);
        out += row;
    }
    return out + "]";
}

// One offscreen application with its own temporary folder and the player data loaded. Each
// benchmark makes one and lets it go at the end. The host and the application work with
// process-wide singletons, so two of these must not live at once.
class OffscreenList {
public:
    // Sets up in dependency order: folder and database copy, host, sizes and paths, application,
    // then player data. A false answer comes with a reason in error, and the destructor clears up
    // whatever was done by then. A failing file copy throws instead.
    bool open(std::string& error) {
        const std::string content = contentDir();
        if (!fs::exists(content + "Db/gamedata.db")) {
            error = "no content pack at " + content + " (build the content_pack target)";
            return false;
        }
        // mkdtemp() writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/robolane-bench-XXXXXX";
        if (!::mkdtemp(pattern)) {
            error = "no temporary folder";
            return false;
        }
        // Set only once the folder exists, because the destructor deletes whatever m_root names.
        m_root = std::string(pattern) + "/";
        fs::create_directories(m_root + "Db");
        fs::copy_file(content + "Db/gamedata.db", m_root + "Db/gamedata.db");
        engine::host::Host::setCurrent(&m_host);
        // The Android profile: a 1280 x 720 display over the 960 x 640 design screen.
        misc::setDisplaySize(1280, 720);
        misc::setScreenSize(960, 640);
        misc::setDeviceType(3);
        auto* files = engine::FileUtils::getInstance();
        files->setPackageRoot(content);
        files->setSearchPaths({"common/"});
        files->setWritablePath(m_root);
        // The file singleton outlives this object, and each benchmark opens a new folder, so paths
        // remembered from the previous one have to go once the new roots are set.
        files->purgeCachedEntries();
        engine::UserDefault::getInstance()->setFilePath(m_root + "UserDefault.json");
        // Points at the copy, so anything written to the database stays in the temporary folder.
        SQLiteManager::sharedInstance()->setDatabasePath(m_root + "Db/gamedata.db");
        engine::AudioEngine::getInstance()->setBackend(std::make_unique<engine::RecordingAudioBackend>());

        engine::DesktopOptions options;
        options.offscreen = true;
        options.width = 1280;
        options.height = 720;
        options.stencil = false;  // as the program opens it
        app = std::make_unique<engine::DesktopApp>(options);
        if (!app->init()) {
            error = "no offscreen OpenGL ES: " + app->lastError();
            return false;
        }
        // The view is reached after init() has succeeded and gets its design size before start()
        // and the first frame.
        engine::Director::getInstance()->getOpenGLView()->setDesignResolutionSize(1280, 720,
                                                                                  engine::ResolutionPolicy::NO_BORDER);
        if (!app->start(&m_game)) {
            error = "the offscreen application did not start";
            return false;
        }
        // Comes after setDatabasePath(), since the master data is read from that database, and
        // before the units that refer to its cards.
        MasterDataLoader::loadAll();
        picojson::value rows;
        picojson::parse(rows, unitRows());
        engine::Array* units = UnitManager::jsonToCcarray(rows);
        // The unit manager and the player receive the same array object, not two lists.
        UnitManager::sharedInstance()->setUnitData(units);
        Player::sharedInstance()->setPlayerUnit(units);
        // The limit equals the number of units, so the list is exactly full.
        Player::sharedInstance()->setCardCountLimit(kUnits);
        Player::sharedInstance()->setplayerCardId("1000");
        picojson::value decks;
        // Both ids are among those unitRows() writes: 1000 and 1001 are its first two rows.
        picojson::parse(decks, R"([{"deck_no":1,"no":1,"playercard_id":"1000"},{"deck_no":1,"no":2,"playercard_id":"1001"}])");
        DeckManager::sharedInstance()->initWithArray(DeckManager::jsonToCcarray(decks));
        return true;
    }
    ~OffscreenList() {
        // Goes first and by hand: app is declared before m_host and m_game, so the implicit order
        // would destroy it after the delegate and host it was started with.
        app.reset();
        engine::AudioEngine::destroyInstance();
        engine::TextureCache::getInstance()->removeAllTextures();
        engine::AutoreleasePool::getInstance()->clear();
        // The current host is a pointer to m_host, which dies with this object.
        engine::host::Host::setCurrent(nullptr);
        if (!m_root.empty()) {
            std::error_code ignored;
            // The overload with an error code is used because an exception leaving a destructor
            // would end the program.
            fs::remove_all(m_root, ignored);
        }
    }
    // Builds a new scene, makes it the running one and draws it once. Returns null when the scene
    // cannot be created. The layer is borrowed from the scene, so fetch it again after the next
    // show().
    UnitListLayer* show() {
        UnitListScene* scene = UnitListScene::create(kUnitListModeDetail);
        if (!scene) return nullptr;
        engine::Director* director = engine::Director::getInstance();
        if (director->getRunningScene()) director->replaceScene(scene);
        else director->runWithScene(scene);
        frame();
        return scene->getLayer();
    }
    void frame() {
        app->runFrames(1);
        // Waits until GL has carried out the drawing. Without it the clock would stop with
        // commands still queued, and the times would leave out part of the rendering.
        glFinish();
    }
    std::unique_ptr<engine::DesktopApp> app;

private:
    engine::host::FakeHost m_host;
    NoGame m_game;
    std::string m_root;
};

// Seconds come in and milliseconds go out: 600 frames in 9 seconds give 15 ms per frame. The draw
// calls are those of the last frame alone, not a sum or an average.
void report(benchmark::State& state, OffscreenList& list, double frames, double seconds, double slowest, std::size_t live) {
    const engine::GLRenderer::Stats& stats = list.app->renderer()->lastFrameStats();
    state.counters["frames"] = frames;
    state.counters["ms_per_frame"] = frames > 0 ? seconds * 1000.0 / frames : 0.0;
    state.counters["slowest_ms"] = slowest * 1000.0;
    state.counters["live_cards_max"] = static_cast<double>(live);
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["peak_rss_mb"] = static_cast<double>(peakRssKb()) / 1024.0;
}

void shot(OffscreenList& list, const char* name) {
    // Called after the timed loop, so writing the picture adds nothing to the measured times.
    if (const char* dir = std::getenv("ROBOLANE_BENCH_SHOTS")) list.app->saveScreenshot(std::string(dir) + "/" + name + ".png");
}

void BM_UnitListOpen(benchmark::State& state) {
    OffscreenList list;
    std::string error;
    if (!list.open(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    double frames = 0, seconds = 0, slowest = 0;
    std::size_t live = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        UnitListLayer* layer = list.show();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!layer) {
            // SkipWithError() only marks the run as failed; the return is what leaves the loop.
            state.SkipWithError("the unit list was not built");
            return;
        }
        seconds += s;
        slowest = std::max(slowest, s);
        frames += 1;
        // Read after the clock has stopped, so counting is not part of the frame time.
        live = std::max(live, layer->getTableView()->usedCellCount());
    }
    shot(list, "unit_list_open");
    report(state, list, frames, seconds, slowest, live);
}

void BM_UnitListSwitchSort(benchmark::State& state) {
    OffscreenList list;
    std::string error;
    UnitListLayer* layer = list.open(error) ? list.show() : nullptr;
    if (!layer) {
        // An empty error means open() succeeded and it was show() that returned null.
        state.SkipWithError(error.empty() ? "the unit list was not built" : error.c_str());
        return;
    }
    double frames = 0, seconds = 0, slowest = 0;
    std::size_t live = 0;
    int order = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // The sort comes before refreshCell(), which rebuilds the rows from the player's list, and
        // the frame then draws the result. All three steps lie inside the measured span.
        Player::sharedInstance()->sortUnit(order);
        layer->refreshCell();
        list.frame();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += s;
        slowest = std::max(slowest, s);
        frames += 1;
        live = std::max(live, layer->getTableView()->usedCellCount());
        // Walks the orders 0 to 20 and starts again, so each switch differs from the one before.
        order = (order + 1) % 21;
    }
    shot(list, "unit_list_sorted");
    report(state, list, frames, seconds, slowest, live);
}

void scroll(benchmark::State& state, bool keepCards, const char* name) {
    OffscreenList list;
    std::string error;
    UnitListLayer* layer = list.open(error) ? list.show() : nullptr;
    if (!layer) {
        state.SkipWithError(error.empty() ? "the unit list was not built" : error.c_str());
        return;
    }
    engine::TableView* table = layer->getTableView();
    table->setIsSavingMemory(!keepCards);
    // Offsets run from 0 at the start of the row down to this negative value at its end. It is
    // read once, as the row does not change while scrolling.
    float min = table->minContainerOffset().x;
    double frames = 0, seconds = 0, slowest = 0;
    std::size_t live = 0;
    // Kept outside both loops, so each iteration goes on from where the last one stopped.
    float x = 0, step = -kStep;
    for (auto _ : state) {
        for (int i = 0; i < kScrollFrames; ++i) {
            auto start = std::chrono::steady_clock::now();
            x += step;
            // Turns round at either end. With min = -50 and x = -40, the step leads to -60, the
            // direction flips to +20 and x becomes -60 + 40 = -20, one step back from where it
            // was.
            if (x < min || x > 0) {
                step = -step;
                x += 2 * step;
            }
            table->setContentOffset(engine::Vec2(x, 0), false);
            list.frame();
            double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            seconds += s;
            slowest = std::max(slowest, s);
            // With reuse on, cells waiting to be reused are still built and count as live. With
            // reuse off only the used ones are counted.
            live = std::max(live, table->usedCellCount() + (keepCards ? 0 : table->freedCellCount()));
        }
        // The library's own time covers an iteration of 600 frames; dividing by this count gives
        // the time of one.
        frames += kScrollFrames;
    }
    shot(list, name);
    report(state, list, frames, seconds, slowest, live);
}

void BM_UnitListScroll(benchmark::State& state) { scroll(state, false, "unit_list_scroll"); }
void BM_UnitListScrollKeepingCards(benchmark::State& state) { scroll(state, true, "unit_list_scroll_kept"); }

}  // namespace

BENCHMARK(BM_UnitListOpen)->Unit(benchmark::kMillisecond)->Iterations(20);
// 42 iterations are two full rounds of the 21 orders.
BENCHMARK(BM_UnitListSwitchSort)->Unit(benchmark::kMillisecond)->Iterations(42);
// The fixed count of three gives 1,800 frames, the same for both scroll benchmarks, so their
// figures can be compared.
BENCHMARK(BM_UnitListScroll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnitListScrollKeepingCards)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
