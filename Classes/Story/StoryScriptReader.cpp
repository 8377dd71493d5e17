/*
 * Turns script bytes into steps and speech text into typed pieces. A script is cut into lines,
 * each line into fields, and the first field decides which of the others are read. Speech text
 * goes through a second, separate pass that walks it character by character, hands the numbers
 * after "#" to the code table and puts the player's name in place of "&". Damaged input gives
 * zeros, skipped lines or replacement characters rather than an error.
 */
#include "Story/StoryScriptReader.h"

#include <climits>

namespace story {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
// Nine digits reach at most 999999999, below INT_MAX. A tenth digit is not part of the code and is
// typed as text.
constexpr int kMaxCodeDigits = 9;                 // keeps the number inside int

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Leading digits of a field as an integer (spaces and one sign allowed in
// front); 0 when there are none. Saturates instead of overflowing.
int readInteger(const std::string& field) {
    size_t i = 0;
    while (i < field.size() && isSpace(field[i])) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
        negative = field[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        value = value * 10 + (field[i] - '0');
        // Clamped after each digit to 2147483648, one above INT_MAX, so the next multiplication by
        // ten still fits in a long long. The extra one lets "-2147483648" come out as INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) return value > INT_MAX ? INT_MIN : -static_cast<int>(value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// Fields of one line: "$" is a line feed, "," a tab, and runs of tabs are
// one separator (no empty fields).
std::vector<std::string> splitFields(const char* begin, const char* end) {
    std::vector<std::string> fields;
    std::string current;
    // Tells a started field from none, so separators in a row add nothing. "2,1,,5" gives "2",
    // "1", "5": the 5 moves to index 2, and an unused number must be written as 0 to keep its
    // place.
    bool inField = false;
    for (const char* p = begin; p != end; ++p) {
        char c = *p;
        if (c == '$') c = '\n';
        if (c == ',' || c == '\t') {
            if (inField) fields.push_back(std::move(current));
            // A moved-from string has no guaranteed content, so it is cleared before the next
            // field is collected.
            current.clear();
            inField = false;
            continue;
        }
        current.push_back(c);
        inField = true;
    }
    // The last field still carries the line feed. A blank line therefore gives one field holding
    // just that, which reads as type 0 and is skipped later.
    if (inField) fields.push_back(std::move(current));
    return fields;
}

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes of the UTF-8 character at `i` (1..4), or 0 when the bytes there do
// not make a whole, well-formed character.
size_t characterLength(const std::string& s, size_t i) {
    // The caller must pass an `i` inside the string: the lead byte is read without a check, and
    // the later bytes only after `left` shows they exist.
    const size_t left = s.size() - i;
    const auto at = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) return 1;
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && isContinuation(at(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !isContinuation(at(1)) || !isContinuation(at(2))) return 0;
        if (lead == 0xE0 && at(1) < 0xA0) return 0;  // overlong
        if (lead == 0xED && at(1) > 0x9F) return 0;  // surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !isContinuation(at(1)) || !isContinuation(at(2)) || !isContinuation(at(3))) return 0;
        if (lead == 0xF0 && at(1) < 0x90) return 0;  // overlong
        if (lead == 0xF4 && at(1) > 0x8F) return 0;  // beyond U+10FFFF
        return 4;
    }
    return 0;
}

// Appends the character at `i` as a piece; yields the bytes it took.
size_t appendCharacter(const std::string& s, size_t i, std::vector<StoryTextPiece>& pieces) {
    StoryTextPiece piece;
    piece.kind = StoryTextPiece::Character;
    size_t length = characterLength(s, i);
    // One damaged byte is taken at a time, so the caller moves on and picks up again at the next
    // good character. A three-byte character cut after two bytes gives two replacements, each
    // typed at half width.
    if (length == 0) {
        piece.text = kReplacement;
        length = 1;
    } else {
        piece.text.assign(s, i, length);
        piece.wide = length >= 3;
    }
    pieces.push_back(std::move(piece));
    return length;
}

// Expects a value of 0 or more; 0 counts as one digit.
int decimalDigits(int value) {
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

}  // namespace

std::vector<StoryLine> readStoryScript(const std::string& bytes) {
    std::vector<StoryLine> lines;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p != end) {
        const char* lineEnd = p;
        while (lineEnd != end && *lineEnd != '\n') ++lineEnd;
        if (lineEnd != end) ++lineEnd;  // the line feed stays with the line
        const std::vector<std::string> fields = splitFields(p, lineEnd);
        // Moved on before any `continue` below, so that a skipped line cannot be read again
        // forever.
        p = lineEnd;
        if (fields.empty()) continue;
        // A field the line does not have reads as 0, so short lines are accepted.
        const auto number = [&](size_t k) { return k < fields.size() ? readInteger(fields[k]) : 0; };
        StoryLine line;
        line.type = number(0);
        switch (line.type) {
        case kStoryLineEnd:
        case kStoryLineMoveBg:
            break;
        case kStoryLineTalk:
            line.balloon = number(1);
            line.portraitLeft = number(2);
            line.portraitRight = number(3);
            line.speakerLeft = number(4);
            line.speakerRight = number(5);
            if (fields.size() > 6) line.text = fields[6];
            break;
        case kStoryLineWipe:
            line.wipeType = number(1);
            line.backgroundBack = number(2);
            line.backgroundForward = number(3);
            break;
        case kStoryLineLoadBg:
            line.background = number(1);
            break;
        default:
            continue;  // not a step
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<StoryTextPiece> readStoryText(const std::string& text, const std::string& playerName) {
    // The conditional makes a temporary string in both cases, and binding it to this reference
    // keeps it alive until the function returns.
    const std::string& name = playerName.empty() ? std::string(kStoryNoName) : playerName;
    std::vector<StoryTextPiece> pieces;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '#') {
            // With no digit after "#" the value stays 0, which the table answers with the kind
            // None.
            int value = 0;
            size_t k = i + 1;
            for (int digits = 0; k < text.size() && digits < kMaxCodeDigits && text[k] >= '0' && text[k] <= '9';
                 ++k, ++digits)
                value = value * 10 + (text[k] - '0');
            StoryTextPiece piece;
            piece.kind = StoryTextPiece::Code;
            piece.code = storyCodeFor(value);
            pieces.push_back(std::move(piece));
            // The "#" and as many characters as the number has digits.
            const size_t consumed = 1 + static_cast<size_t>(decimalDigits(value));
            // For "#32A" the value has two digits, so three bytes are taken and reading goes on at
            // "A". Comparing with the bytes left stops a "#" at the very end from moving `i` past
            // the text.
            i = consumed < text.size() - i ? i + consumed : text.size();
            // A code never ends inside a character: the rest of a character
            // it cut into is dropped rather than typed as stray bytes.
            while (i < text.size() && isContinuation(static_cast<unsigned char>(text[i]))) ++i;
            continue;
        }
        if (c == '&') {
            for (size_t n = 0; n < name.size();) n += appendCharacter(name, n, pieces);
            ++i;
            continue;
        }
        i += appendCharacter(text, i, pieces);
    }
    return pieces;
}

StoryCode storyCodeFor(int number) {
    StoryCode code;
    code.number = number;
    const auto colour = [&](uint8_t r, uint8_t g, uint8_t b) {
        code.kind = StoryCodeKind::Colour;
        code.r = r;
        code.g = g;
        code.b = b;
    };
    switch (number) {
    case 0: code.kind = StoryCodeKind::None; return code;
    case 1: colour(0, 0, 0); return code;
    case 2: colour(0, 0, 255); return code;
    case 3: colour(255, 0, 0); return code;
    case 4: colour(255, 0, 255); return code;
    case 5: colour(0, 255, 0); return code;
    case 6: colour(0, 255, 255); return code;
    case 7: colour(255, 255, 255); return code;
    case 8: code.kind = StoryCodeKind::QuakeScreen; return code;
    case 9: code.kind = StoryCodeKind::QuakeBalloon; return code;
    case 10:
    case 11: code.kind = StoryCodeKind::Font; return code;
    case 20: code.kind = StoryCodeKind::SpeakerSize; code.value = 23; return code;
    case 32: code.kind = StoryCodeKind::LargeSize; code.value = 44; return code;
    case 50:
    case 51:
    case 52:
        code.kind = StoryCodeKind::Pace;
        code.value = (number - 50) * 2;
        return code;
    case 60:
    case 61:
    case 70:
    case 71:
        code.kind = StoryCodeKind::Emote;
        code.side = number >= 70 ? 1 : 0;
        return code;
    case 98:
    case 99:
        code.kind = StoryCodeKind::ScreenEffect;
        code.value = number - 98;
        return code;
    case 101:
    case 102:
        code.kind = StoryCodeKind::Voice;
        code.value = number - 100;
        return code;
    default: break;
    }
    // The tens digit picks the side and the last digit the movement, so 83 and 93 are the same hop
    // left and right. 88 and 89 are outside both ranges and end up as font sizes.
    if ((number >= 80 && number <= 87) || (number >= 90 && number <= 97)) {
        code.side = number >= 90 ? 1 : 0;
        switch (number % 10) {
        case 0: code.kind = StoryCodeKind::SlideIn; break;
        case 1: code.kind = StoryCodeKind::SlideOut; break;
        case 2: code.kind = StoryCodeKind::Jump; break;
        case 3: code.kind = StoryCodeKind::Hop; break;
        case 4: code.kind = StoryCodeKind::Stop; break;
        case 5: code.kind = StoryCodeKind::JumpHigh; break;
        // Only last digits 6 and 7 get here, since both ranges stop at 7: 86 gives 0 and 97 gives
        // 1.
        default:
            code.kind = StoryCodeKind::Hit;
            code.value = number % 10 - 6;
            break;
        }
        return code;
    }
    // Whatever has no case above is a size: 30 stays 30, 500 becomes 200 and a negative number
    // becomes 1. A new code therefore takes its number away from the usable font sizes.
    code.kind = StoryCodeKind::FontSize;
    code.value = number < 1 ? 1 : (number > kStoryMaxFontSize ? kStoryMaxFontSize : number);
    return code;
}

}  // namespace story
