// Loading the twelve start-up master-data managers from large master
// databases (1,000, 5,000 and 20,000 units, as many quests), against two peers
// reading the same thirteen statements in the same run:
//  - the sqlite3 command-line tool, one process running all the statements,
//    its whole output read through a pipe (its start-up is measured apart);
//  - the same statements stepped in this process with SQLite's C interface,
//    every column of every row read in its own type.
// Prints the ratios per size and how each side grows with the size.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Data/MasterDataLoader.h"
#include "Data/QuestManager.h"
#include "Data/SQLiteManager.h"
#include "Data/UnitTemplateManager.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "tools/masterdb/MasterDbBuilder.h"

// main builds one database per size, notes its path in g_dbPaths and registers three benchmarks
// for it: the managers' load, the command-line tool and the in-process stepping. Both peers walk
// kStatements, while the managers go through MasterDataLoader. RatioReporter stands between the
// library and the console and keeps each time under the benchmark's name; main then looks the same
// names up to print ratios and growth. The paths, settings and log sink must therefore be set
// before the benchmarks run, and the tables come after them.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The statements of the twelve loads, in their order.
const char* const kStatements[] = {
    "select * from cardskilllevels",      "select * from cards_cardskills", "select * from cardskills",
    "select * from cardrarities",         "select * from cardattackelements", "select * from cards",
    "select * from cardtransformations",  "select * from cardlevels",     "select * from cardevolutionthings",
    "select * from runes",                "select * from passiveskills",  "select * from items",
    "select * from quests"};
constexpr std::size_t kStatementCount = sizeof kStatements / sizeof kStatements[0];

// Kept in ascending order: main takes the first and last entries for the growth figures, and the
// start-up benchmark opens the first.
const int kSizes[] = {1000, 5000, 20000};

// Path of each database by its number of units. main fills it before the benchmarks run; indexing
// with an unknown size would insert an empty path.
std::map<int, std::string> g_dbPaths;

void BM_LoadTwelveManagers(benchmark::State& state, int units) {
    SQLiteManager::sharedInstance()->setDatabasePath(g_dbPaths[units]);
    for (auto _ : state) {
        if (!MasterDataLoader::loadAll()) state.SkipWithError("a load failed");
        // Clearing the pool inside the timed loop charges the release of autoreleased objects to
        // the load and keeps them from piling up over the iterations.
        engine::AutoreleasePool::getInstance()->clear();
    }
    state.counters["units"] = static_cast<double>(UnitTemplateManager::sharedInstance()->records().size());
    state.counters["quests"] = static_cast<double>(QuestManager::sharedInstance()->getQuestList()->count());
}

// Runs sqlite3 on the database with the SQL text as its argument (no shell)
// and reads its standard output to the end; answers the bytes read, or -1,
// and adds the processor time of the child to childCpuSeconds.
long long runSqlite3(const std::string& dbPath, const std::string& sql, std::vector<char>& buffer,
                     double& childCpuSeconds) {
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child the pipe's write end becomes standard output; after that both original
    // descriptors are surplus and are closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::string program = "sqlite3", batch = "-batch", readOnly = "-readonly";
    // argv needs writable char pointers, so the constant arguments are copied into local strings
    // that outlive the spawn call.
    std::string path = dbPath, text = sql;
    char* argv[] = {&program[0], &batch[0], &readOnly[0], &path[0], &text[0], nullptr};
    pid_t pid = 0;
    // Finds sqlite3 through PATH and returns an error number instead of setting errno. A non-zero
    // result means there is no child to wait for, only the read end left to close.
    int rc = posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end: while it is open, read would never report the end of
    // the output and the loop below would hang.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return -1;
    }
    long long total = 0;
    for (;;) {
        // The pipe is drained before waiting for the child, since a child blocked on a full pipe
        // would never exit. Each read overwrites the last; only the byte count is kept.
        ssize_t n = read(out[0], buffer.data(), buffer.size());
        if (n <= 0) break;
        total += n;
    }
    close(out[0]);
    int status = 0;
    rusage usage {};
    // Reaps the child and yields the usage of this one process, so earlier runs are not mixed in.
    wait4(pid, &status, 0, &usage);
    // User and system time together: 1 s and 250,000 microseconds add 1.25 to the caller's running
    // sum.
    childCpuSeconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // Output that was read still counts as a failure when the tool was killed by a signal or
    // exited with a non-zero status.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? total : -1;
}

