/*
 * Runs the launch and the background and foreground changes. The launch fits the view to the
 * device, sets the resource search order, stores a session id, prepares sound and master data, and
 * runs the first scene last. Steps that belong to higher layers are reached through one shared set
 * of callbacks, which must be in place before the launch and may have gaps. Going to the
 * background ends the audio engine, so coming back has to start the music and set the volumes
 * anew.
 */
#include "Platform/GameApplication.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "Data/MasterDataLoader.h"
#include "Platform/Constants.h"
#include "Platform/GameHostEvents.h"
#include "Platform/Utilities.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/host/Host.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"

namespace {

constexpr float kDefaultVolume = 0.8f;
// The path of the music last started (written by the kit's music player).
constexpr const char* kBgmKey = "bgm";

// Built on first use, so setPresentation() also works when called from another file's static
// initialisation.
GameApplication::Presentation& presentation() {
    static GameApplication::Presentation p;
    return p;
}

struct DeviceProfile {
    int designWidth, designHeight;
    int screenWidth, screenHeight;
    int deviceType;
    const char* packagedFolder;
    bool notRetinaIpad;
};

// Picks the device profile row for the platform class; false for a class
// outside the table.
bool pickProfile(engine::Platform platform, float frameHeight, DeviceProfile& out) {
    // On both Apple classes the frame height alone picks the row, with strict comparisons: 1536
    // takes the first, 768 the second and 640 the third.
    switch (platform) {
        case engine::Platform::Android:
            out = {1280, 720, 960, 640, 3, "android", false};
            return true;
        case engine::Platform::IPhone:
        case engine::Platform::IPad:
            if (frameHeight > 768.0f)
                out = {2048, 1536, 2048, 1366, 2, "ipad", false};
            else if (frameHeight > 640.0f)
                out = {1024, 768, 1024, 682, 1, "iphone", true};
            else
                out = {1136, 640, 960, 640, 0, "iphone", false};
            return true;
        // Leaves out untouched. The launch then keeps its 1136 x 640 design size, skips setLayout
        // and the device type, and searches the common folders only.
        default:
            return false;
    }
}

// Fields are padded with spaces, not zeros: seven minutes and two seconds past nine reads " 9: 7:
// 2". tm_year counts from 1900 and tm_mon from 0, hence the additions.
std::string launchTimeText() {
    std::time_t now = engine::Clock::current()->now();
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%4d/%2d/%2d %2d:%2d:%2d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return buffer;
}

// Used at launch and again on return from the background. Settings never stored count as volume
// 0.8 and both switches on.
void applyVolumes() {
    auto* settings = engine::UserDefault::getInstance();
    auto* audio = engine::AudioEngine::getInstance();
    audio->setBackgroundMusicVolume(settings->getFloatForKey("bgmVolume", kDefaultVolume));
    audio->setEffectsVolume(settings->getFloatForKey("seVolume", kDefaultVolume));
    // The music and effects switches of the battle's pause menu.
    if (presentation().setSoundSwitches)
        presentation().setSoundSwitches(settings->getBoolForKey("bgmEnabled", true),
                                        settings->getBoolForKey("seEnabled", true));
}

}  // namespace

// Replaces the whole set, so callbacks from an earlier call are not merged in.
void GameApplication::setPresentation(Presentation p) { presentation() = std::move(p); }

GameApplication::GameApplication() = default;
GameApplication::~GameApplication() = default;

