// The game program: starts the game on the headless back end (a number of
// frames), in a window until it is closed, or offscreen for a number of
// frames; at the end it names the running scene (and prints its node tree
// when asked to).
//
//   robolane [--frames N] [--headless] [--package-root DIR] [--data-dir DIR]
//            [--desktop | --offscreen N] [--screenshot FILE]
//            [--server URL] [--press-start] [--stop-at SCENE] [--frame-sleep-ms N]
//            [--wait-for-answers]
//            [--battle CATEGORY,ID,AREA,STAGE,QUEST[,GRADE]]
//            [--log-level LEVEL | --verbose] [--print-tree]
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <chrono>
#include <thread>

#include "Misc/LayoutCheck.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/ZipUtils.h"
#include "Misc/misc.h"
#include "Base/BaseScene.h"
#include "Friend/FriendMenuScene.h"
#include "Gacha/GachaMenuScene.h"
#include "Home/MypageScene.h"
#include "Home/PresentboxScene.h"
#include "Home/SelectAreaScene.h"
#include "Item/ItemListScene.h"
#include "Others/HelpCatalogScene.h"
#include "Others/OthersScene.h"
#include "SSPlayer/SSPlayer.h"
#include "Story/StorySelectionScene.h"
#include "Unit/UnitEditScene.h"
#include "Unit/UnitListScene.h"
#include "Battle/BattleQuestEntry.h"
#include "Battle/BattleScene.h"
#include "Network/ServerConfig.h"
#include "Platform/GameApplication.h"
#include "Screens.h"
#include "Misc/SceneRoad.h"
#include "Title/TitleScene.h"
#include "Tutorial/NameInputScene.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/audio/AudioBackend.h"
#include "engine/base/Log.h"
#include "engine/audio/AudioEngine.h"
#if ROBOLANE_DESKTOP_BACK_END
#include "engine/backend/desktop/DesktopApp.h"
#include "engine/backend/desktop/EditBoxTextInput.h"
#include "engine/backend/desktop/SdlMixerAudioBackend.h"
#endif
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/host/Host.h"
#include "engine/host/desktop/DesktopHost.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/scene/Scene.h"

