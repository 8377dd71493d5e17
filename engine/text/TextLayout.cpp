/*
 * Turns UTF-8 label text into code points, breaks it into lines and gives every glyph it keeps a
 * pen position in the label's box. layout() splits the text at '\n', hands each paragraph to
 * breakParagraph(), then measures the resulting ranges, because the box size and the vertical
 * start must be known before a line can be placed. The wrapping pass and the placing pass add
 * advances and kerning by the same rule, so a line that was judged to fit also fits when placed.
 * No state is kept between calls.
 */
#include "engine/text/TextLayout.h"

#include <algorithm>

#include "engine/base/Utf8.h"

namespace engine {

std::u32string utf8ToUtf32(const std::string& text) {
    std::u32string out;
    // A code point takes at least one byte, so the byte count is an upper bound and the string
    // does not grow in the loop.
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        char32_t code;
        std::size_t len;
        if (c < 0x80) {
            code = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            code = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            code = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            code = c & 0x07;
            len = 4;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text fails here, before any byte past the end is
        // read.
        bool ok = i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) ok = false;
            else code = (code << 6) | (s[i + k] & 0x3F);
        }
        // Smallest code each length may carry, indexed by length; it rejects overlong forms. C0 80
        // decodes to 0, below 0x80, so it gives two U+FFFD, one for each byte.
        static const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (code < minimum[len] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            // Steps over the lead byte alone, so a valid character that follows a broken sequence
            // is still decoded.
            ++i;
            continue;
        }
        out.push_back(code);
        i += len;
    }
    return out;
}

std::string utf32ToUtf8(const std::u32string& text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) appendUtf8(out, static_cast<uint32_t>(c));
    return out;
}

bool TextLayout::isBreakAnywhere(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF)     // Hangul jamo
           || (c >= 0x2000 && c <= 0x2BFF)  // punctuation, arrows, symbols (★ ↓ …)
           || (c >= 0x2E80 && c <= 0xA4CF)  // CJK radicals, punctuation, kana, kanji
           || (c >= 0xAC00 && c <= 0xD7AF)  // Hangul syllables
           || (c >= 0xF900 && c <= 0xFAFF)  // compatibility ideographs
           || (c >= 0xFE30 && c <= 0xFE4F)  // CJK compatibility forms
           || (c >= 0xFF00 && c <= 0xFFEF)  // full-width and half-width forms
           || (c >= 0x20000 && c <= 0x3FFFF);
}

// Some of these, such as '。', are also in isBreakAnywhere(): a line may then break after them but
// not before them.
bool TextLayout::isNoLineStart(char32_t c) {
    switch (c) {
        case U'、': case U'。': case U'，': case U'．': case U'」': case U'』': case U'）':
        case U'】': case U'〕': case U'〉': case U'》': case U'！': case U'？': case U'ー':
        case U'ぁ': case U'ぃ': case U'ぅ': case U'ぇ': case U'ぉ': case U'っ': case U'ゃ':
        case U'ゅ': case U'ょ': case U'ァ': case U'ィ': case U'ゥ': case U'ェ': case U'ォ':
        case U'ッ': case U'ャ': case U'ュ': case U'ョ': case U'…': case U'・': case U'〜':
        case U'!': case U'?': case U',': case U'.': case U')': case U':': case U';':
            return true;
        default:
            return false;
    }
}

namespace {

struct RawLine {
    std::size_t begin;  // code point range in the text
    std::size_t end;
};

// The first character gets no kerning, since its left neighbour belongs to another line or does
// not exist.
float measure(const std::u32string& t, std::size_t b, std::size_t e, const FontMetrics& m) {
    float w = 0.0f;
    for (std::size_t i = b; i < e; ++i) {
        if (i > b) w += m.kerning(t[i - 1], t[i]);
        w += m.advance(t[i]);
    }
    return w;
}

// Breaks one paragraph [b, e) (no '\n' inside) into lines no wider than width.
void breakParagraph(const std::u32string& t, std::size_t b, std::size_t e, float width,
                    bool anywhere, const FontMetrics& m, std::vector<RawLine>& out) {
    // An empty paragraph still yields one empty line, which keeps the height of blank lines in the
    // text.
    if (width <= 0.0f || b == e) {
        out.push_back({b, e});
        return;
    }
    // Throughout the loop, pen is the width of [lineStart, i) and opportunity the latest place to
    // break. With 5 wide characters and width 20, "ab cd" reaches 'd' at pen 20; 25 is too wide,
    // so it breaks at index 3, giving "ab" and "cd".
    std::size_t lineStart = b;
    std::size_t opportunity = 0;  // index where a new line may begin; 0 = none yet
    bool haveOpportunity = false;
    float pen = 0.0f;
    auto skipBlanks = [&](std::size_t i) {
        while (i < e && TextLayout::isBlank(t[i])) ++i;
        return i;
    };
    for (std::size_t i = b; i < e; ++i) {
        char32_t c = t[i];
        float adv = m.advance(c) + (i > lineStart ? m.kerning(t[i - 1], c) : 0.0f);
        bool breakBefore = anywhere || (TextLayout::isBreakAnywhere(c) && !TextLayout::isNoLineStart(c));
        if (i > lineStart && breakBefore) {
            opportunity = i;
            haveOpportunity = true;
        }
        // A blank may run past the width without wrapping. The i > lineStart test leaves at least
        // one character on each line, so a character wider than the box cannot stall the loop.
        if (i > lineStart && pen + adv > width && !TextLayout::isBlank(c)) {
            if (TextLayout::isNoLineStart(c)) {
                // hangs at the end of this line (also where a line may break
                // anywhere: a line never starts with "。" or "、")
                out.push_back({lineStart, i + 1});
                lineStart = skipBlanks(i + 1);
                // The loop's ++i brings i back to lineStart, which is at least 1 here, so the
                // subtraction cannot wrap around.
                i = lineStart - 1;
                pen = 0.0f;
                haveOpportunity = false;
                continue;
            }
            // Without an opportunity inside the line, as in a long Latin word, the word is split
            // right before the character that does not fit.
            std::size_t breakAt = haveOpportunity && opportunity > lineStart ? opportunity : i;
            std::size_t lineEnd = breakAt;  // blanks at a wrap belong to no line
            while (lineEnd > lineStart && TextLayout::isBlank(t[lineEnd - 1])) --lineEnd;
            out.push_back({lineStart, lineEnd});
            lineStart = skipBlanks(breakAt);
            haveOpportunity = false;
            if (lineStart > i) {  // only blanks up to here
                i = lineStart - 1;
                pen = 0.0f;
                continue;
            }
            // Characters from lineStart up to i move to the new line, so their width is measured
            // afresh. adv is recomputed too: if c now begins the line, its kerning with the
            // character before must go.
            pen = measure(t, lineStart, i, m);
            adv = m.advance(c) + (i > lineStart ? m.kerning(t[i - 1], c) : 0.0f);
        }
        pen += adv;
        if (anywhere || TextLayout::isBlank(c) || TextLayout::isBreakAnywhere(c)) {
            opportunity = i + 1;
            haveOpportunity = true;
        }
    }
    // Nothing is left when the last line was already closed by a hanging character, so no empty
    // line is added.
    if (lineStart < e) out.push_back({lineStart, e});
}

}  // namespace

