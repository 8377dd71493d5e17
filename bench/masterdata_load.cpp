// Loading the twelve start-up master-data managers from a large master
// database, against the sqlite3 command-line tool reading the same tables.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "Data/CommandSkillTemplateManager.h"
#include "Data/ForceChipTemplateManager.h"
#include "Data/ItemTemplateManager.h"
#include "Data/QuestManager.h"
#include "Data/SQLiteManager.h"
#include "Data/SkillLevelupDataManager.h"
#include "Data/UnitEvolutionDataManager.h"
#include "Data/UnitLevelupDataManager.h"
#include "Data/UnitRarityManager.h"
#include "Data/UnitSkillDataManager.h"
#include "Data/UnitTemplateManager.h"
#include "Data/UnitTransformationManager.h"
#include "Data/WeaponTemplateManager.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "tools/masterdb/MasterDbBuilder.h"

namespace fs = std::filesystem;

namespace {

const char* const kTables[] = {"cardskilllevels", "cards_cardskills", "cardskills",   "cardrarities", "cards",
                               "cardattackelements", "cardtransformations", "cardlevels", "cardevolutionthings",
                               "runes",           "passiveskills",    "items",        "quests"};

std::string g_dbPath;

void loadAll() {
    SkillLevelupDataManager::sharedInstance()->initWithDB();
    UnitSkillDataManager::sharedInstance()->initWithDB();
    CommandSkillTemplateManager::sharedInstance()->initWithDB();
    UnitRarityManager::sharedInstance()->initWithDB();
    UnitTemplateManager::sharedInstance()->initWithDB();
    UnitTransformationManager::sharedInstance()->initWithDB();
    UnitLevelupDataManager::sharedInstance()->initWithDB();
    UnitEvolutionDataManager::sharedInstance()->initWithDB();
    ForceChipTemplateManager::sharedInstance()->initWithDB();
    WeaponTemplateManager::sharedInstance()->initWithDB();
    ItemTemplateManager::sharedInstance()->initWithDB();
    QuestManager::sharedInstance()->initWithDB();
    engine::AutoreleasePool::getInstance()->clear();
}

void BM_LoadTwelveManagers(benchmark::State& state) {
    for (auto _ : state) loadAll();
    state.counters["units"] = static_cast<double>(UnitTemplateManager::sharedInstance()->records().size());
    state.counters["quests"] = static_cast<double>(QuestManager::sharedInstance()->getQuestList()->count());
}

void BM_Sqlite3CliSameTables(benchmark::State& state) {
    for (auto _ : state) {
        for (const char* table : kTables) {
            std::string command = "sqlite3 '" + g_dbPath + "' 'select * from " + table + "' > /dev/null";
            if (std::system(command.c_str()) != 0) state.SkipWithError("sqlite3 failed");
        }
    }
}

// Keeps each benchmark's real time per iteration to print the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // One time per benchmark: the median when repetitions are asked for.
        for (const Run& run : runs) {
            std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration && !medians.count(name)) times[name] = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times[name] = run.GetAdjustedRealTime();
                medians.insert(name);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
    std::set<std::string> medians;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string dir = (fs::temp_directory_path() / ("bench_masterdata_" + std::to_string(::getpid()))).string() + "/";
    fs::create_directories(dir + "Db");
    g_dbPath = dir + "Db/gamedata.db";
    masterdb::LargeSize size;
    if (const char* units = std::getenv("MASTERDB_UNITS")) size.units = std::atoi(units);
    if (const char* quests = std::getenv("MASTERDB_QUESTS")) size.quests = std::atoi(quests);
    if (!masterdb::buildLarge(std::string(ROBOLANE_SOURCE_DIR) + "/tools/masterdb/schema.sql", g_dbPath, size)) {
        std::fprintf(stderr, "cannot build the large master database\n");
        return 1;
    }
    std::printf("large master database: %d units, %d quests, %lld bytes\n", size.units, size.quests,
                static_cast<long long>(fs::file_size(g_dbPath)));

    engine::Log::setSink([](const std::string&) {});
    engine::UserDefault::getInstance()->setFilePath(dir + "UserDefault.json");
    engine::UserDefault::getInstance()->setStringForKey("dlcAndroidWriteablePath", dir);
    engine::FileUtils::getInstance()->setPackageRoot(dir + "package/");
    SQLiteManager::sharedInstance()->setDatabasePath(g_dbPath);

    benchmark::RegisterBenchmark("LoadTwelveManagers", BM_LoadTwelveManagers)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Sqlite3CliSameTables", BM_Sqlite3CliSameTables)->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double load = reporter.times["LoadTwelveManagers"];
    double cli = reporter.times["Sqlite3CliSameTables"];
    if (load > 0 && cli > 0) {
        std::printf("load of the twelve managers: %.1f ms; sqlite3 CLI over the same %zu tables: %.1f ms; "
                    "ratio load/CLI = %.2f\n",
                    load, sizeof kTables / sizeof kTables[0], cli, load / cli);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    benchmark::Shutdown();
    return 0;
}