namespace {

struct Options {
    int frames = 120;
    bool framesGiven = false;
    bool headless = true;
    std::string packageRoot;
    std::string dataDir;
    // Desktop back end: a window, or offscreen for a number of frames.
    bool desktop = false;
    int offscreenFrames = -1;
    std::string screenshot;
    // Headless runs against a game server: its address, pressing the title's
    // start button once it shows, stopping at a scene, real time per frame.
    std::string server;
    bool pressStart = false;
    std::string stopAt;
    // Development: after the login, a battle of this quest instead of the home screen.
    bool battle = false;
    BattleQuestKey battleKey;
    int frameSleepMs = 0;
    // Before every frame, every request sent has its answer and every archive
    // is unpacked: a run goes through the same frames however fast the
    // server and the machine are.
    bool waitForAnswers = false;
    // Size of the window (or of the offscreen frame).
    int windowWidth = 1280;
    int windowHeight = 720;
    // What the terminal shows: info lines and above unless asked for more;
    // the node tree of the running scene at the end only on request.
    engine::LogLevel logLevel = engine::LogLevel::Info;
    bool printTree = false;
    // Development: texts and pictures drawn over each other, reported for
    // every screen once it has settled.
    bool checkLayout = false;
    // Development: once home, every screen of the footer and the others
    // menu, the picture book and the nickname input in turn, each for
    // tourFrames frames (a picture of each into the folder when drawn).
    bool tour = false;
    std::string tourDir;
    int tourFrames = 240;
};

void printUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: robolane [--frames N] [--headless] [--package-root DIR] [--data-dir DIR]\n"
                 "  --frames N          frames to run (default 120)\n"
                 "  --headless          run without a window (the default)\n"
                 "  --package-root DIR  packaged content (default: the build's content folder)\n"
                 "  --data-dir DIR      writable data and host storage (default: the user data folder)\n"
                 "  --desktop           run in a window (SDL2, OpenGL ES 2) until it is closed\n"
                 "                      (or for --frames N frames when given)\n"
                 "  --offscreen N       draw N frames with OpenGL ES without a window\n"
                 "  --screenshot FILE   with --offscreen or --desktop: write the last frame to FILE as PNG\n"
                 "  --window-size WxH   size of the window or offscreen frame (default 1280x720)\n"
                 "  --server URL        game server address (\"http://host:port\")\n"
                 "  --press-start       press the title's start button whenever it shows\n"
                 "  --stop-at SCENE     stop once the running scene is SCENE, or TutorialLayer once a tutorial\n"
                 "                      overlay is shown (exit status 3 if never)\n"
                 "  --frame-sleep-ms N  wait N ms after every frame (network answers need time in the\n"
                 "                      fast headless and offscreen runs)\n"
                 "  --wait-for-answers  before every frame, wait for the answers of every request sent and for\n"
                 "                      every archive being unpacked (runs that go the same way on any machine)\n"
                 "  --battle KEY        development: once logged in, open the battle of the quest KEY =\n"
                 "                      CATEGORY,ID,AREA,STAGE,QUEST[,GRADE] (e.g. 1,1,1,1,1) in place of\n"
                 "                      the home screen\n"
                 "  --log-level LEVEL   debug, info (the default), warning or error: the least a log line\n"
                 "                      must matter to be shown\n"
                 "  --verbose           the same as --log-level debug (file lists, data dumps, traces)\n"
                 "  --print-tree        print the running scene's node tree at the end\n"
                 "  --check-layout      development: name the texts and pictures drawn over each other on every\n"
                 "                      screen once it has settled (lines \"layout: SCENE: ...\")\n"
                 "  --tour DIR          development: once home, show every screen of the footer and the others\n"
                 "                      menu, the picture book and the nickname input in turn (--tour-frames N\n"
                 "                      frames each, default 240), writing a picture of each into DIR when\n"
                 "                      drawn; then the run ends (or goes on to --battle)\n");
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder given relative to the working folder, made absolute: the data
// folder becomes the writable path, and relative writable paths would be
// taken relative to themselves.
std::string absolutePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    std::string out = cwd;
    if (out.empty() || out.back() != '/') out += '/';
    return out + path;
}

bool parseFrames(const char* text, int& frames) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 0 || value > INT_MAX) return false;
    frames = static_cast<int>(value);
    return true;
}

