// Shared set-up of the home tests: the kit environment with the Android
// screen profile, the placeholder content pack as the package (pictures and
// a private copy of its master database), a headless application on the
// fixed clock, a scripted HTTP back end, and the player stores emptied.
#pragma once

#include <gtest/gtest.h>

#include <picojson.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Data/CurrencyManager.h"
#include "Data/DeckManager.h"
#include "Data/FriendManager.h"
#include "Data/Player.h"
#include "Data/PresentManager.h"
#include "Data/SQLiteManager.h"
#include "Data/UnitManager.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Network/NetworkDialog.h"
#include "Network/NetworkManager.h"
#include "Network/ServerConfig.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/network/FakeHttpBackend.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "kit/KitTestSupport.h"
#include "support/SceneName.h"
#include "support/AnswerWait.h"

namespace hometest {

inline std::string contentDir() { return std::string(ROBOLANE_BINARY_DIR) + "/content/"; }

inline picojson::value parse(const std::string& text) {
    picojson::value v;
    std::string error = picojson::parse(v, text);
    EXPECT_TRUE(error.empty()) << error << " in " << text;
    return v;
}

class HomeEnvironment : public kittest::KitEnvironment {
public:
    static constexpr const char* kBase = "http://game.test";

    // Without `headless` no application is made (a desktop one is the test's).
    explicit HomeEnvironment(bool headless = true) {
        useAndroidScreen();
        packageRoot = contentDir();
        engine::FileUtils::getInstance()->setPackageRoot(packageRoot);
        engine::FileUtils::getInstance()->setSearchPaths({"common/"});
        engine::FileUtils::getInstance()->purgeCachedEntries();
        std::filesystem::create_directories(dataDir + "Db");
        std::filesystem::copy_file(contentDir() + "Db/gamedata.db", dataDir + "Db/gamedata.db");
        SQLiteManager::sharedInstance()->setDatabasePath(dataDir + "Db/gamedata.db");

        backend = std::make_shared<engine::network::FakeHttpBackend>();
        backend->answer("GET", std::string(kBase) + "/api/present*", 200, R"({"data":{"playerpresents":[]}})");
        answerGameLog();
        client()->discardPending();
        client()->setBackend(backend);
        NetworkManager::sharedInstance()->resetState();
        ServerConfig::setBaseUrl(kBase);
        NetworkDialog::setPresenter([this](const NetworkDialog::Request& d) { dialogs.push_back(d); });

        TutorialLayer::setIsTutorialEnabled(true);
        TutorialDirector::sharedInstance()->setProgress(10, 2047);
        TutorialDirector::sharedInstance()->forgetScripts();
        TutorialLayer::clearStaticMember();
        resetPlayer();

        if (headless) {
            app = std::make_unique<engine::HeadlessApp>();
            app->setClock(&clock);
        }
    }
    ~HomeEnvironment() {
        app.reset();
        client()->discardPending();
        client()->setBackend(nullptr);
        NetworkDialog::setPresenter(nullptr);
        ServerConfig::setBaseUrl("");
        NetworkManager::sharedInstance()->resetState();
        TutorialLayer::clearStaticMember();
        TutorialLayer::setIsTutorialEnabled(false);
        TutorialDirector::sharedInstance()->setProgress(0, 0);
        TutorialDirector::sharedInstance()->forgetScripts();
        resetPlayer();
        engine::AutoreleasePool::getInstance()->clear();
    }

    // Runs SQL on the private master database (the game reads it read-only).
    bool execOnDb(const std::string& sql) {
        SQLiteManager::sharedInstance()->closeDb();
        sqlite3* db = nullptr;
        bool ok = sqlite3_open(SQLiteManager::sharedInstance()->getDatabasePath().c_str(), &db) == SQLITE_OK &&
                  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }

    // The home's ticker asks for the game log after the presents.
    void answerGameLog() {
        backend->answer("GET", std::string(kBase) + "/api/gamelog", 200, R"({"data":{"gamelog":[]}})");
    }

