// Story scripts and speech texts as tables of what is written and what it
// becomes, and damaged or cut scripts that must read without running off
// their end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Story/StoryScriptReader.h"

using story::StoryCodeKind;
using story::StoryLine;
using story::StoryTextPiece;

namespace {

// A line as "type:numbers|text" for compact comparisons.
std::string describe(const StoryLine& l) {
    std::string s = std::to_string(l.type) + ":";
    switch (l.type) {
    case 2:
        s += std::to_string(l.balloon) + "," + std::to_string(l.portraitLeft) + "," + std::to_string(l.portraitRight) +
             "," + std::to_string(l.speakerLeft) + "," + std::to_string(l.speakerRight) + "|" + l.text;
        break;
    case 3:
        s += std::to_string(l.wipeType) + "," + std::to_string(l.backgroundBack) + "," +
             std::to_string(l.backgroundForward);
        break;
    case 4: s += std::to_string(l.background); break;
    default: break;
    }
    return s;
}

std::vector<std::string> describeScript(const std::string& bytes) {
    std::vector<std::string> out;
    for (const StoryLine& l : story::readStoryScript(bytes)) out.push_back(describe(l));
    return out;
}

// Pieces as text: characters as themselves, codes as "{n}".
std::string describeText(const std::string& text, const std::string& name = "ゼロ") {
    std::string s;
    for (const StoryTextPiece& p : story::readStoryText(text, name)) {
        if (p.kind == StoryTextPiece::Code)
            s += "{" + std::to_string(p.code.number) + "}";
        else
            s += p.text;
    }
    return s;
}

}  // namespace

TEST(StoryScriptReader, LinesBecomeSteps) {
    struct Case {
        const char* script;
        std::vector<std::string> steps;
    };
    const std::vector<Case> cases = {
        {"1\n", {"1:"}},
        {"1", {"1:"}},  // no final line feed
        {"7\t1\t2\n", {}},  // unknown type skipped
        {"abc\n\n\t\n", {}},  // no leading digits: type 0
        {"5\n", {"5:"}},
        {"4\t12\n", {"4:12"}},
        {"3\t0\t12\t13\n", {"3:0,12,13"}},
        {"3,2,12,13\n", {"3:2,12,13"}},  // commas separate like tabs
        {"\t\t4\t\t\t7\n", {"4:7"}},     // runs of separators are one
        {"2\t1\t100\t0\t1\t0\tこんにちは\n", {"2:1,100,0,1,0|こんにちは\n"}},
        {"2\t1\t100\t0\t1\t0\t一行目$二行目\n", {"2:1,100,0,1,0|一行目\n二行目\n"}},
        {"2\t1\t1\t2\t1\t0\t前半,後半,さらに\n", {"2:1,1,2,1,0|前半"}},  // text ends at a comma
        {"2\t3\t1\t2\n", {"2:3,1,2,0,0|"}},  // missing fields read as 0 / empty
        {"2x\t3\t1a\t-2\t+4\t 5\tt\n", {"2:3,1,-2,4,5|t\n"}},  // leading digits only
        {"4\t99999999999999999999\n", {"4:2147483647"}},      // saturates
        {"4\t12\r\n1\r\n", {"4:12", "1:"}},
        {"4\t1\n5\n2\t1\t0\t0\t0\t0\tナレーション\n3\t0\t1\t2\n1\n",
         {"4:1", "5:", "2:1,0,0,0,0|ナレーション\n", "3:0,1,2", "1:"}},
    };
    for (const Case& c : cases) EXPECT_EQ(describeScript(c.script), c.steps) << c.script;
}

TEST(StoryScriptReader, NarrationIsBothSpeakersSilent) {
    const auto lines = story::readStoryScript("2\t1\t5\t6\t0\t0\ta\n2\t1\t5\t6\t0\t9\tb\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].isNarration());
    EXPECT_FALSE(lines[1].isNarration());
}

TEST(StoryScriptReader, LongLineStaysOneStep) {
    // A text far beyond the old 2047-byte read buffer keeps its characters
    // and never turns its tail into a step of its own.
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "あ";  // 3000 bytes
    text += "1";
    const auto lines = story::readStoryScript("2\t1\t0\t0\t1\t0\t" + text + "\n1\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, text + "\n");
    EXPECT_EQ(lines[1].type, 1);
}

TEST(StoryScriptReader, TextPieces) {
    struct Case {
        const char* text;
        const char* pieces;
    };
    const std::vector<Case> cases = {
        {"#3赤#7白", "{3}赤{7}白"},
        {"#30大きい", "{30}大きい"},
        {"#05", "{5}5"},     // leading zero: consumes "#0" only, the 5 is text
        {"#0a", "{0}a"},
        {"#a b", "{0} b"},   // "#" and the letter go, nothing changes
        {"#あい", "{0}い"},  // a code takes a whole character, never part of one
        {"#", "{0}"},
        {"末尾#", "末尾{0}"},
        {"#101声#102", "{101}声{102}"},
        {"#123456789012", "{123456789}012"},  // at most nine digits
        {"#-5", "{0}5"},
        {"こんにちは&さん", "こんにちはゼロさん"},
        {"&&", "ゼロゼロ"},
        {"a\nb", "a\nb"},
    };
    for (const Case& c : cases) EXPECT_EQ(describeText(c.text), c.pieces) << c.text;
}

TEST(StoryScriptReader, NameIsShownAsTextNeverRun) {
    const auto pieces = story::readStoryText("[&]", "#83&$,");
    std::string shown;
    for (const StoryTextPiece& p : pieces) {
        EXPECT_EQ(p.kind, StoryTextPiece::Character);
        shown += p.text;
    }
    EXPECT_EQ(shown, "[#83&$,]");
    EXPECT_EQ(describeText("&です", ""), "名無しです");
}

TEST(StoryScriptReader, CharacterWidths) {
    // Three- and four-byte characters advance a full size; others half, and
    // two-byte characters stay whole.
    const auto pieces = story::readStoryText("aあ😀é", "");
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0].text, "a");
    EXPECT_FALSE(pieces[0].wide);
    EXPECT_EQ(pieces[1].text, "あ");
    EXPECT_TRUE(pieces[1].wide);
    EXPECT_EQ(pieces[2].text, "😀");
    EXPECT_TRUE(pieces[2].wide);
    EXPECT_EQ(pieces[3].text, "é");
    EXPECT_FALSE(pieces[3].wide);
}

