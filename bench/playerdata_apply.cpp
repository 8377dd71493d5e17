// Applying a large "playerdata" answer on the login's own road: the text
// read as the login reads it (the long lists' rows made as it is read), then
// the title's hand-over to the player model and every holdings store, the
// units built with their derived stats and the unit list sorted. The peer parses the same bytes
// with picojson alone, in the same run. Unit counts of 1,000, 3,000 and
// 10,000 (or the counts given with --units=a,b,...); for each: time of both
// sides, their ratio, allocations and peak heap of one answer, and how both
// sides grow with the count. Then both sides alternately, round by round
// (--alternating=N rounds, 31 by default, 0 for none), with the median of the
// per-round ratios; each round parses a second time too, so the peer is also
// seen on a heap its own parse left rather than the apply.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <picojson.h>

#include "BenchMasterData.h"

#include "Data/CurrencyManager.h"
#include "Data/DeckManager.h"
#include "Data/ForceChipEquipmentManager.h"
#include "Data/ForceChipManager.h"
#include "Data/ForceChipTemplateManager.h"
#include "Data/FriendManager.h"
#include "Data/ItemManager.h"
#include "Data/MasterDataLoader.h"
#include "Data/Player.h"
#include "Data/PlayerFactory.h"
#include "Data/PlayerdataRows.h"
#include "Data/PublicSwitchManager.h"
#include "Data/QuestStatusManager.h"
#include "Data/SQLiteManager.h"
#include "Data/UnitLevelupDataManager.h"
#include "Data/UnitManager.h"
#include "Data/UnitRarityManager.h"
#include "Data/UnitTemplateManager.h"
#include "Data/UnitTransformationManager.h"
#include "Data/WeaponEquipmentManager.h"
#include "Data/WeaponManager.h"
#include "Data/WeaponTemplateManager.h"
#include "Platform/Utilities.h"
#include "Title/TitleScene.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"

namespace fs = std::filesystem;

// ---- allocations and heap of the whole program, counted only when asked ----
//
// Counting is switched on for one untimed answer of each side; the timed
// loops run with it off (one predictable branch per allocation).