// 0: go on; otherwise the exit status.
int parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "robolane: %s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            return -1;
        } else if (arg == "--headless") {
            options.headless = true;
            options.desktop = false;
            options.offscreenFrames = -1;
        } else if (arg == "--desktop") {
            options.desktop = true;
            options.headless = false;
            options.offscreenFrames = -1;
        } else if (arg == "--offscreen") {
            const char* text = value("--offscreen");
            if (!text) return 2;
            if (!parseFrames(text, options.offscreenFrames)) {
                std::fprintf(stderr, "robolane: --offscreen wants a whole number of frames, not \"%s\"\n", text);
                return 2;
            }
            options.headless = false;
            options.desktop = false;
        } else if (arg == "--screenshot") {
            const char* text = value("--screenshot");
            if (!text) return 2;
            options.screenshot = text;
        } else if (arg == "--window-size") {
            const char* text = value("--window-size");
            if (!text) return 2;
            int w = 0, h = 0;
            char tail = 0;
            if (std::sscanf(text, "%dx%d%c", &w, &h, &tail) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192) {
                std::fprintf(stderr, "robolane: --window-size wants WIDTHxHEIGHT (64 to 8192), not \"%s\"\n", text);
                return 2;
            }
            options.windowWidth = w;
            options.windowHeight = h;
        } else if (arg == "--frames") {
            const char* text = value("--frames");
            if (!text) return 2;
            if (!parseFrames(text, options.frames)) {
                std::fprintf(stderr, "robolane: --frames wants a whole number of frames, not \"%s\"\n", text);
                return 2;
            }
            options.framesGiven = true;
        } else if (arg == "--server") {
            const char* text = value("--server");
            if (!text) return 2;
            options.server = text;
        } else if (arg == "--press-start") {
            options.pressStart = true;
        } else if (arg == "--stop-at") {
            const char* text = value("--stop-at");
            if (!text) return 2;
            options.stopAt = text;
        } else if (arg == "--frame-sleep-ms") {
            const char* text = value("--frame-sleep-ms");
            if (!text) return 2;
            if (!parseFrames(text, options.frameSleepMs) || options.frameSleepMs > 1000) {
                std::fprintf(stderr, "robolane: --frame-sleep-ms wants 0 to 1000, not \"%s\"\n", text);
                return 2;
            }
        } else if (arg == "--wait-for-answers") {
            options.waitForAnswers = true;
        } else if (arg == "--battle") {
            const char* text = value("--battle");
            if (!text) return 2;
            if (!BattleQuestEntry::parseKey(text, options.battleKey)) {
                std::fprintf(stderr, "robolane: --battle wants CATEGORY,ID,AREA,STAGE,QUEST[,GRADE], not \"%s\"\n", text);
                return 2;
            }
            options.battle = true;
        } else if (arg == "--log-level") {
            const char* text = value("--log-level");
            if (!text) return 2;
            if (!engine::Log::levelFromName(text, options.logLevel)) {
                std::fprintf(stderr, "robolane: --log-level wants debug, info, warning or error, not \"%s\"\n", text);
                return 2;
            }
        } else if (arg == "--verbose") {
            options.logLevel = engine::LogLevel::Debug;
        } else if (arg == "--print-tree") {
            options.printTree = true;
        } else if (arg == "--check-layout") {
            options.checkLayout = true;
        } else if (arg == "--tour") {
            const char* text = value("--tour");
            if (!text) return 2;
            options.tour = true;
            options.tourDir = text;
        } else if (arg == "--tour-frames") {
            const char* text = value("--tour-frames");
            if (!text) return 2;
            if (!parseFrames(text, options.tourFrames) || options.tourFrames < 1) {
                std::fprintf(stderr, "robolane: --tour-frames wants a whole number of frames, not \"%s\"\n", text);
                return 2;
            }
        } else if (arg == "--package-root") {
            const char* text = value("--package-root");
            if (!text) return 2;
            options.packageRoot = text;
        } else if (arg == "--data-dir") {
            const char* text = value("--data-dir");
            if (!text) return 2;
            options.dataDir = text;
        } else {
            std::fprintf(stderr, "robolane: unknown option \"%s\"\n", arg.c_str());
            printUsage(stderr);
            return 2;
        }
    }
    if (!options.screenshot.empty() && options.offscreenFrames < 0 && !options.desktop) {
        std::fprintf(stderr, "robolane: --screenshot goes with --offscreen N or --desktop\n");
        return 2;
    }
    return 0;
}

// The build's content folder, or the "content" folder beside the program.
std::string defaultPackageRoot(const char* argv0) {
#ifdef ROBOLANE_CONTENT_DIR
    if (isDirectory(ROBOLANE_CONTENT_DIR)) return ROBOLANE_CONTENT_DIR;
#endif
    char self[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string program = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string(argv0 ? argv0 : "");
    std::size_t slash = program.rfind('/');
    if (slash != std::string::npos) {
        std::string beside = program.substr(0, slash + 1) + "content";
        if (isDirectory(beside)) return beside;
    }
    return std::string();
}

// The first child of the scene of that class, or null.
template <class T>
T* childOf(engine::Scene* scene) {
    for (engine::Node* child : scene->getChildren())
        if (T* found = dynamic_cast<T*>(child)) return found;
    return nullptr;
}

// The name of the running scene: its class.
std::string runningSceneName() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    return scene ? scene->className() : std::string();
}

