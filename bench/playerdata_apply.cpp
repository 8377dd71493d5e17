// Applying a large "playerdata" answer the way the login does: parse the
// text, fill the player model and every holdings store, build the units with
// their derived stats and sort the unit list. Reports the time per answer,
// the allocations per answer and the peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include <picojson.h>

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
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "tools/masterdb/MasterDbBuilder.h"

namespace fs = std::filesystem;

// ---- allocation count of the whole program ----

namespace {
std::atomic<unsigned long long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kUnits = 3000;
constexpr int kWeapons = 1000;
constexpr int kChips = 1000;

// Card, chip and weapon ids of the fixture master data.
const int kCards[] = {1001, 1002, 1003, 1011, 1012, 1013, 1021, 1022, 1023, 1031, 1032, 1033,
                      1041, 1042, 1043, 1051, 1052, 1053, 1061, 1062, 1063, 1071, 1072, 1073,
                      1081, 1082, 1083, 1091, 1092, 1093, 1101, 1102, 1103, 1111, 1112, 1113};

std::string id(const char* prefix, int n) { return std::string("\"") + prefix + std::to_string(n) + "\""; }

// A login answer of the size asked for.
std::string makeAnswer() {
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
    for (int i = 1; i <= kUnits; ++i) {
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
             id("u", 1 + (i * 7) % kUnits) + ", \"playerrune_id\": " + id("c", i) + "}";
    s += "], \"playercards_playerpassiveskills\": [";
    for (int i = 1; i <= kWeapons; ++i)
        s += (i > 1 ? "," : "") + std::string("{\"id\": ") + id("fw", i) + ", \"playercard_id\": " +
             id("u", 1 + (i * 11) % kUnits) + ", \"playerpassiveskill_id\": " + id("w", i) + "}";
    s += R"(], "playerfactory": [{"id": "f1", "factory_id": 1, "level": 3}, {"id": "f2", "factory_id": 2, "level": 1}],
  "playerqueststatuses": [{"questcategory_id": 1, "category_type": "Commontag", "category_id": 1, "quest_level": 30}]},
  "publicswitches": [{"id": "s1", "publiccategory_id": 7, "publictype": "public", "ios": "", "android": ""}]})";
    return s;
}

const picojson::value& part(const picojson::value& object, const char* key) {
    static const picojson::value none;
    if (!object.is<picojson::object>()) return none;
    auto it = object.get<picojson::object>().find(key);
    return it == object.get<picojson::object>().end() ? none : it->second;
}

// The login's order of hand-over.
bool apply(const std::string& text) {
    picojson::value answer;
    if (!Utilities::readIntoJSON(text, answer)) return false;
    const picojson::value& pd = part(answer, "playerdata");
    PlayerModel* player = Player::sharedInstance();
    player->initWithJson(pd);
    PublicSwitchManager::sharedInstance()->initWithJson(part(answer, "publicswitches"));
    engine::Array* parties = DeckManager::jsonToCcarray(part(pd, "playerdecks"));
    player->setPartyInfo(parties);
    DeckManager::sharedInstance()->initWithArray(parties);
    FriendManager::sharedInstance()->removeFriendList();
    FriendManager::sharedInstance()->addFriendsWithJson(part(pd, "friends"));
    FriendManager::sharedInstance()->addFriendsWithJson(part(pd, "friend_confirmations"));
    ForceChipManager::sharedInstance()->initWithJsonValue(part(pd, "playerrunes"));
    WeaponManager::sharedInstance()->initWithJsonValue(part(pd, "playerpassiveskills"));
    CurrencyManager::sharedInstance()->initWithJsonValue(part(pd, "playercurrencies"));
    ItemManager::sharedInstance()->initWithJson(part(pd, "playeritems"));
    ForceChipEquipmentManager::sharedInstance()->initWithJson(part(pd, "playercards_playerrunes"));
    WeaponEquipmentManager::sharedInstance()->initWithJson(part(pd, "playercards_playerpassiveskills"));
    PlayerFactory::sharedInstance()->initWithJson(part(pd, "playerfactory"));
    QuestStatusManager::sharedInstance()->setQuestStatusWithJson(part(pd, "playerqueststatuses"));
    engine::Array* units = UnitManager::jsonToCcarray(part(pd, "playercards"));
    UnitManager::sharedInstance()->setUnitData(units);
    player->setPlayerUnit(units);
    player->sortUnit(engine::UserDefault::getInstance()->getIntegerForKey("sortunitmode", 19));
    engine::AutoreleasePool::getInstance()->clear();
    return UnitManager::sharedInstance()->getUnitCount() == kUnits;
}

long maxRssKb() {
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string g_answer;
long g_rssBefore = 0;

void BM_ApplyPlayerdata(benchmark::State& state) {
    unsigned long long allocations = 0;
    for (auto _ : state) {
        unsigned long long before = g_allocations.load();
        if (!apply(g_answer)) state.SkipWithError("the answer was not applied");
        allocations += g_allocations.load() - before;
    }
    state.counters["answer_kb"] = static_cast<double>(g_answer.size()) / 1024.0;
    state.counters["allocs_per_answer"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["peak_rss_kb"] = static_cast<double>(maxRssKb());
    state.counters["rss_growth_kb"] = static_cast<double>(maxRssKb() - g_rssBefore);
}

void BM_ParseOnly(benchmark::State& state) {
    for (auto _ : state) {
        picojson::value answer;
        benchmark::DoNotOptimize(Utilities::readIntoJSON(g_answer, answer));
    }
}

void BM_SortUnitList(benchmark::State& state) {
    apply(g_answer);
    int mode = static_cast<int>(state.range(0));
    for (auto _ : state) Player::sharedInstance()->sortUnit(mode);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string dir = (fs::temp_directory_path() / ("bench_playerdata_" + std::to_string(::getpid()))).string() + "/";
    fs::create_directories(dir + "Db");
    std::string dbPath = dir + "Db/gamedata.db";
    {
        masterdb::Builder builder(dbPath);
        if (!builder.runFile(std::string(ROBOLANE_SOURCE_DIR) + "/tools/masterdb/schema.sql") ||
            !builder.runFile(std::string(ROBOLANE_SOURCE_DIR) + "/tools/masterdb/seed.sql") || !builder.finish()) {
            std::fprintf(stderr, "cannot build the master database\n");
            return 1;
        }
    }
    engine::Log::setSink([](const std::string&) {});
    engine::UserDefault::getInstance()->setFilePath(dir + "UserDefault.json");
    engine::UserDefault::getInstance()->setStringForKey("dlcAndroidWriteablePath", dir);
    engine::FileUtils::getInstance()->setPackageRoot(dir + "package/");
    SQLiteManager::sharedInstance()->setDatabasePath(dbPath);
    MasterDataLoader::loadAll();
    engine::AutoreleasePool::getInstance()->clear();

    g_answer = makeAnswer();
    g_rssBefore = maxRssKb();
    std::printf("answer: %zu bytes; %d units, %d weapons, %d force chips, all fitted; peak RSS before: %ld kB\n",
                g_answer.size(), kUnits, kWeapons, kChips, g_rssBefore);

    benchmark::RegisterBenchmark("ApplyPlayerdata", BM_ApplyPlayerdata)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ParseOnly", BM_ParseOnly)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SortUnitList", BM_SortUnitList)
        ->Arg(19)->Arg(0)->Arg(4)->Arg(18)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("peak RSS after: %ld kB\n", maxRssKb());
    benchmark::Shutdown();

    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
