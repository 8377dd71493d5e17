// Reader of tutorial scripts ("bic/script/tutorial_scenes/<word>.txt" and
// "bic/script/passive_tips/<word>.txt"): every non-empty line of a script
// becomes one command, a line of tags or a speech line, and a speech line's
// markup becomes the text the speech window types with its red ranges.
// Plain functions over bytes: nothing here opens a file or touches the
// screen, and no input reads past its end.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tutorial {

// The argument of a word written as a tag without a value ("<finish>").
constexpr const char* kArgumentIsNotDefined = "ARGUMENT_IS_NOT_DEFINED";
// The longest wait a script may ask for, in seconds.
constexpr float kMaxWaitSeconds = 3600.0f;

// What a line does, by the first of the ten words found in it (in this
// order); a line with none of them is a speech line.
enum class TutorialLineKind {
    Highlight,         // show_finger: node key, "all" lets every touch through
    ChangeThumbnail,   // change_thumbnail
    GuardedHighlight,  // show_finger_guard: node key
    Eula,              // show_eula: terms of use and the first quest
    HideFinger,        // hide_finger
    WaitFor,           // wait_for: event key
    WaitSecond,        // wait_second: seconds
    CallMethod,        // call_method: method key
    SetSpeaker,        // set_speaker: card id
    Finish,            // finish; "noreplace" stays on the screen
    Serif,             // speech line: the whole line
};

struct TutorialLine {
    TutorialLineKind kind = TutorialLineKind::Serif;
    // Node, event or method key, the speech text, or the tag's raw value.
    std::string argument;
    float seconds = 0.0f;      // WaitSecond
    int speaker = 0;           // SetSpeaker
    bool replace = true;       // Finish
    int lineNumber = 0;        // from 0, empty lines counted
    std::string text;          // the whole line
    // True for the finish the reader adds after the last line.
    bool appended = false;
};

// The script words, in the order they are asked for.
const std::vector<std::string>& tutorialWords();

// The value of `word` in `line`: kArgumentIsNotDefined for "<word>", the
// text after "<word " up to the next ">" (to the end of the line when no
// ">" follows), empty when the word is absent.
std::string getArgument(const std::string& word, const std::string& line);

// One line of a script.
TutorialLine readTutorialLine(int lineNumber, const std::string& line);

// Every command of a script, carriage returns removed, empty lines left
// out; a finish that replaces the screen is added when the script does not
// end with a finish.
std::vector<TutorialLine> readTutorialScript(const std::string& bytes);

// A speech line after its markup: "<br>" is a line feed, the characters
// between "<red>" and "</red>" are red (an unclosed "<red>" colours to the
// end, a stray "</red>" is dropped), "<player_name>" is the player's name,
// put in as plain characters after the markup has been read. Damaged bytes
// become U+FFFD, so the text is whole UTF-8 characters.
struct SerifText {
    std::string text;
    // Red characters as [first, last) character indexes (line feeds count).
    std::vector<std::pair<int, int>> redRanges;
};
SerifText readSerifText(const std::string& line, const std::string& playerName);

// The characters of a text, one whole UTF-8 character (or U+FFFD for a
// damaged byte) each.
std::vector<std::string> splitCharacters(const std::string& text);

}  // namespace tutorial
