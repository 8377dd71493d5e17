#include "engine/text/FontFace.h"

#include <cmath>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine {

const char* const FontFace::kFallbackFontPath = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";
const char* const FontFace::kFakePrefix = "fake:";

namespace {

// Glyph cache entries kept per face before the cache starts over.
constexpr std::size_t kMaxCachedGlyphs = 8192;

// Converts to FreeType's 26.6 fixed point, 64 units to the pixel: 12.5 becomes 800. The result
// also serves as cache key, so sizes that round to the same unit share an entry.
int toFixed(float v) { return static_cast<int>(std::lround(v * 64.0f)); }

// Initialised once per process. A failure is kept as null and not retried, and loadFile then
// answers null for every path.
FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            logTag("font", "FreeType could not be initialised");
            l = nullptr;
        }
        return l;
    }();
    return lib;
}

// Needs neither a font file nor FreeType, so its glyph boxes depend only on code, size and stroke.
class FakeFace : public FontFace {
public:
    FakeFace() { m_path = "fake:"; }
    bool isFake() const override { return true; }
    bool hasGlyph(char32_t code) override { return code != 0; }
    const FontMetrics& metrics(float size) override {
        auto it = m_metrics.find(toFixed(size));
        if (it == m_metrics.end())
            it = m_metrics.emplace(toFixed(size), std::make_unique<FakeFontMetrics>(size)).first;
        return *it->second;
    }

protected:
    bool render(char32_t code, float size, float strokeWidth, GlyphBitmap& out) override {
        if (TextLayout::isBlank(code) || code < 0x20) return false;
        // A filled box inside the advance, stroke pixels larger on every side.
        float adv = code < 0x80 ? size * 0.5f : size;
        // For 'A' at size 20 with stroke 1.5 the advance is 10 and s is 2: width 8 + 4 = 12,
        // height 16 + 4 = 20, left 1 - 2 = -1, top 16 + 2 = 18.
        int s = static_cast<int>(std::ceil(strokeWidth));
        out.width = std::max(1, static_cast<int>(adv * 0.8f)) + 2 * s;
        out.height = std::max(1, static_cast<int>(size * 0.8f)) + 2 * s;
        out.left = static_cast<int>(adv * 0.1f) - s;
        out.top = static_cast<int>(size * 0.8f) + s;
        out.alpha.assign(static_cast<std::size_t>(out.width) * out.height, 255);
        return true;
    }

private:
    std::map<int, std::unique_ptr<FakeFontMetrics>> m_metrics;
};

class FreeTypeFace;

class FreeTypeMetrics : public FontMetrics {
public:
    FreeTypeMetrics(FreeTypeFace* face, float size);
    float advance(char32_t code) const override;
    float lineHeight() const override { return m_lineHeight; }
    float ascender() const override { return m_ascender; }

private:
    // Not owned: the face owns its metrics objects, so this pointer is valid as long as they are.
    FreeTypeFace* m_face;
    float m_size;
    float m_lineHeight = 0.0f;
    float m_ascender = 0.0f;
    // Filled by the const advance(), so each code is measured once per size.
    mutable std::unordered_map<char32_t, float> m_advances;
};

class FreeTypeFace : public FontFace {
public:
    // Takes over the FT_Face; the destructor gives it back.
    FreeTypeFace(FT_Face face, const std::string& path) : m_face(face) { m_path = path; }
    ~FreeTypeFace() override { FT_Done_Face(m_face); }
    bool isFake() const override { return false; }
    bool hasGlyph(char32_t code) override { return FT_Get_Char_Index(m_face, code) != 0; }
    // Entries are not removed, so the reference stays valid for the life of the face.
    const FontMetrics& metrics(float size) override {
        auto it = m_metrics.find(toFixed(size));
        if (it == m_metrics.end())
            it = m_metrics.emplace(toFixed(size), std::make_unique<FreeTypeMetrics>(this, size)).first;
        return *it->second;
    }