std::string allStatements() {
    std::string sql;
    for (const char* statement : kStatements) sql += std::string(statement) + ";\n";
    return sql;
}

void BM_Sqlite3Cli(benchmark::State& state, int units) {
    std::vector<char> buffer(1 << 16);
    std::string sql = allStatements();
    long long bytes = 0;
    double childCpu = 0;
    for (auto _ : state) {
        bytes = runSqlite3(g_dbPaths[units], sql, buffer, childCpu);
        // Zero bytes count as a failure too, because these selects are expected to print rows.
        if (bytes <= 0) state.SkipWithError("sqlite3 failed");
    }
    state.counters["output_kb"] = static_cast<double>(bytes) / 1024.0;
    // Processor time of sqlite3 itself per run, in milliseconds.
    state.counters["child_cpu_ms"] = childCpu * 1000.0 / static_cast<double>(state.iterations());
}

// The command-line tool's own start-up: one trivial statement.
void BM_Sqlite3CliStartup(benchmark::State& state) {
    std::vector<char> buffer(1 << 16);
    double childCpu = 0;
    for (auto _ : state) {
        // Even this statement prints a line, so a good run returns more than zero bytes.
        if (runSqlite3(g_dbPaths[kSizes[0]], "select 1;", buffer, childCpu) <= 0) state.SkipWithError("sqlite3 failed");
    }
    state.counters["child_cpu_ms"] = childCpu * 1000.0 / static_cast<double>(state.iterations());
}

void BM_InProcessSteps(benchmark::State& state, int units) {
    const std::string& path = g_dbPaths[units];
    unsigned long long values = 0;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        // Opening and closing lie inside the loop, as the tool also opens the database on every
        // run. SQLite can hand back a handle even when opening fails, hence the close on that
        // path.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            state.SkipWithError("cannot open the database");
            sqlite3_close(db);
            break;
        }
        long long sum = 0;
        // Reset per iteration, so the counter shows the values of one pass and not a sum that
        // depends on the iteration count.
        values = 0;
        for (const char* sql : kStatements) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
            int columns = sqlite3_column_count(statement);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int c = 0; c < columns; ++c) {
                    // Asking for the stored type first lets each value be read without a
                    // conversion between numbers and text.
                    switch (sqlite3_column_type(statement, c)) {
                        case SQLITE_INTEGER: sum += sqlite3_column_int64(statement, c); break;
                        case SQLITE_FLOAT: sum += static_cast<long long>(sqlite3_column_double(statement, c)); break;
                        case SQLITE_NULL: break;
                        default: {
                            // The text is fetched before its length, so the length belongs to the
                            // form returned. Adding the last byte to the sum makes the loop really
                            // touch the data.
                            const unsigned char* text = sqlite3_column_text(statement, c);
                            int bytes = sqlite3_column_bytes(statement, c);
                            if (text && bytes > 0) sum += text[bytes - 1];
                            break;
                        }
                    }
                    ++values;
                }
            }
            // Each statement is finalized before the connection closes; sqlite3_close refuses to
            // close while one is still open.
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        // Makes the sum count as used, so the compiler cannot drop the reads that feed it.
        benchmark::DoNotOptimize(sum);
    }
    state.counters["values"] = static_cast<double>(values);
}

// Keeps each benchmark's real time per iteration (the median when repetitions
// are asked for) to print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            std::string name = run.run_name.function_name;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Lets through medians, and single runs of a name that has no median yet. With three
            // repetitions the runs overwrite one another, the median then replaces them, and the
            // mean and deviation are skipped.
            if (!median && (run.run_type != Run::RT_Iteration || medians.count(name))) continue;
            if (median) medians.insert(name);
            times[name] = run.GetAdjustedRealTime();
            double cpu = run.GetAdjustedCPUTime();
            auto child = run.counters.find("child_cpu_ms");
            // The library's processor time covers this process only, so the child's is added: 0.5
            // ms here and 30 ms in sqlite3 give 30.5. Both are in milliseconds only because the
            // benchmarks are registered with that unit.
            if (child != run.counters.end()) cpu += child->second.value;
            cpuTimes[name] = cpu;
        }
        // Passes the runs on, so the usual console table still appears.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;     // real time, ms
    std::map<std::string, double> cpuTimes;  // processor time, ms (sqlite3's own included)
    std::set<std::string> medians;
};

