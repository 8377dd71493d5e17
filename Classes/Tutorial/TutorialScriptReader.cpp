/*
 * Turns script bytes into commands and speech lines into typed text with red ranges.
 * readTutorialScript cuts the bytes into lines, and readTutorialLine sorts each by asking
 * getArgument for the known words in a fixed order. Speech markup stays untouched until
 * readSerifText reads it. That function and splitCharacters share one UTF-8 check, so range
 * indexes and the split characters count alike. No state is kept between calls apart from constant
 * tables.
 */
#include "Tutorial/TutorialScriptReader.h"

#include <climits>

namespace tutorial {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes of the UTF-8 character at `i` (1..4), or 0 when the bytes there do
// not make a whole, well-formed character.
size_t characterLength(const std::string& s, size_t i) {
    // The lead byte alone fixes the length; 0xC0 and 0xC1 are left out because they could only
    // start overlong two-byte forms.
    const unsigned char lead = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) n = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) n = 4;
    else return 0;
    // This check comes before the loop so that a character cut off at the end of the text is
    // refused without reading past it.
    if (s.size() - i < n) return 0;
    for (size_t k = 1; k < n; ++k)
        if (!isContinuation(static_cast<unsigned char>(s[i + k]))) return 0;
    const unsigned char second = static_cast<unsigned char>(s[i + 1]);
    // Overlong forms, surrogates and code points past U+10FFFF.
    if (lead == 0xE0 && second < 0xA0) return 0;
    // For example, ED A0 80 would decode to the surrogate U+D800, and F4 90 80 80 to a value just
    // above U+10FFFF.
    if (lead == 0xED && second > 0x9F) return 0;
    if (lead == 0xF0 && second < 0x90) return 0;
    if (lead == 0xF4 && second > 0x8F) return 0;
    return n;
}

bool startsWith(const std::string& s, size_t at, const char* prefix) {
    for (size_t k = 0; prefix[k]; ++k)
        if (at + k >= s.size() || s[at + k] != prefix[k]) return false;
    return true;
}

// A leading decimal number ("1.5", "-2", ".5"); 0 when there is none.
// Kept between 0 and the longest wait.
float readSeconds(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    double value = 0.0;
    bool any = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        any = true;
        // Digits past this bound are skipped, so a very long number cannot grow without limit; the
        // result is cut to the longest wait anyway, as "7200" gives 3600.
        if (value < 1e9) value = value * 10.0 + (text[i] - '0');
    }
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            any = true;
            value += (text[i] - '0') * scale;
            scale *= 0.1;
        }
    }
    // A lone "." or sign has no digit and counts as no number; a negative wait becomes no wait.
    if (!any || negative) return 0.0f;
    if (value > kMaxWaitSeconds) return kMaxWaitSeconds;
    return static_cast<float>(value);
}

