// The offscreen battle of the battle scene's picture tests: the content
// pack, the fixture master data, the title started with nothing to download,
// a 1280 x 720 offscreen frame and the player of the local game server's
// login answer; helpers to reach the battle layer and compare frames.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Battle/BattleLayer.h"
#include "Battle/BattleQuestEntry.h"
#include "Battle/BattleScene.h"
#include "Battle/BattleUnitView.h"
#include "Battle/MissionReturnManager.h"
#include "Battle/SkillEffectLayer.h"
#include "Data/MasterDataLoader.h"
#include "Data/SQLiteManager.h"
#include "desktop/DesktopTestSupport.h"
#include "Game.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/misc.h"
#include "Network/DownloadManager.h"
#include "Network/NetworkDialog.h"
#include "Network/NetworkManager.h"
#include "Network/ServerConfig.h"
#include "Platform/Constants.h"
#include "Platform/GameApplication.h"
#include "SSPlayer/SSPlayer.h"
#include "Store.h"
#include "Title/TitleScene.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/network/FakeHttpBackend.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/UserDefault.h"
#include "kit/KitTestSupport.h"

namespace battleoffscreen {

namespace fs = std::filesystem;
using desktoptest::Frame;


inline constexpr int kFrameWidth = 1280;
inline constexpr int kFrameHeight = 720;
inline const std::string kBase = "http://game.test";

inline std::string contentDir() { return std::string(ROBOLANE_BINARY_DIR) + "/content/"; }
inline engine::network::HttpClient* client() { return engine::network::HttpClient::getInstance(); }

// A test constructs it, checks app, calls enterBattle, then steps with frames and reads pictures
// with capture. The constructor reports a failed start by leaving app null and the reason in
// error, and the methods that use app do not check it, so a test must do so first. The setup goes
// through process-wide singletons, which is why the destructor puts several of them back for the
// next test.
class OffscreenBattle {
public:
    explicit OffscreenBattle(int width = kFrameWidth, int height = kFrameHeight) {
        env.packageRoot = contentDir();
        engine::FileUtils::getInstance()->setPackageRoot(env.packageRoot);
        downloadRoot = env.dataDir + "download/";
        fs::create_directories(downloadRoot + "Db");
        // Without an overwrite option copy_file throws when the target exists, so the data
        // directory must be fresh for each instance. The battle then reads this copy and not the
        // content pack's own file.
        fs::copy_file(contentDir() + "Db/gamedata.db", downloadRoot + "Db/gamedata.db");
        engine::UserDefault::getInstance()->setStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH, downloadRoot);
        SQLiteManager::sharedInstance()->setDatabasePath(downloadRoot + "Db/gamedata.db");
        // The title starts first: nothing to download.
        backend = std::make_shared<engine::network::FakeHttpBackend>();
        backend->answer("GET", kBase + "/api/version/*", 200, R"({"dlcversion":{},"gameversion":{}})");
        // Requests still pending from an earlier test are dropped before the fake backend goes in,
        // so they cannot reach it.
        client()->discardPending();
        client()->setBackend(backend);
        NetworkManager::sharedInstance()->resetState();
        DownloadManager::sharedManager()->resetForTests();
        ServerConfig::setBaseUrl(kBase);
        NetworkDialog::setPresenter([](const NetworkDialog::Request&) {});

        engine::DesktopOptions options;
        options.offscreen = true;
        options.width = width;
        options.height = height;
        app = std::make_unique<engine::DesktopApp>(options);
        if (!app->init()) {
            // The message is copied out first because the app that holds it is destroyed on the
            // next line.
            error = app->lastError();
            app.reset();
        }
    }
    ~OffscreenBattle() {
        // The app goes first, while game still exists: app->start was given a pointer to game, and
        // game is declared after app, so plain member destruction would end game before app.
        app.reset();
        client()->discardPending();
        client()->setBackend(nullptr);
        NetworkDialog::setPresenter(nullptr);
        ServerConfig::setBaseUrl("");
        NetworkManager::sharedInstance()->resetState();
        DialogLayer::resetHooks();
        MissionReturnManager::sharedManager()->resetForTest();
    }