// What happens after every frame of any back end: pressing the title's start
// button (--press-start), real time per frame (--frame-sleep-ms) and the
// stop scene (--stop-at).
class FrameDriver {
public:
    explicit FrameDriver(const Options& options) : m_options(options) {}

    // After one frame; false once the stop scene is running (or the tour is over).
    bool afterFrame() {
        ++m_frames;
        if (m_options.frameSleepMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_options.frameSleepMs));
        if (m_options.waitForAnswers) waitForAnswers();
        std::string name = runningSceneName();
        if (m_options.checkLayout) watchLayout(name);
        // "TutorialLayer" stops once a tutorial overlay is shown.
        if (!m_options.stopAt.empty() &&
            (name == m_options.stopAt || (m_options.stopAt == "TutorialLayer" && TutorialLayer::isFound()))) {
            if (!m_reached) std::fprintf(stderr, "robolane: reached %s after %d frames\n", name.c_str(), m_frames);
            m_reached = true;
            if (m_options.checkLayout) checkLayout(name);
            return false;
        }
        if (m_options.tour && !tourStep(name)) return false;
        if (m_options.battle && !m_battleOpened && name == "MypageScene" && (!m_options.tour || m_tourDone))
            openBattle();
        if (m_options.pressStart) {
            TitleLayer* title = TitleLayer::runningInstance();
            if (title && title != m_pressed && title->getState() == kLoadingStateReady && title->getStartButton()) {
                m_pressed = title;
                title->onGotoMypage();
            }
        }
        return true;
    }
    // A picture the run is to write after this frame ("" for none), taken once.
    std::string takeShot() {
        std::string shot;
        shot.swap(m_shot);
        return shot;
    }
    int layoutClashes() const { return m_layoutClashes; }
    bool reached() const { return m_reached; }
    int frames() const { return m_frames; }

    // The exit status at the end of the run: 3 when a stop scene was asked
    // for and never reached.
    int finish() const {
        if (m_options.stopAt.empty() || m_reached) return 0;
        std::fprintf(stderr, "robolane: %s not reached in %d frames (running: %s)\n", m_options.stopAt.c_str(),
                     m_frames, runningSceneName().c_str());
        return 3;
    }