// Leading digits (one sign allowed) as a whole number; 0 when none.
// Saturates instead of overflowing.
int readWhole(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping after each digit keeps the next multiplication well inside long long. Negative
        // input therefore stops at -INT_MAX, not INT_MIN.
        if (value > static_cast<long long>(INT_MAX)) value = static_cast<long long>(INT_MAX);
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

const std::vector<std::string>& tutorialWords() {
    static const std::vector<std::string> words = {"show_finger", "change_thumbnail", "show_finger_guard",
                                                   "show_eula",   "hide_finger",      "wait_for",
                                                   "wait_second", "call_method",      "set_speaker",
                                                   "finish"};
    return words;
}

std::string getArgument(const std::string& word, const std::string& line) {
    // The bare tag is looked for first, so it wins even when the same word also appears with a
    // value earlier in the line.
    if (line.find("<" + word + ">") != std::string::npos) return kArgumentIsNotDefined;
    // The trailing space keeps a word from matching a longer one: "<show_finger " is not found in
    // "<show_finger_guard key>".
    const std::string open = "<" + word + " ";
    size_t at = line.find(open);
    if (at == std::string::npos) return std::string();
    size_t begin = at + open.size();
    size_t end = line.find('>', begin);
    // Without a closing ">" the value runs to the end of the line.
    if (end == std::string::npos) end = line.size();
    return line.substr(begin, end - begin);
}

TutorialLine readTutorialLine(int lineNumber, const std::string& line) {
    TutorialLine out;
    out.lineNumber = lineNumber;
    out.text = line;
    // Runs parallel to tutorialWords(): entry i is the kind of word i, so a new word must be put
    // at the same place in both.
    static const TutorialLineKind kKinds[] = {
        TutorialLineKind::Highlight,  TutorialLineKind::ChangeThumbnail, TutorialLineKind::GuardedHighlight,
        TutorialLineKind::Eula,       TutorialLineKind::HideFinger,      TutorialLineKind::WaitFor,
        TutorialLineKind::WaitSecond, TutorialLineKind::CallMethod,      TutorialLineKind::SetSpeaker,
        TutorialLineKind::Finish};
    const std::vector<std::string>& words = tutorialWords();
    for (size_t i = 0; i < words.size(); ++i) {
        // The list order decides, not the position in the line: "<finish><wait_for tap>" becomes a
        // WaitFor. A tag with a space but no value, such as "<wait_for >", yields an empty
        // argument and is passed over like an absent word.
        std::string argument = getArgument(words[i], line);
        if (argument.empty()) continue;
        out.kind = kKinds[i];
        out.argument = argument;
        const bool noValue = argument == kArgumentIsNotDefined;
        switch (out.kind) {
            case TutorialLineKind::WaitSecond: out.seconds = noValue ? 0.0f : readSeconds(argument); break;
            case TutorialLineKind::SetSpeaker: out.speaker = noValue ? 0 : readWhole(argument); break;
            case TutorialLineKind::Finish: out.replace = argument != "noreplace"; break;
            default: break;
        }
        return out;
    }
    out.kind = TutorialLineKind::Serif;
    out.argument = line;
    return out;
}

std::vector<TutorialLine> readTutorialScript(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes)
        if (c != '\r') text.push_back(c);
    std::vector<TutorialLine> lines;
    int number = 0;
    size_t start = 0;
    // The "<=" lets the piece after a final line feed count as an empty line, and ends the loop
    // because start becomes size + 1 after the last piece. "a\n\nb" gives commands numbered 0 and
    // 2.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.push_back(readTutorialLine(number, text.substr(start, end - start)));
        ++number;
        start = end + 1;
    }
    // Guarantees that the result is never empty and ends with a Finish, even for empty input. The
    // added one takes the number of the last line counted, which is 2 for "a\n\nb".
    if (lines.empty() || lines.back().kind != TutorialLineKind::Finish) {
        TutorialLine finish;
        finish.kind = TutorialLineKind::Finish;
        finish.argument = kArgumentIsNotDefined;
        finish.replace = true;
        finish.lineNumber = number > 0 ? number - 1 : 0;
        finish.text = "<finish>";
        finish.appended = true;
        lines.push_back(finish);
    }
    return lines;
}

std::vector<std::string> splitCharacters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        size_t n = characterLength(text, i);
        if (n == 0) {
            // Skipping a single byte lets reading resume at the next possible lead byte, so one
            // damaged byte does not swallow the sound characters after it.
            out.emplace_back(kReplacement);
            ++i;
        } else {
            out.push_back(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

SerifText readSerifText(const std::string& line, const std::string& playerName) {
    SerifText out;
    // Counts characters, not bytes, of the output and must grow by one for each character
    // appended, since the red ranges are built from it. "a<red>bc</red>d" gives "abcd" with the
    // range [1, 3).
    int count = 0;
    bool red = false;
    int redStart = 0;
    auto put = [&](const std::string& piece) {
        for (const std::string& c : splitCharacters(piece)) {
            out.text += c;
            ++count;
        }
    };
    // Only a "<red>" with a "</red>" somewhere after it opens a range; an
    // unclosed one colours to the end of the line.
    for (size_t i = 0; i < line.size();) {
        if (startsWith(line, i, "<br>")) {
            out.text.push_back('\n');
            ++count;
            i += 4;
        } else if (startsWith(line, i, "<red>")) {
            // A second "<red>" inside an open range is dropped without moving the start.
            if (!red) {
                red = true;
                redStart = count;
            }
            i += 5;
        } else if (red && startsWith(line, i, "</red>")) {
            // Only a "</red>" that closes a "<red>" is markup; a stray one stays in the text.
            if (count > redStart) out.redRanges.emplace_back(redStart, count);
            red = false;
            i += 6;
        } else if (startsWith(line, i, "<player_name>")) {
            // The name goes straight to the output and is not scanned again, so a "<br>" inside it
            // is typed as four characters. Inside an open range it is coloured too.
            put(playerName);
            i += 13;
        } else {
            size_t n = characterLength(line, i);
            if (n == 0) {
                out.text += kReplacement;
                ++i;
            } else {
                out.text.append(line, i, n);
                i += n;
            }
            ++count;
        }
    }
    if (red && count > redStart) out.redRanges.emplace_back(redStart, count);
    return out;
}

}  // namespace tutorial