// Gives names such as "Sqlite3Cli/5000". Registration and lookup both use it, so the keys in the
// reporter's maps match.
std::string named(const char* what, int units) { return std::string(what) + "/" + std::to_string(units); }

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The process id keeps simultaneous runs apart. The closing slash is needed because file names
    // are simply appended to this string.
    std::string dir = (fs::temp_directory_path() / ("bench_masterdata_" + std::to_string(::getpid()))).string() + "/";
    fs::create_directories(dir + "Db");
    for (int units : kSizes) {
        std::string path = dir + "units" + std::to_string(units) + ".db";
        masterdb::LargeSize size;
        size.units = units;
        size.quests = units;
        if (!masterdb::buildLarge(std::string(ROBOLANE_SOURCE_DIR) + "/tools/masterdb/schema.sql", path, size)) {
            std::fprintf(stderr, "cannot build the master database of %d units\n", units);
            return 1;
        }
        g_dbPaths[units] = path;
        std::printf("master database: %d units, %d quests, %lld bytes\n", size.units, size.quests,
                    static_cast<long long>(fs::file_size(path)));
    }

    // An empty sink keeps the engine's log lines out of the printed tables.
    engine::Log::setSink([](const std::string&) {});
    // The file path is set before the first setting is written, so that the setting goes to the
    // temporary directory's store.
    engine::UserDefault::getInstance()->setFilePath(dir + "UserDefault.json");
    engine::UserDefault::getInstance()->setStringForKey("dlcAndroidWriteablePath", dir);
    engine::FileUtils::getInstance()->setPackageRoot(dir + "package/");

    for (int units : kSizes) {
        benchmark::RegisterBenchmark(named("LoadTwelveManagers", units).c_str(), BM_LoadTwelveManagers, units)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(named("Sqlite3Cli", units).c_str(), BM_Sqlite3Cli, units)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(named("InProcessSteps", units).c_str(), BM_InProcessSteps, units)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("Sqlite3CliStartup", BM_Sqlite3CliStartup)->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto time = [&](const std::string& name, bool cpu = false) {
        const std::map<std::string, double>& from = cpu ? reporter.cpuTimes : reporter.times;
        auto it = from.find(name);
        // A benchmark left out by a command-line filter has no entry and reads as 0, which the
        // callers below take as "not measured".
        return it == from.end() ? 0.0 : it->second;
    };
    int first = kSizes[0], last = kSizes[sizeof kSizes / sizeof kSizes[0] - 1];
    for (bool cpu : {false, true}) {
        std::printf("\n%s\n%8s %10s %10s %12s %9s %14s\n",
                    cpu ? "processor time (sqlite3's own added to the command-line peer):" : "real time:", "units",
                    "load ms", "cli ms", "in-proc ms", "load/cli", "load/in-proc");
        for (int units : kSizes) {
            double load = time(named("LoadTwelveManagers", units), cpu);
            double cli = time(named("Sqlite3Cli", units), cpu);
            double steps = time(named("InProcessSteps", units), cpu);
            // Skips a size unless all three were measured, which also keeps zero out of the
            // divisions.
            if (load <= 0 || cli <= 0 || steps <= 0) continue;
            std::printf("%8d %10.2f %10.2f %12.2f %9.2f %14.2f\n", units, load, cli, steps, load / cli, load / steps);
        }
        auto growth = [&](const char* what) {
            // With 20 times the data, going from 4 ms to 80 ms gives x20, which is linear growth;
            // a larger factor means worse than linear. Without a time for the smallest size the
            // result is 0.
            double a = time(named(what, first), cpu), b = time(named(what, last), cpu);
            return a > 0 ? b / a : 0.0;
        };
        std::printf("growth from %d to %d units (x%d data): load x%.1f, cli x%.1f, in-process x%.1f\n", first, last,
                    last / first, growth("LoadTwelveManagers"), growth("Sqlite3Cli"), growth("InProcessSteps"));
    }
    double startup = time("Sqlite3CliStartup");
    if (startup > 0) std::printf("sqlite3 start-up with one trivial statement: %.2f ms\n", startup);
    std::error_code ec;
    // The error_code form does not throw, so a failed removal cannot end the program after the
    // results are printed.
    fs::remove_all(dir, ec);
    benchmark::Shutdown();
    return 0;
}
