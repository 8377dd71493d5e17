// Reader of story scripts ("dlc/story/<name>.txt"): the script's bytes
// become the ordered list of steps the story player runs, and a speech
// text becomes the pieces the player types one by one (characters and
// control codes). Both are plain functions over bytes: nothing here opens
// a file or touches the screen, and no input reads past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace story {

// Line types of a script; any other type is skipped.
enum StoryLineType {
    kStoryLineEnd = 1,     // wait for a tap on a dimmed screen, then leave
    kStoryLineTalk = 2,    // speech balloon
    kStoryLineWipe = 3,    // wipe to a new background
    kStoryLineLoadBg = 4,  // new background at once
    kStoryLineMoveBg = 5,  // background glides aside
};

struct StoryLine {
    int type = 0;
    // Speech: balloon picture number, portraits and speakers (left, right).
    int balloon = 0;
    int portraitLeft = 0;
    int portraitRight = 0;
    int speakerLeft = 0;
    int speakerRight = 0;
    // Speech text: "$" already turned into a line feed, cut at the first
    // comma; it keeps the line's final line feed when no comma follows.
    std::string text;
    // Wipe: type, background when going back, when going forward.
    int wipeType = 0;
    int backgroundBack = 0;
    int backgroundForward = 0;
    // Background of a type 4 line.
    int background = 0;

    bool isNarration() const { return speakerLeft == 0 && speakerRight == 0; }
};

// What a control code "#n" in a speech text does.
enum class StoryCodeKind {
    None,           // 0, and a "#" without a digit
    Colour,         // 1..7: colour from here on
    QuakeScreen,    // 8
    QuakeBalloon,   // 9
    Font,           // 10, 11: the bold face (looks the same)
    SpeakerSize,    // 20: font size 23, line width 414
    LargeSize,      // 32: font size 44, cursor to (20, -10)
    Pace,           // 50..52: 0, 2 or 4 frames between characters
    Emote,          // 60, 61 left; 70, 71 right
    SlideIn,        // 80 left, 90 right
    SlideOut,       // 81, 91
    Jump,           // 82, 92
    Hop,            // 83, 93: hops without end
    Stop,           // 84, 94
    JumpHigh,       // 85, 95
    Hit,            // 86, 87 / 96, 97: "hidan_d" (value 0) or "hidan_s" (1)
    ScreenEffect,   // 98 "jugeki_s" (value 0), 99 "jugeki_d" (1)
    Voice,          // 101, 102: sound effect 5000 + value
    FontSize,       // any other number: font size from here on
};

struct StoryCode {
    int number = 0;  // the number written after "#"
    StoryCodeKind kind = StoryCodeKind::None;
    int side = 0;    // 0 left, 1 right (portrait codes)
    int value = 0;   // pace frames, hit/screen kind, voice number, font size
    uint8_t r = 0, g = 0, b = 0;  // Colour
};

// One typed piece of a speech text.
struct StoryTextPiece {
    enum Kind { Character, Code } kind = Character;
    // Character: its bytes (one whole UTF-8 character, or a single byte
    // such as a line feed). A damaged byte is typed as U+FFFD.
    std::string text;
    // Character: true for characters the cursor advances by a full font
    // size (three- and four-byte characters), false for half.
    bool wide = false;
    StoryCode code;  // Code
};

// The largest font size a code may set (bigger numbers are clamped).
constexpr int kStoryMaxFontSize = 200;
// Shown for "&" when the player has no name.
constexpr const char* kStoryNoName = "名無し";

// The steps of a script, in file order.
std::vector<StoryLine> readStoryScript(const std::string& bytes);

// The pieces of a speech text. Every "&" is the player's name (or "名無し"
// when it is empty), put in as plain characters after the control codes
// are read: a "#" or "&" in the name is shown, not run.
std::vector<StoryTextPiece> readStoryText(const std::string& text, const std::string& playerName);

// What control code `number` does.
StoryCode storyCodeFor(int number);

}  // namespace story