namespace {
bool g_counting = false;
unsigned long long g_allocations = 0;
long long g_heapBytes = 0;      // live bytes allocated while counting, minus those freed
long long g_heapPeakBytes = 0;
}  // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    if (g_counting) {
        ++g_allocations;
        g_heapBytes += static_cast<long long>(malloc_usable_size(p));
        g_heapPeakBytes = std::max(g_heapPeakBytes, g_heapBytes);
    }
    return p;
}
void operator delete(void* p) noexcept {
    if (g_counting && p) g_heapBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

constexpr int kWeapons = 1000;
constexpr int kChips = 1000;

// Card, chip and weapon ids of the fixture master data.
const int kCards[] = {1001, 1002, 1003, 1011, 1012, 1013, 1021, 1022, 1023, 1031, 1032, 1033,
                      1041, 1042, 1043, 1051, 1052, 1053, 1061, 1062, 1063, 1071, 1072, 1073,
                      1081, 1082, 1083, 1091, 1092, 1093, 1101, 1102, 1103, 1111, 1112, 1113};

std::string id(const char* prefix, int n) { return std::string("\"") + prefix + std::to_string(n) + "\""; }

// A login answer of the size asked for.
std::string makeAnswer(int units) {
    std::string s;
    s.reserve(4 << 20);
    s += R"({"playerdata": {"player": {"id": "100001"},
  "playeraccount": {"name": "ベンチ隊長", "last_logined_at": 1700000000, "logged_count": 321, "age": 25,
                    "invitecode": "BENCH234"},
  "playerstatus": {"level": 88, "friend_count": 20, "playercard_id": "u1", "exp": 123456, "sp": 300,
                   "action_point": 40, "action_point_limit": 120, "friend_count_limit": 50,
                   "card_count_limit": 3000, "item_count_limit": 500, "rune_count_limit": 1000,
                   "deck_count_limit": 7, "action_point_recovered_at": 1700000000, "general_life_point": 8000},
  "playerprofile": {"profile": "よろしくお願いします"}, "playerpaymentage_limit": {"amount": 0},
  "playertutorials": [{"tutorial_no": 1, "progress": 8}, {"tutorial_no": 2, "progress": 2047}],
  "playercard": {"id": "u1", "card_id": 1001},
  "playercards": [)";
    for (int i = 1; i <= units; ++i) {
        if (i > 1) s += ",";
        s += "{\"id\": " + id("u", i) + ", \"player_id\": \"100001\", \"card_id\": " +
             std::to_string(kCards[i % (sizeof kCards / sizeof kCards[0])]) + ", \"level\": " +
             std::to_string(1 + i % 40) + ", \"skill_level\": " + std::to_string(1 + i % 5) + ", \"exp\": " +
             std::to_string(i * 7) + ", \"vigility_count\": " + std::to_string(i % 4) + ", \"created_at\": " +
             std::to_string(1600000000 + i * 97 % 50000000) + ", \"lock\": " + std::to_string(i % 9 == 0) + "}";
    }
    s += "], \"playerdecks\": [";
    for (int d = 1; d <= 7; ++d)
        for (int n = 1; n <= 5; ++n) {
            if (d > 1 || n > 1) s += ",";
            s += "{\"deck_no\": " + std::to_string(d) + ", \"no\": " + std::to_string(n) +
                 ", \"playercard_id\": " + id("u", (d - 1) * 5 + n) + "}";
        }
    s += "], \"friends\": [";
    for (int f = 1; f <= 20; ++f) s += (f > 1 ? "," : "") + std::string("{\"id\": ") + id("fr", f) +
                                       ", \"to_player_id\": " + id("9", f) + "}";
    s += "], \"friend_confirmations\": [], \"playerrunes\": [";
    for (int i = 1; i <= kChips; ++i) {
        if (i > 1) s += ",";
        s += "{\"id\": " + id("c", i) + ", \"rune_id\": " + std::to_string(2001 + i % 10) + ", \"level\": " +
             std::to_string(1 + i % 5) + ", \"power\": " + std::to_string(50 + i % 400) +
             ", \"power_max\": 1000, \"updated_at\": 1700000000}";
    }
    s += "], \"playerpassiveskills\": [";
    for (int i = 1; i <= kWeapons; ++i) {
        if (i > 1) s += ",";
        s += "{\"id\": " + id("w", i) + ", \"passiveskill_id\": " + std::to_string(3001 + i % 3) +
             ", \"level\": " + std::to_string(1 + i % 10) + "}";
    }
    s += R"(], "playercurrencies": [{"id": "m1", "currency_id": 1, "quantity": 1200},
      {"id": "m2", "currency_id": 2, "quantity": 9876543}, {"id": "m3", "currency_id": 3, "quantity": 450},
      {"id": "m4", "currency_id": 4, "quantity": 300}, {"id": "m5", "currency_id": 5, "quantity": 12}],
  "playeritems": [)";
    for (int i = 1; i <= 50; ++i) s += (i > 1 ? "," : "") + std::string("{\"id\": ") + id("i", i) +
                                       ", \"item_id\": " + std::to_string(4000 + i) + ", \"quantity\": 5}";
    // Every chip and every weapon fitted, spread over the units.
    s += "], \"playercards_playerrunes\": [";
    for (int i = 1; i <= kChips; ++i)
        s += (i > 1 ? "," : "") + std::string("{\"id\": ") + id("fc", i) + ", \"playercard_id\": " +
             id("u", 1 + (i * 7) % units) + ", \"playerrune_id\": " + id("c", i) + "}";
    s += "], \"playercards_playerpassiveskills\": [";
    for (int i = 1; i <= kWeapons; ++i)
        s += (i > 1 ? "," : "") + std::string("{\"id\": ") + id("fw", i) + ", \"playercard_id\": " +
             id("u", 1 + (i * 11) % units) + ", \"playerpassiveskill_id\": " + id("w", i) + "}";
    s += R"(], "playerfactory": [{"id": "f1", "factory_id": 1, "level": 3}, {"id": "f2", "factory_id": 2, "level": 1}],
  "playerqueststatuses": [{"questcategory_id": 1, "category_type": "Commontag", "category_id": 1, "quest_level": 30}]},
  "publicswitches": [{"id": "s1", "publiccategory_id": 7, "publictype": "public", "ios": "", "android": ""}]})";
    return s;
}

// The login's own road: the text read as the login reads it (the long
// lists' rows made while it is read), the title's check of the answer's
// shape, then its hand-over of the answer to every store (the player model,
// parties, friends, holdings, units with their derived stats and the sorted
// unit list).
bool applyAnswer(const std::string& text, int expectedUnits) {
    picojson::value answer;
    PlayerdataRows lists;
    if (!Utilities::readIntoJSON(text, answer, lists.routes(), PlayerdataRows::kListCount)) return false;
    if (!TitleLayer::acceptLoginAnswer(answer, &lists)) return false;
    TitleLayer::applyLoginAnswer(answer, &lists);
    engine::AutoreleasePool::getInstance()->clear();
    return UnitManager::sharedInstance()->getUnitCount() == expectedUnits;
}

