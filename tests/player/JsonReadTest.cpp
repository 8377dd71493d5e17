/*
 * Pins down how JsonRead turns loosely typed JSON into ints and texts. Finite numbers lose their
 * fraction and clamp to the target range, while a missing member or one of another kind gives the
 * caller's default. The stores' tolerance of odd answers builds on these rules.
 */
#include <climits>
#include <cmath>

#include <gtest/gtest.h>

#include "Data/JsonRead.h"
#include "Platform/Utilities.h"
#include "PlayerTestSupport.h"

using player_test::json;

TEST(JsonReadTest, NumbersTruncateTowardZeroAndClampToTheIntRange) {
    struct Case {
        double in;
        int out;
    } cases[] = {
        {0.0, 0},          {1.9, 1},           {-1.9, -1},          {2147483647.0, INT_MAX},
        {2147483648.0, INT_MAX}, {1e300, INT_MAX}, {-2147483648.0, INT_MIN}, {-1e300, INT_MIN},
    };
    // The default of 7 appears in no expected value, so a clamped result cannot be mistaken for a
    // fallback.
    for (const Case& c : cases) EXPECT_EQ(JsonRead::clampToInt(c.in, 7), c.out) << c.in;
    // NaN and the infinities have no nearest int, so they take the default instead of clamping.
    EXPECT_EQ(JsonRead::clampToInt(std::nan(""), 7), 7);
    EXPECT_EQ(JsonRead::clampToInt(INFINITY, 7), 7);
    EXPECT_EQ(JsonRead::clampToInt(-INFINITY, 7), 7);
    EXPECT_EQ(JsonRead::clampToInt64(1e30), INT64_MAX);
    EXPECT_EQ(JsonRead::clampToInt64(-1e30), INT64_MIN);
    EXPECT_EQ(JsonRead::clampToInt64(4102444800.0), 4102444800LL);
}

TEST(JsonReadTest, MissingNullAndWrongKindsGiveTheDefault) {
    picojson::value row = json(R"({"n": 5, "t": "x", "z": null, "b": true, "a": [], "o": {}})");
    EXPECT_EQ(JsonRead::intOf(row, "n"), 5);
    for (const char* key : {"t", "z", "b", "a", "o", "missing"}) {
        // -3 rather than 0 shows that the caller's default came back.
        EXPECT_EQ(JsonRead::intOf(row, key, -3), -3) << key;
        EXPECT_EQ(JsonRead::int64Of(row, key, -3), -3) << key;
    }
    EXPECT_EQ(JsonRead::textOf(row, "t"), "x");
    for (const char* key : {"n", "z", "b", "a", "o", "missing"}) EXPECT_EQ(JsonRead::textOf(row, key, "d"), "d") << key;
    // Not an object at all.
    EXPECT_EQ(JsonRead::intOf(json("[1]"), "n", 4), 4);
    EXPECT_EQ(JsonRead::member(json("3"), "n"), nullptr);
    EXPECT_EQ(JsonRead::member(nullptr, "n"), nullptr);
    // A member that is no number gives "0", not an empty text.
    EXPECT_EQ(JsonRead::numberTextOf(row, "t"), "0");
    EXPECT_EQ(JsonRead::numberTextOf(json(R"({"n": -12.7})"), "n"), "-12");
}

TEST(JsonReadTest, AnOutOfRangeNumberIsRefusedByTheReaderNotThrownAtTheGame) {
    picojson::value value;
    // 1e400 is beyond the range of a double, so parsing itself reports failure.
    EXPECT_FALSE(Utilities::readIntoJSON(std::string(R"({"n": 1e400})"), value));
}

TEST(JsonReadTest, TextToIntClamps) {
    EXPECT_EQ(JsonRead::textToInt(""), 0);
    EXPECT_EQ(JsonRead::textToInt("abc"), 0);
    EXPECT_EQ(JsonRead::textToInt("42"), 42);
    // Parsing stops at the first character that is no digit.
    EXPECT_EQ(JsonRead::textToInt("-42x"), -42);
    EXPECT_EQ(JsonRead::textToInt("1.5"), 1);
    EXPECT_EQ(JsonRead::textToInt("99999999999999999999"), INT_MAX);
    EXPECT_EQ(JsonRead::textToInt("-99999999999999999999"), INT_MIN);
}
