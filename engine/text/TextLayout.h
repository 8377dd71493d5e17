// Line breaking, alignment and measuring of label text, independent of any
// font technology: a FontMetrics source answers advances and line heights.
//
// Coordinates of a layout are in the label's box with the origin at its lower
// left and y growing upwards, as for every node.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"

namespace engine {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

class FontMetrics {
public:
    virtual ~FontMetrics() = default;
    // Horizontal pen advance of one character.
    virtual float advance(char32_t code) const = 0;
    // Extra advance between a pair (negative brings them closer).
    virtual float kerning(char32_t left, char32_t right) const { return 0.0f; }
    // Distance between the tops of two successive lines.
    virtual float lineHeight() const = 0;
    // Distance from the top of a line down to its baseline.
    virtual float ascender() const = 0;
};

// Portable metrics for tests and for the last-resort font: printable ASCII
// characters are half an em wide, everything else one em; a line is 1.25 em high with the
// baseline one em below its top.
class FakeFontMetrics : public FontMetrics {
public:
    explicit FakeFontMetrics(float fontSize) : m_size(fontSize) {}
    float advance(char32_t code) const override {
        if (code < 0x20) return 0.0f;  // control characters take no room, as with real fonts
        return code < 0x80 ? m_size * 0.5f : m_size;
    }
    float lineHeight() const override { return m_size * 1.25f; }
    float ascender() const override { return m_size; }

private:
    float m_size;
};

struct TextLayoutOptions {
    // Width 0: no wrapping, the box is as wide as the widest line.
    // Height 0: the box is as high as the lines.
    Size dimensions;
    TextHAlignment hAlignment = TextHAlignment::LEFT;
    TextVAlignment vAlignment = TextVAlignment::TOP;
    // Break between any two characters (bitmap-font labels), not only at
    // blanks and around CJK characters.
    bool breakAnywhere = false;
};

struct GlyphPlacement {
    char32_t code = 0;
    std::size_t index = 0;  // character (code point) index in the text, '\n' included
    int line = 0;
    float x = 0.0f;         // pen position (left edge of the advance)
    float baseline = 0.0f;  // baseline height of the line
    float advance = 0.0f;
};

struct TextLine {
    std::size_t firstGlyph = 0;  // range in TextLayoutResult::glyphs
    std::size_t glyphCount = 0;
    float width = 0.0f;  // trailing blanks not counted
    float x = 0.0f;      // left edge after alignment
    float top = 0.0f;
    float baseline = 0.0f;
};

struct TextLayoutResult {
    Size size;              // the content size; (0, 0) for an empty text
    float textWidth = 0.0f;   // widest line
    float textHeight = 0.0f;  // lines x line height
    std::vector<GlyphPlacement> glyphs;  // every character except '\n'
    std::vector<TextLine> lines;
};

class TextLayout {
public:
    static TextLayoutResult layout(const std::u32string& text, const FontMetrics& metrics,
                                   const TextLayoutOptions& options);
    static TextLayoutResult layout(const std::string& utf8, const FontMetrics& metrics,
                                   const TextLayoutOptions& options);

    // A line may break before and after these (kana, kanji, full-width forms,
    // CJK punctuation and symbols such as ★ 〜 ↓).
    static bool isBreakAnywhere(char32_t code);
    // Closing punctuation that should not begin a line; when it would, it is
    // kept hanging at the end of the previous line.
    static bool isNoLineStart(char32_t code);
    static bool isBlank(char32_t code) { return code == U' ' || code == U'\t' || code == 0x3000; }
};

// UTF-8 helpers. Bad sequences decode to U+FFFD, one per bad byte.
std::u32string utf8ToUtf32(const std::string& text);
std::string utf32ToUtf8(const std::u32string& text);

}  // namespace engine
