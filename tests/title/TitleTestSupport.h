// Shared set-up of the title tests: the kit environment (temporary package
// and data folders, fake host, fixed clock, fresh settings), the Android
// screen profile, a headless application and a private copy of the fixture
// master database.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "Data/SQLiteManager.h"
#include "support/AnswerWait.h"
#include "Network/NetworkDialog.h"
#include "Network/NetworkManager.h"
#include "Network/ServerConfig.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/network/FakeHttpBackend.h"
#include "engine/network/HttpClient.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "kit/KitTestSupport.h"
#include "tools/masterdb/MasterDbBuilder.h"

namespace titletest {

class TitleEnvironment : public kittest::KitEnvironment {
public:
    TitleEnvironment() {
        useAndroidScreen();
        // Off as at process start; the title's constructor turns it on.
        TutorialLayer::setIsTutorialEnabled(false);
        downloadRoot = dataDir + "download/";
        std::filesystem::create_directories(downloadRoot + "Db");
        std::filesystem::copy_file(ROBOLANE_FIXTURE_DB, downloadRoot + "Db/gamedata.db");
        engine::UserDefault::getInstance()->setStringForKey("dlcAndroidWriteablePath", downloadRoot);
        useDb(downloadRoot + "Db/gamedata.db");
        app = std::make_unique<engine::HeadlessApp>();
        app->setClock(&clock);
    }
    ~TitleEnvironment() {
        app.reset();
        engine::AutoreleasePool::getInstance()->clear();
    }

    static void useDb(const std::string& path) { SQLiteManager::sharedInstance()->setDatabasePath(path); }

    // A database of the fixture schema holding only the given rows.
    std::string buildDb(const std::string& name, const std::string& rowsSql) {
        std::string path = dataDir + name + ".db";
        masterdb::Builder builder(path);
        builder.runFile(std::string(ROBOLANE_SOURCE_DIR) + "/tools/masterdb/schema.sql");
        if (!rowsSql.empty()) masterdb::exec(builder.db(), rowsSql);
        builder.finish();
        return path;
    }

    void run(engine::Scene* scene) {
        app->director()->runWithScene(scene);
        app->stepFrame();
    }
    engine::Scene* running() const { return app->runningScene(); }
    // Class name of the running scene.
    std::string runningName() const;

    std::string downloadRoot;
    std::unique_ptr<engine::HeadlessApp> app;
};

// The scripted HTTP back end in the engine's client, the transport reset and
// pointed at "http://game.test", and the transport's dialogs recorded.
class FakeServer {
public:
    static constexpr const char* kBase = "http://game.test";
    FakeServer() {
        backend = std::make_shared<engine::network::FakeHttpBackend>();
        client()->discardPending();
        client()->setBackend(backend);
        NetworkManager::sharedInstance()->resetState();
        ServerConfig::setBaseUrl(kBase);
        NetworkDialog::setPresenter([this](const NetworkDialog::Request& d) { dialogs.push_back(d); });
    }
    ~FakeServer() {
        client()->discardPending();
        client()->setBackend(nullptr);
        NetworkDialog::setPresenter(nullptr);
        ServerConfig::setBaseUrl("");
        NetworkManager::sharedInstance()->resetState();
    }
    static engine::network::HttpClient* client() { return engine::network::HttpClient::getInstance(); }
    // Steps frames until the answers sent so far have been handed over.
    void deliver(engine::HeadlessApp& app, int maxFrames = 600) {
        for (int i = 0; i < maxFrames && client()->pendingCount() > 0; ++i) {
            testsupport::waitForAnswers();
            app.stepFrame();
        }
        app.stepFrame();
    }
    std::shared_ptr<engine::network::FakeHttpBackend> backend;
    std::vector<NetworkDialog::Request> dialogs;
};

}  // namespace titletest
