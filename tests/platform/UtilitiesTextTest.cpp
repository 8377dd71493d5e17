/*
 * Checks the text and time helpers of Utilities, mostly through tables of input and expected
 * output whose rows sit on the edges of each rule. The text tests need no host. The time tests use
 * a fixture with a settable clock, so "now" is a chosen number, and some also fix the time zone.
 * The last test loads a real bitmap font from the test data and drains the autorelease pool
 * afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Utilities.h"
#include "PlatformTestSupport.h"
#include "engine/base/Ref.h"
#include "engine/text/LabelBMFont.h"

namespace {

// Three hiragana characters of three bytes each.
const std::string kKana = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86";  // あいう

TEST(UtilitiesText, UrlEncode) {
    // Letters, digits and - _ . ~ : pass through; other bytes become a percent sign and two
    // lowercase hex digits, byte by byte. The explicit length 2 keeps the leading zero byte, which
    // would otherwise end the string.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a b/c:d~e", "a%20b%2fc:d~e"},
        {"\xE3\x81", "%e3%81"},
        {"AZaz09-_.~:", "AZaz09-_.~:"},
        {"", ""},
        {"a+b=c&d", "a%2bb%3dc%26d"},
        {std::string("\0x", 2), "%00x"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utilities::urlEncode(c.in), c.out) << c.in;
    // No length limit.
    std::string big(100000, '/');
    EXPECT_EQ(Utilities::urlEncode(big).size(), 300000u);
}

TEST(UtilitiesText, FuzzyTime) {
    // Units are cut down, not rounded: 3599 / 60 gives 59 minutes and 86399 / 3600 gives 23 hours.
    // Anything below a minute, negative values included, reads as one minute. Days are the largest
    // unit tested, up to 30.
    struct Case {
        long seconds;
        std::string text;
    } cases[] = {
        {-5, "約1分前"},         {0, "約1分前"},          {59, "約1分前"},          {60, "約1分前"},
        {119, "約1分前"},        {120, "約2分前"},        {3599, "約59分前"},       {3600, "約1時間前"},
        {86399, "約23時間前"},   {86400, "約1日前"},      {86400 * 30, "約30日前"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utilities::convertToFuzzyTime(c.seconds), c.text) << c.seconds;
}

TEST(UtilitiesText, Split) {
    // Empty parts are kept, so n separators give n + 1 parts, and empty text gives one empty part.
    // An empty separator leaves the text whole.
    struct Case {
        std::string text, separator;
        std::vector<std::string> parts;
    } cases[] = {
        {"a,,b", ",", {"a", "", "b"}},
        {",a", ",", {"", "a"}},
        {"a,", ",", {"a", ""}},
        {"abc", ",", {"abc"}},
        {"", ",", {""}},
        {"a::b::c", "::", {"a", "b", "c"}},
        {"a,b", "", {"a,b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Utilities::splitStdString(c.text, c.separator), c.parts) << c.text;
}

TEST(UtilitiesText, Replace) {
    // The search runs from left to right and goes on after each match: in "aaa" the first two
    // letters become "b" and the last "a" stays. An empty search text changes nothing.
    struct Case {
        std::string text, from, to, out;
    } cases[] = {
        {"aaa", "aa", "b", "ba"},
        {"abc", "", "x", "abc"},
        {"abab", "ab", "abab", "abababab"},  // the inserted text is not searched again
        {"hello", "l", "", "heo"},
        {"", "a", "b", ""},
        {"x%sy", "%s", kKana, "x" + kKana + "y"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utilities::replaceString(c.text, c.from, c.to), c.out) << c.text;
}

TEST(UtilitiesText, LeadByteSizes) {
    // The size depends on the byte's range alone, with steps at 0x80, 0xE0 and 0xF0. Bytes that
    // cannot start a character still get a size, such as 2 for 0x80 and 4 for 0xFF, so a walk over
    // bad text keeps moving forward.
    struct Case {
        unsigned char lead;
        int size;
    } cases[] = {{0x00, 1}, {0x41, 1}, {0x7F, 1}, {0x80, 2}, {0xC3, 2}, {0xDF, 2},
                 {0xE0, 3}, {0xE3, 3}, {0xEF, 3}, {0xF0, 4}, {0xF4, 4}, {0xFF, 4}};
    for (const Case& c : cases) EXPECT_EQ(Utilities::getCharSizeOfUtf8Lead(c.lead), c.size) << int(c.lead);
}

TEST(UtilitiesText, Utf8Walking) {
    EXPECT_EQ(Utilities::getUtf8StrLength(kKana), 3);
    EXPECT_EQ(Utilities::getUtf8StrLength("a" + kKana + "b"), 5);
    EXPECT_EQ(Utilities::getUtf8StrLength(""), 0);
    // Index 3 is one past the last character; out of range on either side gives an empty string.
    EXPECT_EQ(Utilities::utf8StrAtIndex(kKana, 3), "");
    EXPECT_EQ(Utilities::utf8StrAtIndex(kKana, 1), "\xE3\x81\x84");
    EXPECT_EQ(Utilities::utf8StrAtIndex(kKana, -1), "");
    // The literal is split because a hex escape would otherwise swallow the "b" as another digit.
    EXPECT_EQ(Utilities::utf8StrAtIndex("a\xF0\x9F\x98\x80" "b", 2), "b");

    // A sequence cut short at the end counts as one character and is clamped.
    std::string cut = "a\xE3\x81";
    EXPECT_EQ(Utilities::getUtf8StrLength(cut), 2);
    EXPECT_EQ(Utilities::utf8StrAtIndex(cut, 1), "\xE3\x81");
    EXPECT_EQ(Utilities::utf8StrAtIndex(cut, 2), "");
}

TEST(UtilitiesText, BytesToCharacterIndex) {
    std::string text = "a" + kKana + "\n" + "b";  // a あ い う \n b
    // The count is the number of characters that start before byteIndex. They start at 0, 1, 4, 7,
    // 10 and 11, so index 2, inside the first kana, gives 2 and index 5 gives 3. Characters whose
    // lead byte equals the ignored one are left out: 0xE3 drops all three kana, 6 - 3 = 3. Zero
    // matches none here.
    struct Case {
        std::size_t byteIndex;
        unsigned char ignored;
        int count;
    } cases[] = {
        {0, 0, 0},  {1, 0, 1},  {2, 0, 2},  {4, 0, 2},   {5, 0, 3},   {11, 0, 5},
        {12, 0, 6}, {99, 0, 6}, {12, '\n', 5}, {12, 0xE3, 3}, {1, 'a', 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utilities::bytesToUtf8StrIndex(text, c.byteIndex, c.ignored), c.count) << c.byteIndex;
    }
}

TEST(UtilitiesText, FirstUtf16UnitAndFontCoverage) {
    EXPECT_EQ(Utilities::firstUtf16Unit("A"), 0x41);
    EXPECT_EQ(Utilities::firstUtf16Unit("\xE3\x81\x82"), 0x3042);
    EXPECT_EQ(Utilities::firstUtf16Unit("\xC3\xA9"), 0xE9);
    // 0x1F600 - 0x10000 is 0xF600; its upper ten bits are 0x3D, added to 0xD800.
    EXPECT_EQ(Utilities::firstUtf16Unit("\xF0\x9F\x98\x80"), 0xD83D);  // high surrogate of U+1F600

    auto digitsOnly = [](unsigned short unit) { return unit >= '0' && unit <= '9'; };
    // Empty text has no character that could be uncovered, so it passes with any font.
    EXPECT_TRUE(Utilities::existBMFont("", digitsOnly));
    EXPECT_TRUE(Utilities::existBMFont("0123", digitsOnly));
    EXPECT_FALSE(Utilities::existBMFont("12a", digitsOnly));
    auto kanaOnly = [](unsigned short unit) { return unit >= 0x3041 && unit <= 0x3096; };
    EXPECT_TRUE(Utilities::existBMFont(kKana, kanaOnly));
    EXPECT_FALSE(Utilities::existBMFont(kKana + "x", kanaOnly));
}

using UtilitiesTime = platformtest::HostFixture;

TEST_F(UtilitiesTime, Differences) {
    EXPECT_EQ(Utilities::calcDifftime(100, 160), 60);
    EXPECT_EQ(Utilities::calcDifftime(160, 100), -60);
    clock.set(1700000100);
    EXPECT_EQ(Utilities::calcDifftimeBetweenNow(1700000000), 100);
}

TEST_F(UtilitiesTime, LocalTimeAndDayOfWeek) {
    platformtest::UtcZone utc;
    // 2024-03-05 07:08:09 UTC, a Tuesday.
    EXPECT_EQ(Utilities::convertToLocalTime(1709622489), "03/05 07:08");
    clock.set(1709622489);
    EXPECT_EQ(Utilities::getDayOfWeek(), 2);
    clock.set(1709622489 + 5 * 86400);  // Sunday
    EXPECT_EQ(Utilities::getDayOfWeek(), 0);
}

TEST_F(UtilitiesTime, TheDayOfWeekIsJapansWhateverTheDeviceZone) {
    platformtest::UtcZone restoresTheZone;
    setenv("TZ", "America/Los_Angeles", 1);
    tzset();
    // Japan is nine hours ahead, so its day changes at 15:00 UTC, which is 1709650800 here. The
    // last two rows lie before 1970, where a division that rounds towards zero would pick the
    // wrong day.
    struct Case {
        std::time_t utc;
        int day;
    } cases[] = {
        {1709622489, 2},          // Tue 07:08 UTC = Tue 16:08 in Japan (still Mon night in Los Angeles)
        {1709676000, 3},          // Tue 22:00 UTC = Wed 07:00 in Japan
        {1709650800 - 1, 2},      // Tue 23:59:59 in Japan
        {1709650800, 3},          // Wed 00:00 in Japan
        {-9 * 3600, 4},           // 1970-01-01 00:00 in Japan, a Thursday
        {-9 * 3600 - 1, 3},       // the second before
    };
    for (const Case& c : cases) {
        clock.set(c.utc);
        EXPECT_EQ(Utilities::getDayOfWeek(), c.day) << c.utc;
    }
}

TEST_F(UtilitiesTime, MillisecondsWrapButDifferencesHold) {
    // The second argument is in microseconds: 250000 is 250 ms.
    clock.set(1700000000, 250000);
    uint32_t first = Utilities::getCurrentTimeMs();
    // 1700000000 * 1000 exceeds 32 bits; the unsigned arithmetic wraps here just as the returned
    // value does.
    EXPECT_EQ(first, static_cast<uint32_t>(1700000000u * 1000u + 250u));
    clock.set(1700000003, 100000);
    uint32_t second = Utilities::getCurrentTimeMs();
    EXPECT_EQ(static_cast<uint32_t>(second - first), 2850u);
    // Across the 32-bit wrap the unsigned difference is still right.
    std::time_t wrap = static_cast<std::time_t>(4294967u);  // 4294967000 ms, just below 2^32
    // 4294967000 is 296 below 2^32, so one second later the counter reads 704. Subtracting in
    // uint32_t wraps back to 1000.
    clock.set(wrap, 0);
    uint32_t before = Utilities::getCurrentTimeMs();
    clock.set(wrap + 1, 0);
    uint32_t after = Utilities::getCurrentTimeMs();
    EXPECT_LT(after, before);
    EXPECT_EQ(static_cast<uint32_t>(after - before), 1000u);
}

}  // namespace

namespace {

TEST(UtilitiesText, BitmapFontCoverage) {
    engine::LabelBMFont* label =
        engine::LabelBMFont::create("0", std::string(ROBOLANE_TEST_DATA_DIR) + "/text/digits.fnt");
    ASSERT_NE(label, nullptr);
    // The font holds blank, 0, 1, A and あ.
    EXPECT_TRUE(Utilities::existBMFont("", label));
    EXPECT_TRUE(Utilities::existBMFont("10 A", label));
    EXPECT_TRUE(Utilities::existBMFont("\xE3\x81\x82" "1", label));
    EXPECT_FALSE(Utilities::existBMFont("12", label));
    EXPECT_FALSE(Utilities::existBMFont("\xE3\x81\x84", label));
    // The cast selects the label overload; a null label covers nothing.
    EXPECT_FALSE(Utilities::existBMFont("1", static_cast<engine::LabelBMFont*>(nullptr)));
    engine::AutoreleasePool::getInstance()->clear();
}

}  // namespace