long maxRssKb() {
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::map<int, std::string> g_answers;

bool parseOnly(const std::string& text, picojson::value& answer) {
    std::string error = picojson::parse(answer, text);
    return error.empty() && answer.is<picojson::object>();
}

void BM_ApplyPlayerdata(benchmark::State& state, int units) {
    const std::string& answer = g_answers[units];
    for (auto _ : state) {
        if (!applyAnswer(answer, units)) state.SkipWithError("the answer was not applied");
    }
    state.counters["answer_kb"] = static_cast<double>(answer.size()) / 1024.0;
}

void BM_PicojsonParse(benchmark::State& state, int units) {
    const std::string& answer = g_answers[units];
    for (auto _ : state) {
        picojson::value value;
        if (!parseOnly(answer, value)) state.SkipWithError("the answer does not parse");
        benchmark::DoNotOptimize(value);
    }
}

void BM_SortUnitList(benchmark::State& state) {
    applyAnswer(g_answers[3000], 3000);
    int mode = static_cast<int>(state.range(0));
    for (auto _ : state) Player::sharedInstance()->sortUnit(mode);
}

// Allocations and peak heap above the level before, of one answer.
struct HeapUse {
    unsigned long long allocations = 0;
    long long peakBytes = 0;
    long long heldBytes = 0;  // still allocated after (the stores' new contents, less what they freed)
};

template <class Work>
HeapUse measure(Work work) {
    g_allocations = 0;
    g_heapBytes = 0;
    g_heapPeakBytes = 0;
    g_counting = true;
    work();
    g_counting = false;
    return {g_allocations, g_heapPeakBytes, g_heapBytes};
}

// Keeps each benchmark's real time per iteration (the median when repetitions
// are asked for).
class TimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            std::string name = run.run_name.function_name;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && (run.run_type != Run::RT_Iteration || medians.count(name))) continue;
            if (median) medians.insert(name);
            times[name] = run.GetAdjustedRealTime();
            cpuTimes[name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;     // real time, ms
    std::map<std::string, double> cpuTimes;  // processor time, ms
    std::set<std::string> medians;
};

std::string named(const char* what, int units) { return std::string(what) + "/" + std::to_string(units); }