private:
    // Until every request sent has its answer waiting for the next frame and
    // no archive is being unpacked. The transfers' own time limits end a
    // request the server never answers.
    static void waitForAnswers() {
        engine::network::HttpClient* client = engine::network::HttpClient::getInstance();
        for (;;) {
            std::size_t pending = client->pendingCount();
            if (pending == 0 || client->readyCount() >= pending) break;
            client->waitForReady(pending, 100);
        }
        while (!engine::waitForUnzipWorkers(100)) {
        }
    }
    // The tour: from the home screen every listed screen in turn.
    bool tourStep(const std::string& name) {
        struct Stop {
            const char* name;
            engine::Scene* (*make)();
            // What a player opens on the screen once it runs (a window over it), or null.
            void (*open)(engine::Scene*) = nullptr;
        };
        static const Stop stops[] = {
            {"first", [] { return static_cast<engine::Scene*>(MypageScene::create()); }},
            {"home", [] { return static_cast<engine::Scene*>(MypageScene::create()); }},
            {"area-map",
             [] { return static_cast<engine::Scene*>(SelectAreaScene::create(SelectAreaScene::getPlayerQuestAreaNo())); }},
            {"units", [] { return static_cast<engine::Scene*>(UnitListScene::create(kUnitListModeDetail)); }},
            {"party", [] { return static_cast<engine::Scene*>(UnitEditScene::create(0, "")); }},
            {"lottery", [] { return static_cast<engine::Scene*>(GachaMenuScene::create(false)); }},
            {"base", [] { return static_cast<engine::Scene*>(BaseScene::create(false)); }},
            {"others", [] { return static_cast<engine::Scene*>(OthersScene::create()); }},
            {"friends", [] { return static_cast<engine::Scene*>(FriendMenuScene::create()); }},
            {"items", [] { return static_cast<engine::Scene*>(ItemListScene::create()); }},
            {"stories", [] { return static_cast<engine::Scene*>(StorySelectionScene::create()); }},
            {"help", [] { return static_cast<engine::Scene*>(HelpCatalogScene::create()); }},
            {"presents", [] { return static_cast<engine::Scene*>(PresentboxScene::create()); }},
            {"picture-book", [] { return static_cast<engine::Scene*>(OthersScene::create()); },
             [](engine::Scene* scene) {
                 if (OthersLayer* others = childOf<OthersLayer>(scene))
                     others->onPushedPictureBook(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
             }},
            {"nickname", [] { return static_cast<engine::Scene*>(NameInputScene::create()); },
             [](engine::Scene* scene) {
                 if (NameInputLayer* input = childOf<NameInputLayer>(scene)) input->onPushedRename();
             }},
        };
        constexpr int kStops = static_cast<int>(sizeof stops / sizeof stops[0]);
        if (m_tourDone) return true;
        if (m_tourStop < 0) {
            if (name != "MypageScene") return true;
            m_tourStop = 0;
            m_tourFrame = 0;
        }
        ++m_tourFrame;
        // The stop's window opens once its screen has entered.
        if (m_tourFrame == 2 && stops[m_tourStop].open)
            if (engine::Scene* scene = engine::Director::getInstance()->getRunningScene()) stops[m_tourStop].open(scene);
        if (m_tourFrame == m_options.tourFrames) {
            // This stop has been shown long enough: its picture of the next
            // frame, then on to the next stop.
            char file[64];
            std::snprintf(file, sizeof file, "%02d-%s.png", m_tourStop + 1, stops[m_tourStop].name);
            if (!m_options.tourDir.empty()) m_shot = m_options.tourDir + "/" + file;
            std::fprintf(stderr, "robolane: tour stop %s: %s\n", stops[m_tourStop].name, name.c_str());
            if (m_options.checkLayout) checkLayout(name);
            return true;
        }
        if (m_tourFrame < m_options.tourFrames) return true;
        m_tourFrame = 0;
        if (++m_tourStop >= kStops) {
            m_tourDone = true;
            if (!m_options.battle) return false;
            SceneRoad::replaceScene(MypageScene::create());
            return true;
        }
        SceneRoad::replaceScene(stops[m_tourStop].make());
        return true;
    }

    // A screen is looked at once it has run unchanged for a while (its
    // entrance run and first answers in).
    void watchLayout(const std::string& name) {
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        if (scene != m_watched) {
            m_watched = scene;
            m_watchedFrames = 0;
            return;
        }
        if (++m_watchedFrames == kSettledFrames) checkLayout(name);
    }
    // Once a screen: the first look after it settled.
    void checkLayout(const std::string& name) {
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        if (!scene || scene == m_checked) return;
        m_checked = scene;
        // Animation players lay out their own parts as they play.
        std::vector<misc::LayoutClash> clashes = misc::findLayoutClashes(
            scene, 4.0f, [](const engine::Node* node) { return dynamic_cast<const SSPlayer*>(node) != nullptr; });
        m_layoutClashes += static_cast<int>(clashes.size());
        for (const misc::LayoutClash& clash : clashes)
            std::fprintf(stderr, "layout: %s: %s\n", name.c_str(), clash.describe().c_str());
        std::fprintf(stderr, "robolane: layout of %s looked at: %zu over each other\n", name.c_str(), clashes.size());
    }
    static constexpr int kSettledFrames = 180;

    // The home screen after the login gives way to the battle of --battle,
    // selected and saved as mission preparation does.
    void openBattle() {
        m_battleOpened = true;
        if (!BattleQuestEntry::prepare(m_options.battleKey)) {
            std::fprintf(stderr, "robolane: the master data has no quest %d,%d,%d,%d,%d\n",
                         m_options.battleKey.questCategoryId, m_options.battleKey.categoryId, m_options.battleKey.areaNo,
                         m_options.battleKey.stageNo, m_options.battleKey.questNo);
            return;
        }
        SceneRoad::replaceSceneWithDoor(BattleScene::create(), SceneRoad::kDoorBattleStart);
    }

    const Options& m_options;
    const TitleLayer* m_pressed = nullptr;
    bool m_battleOpened = false;
    int m_frames = 0;
    bool m_reached = false;
    int m_tourStop = -1;
    int m_tourFrame = 0;
    bool m_tourDone = false;
    std::string m_shot;
    const engine::Scene* m_watched = nullptr;
    const engine::Scene* m_checked = nullptr;
    int m_watchedFrames = 0;
    int m_layoutClashes = 0;
};