    // The player and party of the local server's rules (in-process).
    bool login() {
        std::string why;
        if (!store.open(env.dataDir + "server-state.db", why)) return false;
        server = std::make_unique<robolane_server::Game>(store, 7, downloadRoot + "Db/gamedata.db");
        // Set before createAccount, since it applies to players created from then on.
        server->setNewPlayersFinishedTutorial(true);
        if (server->createAccount("offscreen-device", "offscreen-password").isError()) return false;
        int64_t player = 0;
        robolane_server::Answer refused;
        if (!server->authenticate("offscreen-device", "offscreen-password", true, player, refused)) return false;
        // The server is called directly, without HTTP. The player id comes from authenticate, so
        // this request has to follow it.
        robolane_server::Answer answer =
            server->handle("GET", "account/login", {{"load", "all"}}, robolane_server::Json(), player);
        if (answer.isError()) return false;
        TitleLayer::applyLoginAnswer(answer.body);
        return true;
    }

    // Starts the game, loads the master data, logs in against the local server and opens the battle of
    // `key` (not yet stepped); `afterStart` runs between the start and the load. False at the first step
    // that fails.
    bool enterBattle(const BattleQuestKey& key, const std::function<void()>& afterStart = nullptr) {
        if (!app->start(&game)) return false;
        if (afterStart) afterStart();
        // Evaluated left to right and stopped at the first failure: the quest entry is prepared
        // only once master data and the player's login state are loaded.
        if (!MasterDataLoader::loadAll() || !login() || !BattleQuestEntry::prepare(key)) return false;
        engine::Director::getInstance()->replaceScene(BattleScene::create());
        return true;
    }

    void frames(int n) { app->runFrames(n); }
    Frame capture() { return desktoptest::captureFrame(*app); }
    // Null when no scene is running, or when its child with tag 1 is missing or is not a
    // BattleLayer.
    BattleLayer* battle() const {
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        return scene ? dynamic_cast<BattleLayer*>(scene->getChildByTag(1)) : nullptr;
    }
    // The frame rectangle of a unit's body: around its feet, 60 design points wide and high.
    engine::Rect bodyInFrame(const battle::BattleUnit* unit) const {
        // Needs a running battle, as battle() is used unchecked. The unit's position is relative
        // to the character layer, so it is converted to world space first. Feet at (400, 300)
        // there give x 370 to 430 and y 290 to 360, which is then mapped to frame pixels.
        engine::Vec2 world = battle()->charaLayer()->convertToWorldSpace(engine::Vec2(unit->m_x, unit->m_y));
        engine::Rect design(world.x - 30, world.y - 10, 60, 70);
        return engine::Director::getInstance()->getOpenGLView()->designToFrameRect(design);
    }

    kittest::KitEnvironment env;
    std::string downloadRoot;
    std::shared_ptr<engine::network::FakeHttpBackend> backend;
    std::unique_ptr<engine::DesktopApp> app;
    GameApplication game;
    // Declared before server, which is built on it, so it is destroyed after server.
    robolane_server::Store store;
    std::unique_ptr<robolane_server::Game> server;
    std::string error;
};

// Counts pixels in r whose red, green and blue differences add up to more than 24; alpha is
// ignored. Differences of 10, 8 and 6 make 24 and do not count, 10, 8 and 7 do. The edges are cut
// to whole pixels, with right and bottom excluded, and r is not clipped, so it must lie inside
// both frames.
inline int differingPixels(const Frame& a, const Frame& b, const engine::Rect& r) {
    int count = 0;
    for (int y = static_cast<int>(r.origin.y); y < static_cast<int>(r.origin.y + r.size.height); ++y) {
        for (int x = static_cast<int>(r.origin.x); x < static_cast<int>(r.origin.x + r.size.width); ++x) {
            desktoptest::Pixel p = a.at(x, y), q = b.at(x, y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24) ++count;
        }
    }
    return count;
}


}  // namespace battleoffscreen
