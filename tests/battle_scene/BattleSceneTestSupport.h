// Shared set-up of the battle scene tests: the kit environment with the
// content pack of this build as the package (pictures, motions, the master
// database copied into the download root), the master data loaded, the
// Android screen profile, a headless application, and the player and party
// of the local game server's real login answer (the server's rules run
// in-process, without a socket).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "Battle/BattleQuestEntry.h"
#include "Battle/BattleScene.h"
#include "Data/MasterDataLoader.h"
#include "Data/SQLiteManager.h"
#include "Game.h"
#include "Store.h"
#include "Title/TitleScene.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "kit/KitTestSupport.h"

namespace battlescenetest {

inline std::string contentDir() { return std::string(ROBOLANE_BINARY_DIR) + "/content/"; }

class BattleEnvironment : public kittest::KitEnvironment {
public:
    BattleEnvironment() {
        useAndroidScreen();
        auto* files = engine::FileUtils::getInstance();
        files->setPackageRoot(contentDir());
        files->setSearchPaths({"common/"});
        downloadRoot = dataDir + "download/";
        std::filesystem::create_directories(downloadRoot + "Db");
        std::filesystem::copy_file(contentDir() + "Db/gamedata.db", downloadRoot + "Db/gamedata.db");
        engine::UserDefault::getInstance()->setStringForKey("dlcAndroidWriteablePath", downloadRoot);
        SQLiteManager::sharedInstance()->setDatabasePath(downloadRoot + "Db/gamedata.db");
        MasterDataLoader::loadAll();
        app = std::make_unique<engine::HeadlessApp>();
        app->setClock(&clock);
    }
    ~BattleEnvironment() {
        app.reset();
        engine::AutoreleasePool::getInstance()->clear();
    }

    // Logs a new account into the local server's rules and applies the
    // answer as the title does (player, units, parties).
    void loginToLocalServer() {
        std::string error;
        ASSERT_TRUE(store.open(dataDir + "server-state.db", error)) << error;
        game = std::make_unique<robolane_server::Game>(store, 7, downloadRoot + "Db/gamedata.db");
        game->setNewPlayersFinishedTutorial(true);
        robolane_server::Answer created = game->createAccount("battle-device", "battle-password");
        ASSERT_FALSE(created.isError()) << created.body.serialize();
        int64_t player = 0;
        robolane_server::Answer refused;
        ASSERT_TRUE(game->authenticate("battle-device", "battle-password", true, player, refused));
        robolane_server::Answer login =
            game->handle("GET", "account/login", {{"load", "all"}}, robolane_server::Json(), player);
        ASSERT_FALSE(login.isError()) << login.body.serialize();
        TitleLayer::applyLoginAnswer(login.body);
    }

    // Selects the quest and runs a new battle scene for it.
    void openBattle(const BattleQuestKey& key) {
        ASSERT_TRUE(BattleQuestEntry::prepare(key));
        engine::Scene* scene = BattleScene::create();
        ASSERT_NE(scene, nullptr);
        app->director()->runWithScene(scene);
        app->stepFrame();
    }

    std::string downloadRoot;
    robolane_server::Store store;
    std::unique_ptr<robolane_server::Game> game;
    std::unique_ptr<engine::HeadlessApp> app;
};

}  // namespace battlescenetest