    // Ships a tutorial script file that only finishes under its package
    // name, in front of the content pack's.
    void addTutorialScript(const std::string& name) {
        std::string root = dataDir + "scripts/";
        std::filesystem::create_directories(std::filesystem::path(root + name).parent_path());
        std::FILE* f = std::fopen((root + name).c_str(), "w");
        if (f) {
            std::fputs("<finish>\n", f);
            std::fclose(f);
        }
        engine::FileUtils::getInstance()->addSearchPath(root, true);
        TutorialDirector::sharedInstance()->forgetScripts();
    }

    static engine::network::HttpClient* client() { return engine::network::HttpClient::getInstance(); }

    // A finished player of level 5 with 30 of 50 action points, no units,
    // presents, friends or login prizes.
    static void resetPlayer() {
        PlayerModel* player = Player::sharedInstance();
        player->initWithJson(parse(R"({"playeraccount":{"name":"テスト","logged_count":0,"age":-1},)"
                                   R"("playerstatus":{"level":5,"friend_count":0}})"));
        player->setLevel(5);
        player->setExp(0);
        player->setActionPoint(30);
        player->setActionPointLimit(50);
        player->setActionPointRecoveredAt(static_cast<long>(kittest::kFixedNow));
        player->setLoginInfo(engine::Array::create());
        player->setRescuerName("");
        player->setRescuerFrindCount(0);
        player->setRescuerOtherCount(0);
        engine::Array* none = engine::Array::create();
        UnitManager::sharedInstance()->setUnitData(none);
        player->setPlayerUnit(none);
        DeckManager::sharedInstance()->initWithArray(none);
        CurrencyManager::sharedInstance()->initWithJsonValue(parse("[]"));
        PresentManager::sharedInstance()->removePresentList();
    }

    // Units held, as the login answer's "playercards" rows.
    static void holdUnits(const std::string& cardsJson) {
        engine::Array* units = UnitManager::jsonToCcarray(parse(cardsJson));
        UnitManager::sharedInstance()->setUnitData(units);
        Player::sharedInstance()->setPlayerUnit(units);
    }

    void run(engine::Scene* scene) {
        if (app->director()->getRunningScene()) app->director()->replaceScene(scene);
        else app->director()->runWithScene(scene);
        app->stepFrame();
    }
    // Steps frames until the answers sent so far have been handed over.
    void deliver(int maxFrames = 600) {
        for (int i = 0; i < maxFrames && client()->pendingCount() > 0; ++i) {
            testsupport::waitForAnswers();
            app->stepFrame();
        }
        app->stepFrame();
    }
    engine::Scene* running() const { return app->runningScene(); }
    std::string runningName() const { return running() ? testsupport::sceneName(running()) : "<none>"; }
    // The scene asked for and not yet shown, or null.
    static engine::Scene* nextScene() { return engine::Director::getInstance()->getNextScene(); }
    static std::string nextName() { return nextScene() ? testsupport::sceneName(nextScene()) : "<none>"; }

    // Taps the centre of a node (world space).
    void tapNode(engine::Node* node) {
        const engine::Size& size = node->getContentSize();
        app->tap(node->convertToWorldSpace(engine::Vec2(size.width * 0.5f, size.height * 0.5f)));
    }

    // Sound effects played, by number.
    std::vector<int> sounds() const {
        std::vector<int> out;
        for (const auto& c : audioCalls(engine::RecordingAudioBackend::Kind::PlayEffect)) {
            std::size_t slash = c.path.rfind('/');
            std::string name = slash == std::string::npos ? c.path : c.path.substr(slash + 1);
            out.push_back(std::atoi(name.c_str()));
        }
        return out;
    }

    std::shared_ptr<engine::network::FakeHttpBackend> backend;
    std::vector<NetworkDialog::Request> dialogs;
    std::unique_ptr<engine::HeadlessApp> app;
};

// The first node of a class under `node` (itself included), or null.
template <class T>
T* findIn(engine::Node* node) {
    if (!node) return nullptr;
    if (auto* t = dynamic_cast<T*>(node)) return t;
    for (engine::Node* child : node->getChildren())
        if (T* found = findIn<T>(child)) return found;
    return nullptr;
}

}  // namespace hometest