// Glyph indices in the result count code points, not bytes of the UTF-8 text.
TextLayoutResult TextLayout::layout(const std::string& utf8, const FontMetrics& metrics,
                                    const TextLayoutOptions& options) {
    return layout(utf8ToUtf32(utf8), metrics, options);
}

TextLayoutResult TextLayout::layout(const std::u32string& t, const FontMetrics& m,
                                    const TextLayoutOptions& options) {
    TextLayoutResult result;
    if (t.empty()) return result;

    std::vector<RawLine> raw;
    std::size_t paraStart = 0;
    // Runs one step past the last character to close the final paragraph. "a\n" therefore gives
    // two lines, the second empty.
    for (std::size_t i = 0; i <= t.size(); ++i) {
        if (i == t.size() || t[i] == U'\n') {
            breakParagraph(t, paraStart, i, options.dimensions.width, options.breakAnywhere, m, raw);
            paraStart = i + 1;
        }
    }

    const float lineHeight = m.lineHeight();
    result.textHeight = lineHeight * static_cast<float>(raw.size());
    std::vector<float> widths;
    widths.reserve(raw.size());
    for (const RawLine& r : raw) {
        // Blanks at the end of a paragraph stay in the range and get glyphs, but are left out of
        // the width so they do not shift centred or right-aligned text.
        std::size_t e = r.end;
        while (e > r.begin && isBlank(t[e - 1])) --e;
        widths.push_back(measure(t, r.begin, e, m));
        result.textWidth = std::max(result.textWidth, widths.back());
    }
    result.size.width = options.dimensions.width > 0.0f ? options.dimensions.width : result.textWidth;
    result.size.height = options.dimensions.height > 0.0f ? options.dimensions.height : result.textHeight;

    // top is the upper edge of the first line, with y growing upwards. For a box 100 high and text
    // 25 high, CENTER gives 62.5, so the text spans 62.5 down to 37.5. Text higher than the box
    // spills out below with TOP, above with BOTTOM and at both ends with CENTER.
    float top = result.size.height;
    switch (options.vAlignment) {
        case TextVAlignment::TOP: top = result.size.height; break;
        case TextVAlignment::CENTER: top = (result.size.height + result.textHeight) * 0.5f; break;
        case TextVAlignment::BOTTOM: top = result.textHeight; break;
    }

    for (std::size_t li = 0; li < raw.size(); ++li) {
        TextLine line;
        line.width = widths[li];
        // x turns negative for CENTER and RIGHT when a line is wider than the box, as hanging
        // punctuation can make it.
        switch (options.hAlignment) {
            case TextHAlignment::LEFT: line.x = 0.0f; break;
            case TextHAlignment::CENTER: line.x = (result.size.width - line.width) * 0.5f; break;
            case TextHAlignment::RIGHT: line.x = result.size.width - line.width; break;
        }
        line.top = top - lineHeight * static_cast<float>(li);
        line.baseline = line.top - m.ascender();
        line.firstGlyph = result.glyphs.size();
        float pen = line.x;
        for (std::size_t i = raw[li].begin; i < raw[li].end; ++i) {
            if (i > raw[li].begin) pen += m.kerning(t[i - 1], t[i]);
            GlyphPlacement g;
            g.code = t[i];
            // Differs from the position in glyphs once a '\n' or a blank dropped at a wrap has
            // been passed, so use it to get back to the text.
            g.index = i;
            g.line = static_cast<int>(li);
            g.x = pen;
            g.baseline = line.baseline;
            g.advance = m.advance(t[i]);
            pen += g.advance;
            result.glyphs.push_back(g);
        }
        line.glyphCount = result.glyphs.size() - line.firstGlyph;
        result.lines.push_back(line);
    }
    return result;
}

}  // namespace engine
