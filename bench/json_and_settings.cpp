// Parsing a large login answer into engine objects, and writing settings.
#include <benchmark/benchmark.h>
#include <picojson.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Platform/Utilities.h"
#include "engine/base/Ref.h"
#include "engine/base/Values.h"
#include "engine/platform/UserDefault.h"

namespace {

// A login-like answer: "playerdata" with thousands of unit rows of mixed
// members (texts, whole and fractional numbers, booleans, nulls, nested
// skill lists), about 1 MB.
std::string makeLoginAnswer(int units) {
    std::string out = "{\"errcode\":0,\"playerdata\":{\"player\":{\"player_id\":\"1000123\",\"name\":\"ロボ太郎\","
                      "\"level\":87,\"exp\":1234567,\"ap\":42,\"ap_max\":120,\"zelt\":3050,\"gold\":987654321,"
                      "\"tutorial_flag\":true,\"spending_age\":null},\"cards\":[";
    char row[1024];
    for (int i = 0; i < units; ++i) {
        std::snprintf(row, sizeof row,
                      "%s{\"id\":\"%d\",\"card_id\":%d,\"level\":%d,\"exp\":%d,\"rank\":%d,\"locked\":%s,"
                      "\"favorite\":%s,\"hp_rate\":%.3f,\"name\":\"ユニット%05d\",\"created_at\":\"2024-03-%02d "
                      "12:%02d:00\",\"skills\":[{\"skill_id\":%d,\"level\":%d},{\"skill_id\":%d,\"level\":%d}],"
                      "\"passiveskill_ids\":[%d,%d,null],\"rune_ids\":[]}",
                      i ? "," : "", 5000000 + i, 100000 + i % 700, 1 + i % 99, i * 37, i % 5,
                      (i % 3) ? "true" : "false", (i % 7) ? "false" : "true", 0.5 + (i % 100) / 200.0, i,
                      1 + i % 28, i % 60, 2000 + i % 50, 1 + i % 10, 3000 + i % 40, 1 + i % 5, 7000 + i, 8000 + i);
        out += row;
    }
    out += "],\"items\":[";
    for (int i = 0; i < 200; ++i) {
        std::snprintf(row, sizeof row, "%s{\"item_id\":%d,\"num\":%d}", i ? "," : "", 1000000 + i, i * 3);
        out += row;
    }
    out += "]}}";
    return out;
}

const std::string& loginAnswer() {
    static const std::string text = makeLoginAnswer(3200);
    return text;
}

// The peer: the JSON library alone parsing the same bytes into its own tree
// (and freeing it), with its default parse context.
void BM_PicojsonParse(benchmark::State& state) {
    const std::string& text = loginAnswer();
    for (auto _ : state) {
        picojson::value value;
        std::string error;
        picojson::parse(value, text.data(), text.data() + text.size(), &error);
        benchmark::DoNotOptimize(error.empty());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["answer_bytes"] = static_cast<double>(text.size());
}

// The game's reader (depth limit, trailing check) into the library's tree.
void BM_ReadIntoJson(benchmark::State& state) {
    const std::string& text = loginAnswer();
    for (auto _ : state) {
        picojson::value value;
        bool ok = Utilities::readIntoJSON(text, value);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_CreateWithJsonValue(benchmark::State& state) {
    picojson::value value;
    if (!Utilities::readIntoJSON(loginAnswer(), value)) {
        state.SkipWithError("answer did not parse");
        return;
    }
    for (auto _ : state) {
        engine::Ref* tree = engine::Ref::createWithJsonValue(value);
        benchmark::DoNotOptimize(tree);
        tree->release();
    }
}

// Read and conversion in two steps: the library's tree, then engine values;
// both trees freed.
void BM_ReadAndConvert(benchmark::State& state) {
    const std::string& text = loginAnswer();
    for (auto _ : state) {
        picojson::value value;
        Utilities::readIntoJSON(text, value);
        engine::Ref* tree = engine::Ref::createWithJsonValue(value);
        benchmark::DoNotOptimize(tree);
        tree->release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Read and conversion in one step: the reader's parse context builds the
// engine values directly; the engine tree freed.
void BM_CreateWithJsonText(benchmark::State& state) {
    const std::string& text = loginAnswer();
    for (auto _ : state) {
        engine::Ref* tree = engine::Ref::createWithJsonText(text);
        benchmark::DoNotOptimize(tree);
        if (tree) tree->release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// One setting written and flushed, as the game does after each write, with
// a store of `range(0)` keys.
void BM_UserDefaultSetAndFlush(benchmark::State& state) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench-userdefault";
    std::filesystem::create_directories(dir);
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    settings->setFilePath((dir / "UserDefault.json").string());
    for (int i = 0; i < state.range(0); ++i) {
        settings->setStringForKey("key" + std::to_string(i), "value of setting " + std::to_string(i));
    }
    settings->flush();
    int n = 0;
    for (auto _ : state) {
        settings->setIntegerForKey("deck_No", n++ % 7);
        bool ok = settings->flush();
        benchmark::DoNotOptimize(ok);
    }
    settings->setFilePath(std::string());
    std::filesystem::remove_all(dir);
}
// Keeps each benchmark's time per iteration (the median when repetitions
// are asked for) to print the ratios against the library alone.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration && !m_medians.count(name)) times[name] = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times[name] = run.GetAdjustedRealTime();
                m_medians.insert(name);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;

private:
    std::set<std::string> m_medians;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("PicojsonParse", BM_PicojsonParse)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReadIntoJson", BM_ReadIntoJson)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CreateWithJsonValue", BM_CreateWithJsonValue)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReadAndConvert", BM_ReadAndConvert)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CreateWithJsonText", BM_CreateWithJsonText)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("UserDefaultSetAndFlush", BM_UserDefaultSetAndFlush)
        ->Arg(20)
        ->Arg(200)
        ->Unit(benchmark::kMicrosecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double peer = reporter.times["PicojsonParse"];
    auto ratio = [&](const char* name) {
        double t = reporter.times[name];
        if (peer > 0 && t > 0) std::printf("%-20s %8.2f ms  ratio to picojson parse alone: %.2f\n", name, t, t / peer);
    };
    if (peer > 0) std::printf("%-20s %8.2f ms  (the peer)\n", "PicojsonParse", peer);
    ratio("ReadIntoJson");
    ratio("ReadAndConvert");
    ratio("CreateWithJsonText");
    benchmark::Shutdown();
    return 0;
}
