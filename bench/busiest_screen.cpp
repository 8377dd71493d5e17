// The busiest screens built so far, drawn offscreen at 1280x720 with the GL
// renderer on Mesa and the placeholder content pack, 600 frames each, after a
// start like the program's (scripted server, nothing to download):
//   - TitleDialogHeaderFooter: the title at its start button with the header
//     and footer over it and a message dialog on top;
//   - LoadingWithTips: the loading scene before a battle (unit picture, tips,
//     looping animations), kept from moving on.
// Reports the time per frame (GL finished every frame), draw calls, quads and
// triangles of the last frame, and the peak resident memory of the process.
// With ROBOLANE_BENCH_SHOTS=DIR the last frame of each screen is written to
// DIR/<screen>.png, to see what was measured.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Data/SQLiteManager.h"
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
#include "engine/platform/TextureCache.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace fs = std::filesystem;

namespace {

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
    bool open(std::string& error) {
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
        options.width = 1280;
        options.height = 720;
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

    std::unique_ptr<engine::DesktopApp> app;

private:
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

}  // namespace

BENCHMARK(BM_TitleDialogHeaderFooter)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadingWithTips)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