bool GameApplication::applicationDidFinishLaunching() {
    engine::host::Host::markMainThread();
    GameHostEvents::install();

    engine::Director* director = engine::Director::getInstance();
    engine::GLView* view = director->getOpenGLView();
    director->setOpenGLView(view);
    director->setDisplayStats(false);
    director->setProjection2D();
    // Textures of this engine are always 32-bit RGBA with premultiplied alpha.

    view->setDesignResolutionSize(1136, 640, engine::ResolutionPolicy::NO_BORDER);

    // Folders are searched in the order added: downloaded before packaged, device before common. A
    // downloaded file therefore replaces the packaged one of the same name, and a device file wins
    // over a common one.
    std::vector<std::string> searchPaths;
    DeviceProfile profile{};
    if (pickProfile(engine::Application::getInstance()->getTargetPlatform(), view->getFrameSize().height,
                    profile)) {
        view->setDesignResolutionSize(static_cast<float>(profile.designWidth),
                                      static_cast<float>(profile.designHeight),
                                      engine::ResolutionPolicy::NO_BORDER);
        engine::Size design = view->getDesignResolutionSize();
        if (presentation().setLayout)
            presentation().setLayout(static_cast<int>(design.width), static_cast<int>(design.height),
                                     profile.screenWidth, profile.screenHeight, profile.notRetinaIpad);
        Utilities::setDeviceType(profile.deviceType);
        searchPaths.push_back(Utilities::getDlcDeviceResourcePath());
        searchPaths.push_back(profile.packagedFolder);
    }
    searchPaths.push_back(Utilities::getDlcCommonResourcePath());
    searchPaths.push_back("common/");
    engine::FileUtils::getInstance()->setSearchPaths(searchPaths);

    auto* settings = engine::UserDefault::getInstance();
    // The launch time is part of the hashed text, so the id changes from launch to launch on the
    // same device.
    std::string sessionSource = Utilities::getVendorUUID() + launchTimeText();
    settings->setStringForKey("sessionID", Utilities::getSHA1WithString(sessionSource));
    settings->flush();

    director->setAnimationInterval(1.0 / 60.0);

    if (presentation().loadSounds) presentation().loadSounds();
    applyVolumes();

    // Built before the master data is loaded but run at the very end. Code that runs while the
    // scene is being created must not count on loadAll() having happened; code run on entering the
    // scene may.
    engine::Scene* title = presentation().firstScene ? presentation().firstScene() : nullptr;

    MasterDataLoader::loadAll();

    std::string root = Utilities::getDeviceDLCWriteablePath();
    // Neither a missing root nor a folder that cannot be made stops the launch; both are only
    // logged.
    if (root.empty()) {
        engine::log("GameApplication: no download folder, the %s folder is not made", Constants::DB_DIR_PATH);
    } else {
        auto* files = engine::FileUtils::getInstance();
        std::string dbFolder = root + Constants::DB_DIR_PATH;
        if (!files->isDirectoryExist(dbFolder) && !files->createDirectory(dbFolder))
            engine::log("GameApplication: cannot create %s", dbFolder.c_str());
    }

    // GameHostEvents::signInSucceeded() stores the player id under this same key, so once a
    // sign-in has succeeded later launches skip this.
    if (settings->getStringForKey(Constants::GAME_CENTER_ID_KEY).empty()) loginGameCenter();

    // Without a firstScene callback, or when it gives null, no scene is run and the launch still
    // answers true.
    if (title) director->runWithScene(title);
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    engine::Director::getInstance()->stopAnimation();
    // This ends the engine rather than pausing it, which is why the return path plays the music
    // again instead of resuming it.
    engine::AudioEngine::getInstance()->end();
}

void GameApplication::applicationWillEnterForeground() {
    engine::log("GameApplication::applicationWillEnterForeground");
    engine::Director::getInstance()->startAnimation();
    std::string bgm = engine::UserDefault::getInstance()->getStringForKey(kBgmKey, "");
    // Music switched off for this run stays off.
    bool musicOn = !presentation().musicOn || presentation().musicOn();
    // Starts the stored track from its beginning, looping. An empty path means there is nothing to
    // replay, and a missing musicOn callback counts as music on.
    if (!bgm.empty() && musicOn) engine::AudioEngine::getInstance()->playBackgroundMusic(bgm, true);
    applyVolumes();
}

// The qualifier is needed: the bare name would find this method and call itself without end.
void GameApplication::loginGameCenter() { Utilities::loginGameCenter(); }
