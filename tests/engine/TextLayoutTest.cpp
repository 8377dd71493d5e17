/*
 * Lays out short strings with a fixed-size fake font and compares line texts, block sizes,
 * positions and glyph indexes with values worked out by hand. The options carry the box and the
 * alignment; the result holds one flat array of glyphs, and lines that point into it by first
 * glyph and count. A width of 0 means no wrapping, so a line then ends at a newline or at the end
 * of the text. The UTF-8 helpers that the text comparisons depend on are checked separately.
 */
#include <gtest/gtest.h>

#include "engine/text/TextLayout.h"

using namespace engine;

namespace {

// Fake font at size 20: ASCII 10 wide, others 20, lines 25 high, baseline 20 below the top.
const FakeFontMetrics kFake(20.0f);

// Rebuilds the text of each line from its glyph range in the shared array. A newline has no glyph,
// so it does not show up in these strings.
std::vector<std::string> lineTexts(const TextLayoutResult& r) {
    std::vector<std::string> out;
    for (const TextLine& line : r.lines) {
        std::u32string s;
        for (std::size_t i = 0; i < line.glyphCount; ++i) s.push_back(r.glyphs[line.firstGlyph + i].code);
        out.push_back(utf32ToUtf8(s));
    }
    return out;
}

// The expected height is the number of lines times 25. The expected width is the given width when
// there is one, even if the lines are shorter or hang over it, and otherwise the widest line: "abc
// def" is 70 wide but reports 75.
struct WrapCase {
    const char* name;
    const char* text;
    float width;
    std::vector<std::string> lines;
    Size size;
};

}  // namespace

// A line may fill the width exactly: at 70, "ab " takes 30 and two kana 40, so the third kana
// moves down. At 60, two kana and "abc" would need 70, so the whole word moves. A closing mark may
// exceed the limit: "あいう。" is 80 wide in a box of 60.
TEST(TextLayoutTest, WrapsJapaneseLatinAndMixedText) {
    const WrapCase cases[] = {
        {"no width: one line", "あいうえお", 0, {"あいうえお"}, {100, 25}},
        {"japanese breaks anywhere", "あいうえお", 50, {"あい", "うえ", "お"}, {50, 75}},
        {"latin breaks at blanks", "abc def ghi", 75, {"abc def", "ghi"}, {75, 50}},
        {"blank run at the break is dropped", "abc   def", 35, {"abc", "def"}, {35, 50}},
        {"overlong word breaks by character", "abcdefghij", 45, {"abcd", "efgh", "ij"}, {45, 75}},
        {"latin word after kana moves down whole", "あいabc", 60, {"あい", "abc"}, {60, 50}},
        {"kana after latin word", "ab あいう", 70, {"ab あい", "う"}, {70, 50}},
        {"newline forces a break", "あ\nいう", 0, {"あ", "いう"}, {40, 50}},
        {"trailing newline adds an empty line", "ab\n", 0, {"ab", ""}, {20, 50}},
        {"empty lines count", "a\n\nb", 0, {"a", "", "b"}, {10, 75}},
        {"closing mark hangs instead of starting a line", "あいう。え", 60, {"あいう。", "え"}, {60, 50}},
        {"symbols break like kanji", "★★★★", 40, {"★★", "★★"}, {40, 50}},
        {"width below one character: one per line", "あい", 5, {"あ", "い"}, {5, 50}},
        {"carriage return takes no room", "ab\r\ncd", 0, {"ab\r", "cd"}, {20, 50}},
        {"full-width blank", "あ\u3000い", 40, {"あ", "い"}, {40, 50}},
    };
    for (const WrapCase& c : cases) {
        TextLayoutOptions o;
        o.dimensions = Size(c.width, 0);
        TextLayoutResult r = TextLayout::layout(c.text, kFake, o);
        EXPECT_EQ(lineTexts(r), c.lines) << c.name;
        EXPECT_EQ(r.size, c.size) << c.name << " got " << r.size.width << "x" << r.size.height;
    }
}

TEST(TextLayoutTest, EmptyTextHasNoSizeAndNoGlyphs) {
    TextLayoutOptions o;
    o.dimensions = Size(200, 100);
    TextLayoutResult r = TextLayout::layout("", kFake, o);
    EXPECT_EQ(r.size, Size(0, 0));
    EXPECT_TRUE(r.glyphs.empty());
    EXPECT_TRUE(r.lines.empty());
}

