// The log's level: lines that matter less than it are dropped; debug lines
// show only when asked for.
#include <gtest/gtest.h>

#include "engine/base/Log.h"

namespace {

// The level is global, so each change has to be undone; the destructor does it on any way out of
// the test.
struct LevelGuard {
    engine::LogLevel saved = engine::Log::level();
    ~LevelGuard() { engine::Log::setLevel(saved); }
};

TEST(LogLevel, LinesBelowTheLevelAreDropped) {
    LevelGuard guard;
    engine::Log::Capture capture;
    engine::Log::setLevel(engine::LogLevel::Info);
    // At Info both log and logTag pass and logDebug does not; the tag is put before its text with
    // a colon.
    engine::logDebug("filePath %s", "a.png");
    engine::log("server at %d", 1);
    engine::logTag("font", "missing");
    EXPECT_FALSE(capture.contains("filePath"));
    EXPECT_TRUE(capture.contains("server at 1"));
    EXPECT_TRUE(capture.contains("font: missing"));

    engine::Log::setLevel(engine::LogLevel::Debug);
    // Another file name, so that a match cannot come from the earlier line.
    engine::logDebug("filePath %s", "b.png");
    EXPECT_TRUE(capture.contains("filePath b.png"));

    // One step up drops plain log lines, which places them at Info.
    engine::Log::setLevel(engine::LogLevel::Warning);
    engine::log("info line");
    EXPECT_FALSE(capture.contains("info line"));
}

TEST(LogLevel, NamesOfTheLevels) {
    const std::pair<const char*, engine::LogLevel> names[] = {{"debug", engine::LogLevel::Debug},
                                                              {"info", engine::LogLevel::Info},
                                                              {"warning", engine::LogLevel::Warning},
                                                              {"error", engine::LogLevel::Error}};
    for (const auto& [name, level] : names) {
        engine::LogLevel out = engine::LogLevel::Error;
        EXPECT_TRUE(engine::Log::levelFromName(name, out)) << name;
        EXPECT_EQ(out, level) << name;
    }
    engine::LogLevel out = engine::LogLevel::Info;
    // An unknown name is refused and leaves out as it was, so a caller keeps its earlier level.
    EXPECT_FALSE(engine::Log::levelFromName("loud", out));
    EXPECT_EQ(out, engine::LogLevel::Info);
}

}  // namespace
