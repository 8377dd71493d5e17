// The tutorial's line grammar and speech markup as tables of lines.
#include <gtest/gtest.h>

#include "home/HomeTestSupport.h"

#include "Tutorial/TutorialCommand.h"

#include "Tutorial/TutorialDirector.h"

#include <string>
#include <vector>

#include "Tutorial/TutorialScriptReader.h"

namespace {

using tutorial::TutorialLineKind;
using K = TutorialLineKind;

// Two kinds of nothing are kept apart: a line without the tag gives an empty argument, while a tag
// without a value gives "ARGUMENT_IS_NOT_DEFINED". A space before the ">" counts as a value that
// is empty. The word has to match the whole tag name, so "show_finger" finds nothing in a
// "show_finger_guard" tag, and a word without its "<" is no tag.
TEST(TutorialScriptReaderTest, ArgumentsOfTags) {
    struct Case {
        const char* word;
        const char* line;
        const char* argument;
    };
    const Case cases[] = {
        {"finish", "<finish>", "ARGUMENT_IS_NOT_DEFINED"},
        {"finish", "<finish noreplace>", "noreplace"},
        {"wait_for", "text <wait_for story_end> more", "story_end"},
        // No closing ">": the value runs to the end, nothing dropped.
        {"wait_for", "<wait_for story_end", "story_end"},
        {"show_finger", "<show_finger_guard bonus_zone>", ""},
        {"show_finger_guard", "<show_finger_guard bonus_zone>", "bonus_zone"},
        {"set_speaker", "set_speaker 3", ""},
        {"wait_second", "<wait_second >", ""},
        {"call_method", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(tutorial::getArgument(c.word, c.line), c.argument) << c.line;
}

TEST(TutorialScriptReaderTest, LinesBecomeTheirCommands) {
    struct Case {
        const char* line;
        K kind;
        const char* argument;
        // Text that is no number and negative values give 0, and a value too large is cut to
        // kMaxWaitSeconds, so a script cannot set a wait outside that range.
        float seconds;
        // Reads the leading digits, so "12x" gives 12, and a number too large for an int stops at
        // 2147483647. Negative speakers are kept, unlike negative seconds.
        int speaker;
        // Turned off by the exact argument "noreplace" of a finish; another word there leaves it
        // on.
        bool replace;
    };
    const Case cases[] = {
        {"<show_finger ok_button>", K::Highlight, "ok_button", 0, 0, true},
        {"<show_finger all>", K::Highlight, "all", 0, 0, true},
        {"<show_finger_guard bonus_zone>", K::GuardedHighlight, "bonus_zone", 0, 0, true},
        {"<change_thumbnail>", K::ChangeThumbnail, "ARGUMENT_IS_NOT_DEFINED", 0, 0, true},
        {"<show_eula>", K::Eula, "ARGUMENT_IS_NOT_DEFINED", 0, 0, true},
        {"<hide_finger>", K::HideFinger, "ARGUMENT_IS_NOT_DEFINED", 0, 0, true},
        // show_finger is asked for first, whatever comes first in the line.
        {"<wait_for story_end><show_finger ok_button>", K::Highlight, "ok_button", 0, 0, true},
        {"<wait_second 1.5>", K::WaitSecond, "1.5", 1.5f, 0, true},
        {"<wait_second>", K::WaitSecond, "ARGUMENT_IS_NOT_DEFINED", 0, 0, true},
        {"<wait_second abc>", K::WaitSecond, "abc", 0, 0, true},
        {"<wait_second -3>", K::WaitSecond, "-3", 0, 0, true},
        {"<wait_second 99999999999>", K::WaitSecond, "99999999999", tutorial::kMaxWaitSeconds, 0, true},
        {"<call_method showWindow>", K::CallMethod, "showWindow", 0, 0, true},
        {"<set_speaker 1001>", K::SetSpeaker, "1001", 0, 1001, true},
        {"<set_speaker -1>", K::SetSpeaker, "-1", 0, -1, true},
        {"<set_speaker 12x>", K::SetSpeaker, "12x", 0, 12, true},
        {"<set_speaker 99999999999999>", K::SetSpeaker, "99999999999999", 0, 2147483647, true},
        {"<set_speaker>", K::SetSpeaker, "ARGUMENT_IS_NOT_DEFINED", 0, 0, true},
        {"<finish>", K::Finish, "ARGUMENT_IS_NOT_DEFINED", 0, 0, true},
        {"<finish noreplace>", K::Finish, "noreplace", 0, 0, false},
        {"<finish other>", K::Finish, "other", 0, 0, true},
        // Any other tag makes a speech line that shows the whole line.
        {"<foo bar> hello", K::Serif, "<foo bar> hello", 0, 0, true},
        {"こんにちは<br><red>赤</red>", K::Serif, "こんにちは<br><red>赤</red>", 0, 0, true},
    };
    for (const Case& c : cases) {
        // The 7 is an arbitrary number that must come back unchanged. The line's own text is kept
        // whole next to the argument taken from it.
        tutorial::TutorialLine line = tutorial::readTutorialLine(7, c.line);
        EXPECT_EQ(line.kind, c.kind) << c.line;
        EXPECT_EQ(line.argument, c.argument) << c.line;
        EXPECT_FLOAT_EQ(line.seconds, c.seconds) << c.line;
        EXPECT_EQ(line.speaker, c.speaker) << c.line;
        EXPECT_EQ(line.replace, c.replace) << c.line;
        EXPECT_EQ(line.lineNumber, 7);
        EXPECT_EQ(line.text, c.line);
    }
}

// A script is split into lines, blank ones are left out, and a finish is added unless the last
// line is one already. The runner can thus count on a finish at the end, even for an empty file.
TEST(TutorialScriptReaderTest, ScriptsEndWithAFinish) {
    struct Case {
        const char* bytes;
        std::vector<K> kinds;
        // Zero-based and counted with the blank lines, so they match the file: in the third case
        // the finish is number 2 although it is the second command. An added finish takes the
        // number of the last piece after splitting, so three line breaks alone give 3.
        std::vector<int> lineNumbers;
        bool lastReplaces;
        bool appended;
    };
    // A finish in the middle does not count as the end: the last case has speech after it and gets
    // another one.
    const Case cases[] = {
        {"", {K::Finish}, {0}, true, true},
        {"\n\n\r\n", {K::Finish}, {3}, true, true},
        {"a\r\n\r\n<finish noreplace>\r\n", {K::Serif, K::Finish}, {0, 2}, false, false},
        {"<wait_for x>\nspeech", {K::WaitFor, K::Serif, K::Finish}, {0, 1, 1}, true, true},
        {"<finish>\nlater", {K::Finish, K::Serif, K::Finish}, {0, 1, 1}, true, true},
    };
    for (const Case& c : cases) {
        std::vector<tutorial::TutorialLine> lines = tutorial::readTutorialScript(c.bytes);
        // Ends the test on a wrong count, because the loop below uses the same index for the lines
        // and both expected lists.
        ASSERT_EQ(lines.size(), c.kinds.size()) << c.bytes;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].kind, c.kinds[i]) << c.bytes << " #" << i;
            EXPECT_EQ(lines[i].lineNumber, c.lineNumbers[i]) << c.bytes << " #" << i;
            EXPECT_EQ(lines[i].text.find('\r'), std::string::npos);
        }
        EXPECT_EQ(lines.back().replace, c.lastReplaces) << c.bytes;
        EXPECT_EQ(lines.back().appended, c.appended) << c.bytes;
    }
}