TEST(StoryScriptReader, DamagedBytesBecomeReplacementCharacters) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string text;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"\xE3\x81", r + r},               // cut three-byte character
        {"\xF0\x9F\x98", r + r + r},       // cut four-byte character
        {"\xF0", r},                       // four-byte lead at the very end
        {"\xFF\xFE", r + r},               // never a lead byte
        {"\x80" "a", r + "a"},             // stray continuation byte
        {"\xE3" "ab", r + "ab"},           // lead without continuations
        {"\xC3", r},                       // cut two-byte character
        {"\xE0\x80\x80", r + r + r},       // overlong
        {"\xED\xA0\x80", r + r + r},       // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(describeText(c.text), c.shown);
    // A damaged name is shown the same way.
    EXPECT_EQ(describeText("&", "\xE3\x81"), r + r);
}

TEST(StoryScriptReader, CutScriptsReadWhatIsWhole) {
    const std::string script = "4\t1\n2\t1\t10\t0\t1\t0\t#3あいう#7&\n3\t0\t1\t2\n1\n";
    for (size_t cut = 0; cut <= script.size(); ++cut) {
        const auto lines = story::readStoryScript(script.substr(0, cut));
        for (const StoryLine& l : lines) story::readStoryText(l.text, "名前");
        EXPECT_LE(lines.size(), 4u);
    }
    EXPECT_TRUE(story::readStoryScript("").empty());
}

TEST(StoryScriptReader, EveryControlCode) {
    struct Case {
        int number;
        StoryCodeKind kind;
        int side;
        int value;
    };
    const std::vector<Case> cases = {
        {0, StoryCodeKind::None, 0, 0},           {8, StoryCodeKind::QuakeScreen, 0, 0},
        {9, StoryCodeKind::QuakeBalloon, 0, 0},   {10, StoryCodeKind::Font, 0, 0},
        {11, StoryCodeKind::Font, 0, 0},          {20, StoryCodeKind::SpeakerSize, 0, 23},
        {32, StoryCodeKind::LargeSize, 0, 44},    {50, StoryCodeKind::Pace, 0, 0},
        {51, StoryCodeKind::Pace, 0, 2},          {52, StoryCodeKind::Pace, 0, 4},
        {60, StoryCodeKind::Emote, 0, 0},         {61, StoryCodeKind::Emote, 0, 0},
        {70, StoryCodeKind::Emote, 1, 0},         {71, StoryCodeKind::Emote, 1, 0},
        {80, StoryCodeKind::SlideIn, 0, 0},       {81, StoryCodeKind::SlideOut, 0, 0},
        {82, StoryCodeKind::Jump, 0, 0},          {83, StoryCodeKind::Hop, 0, 0},
        {84, StoryCodeKind::Stop, 0, 0},          {85, StoryCodeKind::JumpHigh, 0, 0},
        {86, StoryCodeKind::Hit, 0, 0},           {87, StoryCodeKind::Hit, 0, 1},
        {90, StoryCodeKind::SlideIn, 1, 0},       {91, StoryCodeKind::SlideOut, 1, 0},
        {92, StoryCodeKind::Jump, 1, 0},          {93, StoryCodeKind::Hop, 1, 0},
        {94, StoryCodeKind::Stop, 1, 0},          {95, StoryCodeKind::JumpHigh, 1, 0},
        {96, StoryCodeKind::Hit, 1, 0},           {97, StoryCodeKind::Hit, 1, 1},
        {98, StoryCodeKind::ScreenEffect, 0, 0},  {99, StoryCodeKind::ScreenEffect, 0, 1},
        {101, StoryCodeKind::Voice, 0, 1},        {102, StoryCodeKind::Voice, 0, 2},
        {12, StoryCodeKind::FontSize, 0, 12},     {30, StoryCodeKind::FontSize, 0, 30},
        {88, StoryCodeKind::FontSize, 0, 88},     {100, StoryCodeKind::FontSize, 0, 100},
        {103, StoryCodeKind::FontSize, 0, 103},   {999999, StoryCodeKind::FontSize, 0, story::kStoryMaxFontSize},
    };
    for (const Case& c : cases) {
        const story::StoryCode code = story::storyCodeFor(c.number);
        EXPECT_EQ(code.kind, c.kind) << c.number;
        EXPECT_EQ(code.side, c.side) << c.number;
        EXPECT_EQ(code.value, c.value) << c.number;
    }
    const int colours[8][3] = {{0, 0, 0},     {0, 0, 0},     {0, 0, 255},   {255, 0, 0},
                               {255, 0, 255}, {0, 255, 0},   {0, 255, 255}, {255, 255, 255}};
    for (int n = 1; n <= 7; ++n) {
        const story::StoryCode code = story::storyCodeFor(n);
        EXPECT_EQ(code.kind, StoryCodeKind::Colour);
        EXPECT_EQ(code.r, colours[n][0]) << n;
        EXPECT_EQ(code.g, colours[n][1]) << n;
        EXPECT_EQ(code.b, colours[n][2]) << n;
    }
}
