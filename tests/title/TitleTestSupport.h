// Shared set-up of the title tests: the kit environment (temporary package
// and data folders, fake host, fixed clock, fresh settings), the Android
// screen profile, a headless application and a private copy of the fixture
// master database.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "Data/SQLiteManager.h"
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
        downloadRoot = dataDir + "download/";
        std::filesystem::create_directories(downloadRoot + "Db");
        std::filesystem::copy_file(ROBOLANE_FIXTURE_DB, downloadRoot + "Db/gamedata.db");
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
    // Name of the stand-in shown by the running scene, or its class.
    std::string runningName() const;

    std::string downloadRoot;
    std::unique_ptr<engine::HeadlessApp> app;
};

}  // namespace titletest
