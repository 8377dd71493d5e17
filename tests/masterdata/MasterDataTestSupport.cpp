/*
 * Gives the master-data tests their databases, their paths and a known starting state. Before the
 * first test a global environment writes the settings and creates the database service; after the
 * last it deletes the folder. For each test the base fixture sets a manual clock, points the
 * service at the live copy and loads the managers, and it drains the pool and removes the clock
 * afterwards.
 */
#include "MasterDataTestSupport.h"

#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "Data/MasterDataLoader.h"
#include "Data/SQLiteManager.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "tools/masterdb/MasterDbBuilder.h"
#include "support/TestFolders.h"

namespace fs = std::filesystem;

namespace masterdata_test {

std::string runDir() { return testsupport::testFolder(); }

const std::string& downloadRoot() {
    // The value is fixed by the first call, which the environment makes before a test is running.
    // It therefore stays in the process's folder, while runDir() changes with each test.
    static const std::string root = runDir() + "download/";
    return root;
}

std::string liveDbPath() { return downloadRoot() + "Db/gamedata.db"; }

std::string buildDb(const std::string& name, const std::string& rowsSql) {
    std::string path = runDir() + name + ".db";
    // A file left from an earlier build is removed first, so its tables and rows cannot mix with
    // the new ones.
    std::remove(path.c_str());
    masterdb::Builder builder(path);
    EXPECT_TRUE(builder.runFile(std::string(ROBOLANE_SOURCE_DIR) + "/tools/masterdb/schema.sql"));
    EXPECT_TRUE(rowsSql.empty() || masterdb::exec(builder.db(), rowsSql));
    EXPECT_TRUE(builder.finish());
    return path;
}

std::string buildRawDb(const std::string& name, const std::string& sql) {
    std::string path = runDir() + name + ".db";
    std::remove(path.c_str());
    masterdb::Builder builder(path);
    EXPECT_TRUE(masterdb::exec(builder.db(), sql));
    EXPECT_TRUE(builder.finish());
    return path;
}

void useDb(const std::string& path) { SQLiteManager::sharedInstance()->setDatabasePath(path); }

void useFixture() { useDb(liveDbPath()); }

void loadAllManagers() {
    MasterDataLoader::loadAll();
    // Draining here frees the temporary objects of the loads, so only what the managers hold on to
    // remains when a test starts.
    engine::AutoreleasePool::getInstance()->clear();
}

std::time_t japanTime(const char* text) {
    // Zeroed first because strptime fills only the fields it parses. timegm then reads the fields
    // as UTC, and taking off nine hours corrects for Japan: "1970-01-01 09:00:00" gives 0.
    std::tm tm {};
    strptime(text, "%Y-%m-%d %H:%M:%S", &tm);
    return timegm(&tm) - 9 * 3600;
}

namespace {

// Starts the service the way the game does: the download root in the
// settings, the packaged copy found under the package root.
class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        engine::UserDefault::getInstance()->setFilePath(runDir() + "UserDefault.json");
        engine::UserDefault::getInstance()->setStringForKey("dlcAndroidWriteablePath", downloadRoot());
        engine::FileUtils::getInstance()->setPackageRoot(std::string(ROBOLANE_FIXTURE_CONTENT_DIR) + "/");
        engine::FileUtils::getInstance()->setSearchPaths({});
        // The first call creates the service, so the settings and the package root above must
        // already be in place.
        SQLiteManager::sharedInstance();
    }
    void TearDown() override {
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(runDir(), ec);
    }
};

// Registered during static initialisation, before the tests run; GoogleTest takes ownership of the
// object and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment());

}  // namespace

void MasterDataTest::SetUp() {
    engine::Clock::setCurrent(&m_clock);
    useFixture();
    loadAllManagers();
}

void MasterDataTest::TearDown() {
    engine::AutoreleasePool::getInstance()->clear();
    // The clock is a member of the fixture, so the global pointer must be cleared before the
    // fixture is destroyed.
    engine::Clock::setCurrent(nullptr);
}

}  // namespace masterdata_test