    // Has to run before every glyph load, because another size may have been selected since.
    // m_currentSize skips the FreeType call when nothing changes and is updated only after
    // success.
    bool setSize(float size) {
        int fixed = toFixed(size);
        if (fixed <= 0) return false;
        if (fixed == m_currentSize) return true;
        // At 72 dpi one point is one pixel, so size is in pixels; the width of 0 means the same as
        // the height.
        if (FT_Set_Char_Size(m_face, 0, fixed, 72, 72) != 0) return false;
        m_currentSize = fixed;
        return true;
    }
    FT_Face face() const { return m_face; }

protected:
    bool render(char32_t code, float size, float strokeWidth, GlyphBitmap& out) override {
        if (!setSize(size)) return false;
        if (strokeWidth <= 0.0f) {
            if (FT_Load_Char(m_face, code, FT_LOAD_RENDER) != 0) return false;
            // The slot belongs to the face and is overwritten by the next load, hence the copy.
            FT_GlyphSlot slot = m_face->glyph;
            return copyBitmap(slot->bitmap, slot->bitmap_left, slot->bitmap_top, out);
        }
        // The stroker works on outlines, so embedded bitmaps are skipped and a glyph without an
        // outline is refused.
        if (FT_Load_Char(m_face, code, FT_LOAD_NO_BITMAP) != 0) return false;
        if (m_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
        FT_Glyph glyph = nullptr;
        if (FT_Get_Glyph(m_face->glyph, &glyph) != 0) return false;
        FT_Stroker stroker = nullptr;
        bool ok = false;
        if (FT_Stroker_New(library(), &stroker) == 0) {
            // FreeType takes this value as a radius, so the shape grows by strokeWidth on each
            // side.
            FT_Stroker_Set(stroker, toFixed(strokeWidth), FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
            // The 0 selects the outer border. The final 1 in both calls destroys the source glyph
            // on success and puts the new one in its place; on failure the old one stays. Either
            // way glyph holds one object, which FT_Done_Glyph frees below.
            if (FT_Glyph_StrokeBorder(&glyph, stroker, 0, 1) == 0 &&
                FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
                auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
                ok = copyBitmap(bitmapGlyph->bitmap, bitmapGlyph->left, bitmapGlyph->top, out);
            }
            FT_Stroker_Done(stroker);
        }
        FT_Done_Glyph(glyph);
        return ok;
    }

private:
    static bool copyBitmap(const FT_Bitmap& bm, int left, int top, GlyphBitmap& out) {
        // Glyphs without pixels, such as a space, end here and count as having no ink.
        if (bm.width == 0 || bm.rows == 0 || !bm.buffer) return false;
        out.width = static_cast<int>(bm.width);
        out.height = static_cast<int>(bm.rows);
        out.left = left;
        out.top = top;
        out.alpha.assign(static_cast<std::size_t>(out.width) * out.height, 0);
        for (int y = 0; y < out.height; ++y) {
            // With a negative pitch the last row comes first in the buffer: for 3 rows and pitch
            // -4, y = 0 starts at byte 8. The output is top-down in both cases.
            const unsigned char* row = bm.pitch >= 0 ? bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch
                                                     : bm.buffer + static_cast<std::ptrdiff_t>(out.height - 1 - y) * -bm.pitch;
            for (int x = 0; x < out.width; ++x) {
                unsigned char a;
                if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) a = row[x];
                else if (bm.pixel_mode == FT_PIXEL_MODE_MONO) a = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                else return false;
                out.alpha[static_cast<std::size_t>(y) * out.width + x] = a;
            }
        }
        return true;
    }

    FT_Face m_face;
    int m_currentSize = 0;
    std::map<int, std::unique_ptr<FreeTypeMetrics>> m_metrics;
};

FreeTypeMetrics::FreeTypeMetrics(FreeTypeFace* face, float size) : m_face(face), m_size(size) {
    if (face->setSize(size)) {
        const FT_Size_Metrics& sm = face->face()->size->metrics;
        m_lineHeight = static_cast<float>(sm.height) / 64.0f;
        m_ascender = static_cast<float>(sm.ascender) / 64.0f;
    }
    if (m_lineHeight <= 0.0f) m_lineHeight = size * 1.25f;
    if (m_ascender <= 0.0f) m_ascender = size;
}

float FreeTypeMetrics::advance(char32_t code) const {
    auto it = m_advances.find(code);
    if (it != m_advances.end()) return it->second;
    float adv = 0.0f;
    // Control codes and glyphs that fail to load get advance 0, which is cached like any other
    // result.
    if (code >= 0x20 && m_face->setSize(m_size) &&
        FT_Load_Char(m_face->face(), code, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0)
        adv = static_cast<float>(m_face->face()->glyph->advance.x) / 64.0f;
    m_advances.emplace(code, adv);
    return adv;
}

// The mutex guards all the other fields. byPath lets several names that resolve to one file share
// a face, while byName also remembers fallback and fake answers.
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<FontFace>> byName;
    std::map<std::string, std::shared_ptr<FontFace>> byPath;
    std::shared_ptr<FontFace> fake;
    bool useFake = false;
};

Registry& registry() {
    static Registry r;
    return r;
}

// The caller must hold the registry lock. A failed load is not stored.
std::shared_ptr<FontFace> faceForPath(Registry& r, const std::string& path) {
    auto it = r.byPath.find(path);
    if (it != r.byPath.end()) return it->second;
    std::shared_ptr<FontFace> face = FontFace::loadFile(path);
    if (face) r.byPath[path] = face;
    return face;
}

}  // namespace