// A line moves by the free width, or half of it for CENTER. Without a box the widest line, 60,
// sets the width, so a centred "ab" starts at (60 - 20) / 2 = 20. In a box 100 high the centred
// block leaves 25 above it, so its top is at 75.
TEST(TextLayoutTest, AlignsLinesHorizontallyAndVertically) {
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
        Size dims;
        float line0x, line1x, line0top;
    };
    // "ab" is 20 wide, "あいう" 60; two lines are 50 high.
    const Case cases[] = {
        {TextHAlignment::LEFT, TextVAlignment::TOP, {0, 0}, 0, 0, 50},
        {TextHAlignment::CENTER, TextVAlignment::TOP, {0, 0}, 20, 0, 50},
        {TextHAlignment::RIGHT, TextVAlignment::TOP, {0, 0}, 40, 0, 50},
        {TextHAlignment::CENTER, TextVAlignment::TOP, {100, 100}, 40, 20, 100},
        {TextHAlignment::LEFT, TextVAlignment::CENTER, {100, 100}, 0, 0, 75},
        {TextHAlignment::RIGHT, TextVAlignment::BOTTOM, {100, 100}, 80, 40, 50},
    };
    for (const Case& c : cases) {
        TextLayoutOptions o;
        o.dimensions = c.dims;
        o.hAlignment = c.h;
        o.vAlignment = c.v;
        TextLayoutResult r = TextLayout::layout("ab\nあいう", kFake, o);
        // The checks below index both lines, so a wrong count has to end the test here.
        ASSERT_EQ(r.lines.size(), 2u);
        EXPECT_FLOAT_EQ(r.lines[0].x, c.line0x);
        EXPECT_FLOAT_EQ(r.lines[1].x, c.line1x);
        EXPECT_FLOAT_EQ(r.lines[0].top, c.line0top);
        // Heights grow upwards from the bottom of the box, so going down the text means
        // subtracting.
        EXPECT_FLOAT_EQ(r.lines[0].baseline, c.line0top - 20);
        EXPECT_FLOAT_EQ(r.lines[1].top, c.line0top - 25);
    }
}

TEST(TextLayoutTest, GlyphPositionsAndCharacterIndexes) {
    TextLayoutOptions o;
    o.hAlignment = TextHAlignment::LEFT;
    TextLayoutResult r = TextLayout::layout("aあ\nb", kFake, o);
    ASSERT_EQ(r.glyphs.size(), 3u);  // the newline has no glyph
    EXPECT_EQ(r.glyphs[0].index, 0u);
    EXPECT_EQ(r.glyphs[1].index, 1u);
    // Counted in characters, not bytes: in UTF-8 bytes the b would be at 5, since あ takes three.
    EXPECT_EQ(r.glyphs[2].index, 3u);  // indexes count the newline
    EXPECT_FLOAT_EQ(r.glyphs[1].x, 10);
    EXPECT_FLOAT_EQ(r.glyphs[1].advance, 20);
    EXPECT_EQ(r.glyphs[2].line, 1);
    EXPECT_FLOAT_EQ(r.glyphs[2].x, 0);
    // The block is 50 high, the second line starts 25 lower and its baseline is another 20 down,
    // which gives 5.
    EXPECT_FLOAT_EQ(r.glyphs[2].baseline, 50 - 25 - 20);
}

// A width of 35 holds three Latin characters. In "abc de" the blank would be the fourth, so it is
// dropped at the break and the next line starts with d.
TEST(TextLayoutTest, BreakAnywhereIgnoresWordBoundaries) {
    TextLayoutOptions o;
    o.dimensions = Size(35, 0);
    o.breakAnywhere = true;
    EXPECT_EQ(lineTexts(TextLayout::layout("abc de", kFake, o)), (std::vector<std::string>{"abc", "de"}));
    EXPECT_EQ(lineTexts(TextLayout::layout("abcdefg", kFake, o)),
              (std::vector<std::string>{"abc", "def", "g"}));
    // Closing punctuation never starts a line: it hangs at the end of the one before.
    o.dimensions = Size(65, 0);  // three kana
    EXPECT_EQ(lineTexts(TextLayout::layout("あいう。えお", kFake, o)),
              (std::vector<std::string>{"あいう。", "えお"}));
    // The hanging mark is also the end of the text, and no empty line may follow it.
    EXPECT_EQ(lineTexts(TextLayout::layout("あいう、", kFake, o)), (std::vector<std::string>{"あいう、"}));
}

// In these cases each undecodable byte becomes one U+FFFD, so two bad bytes give two replacements
// and not one for the whole sequence.
TEST(TextLayoutTest, Utf8DecodingReplacesBadBytes) {
    EXPECT_EQ(utf8ToUtf32("a\xE3\x81\x82"), U"aあ");
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \xFF escape.
    EXPECT_EQ(utf8ToUtf32("\xFF" "b"), U"\uFFFDb");
    EXPECT_EQ(utf8ToUtf32("\xE3\x81"), U"\uFFFD\uFFFD");  // truncated sequence
    EXPECT_EQ(utf8ToUtf32("\xC0\xAF"), U"\uFFFD\uFFFD");  // overlong form
    EXPECT_EQ(utf32ToUtf8(U"★〜×"), "★〜×");
}