double mb(long long bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string dir = (fs::temp_directory_path() / ("bench_playerdata_" + std::to_string(::getpid()))).string() + "/";
    fs::create_directories(dir + "Db");
    engine::Log::setSink([](const std::string&) {});
    engine::UserDefault::getInstance()->setFilePath(dir + "UserDefault.json");
    engine::UserDefault::getInstance()->setStringForKey("dlcAndroidWriteablePath", dir);
    engine::FileUtils::getInstance()->setPackageRoot(dir + "package/");
    if (!benchmaster::useSeedMasterData(dir + "Db/gamedata.db")) return 1;

    std::vector<int> sizes = {1000, 3000, 10000};
    int alternatingRounds = 31;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--alternating=", 0) == 0) alternatingRounds = std::max(0, std::atoi(arg.c_str() + 14));
        if (arg.rfind("--units=", 0) != 0) continue;
        sizes.clear();
        std::stringstream list(arg.substr(8));
        std::string item;
        while (std::getline(list, item, ',')) {
            if (std::atoi(item.c_str()) > 0) sizes.push_back(std::atoi(item.c_str()));
        }
    }
    if (std::find(sizes.begin(), sizes.end(), 3000) == sizes.end()) g_answers[3000] = makeAnswer(3000);
    std::map<int, HeapUse> applyUse, parseUse;
    for (int units : sizes) {
        g_answers[units] = makeAnswer(units);
        const std::string& answer = g_answers[units];
        std::printf("answer of %d units: %zu bytes; %d weapons, %d force chips, all fitted\n", units, answer.size(),
                    kWeapons, kChips);
        // One untimed answer of each side with the counting on; the stores
        // hold the previous answer as they would at a second login.
        applyAnswer(answer, units);
        applyUse[units] = measure([&] { applyAnswer(answer, units); });
        parseUse[units] = measure([&] {
            picojson::value value;
            parseOnly(answer, value);
        });
        benchmark::RegisterBenchmark(named("ApplyPlayerdata", units).c_str(), BM_ApplyPlayerdata, units)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(named("PicojsonParse", units).c_str(), BM_PicojsonParse, units)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("SortUnitList/3000", BM_SortUnitList)
        ->Arg(19)->Arg(0)->Arg(4)->Arg(18)->Unit(benchmark::kMillisecond);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto time = [&](const std::string& name) {
        auto it = reporter.times.find(name);
        return it == reporter.times.end() ? 0.0 : it->second;
    };
    auto cpuTime = [&](const std::string& name) {
        auto it = reporter.cpuTimes.find(name);
        return it == reporter.cpuTimes.end() ? 0.0 : it->second;
    };
    std::printf("\n%7s %10s %10s %7s %9s %12s %12s %13s %13s %9s\n", "units", "apply ms", "parse ms", "ratio",
                "cpu ratio", "apply allocs", "parse allocs", "apply peak MB", "parse peak MB", "peak x");
    for (int units : sizes) {
        double a = time(named("ApplyPlayerdata", units)), p = time(named("PicojsonParse", units));
        if (a <= 0 || p <= 0) continue;
        const HeapUse& au = applyUse[units];
        const HeapUse& pu = parseUse[units];
        double ac = cpuTime(named("ApplyPlayerdata", units)), pc = cpuTime(named("PicojsonParse", units));
        std::printf("%7d %10.2f %10.2f %7.2f %9.2f %12llu %12llu %13.2f %13.2f %9.2f\n", units, a, p, a / p,
                    pc > 0 ? ac / pc : 0.0, au.allocations,
                    pu.allocations, mb(au.peakBytes), mb(pu.peakBytes),
                    pu.peakBytes > 0 ? static_cast<double>(au.peakBytes) / static_cast<double>(pu.peakBytes) : 0.0);
    }
    if (sizes.size() > 1) {
        int first = sizes.front(), last = sizes.back();
        double a0 = time(named("ApplyPlayerdata", first)), a1 = time(named("ApplyPlayerdata", last));
        double p0 = time(named("PicojsonParse", first)), p1 = time(named("PicojsonParse", last));
        if (a0 > 0 && p0 > 0) {
            std::printf("growth from %d to %d units: apply x%.1f, parse x%.1f; apply peak heap x%.1f, parse x%.1f\n",
                        first, last, a1 / a0, p1 / p0,
                        static_cast<double>(applyUse[last].peakBytes) / static_cast<double>(std::max(1LL, applyUse[first].peakBytes)),
                        static_cast<double>(parseUse[last].peakBytes) / static_cast<double>(std::max(1LL, parseUse[first].peakBytes)));
        }
    }
    // Both sides one after the other, round by round, so that each round's
    // pair sees the same machine (other processes, caches, heap state): the
    // median of the per-round ratios is the steadier figure on a shared machine.
    if (alternatingRounds > 0) {
        std::printf("\nalternating, %d rounds (one answer applied, then the same bytes parsed, then parsed again):\n",
                    alternatingRounds);
        std::printf("%7s %15s %15s %13s %13s %15s %13s\n", "units", "apply ms (med)", "parse ms (med)", "ratio of med",
                    "med of ratios", "again ms (med)", "ratio again");
        for (int units : sizes) {
            const std::string& answer = g_answers[units];
            std::vector<double> applies, parses, ratios, again;
            for (int round = 0; round < alternatingRounds; ++round) {
                auto t0 = std::chrono::steady_clock::now();
                applyAnswer(answer, units);
                auto t1 = std::chrono::steady_clock::now();
                {
                    picojson::value value;
                    parseOnly(answer, value);
                    benchmark::DoNotOptimize(value);
                }
                auto t2 = std::chrono::steady_clock::now();
                // The same parse once more: what the peer costs on a heap its
                // own parse has just left (the first one reuses whatever the
                // apply freed).
                {
                    picojson::value value;
                    parseOnly(answer, value);
                    benchmark::DoNotOptimize(value);
                }
                auto t3 = std::chrono::steady_clock::now();
                double a = std::chrono::duration<double, std::milli>(t1 - t0).count();
                double p = std::chrono::duration<double, std::milli>(t2 - t1).count();
                applies.push_back(a);
                parses.push_back(p);
                ratios.push_back(a / p);
                again.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
            }
            auto median = [](std::vector<double> v) {
                std::sort(v.begin(), v.end());
                return v[v.size() / 2];
            };
            double ma = median(applies), mp = median(parses), mq = median(again);
            std::printf("%7d %15.2f %15.2f %13.2f %13.2f %15.2f %13.2f\n", units, ma, mp, ma / mp, median(ratios), mq,
                        ma / mq);
        }
    }
    std::printf("peak RSS of the process: %ld kB\n", maxRssKb());
    benchmark::Shutdown();

    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