// Ranges are counted in characters of the finished text, not in bytes, with the end left out. The
// line break counts as one character, so "a<br>b" in red gives 0 to 3. A range left open runs to
// the end of the text, and an empty one is dropped.
TEST(TutorialScriptReaderTest, SpeechMarkup) {
    using Ranges = std::vector<std::pair<int, int>>;
    struct Case {
        const char* line;
        const char* name;
        const char* text;
        Ranges red;
    };
    // In "a</red>b<red>c</red>" the stray tag stays as text: "a" is 0, its six characters are 1 to
    // 6, "b" is 7 and "c" is 8, which gives the range 8 to 9. A name inside red is counted at its
    // real length, so two characters give 0 to 2.
    const Case cases[] = {
        {"<red>あ</red>い", "", "あい", {{0, 1}}},
        {"一<br>二", "", "一\n二", {}},
        {"<player_name>さん", "ゼロ", "ゼロさん", {}},
        // The name is put in after the markup: it is never read as markup.
        {"<player_name>!", "<red>x<br>", "<red>x<br>!", {}},
        {"<red><player_name></red>", "太郎", "太郎", {{0, 2}}},
        {"a<red>bc", "", "abc", {{1, 3}}},
        // A "</red>" closes only a "<red>" before it; a stray one is text.
        {"a</red>b<red>c</red>", "", "a</red>bc", {{8, 9}}},
        {"x</red>", "", "x</red>", {}},
        {"<red>a</red></red>", "", "a</red>", {{0, 1}}},
        {"<red></red>x", "", "x", {}},
        {"<red>a<br>b</red>", "", "a\nb", {{0, 3}}},
        {"x\xff" "y", "", "x\xEF\xBF\xBDy", {}},
        {"\xe3\x81", "", "\xEF\xBF\xBD\xEF\xBF\xBD", {}},
    };
    for (const Case& c : cases) {
        tutorial::SerifText serif = tutorial::readSerifText(c.line, c.name);
        EXPECT_EQ(serif.text, c.text) << c.line;
        EXPECT_EQ(serif.redRanges, c.red) << c.line;
    }
}

