/*
 * Checks that UserDefault holds typed settings in memory, saves them as JSON and copes with
 * unusable values, failed writes and damaged files. Setters change only the memory and mark the
 * store as dirty; flush writes the file. Setting the file path, even to the same one, drops what
 * is in memory and takes the values from that file, which is how a test looks at what really
 * reached the disk. The store is a singleton, so the fixture gives it a path in a new temporary
 * directory for each test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "FileTestSupport.h"
#include "engine/base/Log.h"
#include "engine/platform/UserDefault.h"

using engine::UserDefault;
using testsupport::readRaw;
using testsupport::TempDir;
using testsupport::writeRaw;

namespace {

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tmp.path().empty());
        engine::FileUtils::getInstance()->setWritablePath(tmp.path());
        store->setFilePath(tmp / "settings.json");
    }
    // The store outlives the fixture and must not keep a path into a directory that belongs to
    // this test.
    void TearDown() override { store->setFilePath(""); }

    // Reloads the store from its file.
    void reload() { store->setFilePath(store->getFilePath()); }

    testsupport::FileUtilsGuard guard;
    TempDir tmp;
    UserDefault* store = UserDefault::getInstance();
};

TEST_F(UserDefaultTest, EveryKindRoundTripsThroughTheFile) {
    // Quotes and backslashes must be escaped in keys as well as in values, and the value adds a
    // newline, a tab and control characters.
    const std::string jpKey = "ユーザー名 \"引用\" \\ back";
    const std::string jpValue = "ロボ太郎★\n二行目\t<&>\x01\x7f end";
    store->setStringForKey(jpKey, jpValue);
    store->setStringForKey("empty", "");
    // Written as a subtraction because 2147483648 does not fit an int, so the minimum cannot be
    // written as one negated int literal.
    store->setIntegerForKey("int", -2147483647 - 1);
    store->setIntegerForKey("big", INT_MAX);
    store->setFloatForKey("float", 0.1f);
    store->setDoubleForKey("double", 1.0 / 3.0);
    store->setBoolForKey("yes", true);
    store->setBoolForKey("no", false);
    ASSERT_TRUE(store->flush());
    EXPECT_FALSE(store->isDirty());

    reload();
    EXPECT_EQ(store->getStringForKey(jpKey), jpValue);
    // A stored empty string is a value, so the default is not used.
    EXPECT_EQ(store->getStringForKey("empty", "default"), "");
    EXPECT_EQ(store->getIntegerForKey("int"), INT_MIN);
    EXPECT_EQ(store->getIntegerForKey("big"), INT_MAX);
    // Compared exactly, so the text in the file needs enough digits to restore the same number: up
    // to 9 for a float and 17 for a double.
    EXPECT_EQ(store->getFloatForKey("float"), 0.1f);
    EXPECT_EQ(store->getDoubleForKey("double"), 1.0 / 3.0);
    EXPECT_TRUE(store->getBoolForKey("yes", false));
    EXPECT_FALSE(store->getBoolForKey("no", true));
    EXPECT_EQ(store->dump().size(), 8u);
}

// Values are kept as text and converted by the getter. Text that is no number, or is out of range
// for the real type asked for, gives the caller's default: 1e300 is fine as a double but not as a
// float, and 1e400 fits neither.
TEST_F(UserDefaultTest, MissingOrUnconvertibleValuesGiveTheDefault) {
    store->setStringForKey("text", "abc");
    EXPECT_EQ(store->getStringForKey("absent", "dflt"), "dflt");
    EXPECT_EQ(store->getIntegerForKey("absent", 7), 7);
    EXPECT_EQ(store->getIntegerForKey("text", 7), 7);
    EXPECT_EQ(store->getFloatForKey("text", 1.5f), 1.5f);
    EXPECT_EQ(store->getDoubleForKey("absent", 2.5), 2.5);
    EXPECT_TRUE(store->getBoolForKey("text", true));
    EXPECT_FALSE(store->hasKey("absent"));
    store->deleteValueForKey("text");
    EXPECT_FALSE(store->hasKey("text"));
    // Number texts beyond the range of the kind asked for.
    store->setStringForKey("huge", "1e400");
    store->setStringForKey("big", "1e300");
    EXPECT_EQ(store->getDoubleForKey("huge", 2.5), 2.5);
    EXPECT_EQ(store->getFloatForKey("huge", 0.8f), 0.8f);
    EXPECT_EQ(store->getFloatForKey("big", 0.8f), 0.8f);
    EXPECT_EQ(store->getDoubleForKey("big", 2.5), 1e300);
}

// Unlike the real getters, the integer getter does not fall back to the default when a number is
// too large, but returns the nearest limit. Fractions are cut towards zero: .25e1 is 2.5 and gives
// 2, and -.9 gives 0.
TEST_F(UserDefaultTest, IntegersWrittenAsHugeRealsAreClamped) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{".5e300", INT_MAX}, {"-.5e300", INT_MIN}, {".25e1", 2}, {"-.9", 0}};
    for (const Case& c : cases) {
        store->setStringForKey("n", c.text);
        EXPECT_EQ(store->getIntegerForKey("n", 7), c.expected) << c.text;
    }
}

// The 0 exists only in memory and is lost by the reload, which brings back the flushed 1.
TEST_F(UserDefaultTest, UnflushedValuesAreNotOnDisk) {
    store->setIntegerForKey("bgm", 1);
    ASSERT_TRUE(store->flush());
    store->setIntegerForKey("bgm", 0);
    EXPECT_TRUE(store->isDirty());
    reload();
    EXPECT_EQ(store->getIntegerForKey("bgm"), 1);
}

TEST_F(UserDefaultTest, FailedFlushKeepsThePreviousFileAndTheValuesInMemory) {
    // A store name of 250 bytes is valid, but the temporary file name next
    // to it (name + ".tmp<pid>_<n>") exceeds the 255-byte name limit, so
    // the write fails for every user, root included.
    const std::string path = tmp / (std::string(245, 's') + ".json");
    const std::string before = UserDefault::serialize({{"k", "first"}});
    ASSERT_TRUE(writeRaw(path, before));
    store->setFilePath(path);
    ASSERT_EQ(store->getStringForKey("k"), "first");

    store->setStringForKey("k", "second");
    // Collects the log lines written from here on.
    engine::Log::Capture capture;
    EXPECT_FALSE(store->flush());
    EXPECT_TRUE(capture.contains("could not be written"));
    // The store stays dirty after the failure, so the change still counts as unsaved and a later
    // flush can try again.
    EXPECT_TRUE(store->isDirty());
    EXPECT_EQ(store->getStringForKey("k"), "second");
    // The new content goes to a temporary file first, so a failed write never touches the old one.
    // The listing below shows that no temporary file is left over either.
    EXPECT_EQ(readRaw(path), before);
    EXPECT_EQ(testsupport::listDir(tmp.path()), (std::vector<std::string>{std::string(245, 's') + ".json"}));
}

// The name becomes part of the test name, for which GoogleTest accepts only letters, digits and
// underscores.
struct Damaged {
    const char* name;
    std::string content;
};

class UserDefaultDamagedTest : public UserDefaultTest, public ::testing::WithParamInterface<Damaged> {};

// A damaged file counts as an empty store. Reading from it and setting values leave the file as it
// is, so its content can still be recovered until a flush replaces it.
TEST_P(UserDefaultDamagedTest, GivesDefaultsOneWarningAndKeepsTheFileUntilTheNextFlush) {
    const std::string path = tmp / "damaged.json";
    ASSERT_TRUE(writeRaw(path, GetParam().content));
    engine::Log::Capture capture;
    store->setFilePath(path);
    EXPECT_EQ(store->getIntegerForKey("coins", 5), 5);
    EXPECT_EQ(store->getStringForKey("name", "x"), "x");
    EXPECT_FALSE(store->getBoolForKey("flag"));
    EXPECT_TRUE(store->dump().empty());
    int warnings = 0;
    for (const std::string& line : capture.lines()) {
        if (line.find("damaged") != std::string::npos) ++warnings;
    }
    // Three getters and a dump have run by now, yet the damage is reported once and not once per
    // read.
    EXPECT_EQ(warnings, 1);

    store->setIntegerForKey("coins", 9);
    EXPECT_EQ(readRaw(path), GetParam().content);
    ASSERT_TRUE(store->flush());
    reload();
    EXPECT_EQ(store->getIntegerForKey("coins"), 9);
}

// Made by the serializer itself, so the cut and extended variants differ from a good file only in
// the damage done to them.
std::string validStore() { return UserDefault::serialize({{"coins", "120"}, {"name", "ロボ"}}); }

// Well-formed JSON can be damaged too: an array at the top, missing values, or a number where a
// string belongs, as in "coins":120. The two deep entries nest 100000 arrays and 60000 objects,
// which the parser has to reject without running out of stack. Numbers beyond the range of a
// double spoil the file in the version field as well as among the values.
INSTANTIATE_TEST_SUITE_P(
    Files, UserDefaultDamagedTest,
    ::testing::Values(Damaged{"empty", ""}, Damaged{"truncated", validStore().substr(0, validStore().size() / 2)},
                      Damaged{"garbage", "\x89PNG\r\n\x1a\n\xff\xfe"}, Damaged{"array", "[1,2,3]"},
                      Damaged{"no_values", "{\"version\":1}"},
                      Damaged{"number_value", "{\"version\":1,\"values\":{\"coins\":120}}"},
                      Damaged{"trailing", validStore() + "}"}, Damaged{"deep", std::string(100000, '[')},
                      Damaged{"deep_objects", [] {
                                  // The objects are opened but never closed, so the nesting only
                                  // grows.
                                  std::string text = "{\"version\":1,\"values\":";
                                  for (int i = 0; i < 60000; ++i) text += "{\"k\":";
                                  return text;
                              }()},
                      Damaged{"beyond_double", "{\"version\":1,\"values\":{\"k\":1e400}}"},
                      Damaged{"beyond_double_version", "{\"version\":-1e400,\"values\":{\"k\":\"v\"}}"},
                      Damaged{"html_after", validStore() + "<html>"}),
    [](const ::testing::TestParamInfo<Damaged>& info) { return std::string(info.param.name); });

// Covers text that needs escaping, non-ASCII keys and the empty key, which is a legal member name
// in JSON and must not be dropped.
TEST_F(UserDefaultTest, SerializedFormIsParsedBack) {
    std::map<std::string, std::string> values{{"a", "1"}, {"日本語", "値\"\\/"}, {"", "empty key"}};
    std::map<std::string, std::string> parsed;
    ASSERT_TRUE(UserDefault::parse(UserDefault::serialize(values), parsed));
    EXPECT_EQ(parsed, values);
}

}  // namespace