#if ROBOLANE_DESKTOP_BACK_END
// The game on the desktop back end: in a window until it closes (or for
// --frames frames), or offscreen for a number of frames. Answers the exit
// status.
int runDesktop(const Options& options) {
    const bool offscreen = options.offscreenFrames >= 0;
    // Offscreen runs need no sound card (an explicit choice of the caller wins).
    if (offscreen) setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::AudioEngine::getInstance()->setBackend(std::make_unique<engine::SdlMixerAudioBackend>());
    engine::DesktopOptions desktopOptions;
    desktopOptions.offscreen = offscreen;
    desktopOptions.width = options.windowWidth;
    desktopOptions.height = options.windowHeight;
    // Nothing in the game clips by masks (scroll views clip by scissor).
    desktopOptions.stencil = false;
    engine::DesktopApp app(desktopOptions);
    if (!app.init()) {
        std::fprintf(stderr, "robolane: no desktop display: %s\n", app.lastError().c_str());
        return 1;
    }
    // Typing into edit boxes with the keyboard.
    engine::EditBoxTextInput textInput(app);
    GameApplication game;
    if (!app.start(&game)) {
        std::fprintf(stderr, "robolane: the game did not start\n");
        return 1;
    }
    // The screen area the layout helpers place every control in stays in the
    // window at any window size and shape (bars beside it where needed).
    if (misc::getScreenWD() > 0 && misc::getScreenHT() > 0)
        engine::Director::getInstance()->getOpenGLView()->setKeptSize(
            engine::Size(misc::getScreenWD(), misc::getScreenHT()));
    FrameDriver driver(options);
    bool stopped = false;
    if (!offscreen) {
        // In a window: until it is closed, the stop scene runs or --frames
        // frames were drawn. With a screenshot every frame is kept, so the
        // picture written is the last one shown.
        std::string pendingShot;
        app.setFrameHandler([&] {
            // The frame just drawn was captured for the tour's picture.
            if (!pendingShot.empty()) {
                if (!app.saveScreenshot(pendingShot))
                    std::fprintf(stderr, "robolane: cannot write the picture %s\n", pendingShot.c_str());
                pendingShot.clear();
            }
            if (stopped) return;
            if (!driver.afterFrame() || (options.framesGiven && driver.frames() >= options.frames)) {
                stopped = true;
                engine::Director::getInstance()->end();
            }
            pendingShot = driver.takeShot();
            if (!options.screenshot.empty() || !pendingShot.empty()) app.captureNextFrame();
        });
        if (!options.screenshot.empty()) app.captureNextFrame();
        app.run();
        app.setFrameHandler(nullptr);
    } else {
        // Offscreen: the given number of frames, fewer when the stop scene
        // runs first (one more frame then shows it).
        for (int frame = 0; frame + 1 < options.offscreenFrames && !stopped; ++frame) {
            if (app.runFrames(1) == 0) break;
            if (!driver.afterFrame()) stopped = true;
            std::string shot = driver.takeShot();
            if (!shot.empty()) {
                app.captureNextFrame();
                app.runFrames(1);
                if (!app.saveScreenshot(shot)) std::fprintf(stderr, "robolane: cannot write the picture %s\n", shot.c_str());
            }
        }
        if (options.offscreenFrames > 0) {
            if (!options.screenshot.empty()) app.captureNextFrame();
            app.runFrames(1);
        }
    }
    int status = driver.finish();
    if (!options.screenshot.empty() && !app.saveScreenshot(options.screenshot)) {
        std::fprintf(stderr, "robolane: cannot write the screenshot %s\n", options.screenshot.c_str());
        if (status == 0) status = 1;
    }
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (options.printTree) std::printf("%s", scene ? scene->describe().c_str() : "");
    std::printf("running scene: %s\n", runningSceneName().c_str());
    std::fflush(stdout);
    return status;
}
#else
// This program is the headless one: the desktop back end (SDL2, OpenGL ES
// and the libraries they bring, which a headless start would otherwise load
// too) is the program robolane-desktop beside it, which takes the same
// options. Answers only when it cannot be started.
int startDesktopProgram(char** argv) {
    char self[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string program = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
    std::string desktop = program.substr(0, program.rfind('/') + 1) + "robolane-desktop";
    std::fflush(stdout);
    ::execv(desktop.c_str(), argv);
    std::fprintf(stderr, "robolane: cannot start the desktop back end %s: %s\n", desktop.c_str(), std::strerror(errno));
    return 1;
}
#endif

// Runs the headless frames; answers the exit status.
int runHeadlessFrames(engine::HeadlessApp& app, const Options& options) {
    FrameDriver driver(options);
    for (int frame = 0; frame < options.frames; ++frame) {
        app.stepFrame();
        if (!driver.afterFrame()) break;
    }
    return driver.finish();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    int status = parseOptions(argc, argv, options);
    if (status != 0) return status < 0 ? 0 : status;
#if !ROBOLANE_DESKTOP_BACK_END
    if (options.desktop || options.offscreenFrames >= 0) return startDesktopProgram(argv);
#endif
    engine::Log::setLevel(options.logLevel);

    if (options.packageRoot.empty()) options.packageRoot = defaultPackageRoot(argc > 0 ? argv[0] : nullptr);
    if (!options.packageRoot.empty() && !isDirectory(options.packageRoot)) {
        std::fprintf(stderr, "robolane: no package folder %s\n", options.packageRoot.c_str());
        return 2;
    }

    registerScreens();

    engine::host::DesktopHost host(absolutePath(options.dataDir));
    engine::host::Host::setCurrent(&host);

    if (!options.server.empty()) ServerConfig::setBaseUrl(options.server);

    auto* files = engine::FileUtils::getInstance();
    if (!options.packageRoot.empty()) files->setPackageRoot(options.packageRoot);
    files->setWritablePath(host.dataFolder());

    int exitStatus = 0;
#if ROBOLANE_DESKTOP_BACK_END
    if (options.desktop || options.offscreenFrames >= 0) {
        exitStatus = runDesktop(options);
    } else
#endif
    {
        engine::AudioEngine::getInstance()->setBackend(std::make_unique<engine::RecordingAudioBackend>());
        // Nothing is drawn without a display: pictures are checked and sized
        // at load, their pixels decoded only if something reads them.
        engine::Image::setDecodePixels(false);
        engine::HeadlessApp app;
        GameApplication game;
        if (!app.start(&game)) {
            std::fprintf(stderr, "robolane: the game did not start\n");
            exitStatus = 1;
        } else {
            exitStatus = runHeadlessFrames(app, options);
            if (options.printTree) std::printf("%s", app.describe().c_str());
            std::printf("running scene: %s\n", runningSceneName().c_str());
            std::fflush(stdout);
        }
    }
    engine::AudioEngine::destroyInstance();
    engine::host::Host::setEvents(nullptr);
    engine::host::Host::setCurrent(nullptr);
    return exitStatus;
}
