// Font faces for labels: TrueType/OpenType through FreeType, or a built-in
// face with fake metrics (tests, and the last resort when no font file can
// be found, so a label never fails for want of a font).
//
// Faces are shared and cached by font name; use them from the main thread. Glyph bitmaps are cached per
// (face, size, outline width), so re-laying or re-creating labels of the same
// font is cheap.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/text/TextLayout.h"

namespace engine {

// Coverage bitmap of one glyph; 8-bit alpha, top row first.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;  // from the pen position to the left column
    int top = 0;   // from the baseline up to the top row
    std::vector<unsigned char> alpha;
};

class FontFace {
public:
    // Installed by the fonts-ipafont-gothic package.
    static const char* const kFallbackFontPath;
    // Font names starting with this answer the fake face.
    static const char* const kFakePrefix;

    // The face for a font name: the name resolved through FileUtils, then the
    // fallback font, then the fake face. Never null.
    static std::shared_ptr<FontFace> find(const std::string& fontName);
    // Loads a font file by full path; null when it cannot be read as a font.
    static std::shared_ptr<FontFace> loadFile(const std::string& path);
    static std::shared_ptr<FontFace> fake();
    // Tests: while on, find() answers the fake face for every name.
    static void setUseFakeFaces(bool on);
    static bool useFakeFaces();
    // Forgets the name cache (faces in use stay alive with their labels).
    static void clearCache();

    virtual ~FontFace() = default;
    virtual bool isFake() const = 0;
    const std::string& getPath() const { return m_path; }
    // True when the font has a real glyph (not .notdef) for the character.
    virtual bool hasGlyph(char32_t code) = 0;
    // Metrics at a pixel size; the object lives as long as the face.
    virtual const FontMetrics& metrics(float size) = 0;
    // The glyph's coverage (with an outline of strokeWidth pixels around it
    // when strokeWidth > 0). Null when the glyph has no ink (blanks).
    // The pointer stays valid until the next call on this face.
    const GlyphBitmap* glyph(char32_t code, float size, float strokeWidth);
    std::size_t cachedGlyphCount() const { return m_glyphs.size(); }

protected:
    virtual bool render(char32_t code, float size, float strokeWidth, GlyphBitmap& out) = 0;
    std::string m_path;

private:
    struct Key {
        char32_t code;
        int size;    // 1/64 pixel
        int stroke;  // 1/64 pixel
        bool operator==(const Key& o) const { return code == o.code && size == o.size && stroke == o.stroke; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return (static_cast<std::size_t>(k.code) * 1000003u) ^ (static_cast<std::size_t>(k.size) << 20) ^
                   static_cast<std::size_t>(k.stroke);
        }
    };
    struct Entry {
        bool ink = false;
        GlyphBitmap bitmap;
    };
    std::unordered_map<Key, Entry, KeyHash> m_glyphs;
};

}  // namespace engine
