// Reading a 2,000-line story script into its steps, and reading every
// speech text of it into the pieces the player types.
#include <benchmark/benchmark.h>

#include <string>

#include "Story/StoryScriptReader.h"

namespace {

// The ten-line cycle fixes the mix: 2,000 lines give 200 each of the 4, 3 and 5 lines and 1,400 of
// the long ones.
std::string makeScript(int lines) {
    std::string out;
    for (int i = 0; i < lines; ++i) {
        switch (i % 10) {
        case 0: out += "4\t" + std::to_string(i % 30) + "\n"; break;
        case 5: out += "3\t" + std::to_string(i % 3) + "\t12\t13\n"; break;
        case 9: out += "5\n"; break;
        default:
            // For i = 11 the fields start 2, 3, 1004.
            out += "2\t" + std::to_string(i % 4) + "\t100" + std::to_string(i % 7) + "\t0\t" + std::to_string(i % 5) +
                   "\t0\t#3&#7、今日は#51いい天気ですね。$#8明日も晴れるといいな#30！#101\n";
        }
    }
    // This closing line comes on top of the count, so makeScript(2000) returns 2,001 lines.
    return out + "1\n";
}

void BM_ReadScript(benchmark::State& state) {
    const std::string script = makeScript(2000);
    for (auto _ : state) benchmark::DoNotOptimize(story::readStoryScript(script));
    // Set after the loop, when iterations() is final, so the library can print bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(script.size()));
}
BENCHMARK(BM_ReadScript)->Unit(benchmark::kMicrosecond);

void BM_ReadScriptAndTexts(benchmark::State& state) {
    const std::string script = makeScript(2000);
    for (auto _ : state) {
        size_t pieces = 0;
        for (const story::StoryLine& line : story::readStoryScript(script))
            pieces += story::readStoryText(line.text, "ロボ太郎").size();
        // Using the total keeps the compiler from dropping the reading as unused work.
        benchmark::DoNotOptimize(pieces);
    }
}
BENCHMARK(BM_ReadScriptAndTexts)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
