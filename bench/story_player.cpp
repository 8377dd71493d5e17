// The story player: the cost of one frame while a balloon is being typed
// (a character label made, placed and drawn every frame) against its peer,
// one frame of the same scene with as many characters shown, waiting for a
// tap (the difference is the typing itself);
// and reading and laying out a 2,000-line script (steps, typed pieces and
// the cursor run over every character) against reading the lines alone.
// Headless application with the recording renderer and the content pack
// of this build.
#include <benchmark/benchmark.h>

#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Data/Player.h"
#include "Data/SQLiteManager.h"
#include "Misc/misc.h"
#include "Story/StoryScene.h"
#include "Story/StoryScript.h"
#include "Story/StoryScriptReader.h"
#include "engine/audio/AudioEngine.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/host/FakeHost.h"
#include "engine/host/Host.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"

namespace fs = std::filesystem;

namespace {

std::string contentDir() {
    char self[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string program = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
    return program.substr(0, program.rfind('/') + 1) + "content/";
}

std::string makeScript(int lines) {
    std::string out;
    for (int i = 0; i < lines; ++i) {
        switch (i % 10) {
            case 0: out += "4," + std::to_string(1 + i % 10) + "\n"; break;
            case 5: out += "3," + std::to_string(i % 3) + ",2,3\n"; break;
            case 9: out += "5\n"; break;
            default:
                out += "2," + std::to_string(i % 4) + ",1001,1011," + std::to_string(i % 3) +
                       ",0,#3&#7、今日は#51いい天気ですね。#8明日も晴れるといいな#30！#101\n";
        }
    }
    return out + "1\n";
}

// A speech of `tens` x 10 characters typed one a frame.
std::string longSpeech(int tens) {
    std::string text;
    for (int i = 0; i < tens; ++i) text += "鋼の大地にabcの風が吹く";
    return "2,1,1001,1011,1,0," + text + "\n1\n";
}

class HeadlessStory {
public:
    bool open() {
        const std::string content = contentDir();
        if (!fs::exists(content + "Db/gamedata.db")) return false;
        char pattern[] = "/tmp/robolane-story-bench-XXXXXX";
        if (!::mkdtemp(pattern)) return false;
        m_root = std::string(pattern) + "/";
        engine::host::Host::setCurrent(&m_host);
        auto* files = engine::FileUtils::getInstance();
        files->setPackageRoot(content);
        files->setSearchPaths({"common/"});
        files->setWritablePath(m_root);
        files->purgeCachedEntries();
        engine::UserDefault::getInstance()->setFilePath(m_root + "UserDefault.json");
        engine::AudioEngine::getInstance()->setBackend(std::make_unique<engine::RecordingAudioBackend>());
        fs::copy_file(content + "Db/gamedata.db", m_root + "gamedata.db");
        SQLiteManager::sharedInstance()->setDatabasePath(m_root + "gamedata.db");
        misc::setDisplaySize(1280, 720);
        misc::setScreenSize(1280, 720);
        Player::sharedInstance()->setName("ロボ太郎");
        app = std::make_unique<engine::HeadlessApp>();
        return true;
    }
    ~HeadlessStory() {
        app.reset();
        std::error_code ec;
        if (!m_root.empty()) fs::remove_all(m_root, ec);
    }
    // A fresh story scene on `script`, its first step begun.
    StoryLayer* play(const std::string& script) {
        StoryScene* scene = StoryScene::create("bench", 99);
        StoryLayer* layer = scene->getLayer();
        layer->load_script_bytes(script, 99);
        engine::Director* director = engine::Director::getInstance();
        if (director->getRunningScene()) director->replaceScene(scene);
        else director->runWithScene(scene);
        app->stepFrame();
        app->stepFrame();
        return layer;
    }
    std::unique_ptr<engine::HeadlessApp> app;

private:
    engine::host::FakeHost m_host;
    std::string m_root;
};

HeadlessStory* story() {
    static HeadlessStory* instance = [] {
        auto* s = new HeadlessStory();
        if (!s->open()) {
            delete s;
            return static_cast<HeadlessStory*>(nullptr);
        }
        return s;
    }();
    return instance;
}

void BM_PlayerFrameWhileTyping(benchmark::State& state) {
    HeadlessStory* s = story();
    if (!s) {
        state.SkipWithError("no content pack beside the program (build content_pack)");
        return;
    }
    // 400 characters: 200 on screen on average over the typing.
    const std::string script = longSpeech(40);
    StoryLayer* layer = s->play(script);
    for (auto _ : state) {
        auto* talk = dynamic_cast<ssTalk*>(layer->getStep(layer->getIndex()));
        if (!talk || talk->getTyped() + 1 >= talk->getPieces().size()) {
            state.PauseTiming();
            layer = s->play(script);
            state.ResumeTiming();
        }
        s->app->stepFrame();
    }
}
BENCHMARK(BM_PlayerFrameWhileTyping)->Unit(benchmark::kMicrosecond);

void BM_PlayerFrameWaitingForATap(benchmark::State& state) {
    HeadlessStory* s = story();
    if (!s) {
        state.SkipWithError("no content pack beside the program (build content_pack)");
        return;
    }
    // 200 characters typed and shown: as many as the typing frames show on average.
    StoryLayer* layer = s->play(longSpeech(20));
    s->app->runFrames(30);
    s->app->tap(engine::Vec2(640, 400));
    s->app->runFrames(3);
    auto* talk = dynamic_cast<ssTalk*>(layer->getStep(layer->getIndex()));
    if (!talk || talk->getTyped() <= talk->getPieces().size()) {
        state.SkipWithError("the balloon did not finish typing");
        return;
    }
    for (auto _ : state) s->app->stepFrame();
}
BENCHMARK(BM_PlayerFrameWaitingForATap)->Unit(benchmark::kMicrosecond);

// Steps and pieces of a 2,000-line script, and the cursor run over every
// character of every balloon.
void BM_ReadAndLayOutScript(benchmark::State& state) {
    const std::string script = makeScript(2000);
    for (auto _ : state) {
        float sum = 0.0f;
        for (const story::StoryLine& line : story::readStoryScript(script)) {
            if (line.type != story::kStoryLineTalk) continue;
            StoryTextCursor cursor;
            cursor.fontSize = line.isNarration() ? 36.0f : 23.0f;
            cursor.lineWidth = line.isNarration() ? 648.0f : 414.0f;
            for (const story::StoryTextPiece& piece : story::readStoryText(line.text, "ロボ太郎")) {
                if (piece.kind == story::StoryTextPiece::Code) {
                    if (piece.code.kind == story::StoryCodeKind::FontSize) cursor.fontSize = piece.code.value;
                    continue;
                }
                cursor.advance(piece.wide);
                sum += cursor.x + cursor.y;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadAndLayOutScript)->Unit(benchmark::kMicrosecond);

// Peer: the lines of the same script read alone.
void BM_ReadScriptLinesOnly(benchmark::State& state) {
    const std::string script = makeScript(2000);
    for (auto _ : state) benchmark::DoNotOptimize(story::readStoryScript(script));
}
BENCHMARK(BM_ReadScriptLinesOnly)->Unit(benchmark::kMicrosecond);

// The story layer's own reading: steps of the script with the typed pieces.
void BM_LoadScriptIntoSteps(benchmark::State& state) {
    HeadlessStory* s = story();
    if (!s) {
        state.SkipWithError("no content pack beside the program (build content_pack)");
        return;
    }
    const std::string script = makeScript(2000);
    StoryLayer* layer = s->play("1\n");
    for (auto _ : state) {
        layer->load_script_bytes(script, 99);
        benchmark::DoNotOptimize(layer->getStepCount());
    }
}
BENCHMARK(BM_LoadScriptIntoSteps)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