const GlyphBitmap* FontFace::glyph(char32_t code, float size, float strokeWidth) {
    // Any stroke of 0 or less maps to 0, so all unstroked requests share one entry.
    Key key{code, toFixed(size), strokeWidth > 0.0f ? toFixed(strokeWidth) : 0};
    auto it = m_glyphs.find(key);
    if (it == m_glyphs.end()) {
        // Clearing destroys the bitmaps handed out so far, so a caller must finish with a returned
        // pointer before asking for another glyph.
        if (m_glyphs.size() >= kMaxCachedGlyphs) m_glyphs.clear();
        Entry entry;
        // Glyphs without ink are stored too, which saves rendering them again just to answer null.
        entry.ink = size > 0.0f && render(code, size, strokeWidth, entry.bitmap);
        it = m_glyphs.emplace(key, std::move(entry)).first;
    }
    return it->second.ink ? &it->second.bitmap : nullptr;
}

std::shared_ptr<FontFace> FontFace::loadFile(const std::string& path) {
    FT_Library lib = library();
    if (!lib || path.empty()) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) return nullptr;
    // Bitmap-only fonts are refused because setSize must accept arbitrary sizes.
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    return std::make_shared<FreeTypeFace>(face, path);
}

std::shared_ptr<FontFace> FontFace::fake() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.fake) r.fake = std::make_shared<FakeFace>();
    return r.fake;
}

// Affects later calls of find; faces already handed out do not change.
void FontFace::setUseFakeFaces(bool on) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.useFake = on;
}

bool FontFace::useFakeFaces() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.useFake;
}

// Faces in use live on through their shared pointers. The fake face and the useFake switch are
// kept.
void FontFace::clearCache() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.byName.clear();
    r.byPath.clear();
}

std::shared_ptr<FontFace> FontFace::find(const std::string& fontName) {
    // Names shorter than the prefix simply compare unequal. Fake requests return before the name
    // map is touched, so they leave no entry in it.
    if (useFakeFaces() || fontName.compare(0, std::char_traits<char>::length(kFakePrefix), kFakePrefix) == 0)
        return fake();
    // Resolve outside the registry lock: FileUtils has a lock of its own.
    std::string resolved = fontName.empty() ? std::string() : FileUtils::getInstance()->fullPathForFilename(fontName);
    Registry& r = registry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.byName.find(fontName);
        if (it != r.byName.end()) return it->second;
        std::shared_ptr<FontFace> face;
        if (!resolved.empty()) face = faceForPath(r, resolved);
        if (!face) {
            face = faceForPath(r, kFallbackFontPath);
            // No name asks for the default face: nothing to warn of.
            if (face && !fontName.empty())
                logTag("font", "font \"%s\" not found, using %s", fontName.c_str(), kFallbackFontPath);
        }
        if (face) {
            // Storing the fallback under the requested name means its warning is logged once per
            // name, until clearCache.
            r.byName[fontName] = face;
            return face;
        }
    }
    logTag("font", "font \"%s\" not found and no fallback font; using fake metrics", fontName.c_str());
    // The lock above must have ended by now: fake() takes the same mutex, which is not recursive,
    // and would otherwise block forever.
    std::shared_ptr<FontFace> f = fake();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.byName[fontName] = f;
    return f;
}

}  // namespace engine
