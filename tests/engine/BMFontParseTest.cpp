/*
 * Tests the text format reader in two stages: parse works on a string alone and keeps page names
 * as written, while load finds the file, turns page names into full paths and caches the result.
 * Parsing is all or nothing: a fault in one line refuses the whole font and fills in an error
 * message. The load test changes the search paths of the shared FileUtils, so it puts them back at
 * the end.
 */
#include <gtest/gtest.h>

#include "engine/platform/FileUtils.h"
#include "engine/text/BMFont.h"

using namespace engine;

namespace {
// A valid font that also varies its form: one line ends in \r\n, one has repeated blanks between
// fields, one char leaves out chnl, and an offset and a kerning amount are negative. The reader
// has to accept all of these.
const char* kGood =
    "info face=\"Num\" size=16 padding=0,0,0,0\n"
    "common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=1 packed=0\r\n"
    "page id=0 file=\"num.png\"\n"
    "chars count=2\n"
    "char id=48 x=0 y=0 width=10 height=16 xoffset=1 yoffset=2 xadvance=12 page=0 chnl=15\n"
    "char id=12354   x=10 y=0 width=18 height=18 xoffset=-1 yoffset=1 xadvance=20 page=0\n"
    "kernings count=1\n"
    "kerning first=48 second=48 amount=-2\n";
}

// Characters are looked up by id, and the two kinds of missing entry differ: an unknown character
// gives null, an unknown kerning pair gives 0, so kerning can be added without a check.
TEST(BMFontParseTest, ReadsCommonPagesCharsAndKernings) {
    std::string error;
    auto font = BMFontConfiguration::parse(kGood, &error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->face, "Num");
    EXPECT_EQ(font->lineHeight, 20);
    EXPECT_EQ(font->base, 16);
    EXPECT_EQ(font->scaleW, 64);
    ASSERT_EQ(font->pages.size(), 1u);
    EXPECT_EQ(font->pages[0], "num.png");
    // 12354 is 0x3042, 'あ', so ids beyond a single byte must be kept whole.
    const BMFontChar* a = font->character(12354);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->x, 10);
    EXPECT_EQ(a->width, 18);
    EXPECT_EQ(a->xoffset, -1);
    EXPECT_EQ(a->xadvance, 20);
    EXPECT_EQ(font->character(49), nullptr);
    EXPECT_EQ(font->kerning(48, 48), -2);
    EXPECT_EQ(font->kerning(48, 12354), 0);
}

// The cases are built from a valid common line and a valid page line, so a case can break one
// thing at a time. Numbers, quotes, page paths, ids and rectangles are all checked while reading,
// before a label could use them.
TEST(BMFontParseTest, RefusesMalformedFiles) {
    const std::string common = "common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=1\n";
    const std::string page = "page id=0 file=\"p.png\"\n";
    struct Case {
        const char* name;
        std::string text;
    };
    // The junk case passes its length of 10 because the bytes end in two zeros, which would
    // otherwise cut the string short at 8. The char outside the page spans x 60 to 70 on a page 64
    // wide. "a/../../b.png" goes one folder down and two up, so it ends above the font's folder
    // although it does not begin with "..". The huge id lies beyond the last Unicode code point,
    // 0x10FFFF.
    const Case cases[] = {
        {"empty", ""},
        {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
        {"no common line", page + "char id=48 x=0 y=0 width=1 height=1\n"},
        {"no page", common},
        {"zero line height", "common lineHeight=0 scaleW=64 scaleH=64\n" + page},
        {"number with junk", "common lineHeight=2x scaleW=64 scaleH=64\n" + page},
        {"unterminated quote", common + "page id=0 file=\"p.png\n"},
        {"page leaves the folder", common + "page id=0 file=\"../secret.png\"\n"},
        {"page in a parent folder", common + "page id=0 file=\"a/../../b.png\"\n"},
        {"absolute page", common + "page id=0 file=\"/etc/passwd\"\n"},
        {"page id gap", common + "page id=1 file=\"p.png\"\n"},
        {"char on a missing page", common + page + "char id=48 x=0 y=0 width=1 height=1 page=3\n"},
        {"char outside the page", common + page + "char id=48 x=60 y=0 width=10 height=1\n"},
        {"negative size", common + page + "char id=48 x=0 y=0 width=-1 height=1\n"},
        {"char without x", common + page + "char id=48 y=0 width=1 height=1\n"},
        {"huge id", common + page + "char id=99999999 x=0 y=0 width=1 height=1\n"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so a message left by an earlier case cannot satisfy the check
        // for this one.
        std::string error;
        EXPECT_FALSE(BMFontConfiguration::parse(c.text, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // a page inside a subfolder is fine
    EXPECT_TRUE(BMFontConfiguration::parse(common + "page id=0 file=\"sub/p.png\"\n"));
}

// A page name is taken relative to the font file, not to the search path: digits.fnt lies in
// text/, so its page resolves to text/digits.png under the data folder.
TEST(BMFontParseTest, LoadResolvesPagesBesideTheFontFile) {
    auto saved = FileUtils::getInstance()->getSearchPaths();
    FileUtils::getInstance()->addSearchPath(ROBOLANE_TEST_DATA_DIR, true);
    auto font = BMFontConfiguration::load("text/digits.fnt");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->pages[0], std::string(ROBOLANE_TEST_DATA_DIR) + "/text/digits.png");
    EXPECT_EQ(BMFontConfiguration::load("text/digits.fnt"), font);  // cached
    EXPECT_FALSE(BMFontConfiguration::load("text/missing.fnt"));
    FileUtils::getInstance()->setSearchPaths(saved);
}