// Splits UTF-8 text into whole characters of one to four bytes. In the broken cases each bad byte
// becomes its own replacement character, so a cut-off sequence of two bytes gives two of them, and
// so does an overlong form.
TEST(TutorialScriptReaderTest, CharactersAreWholeOrReplaced) {
    struct Case {
        const char* text;
        std::vector<std::string> characters;
    };
    const Case cases[] = {
        {"aあ\n", {"a", "あ", "\n"}},
        {"\xc3\xa9\xf0\x9f\x98\x80", {"\xc3\xa9", "\xf0\x9f\x98\x80"}},
        {"\xf0\x9f", {"\xEF\xBF\xBD", "\xEF\xBF\xBD"}},
        {"\xc0\xaf", {"\xEF\xBF\xBD", "\xEF\xBF\xBD"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(tutorial::splitCharacters(c.text), c.characters) << c.text;
}

}  // namespace

// The director reads a step's or a tip's script by its number, as by its file name; a number of neither
// reads nothing.
TEST(TutorialDirectorParse, StepsAndTipsAreReadByNumberAsByFileName) {
    hometest::HomeEnvironment env;
    TutorialDirector* director = TutorialDirector::sharedInstance();
    // The caller owns the commands that parse returns. They are released here after counting, so
    // only the number may be used afterwards.
    auto count = [](std::vector<TutorialCommand*> commands) {
        std::size_t n = commands.size();
        for (TutorialCommand* c : commands) c->release();
        return n;
    };
    struct Case {
        // A function for each case, so that parse is called with the constant itself and the
        // compiler picks the overload for a step or a tip by its type.
        std::vector<TutorialCommand*> (*byNumber)(TutorialDirector*);
        std::string file;
        bool some;
    };
    const Case cases[] = {
        {[](TutorialDirector* d) { return d->parse(kTutorialScenesUnitSelection); },
         TutorialDirector::scriptFileOfStep(kTutorialScenesUnitSelection), true},
        {[](TutorialDirector* d) { return d->parse(kPassiveTipsBattle); }, TutorialDirector::scriptFileOfTip(kPassiveTipsBattle),
         true},
        {[](TutorialDirector* d) { return d->parse(kTutorialScenesFinished); }, "", false},
        {[](TutorialDirector* d) { return d->parse(kPassiveTipsNone); }, "", false},
    };
    for (const Case& c : cases) {
        std::size_t byNumber = count(c.byNumber(director));
        EXPECT_EQ(byNumber > 0, c.some) << c.file;
        // Compares the number of commands, not their contents. The cases without a script have no
        // file name to read, so they are left out here.
        if (!c.file.empty()) EXPECT_EQ(byNumber, count(director->parse(c.file))) << c.file;
    }
}

