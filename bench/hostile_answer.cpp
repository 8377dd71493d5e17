// The time one server answer takes in the frame that reads it, when the
// answer is hostile: the reading rule over answers of a held size and of
// 100,000 rows (read and refused), the whole read of such an answer's text,
// a unit screen's answer read, judged and applied (sale, training: units and
// currencies), and the join of a quest entry's rescue candidates (players,
// accounts, statuses and cards of N other players; linear in N). Units are
// made against the game's master data.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <picojson.h>

#include "BenchMasterData.h"

#include "Data/AnswerRule.h"
#include "Data/CurrencyManager.h"
#include "Data/QuestRescueUserManager.h"
#include "Data/UnitManager.h"
#include "Platform/Utilities.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/platform/UserDefault.h"

namespace {

// A medal-exchange answer with `rows` item rows and five currencies.
std::string exchangeAnswer(int rows) {
    std::string s = R"({"balance":{"Item":{"4001":5}},"playerdata":{"player":{"id":"1001"},)"
                    R"("playerstatus":{"level":3,"card_count_limit":100,"item_count_limit":100},"playercurrencies":[)";
    for (int c = 1; c <= 5; ++c)
        s += (c > 1 ? "," : "") + std::string(R"({"id":")") + std::to_string(c) + R"(","currency_id":)" +
             std::to_string(c) + R"(,"quantity":1000})";
    s += R"(],"playeritems":[)";
    for (int i = 0; i < rows; ++i)
        s += (i ? "," : "") + std::string(R"({"id":")") + std::to_string(100 + i) + R"(","item_id":)" +
             std::to_string(4001 + i % 50) + R"(,"quantity":)" + std::to_string(1 + i % 9) + "}";
    return s + "]}}";
}

// The "othersdata" of a quest entry with `players` other players.
picojson::value othersData(int players) {
    picojson::array ids, accounts, statuses, cards;
    for (int i = 0; i < players; ++i) {
        std::string id = std::to_string(5000 + i), card = std::to_string(900000 + i);
        picojson::object p, a, s, c;
        p["id"] = picojson::value(id);
        a["player_id"] = picojson::value(id);
        a["name"] = picojson::value("隊長" + id);
        a["last_logined_at"] = picojson::value(1700000000.0);
        s["player_id"] = picojson::value(id);
        s["playercard_id"] = picojson::value(card);
        s["friend_count"] = picojson::value(3.0);
        c["id"] = picojson::value(card);
        c["card_id"] = picojson::value(1001.0);
        c["level"] = picojson::value(10.0);
        c["skill_level"] = picojson::value(2.0);
        ids.emplace_back(p);
        accounts.emplace_back(a);
        statuses.emplace_back(s);
        cards.emplace_back(c);
    }
    picojson::object o;
    o["players"] = picojson::value(ids);
    o["playeraccounts"] = picojson::value(accounts);
    o["playerstatuses"] = picojson::value(statuses);
    o["playercards"] = picojson::value(cards);
    return picojson::value(o);
}

void BM_RuleOverAnswer(benchmark::State& state) {
    picojson::value answer;
    Utilities::readIntoJSON(exchangeAnswer(static_cast<int>(state.range(0))), answer);
    bool accepted = false;
    for (auto _ : state) {
        accepted = AnswerRule::accept(answer, {"playerdata.playercurrencies"});
        benchmark::DoNotOptimize(accepted);
    }
    state.SetLabel(accepted ? "accepted" : "refused");
}
BENCHMARK(BM_RuleOverAnswer)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

// What the frame pays for one answer: its text read, then the rule.
void BM_ReadAndJudgeAnswer(benchmark::State& state) {
    std::string text = exchangeAnswer(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        picojson::value answer;
        bool accepted = Utilities::readIntoJSON(text, answer) && AnswerRule::accept(answer);
        benchmark::DoNotOptimize(accepted);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadAndJudgeAnswer)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);

// A unit screen's answer (training, sale) with `rows` units and five
// currencies, its card limit the documented bound.
std::string unitsAnswer(int rows) {
    std::string s = R"({"playerdata":{"playerstatus":{"level":3,"card_count_limit":5000},"playercurrencies":[)";
    for (int c = 1; c <= 5; ++c)
        s += (c > 1 ? "," : "") + std::string(R"({"id":")") + std::to_string(c) + R"(","currency_id":)" +
             std::to_string(c) + R"(,"quantity":1000})";
    s += R"(],"playercards":[)";
    for (int i = 0; i < rows; ++i)
        s += (i ? "," : "") + std::string(R"({"id":")") + std::to_string(100 + i) + R"(","card_id":)" +
             std::to_string(1001 + i % 50) + R"(,"level":)" + std::to_string(1 + i % 20) +
             R"(,"skill_level":1,"exp":0,"vigility_count":0,"created_at":1700000000,"lock":0})";
    return s + "]}}";
}

// What the frame pays for a unit screen's answer: read, judged and, when
// taken, applied to the unit and currency stores as the screen does.
void BM_UnitScreenAnswer(benchmark::State& state) {
    std::string text = unitsAnswer(static_cast<int>(state.range(0)));
    bool accepted = false;
    for (auto _ : state) {
        picojson::value answer;
        accepted = Utilities::readIntoJSON(text, answer) && AnswerRule::accept(answer, {"playerdata"});
        if (accepted) {
            const picojson::value& data = answer.get("playerdata");
            CurrencyManager::sharedInstance()->initWithJsonValue(data.get("playercurrencies"));
            UnitManager::sharedInstance()->setUnitDataWithJson(data.get("playercards"));
        }
        engine::AutoreleasePool::getInstance()->clear();
    }
    state.SetLabel(accepted ? "applied" : "refused");
}
BENCHMARK(BM_UnitScreenAnswer)->Arg(100)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The candidates' join alone (the rule refuses more than 200 other players
// before it; the join stays linear past that too).
void BM_RescueCandidateJoin(benchmark::State& state) {
    picojson::value others = othersData(static_cast<int>(state.range(0)));
    picojson::value friends{picojson::array()};
    for (auto _ : state) {
        QuestRescueUserManager::sharedInstance()->initWithJsonValue(friends, others);
        engine::AutoreleasePool::getInstance()->clear();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RescueCandidateJoin)->Arg(1000)->Arg(8000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    benchmark::Initialize(&argc, argv);
    // The game's master data, so that units are made against their templates as on a device.
    const fs::path dir = fs::temp_directory_path() / ("bench_hostile_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    engine::Log::setSink([](const std::string&) {});
    engine::UserDefault::getInstance()->setFilePath((dir / "UserDefault.json").string());
    if (!benchmaster::useSeedMasterData((dir / "gamedata.db").string())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
