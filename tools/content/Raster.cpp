/*
 * Paints placeholder pictures into an RGBA pixel buffer and packs such a buffer into PNG bytes
 * held in memory. Shapes and glyphs are turned into per-pixel coverage and meet in Canvas::blend,
 * while fillRect overwrites pixels outright, so painting order decides what stays visible. Colours
 * come from an element number or from a hash of the picture's name, which makes the same request
 * give the same colours on each run. Text passes through decodeUtf8 to Font, whose current pixel
 * size is shared state: measuring, drawing and the ascender all depend on the last setPixelSize,
 * and the picture functions leave it changed.
 */
#include "Raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>

namespace content_gen {

// ---- canvas ----

Canvas::Canvas(int width, int height, Rgba fill)
    : m_width(std::max(1, width)), m_height(std::max(1, height)),
      m_pixels(static_cast<std::size_t>(m_width) * m_height * 4) {
    // Both sides are at least 1 by now, so a request for 0 x 0 still gives one pixel. The buffer
    // size is computed from the clamped members, which relies on m_width and m_height being
    // declared before m_pixels, since members initialise in declaration order.
    fillRect(0, 0, m_width, m_height, fill);
}

// Replaces all four channels, alpha included, instead of mixing. Filling with a translucent colour
// therefore sets that translucency and does not tint what was there.
void Canvas::fillRect(int x, int y, int w, int h, Rgba c) {
    // Clips the rectangle to the canvas. A zero or negative w or h leaves x1 <= x0 or y1 <= y0, so
    // nothing is written.
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(m_width, x + w), y1 = std::min(m_height, y + h);
    for (int yy = y0; yy < y1; ++yy) {
        uint8_t* p = &m_pixels[(static_cast<std::size_t>(yy) * m_width + x0) * 4];
        for (int xx = x0; xx < x1; ++xx, p += 4) {
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
}

// The four strips overlap in the corners. That does not show because fillRect overwrites; with
// blend a translucent border would come out denser there.
void Canvas::frame(int t, Rgba c) {
    fillRect(0, 0, m_width, t, c);
    fillRect(0, m_height - t, m_width, t, c);
    fillRect(0, 0, t, m_height, c);
    fillRect(m_width - t, 0, t, m_height, c);
}

// The meeting point of glyphs, rounded rectangles and ellipses. Pixels outside the canvas are
// dropped here, so text may run over an edge. Coverage is expected in 0..255; the upper end is not
// clamped, and a larger value would push the source alpha past 255.
void Canvas::blend(int x, int y, Rgba c, int coverage) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || coverage <= 0) return;
    uint8_t* p = &m_pixels[(static_cast<std::size_t>(y) * m_width + x) * 4];
    // Source-over in straight alpha, integer arithmetic only.
    int sa = c.a * coverage / 255;
    // The old alpha is copied before anything is written because mix needs it for all three colour
    // channels. Example: an opaque source at coverage 128 over an opaque pixel gives sa = 128 and
    // outA = 128 + 127 = 255; a channel of 200 over 100 becomes (25600 + 12700) / 255 = 150.
    int da = p[3];
    int outA = sa + da * (255 - sa) / 255;
    // Source and destination are both fully clear, so there is no colour to compute and the
    // division in mix would be by zero.
    if (outA == 0) return;
    auto mix = [&](int s, int d) { return (s * sa + d * da * (255 - sa) / 255) / outA; };
    p[0] = static_cast<uint8_t>(mix(c.r, p[0]));
    p[1] = static_cast<uint8_t>(mix(c.g, p[1]));
    p[2] = static_cast<uint8_t>(mix(c.b, p[2]));
    p[3] = static_cast<uint8_t>(outA);
}

// ---- UTF-8 ----

std::vector<uint32_t> decodeUtf8(const std::string& text) {
    // Turns bytes into code points and drops what does not form a sequence, so a damaged text
    // yields fewer characters instead of an error. Example: the bytes C3 A9 have one continuation
    // byte; C3 leaves 3, and (3 << 6) | 0x29 gives 0xE9.
    std::vector<uint32_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte tell how many continuation bytes follow. A continuation
        // byte in lead position matches none of the patterns and gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // Skips a byte that cannot lead, or a sequence cut off by the end of the text, before
        // text[i + k] is read below. The extra 1 on the right keeps a plain ASCII byte at the very
        // end from being taken for a cut sequence.
        if (extra < 0 || i + extra >= text.size() + (extra == 0 ? 1 : 0)) {
            ++i;
            continue;
        }
        uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (ok) out.push_back(cp);
        // After a broken sequence just the lead byte is skipped, so decoding picks up again at the
        // byte that broke it and a valid character there is kept.
        i += ok ? extra + 1 : 1;
    }
    return out;
}

// The reverse of decodeUtf8 for a single code point, used to put split captions back together. The
// value picks one to four bytes: 0xE9 is below 0x800 and becomes C3 A9.
std::string encodeUtf8(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// ---- font ----

Font::Font() {
    FT_Library lib = nullptr;
    // A constructor cannot return a failure, so m_library is left unset here and open reports the
    // problem.
    if (FT_Init_FreeType(&lib) == 0) m_library = lib;
}

Font::~Font() {
    // The face goes first. FT_Done_FreeType also destroys the faces that belong to the library, so
    // the opposite order would release the face a second time through a dead pointer.
    if (m_face) FT_Done_Face(static_cast<FT_Face>(m_face));
    if (m_library) FT_Done_FreeType(static_cast<FT_Library>(m_library));
}

bool Font::open(const std::string& path, std::string* error) {
    if (!m_library) {
        if (error) *error = "FreeType did not start";
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(static_cast<FT_Library>(m_library), path.c_str(), 0, &face) != 0) {
        if (error) *error = "cannot open the font " + path;
        return false;
    }
    // The previous face is released after the new one has opened, so a failed call leaves the font
    // that was in use untouched.
    if (m_face) FT_Done_Face(static_cast<FT_Face>(m_face));
    m_face = face;
    setPixelSize(16);
    return true;
}

void Font::setPixelSize(int size) {
    // Callers set the size freely, often to the value already in force; this returns before
    // FreeType has to rescale the face.
    if (!m_face || size == m_size) return;
    m_size = std::max(1, size);
    // A width of 0 tells FreeType to use the height for both directions, which keeps the letters'
    // proportions.
    FT_Set_Pixel_Sizes(static_cast<FT_Face>(m_face), 0, static_cast<FT_UInt>(m_size));
}

// Distance from the top of a line to its baseline at the current size. Callers add it to a line's
// top, because draw expects a baseline. FreeType keeps the metric in 1/64 pixel, so 832 >> 6 gives
// 13.
int Font::ascender() const {
    if (!m_face) return 0;
    return static_cast<int>(static_cast<FT_Face>(m_face)->size->metrics.ascender >> 6);
}

int Font::lineHeight() const {
    if (!m_face) return 0;
    return static_cast<int>(static_cast<FT_Face>(m_face)->size->metrics.height >> 6);
}

bool Font::hasGlyph(uint32_t cp) const {
    // FreeType answers index 0 for a character the font does not have; that index is the
    // missing-glyph shape.
    return m_face && FT_Get_Char_Index(static_cast<FT_Face>(m_face), cp) != 0;
}

// Rasterises one character at the current size into a copy the caller owns. A blank such as a
// space succeeds with an empty bitmap and a real advance. On failure `out` is an empty glyph,
// since it is reset first.
bool Font::renderGlyph(uint32_t cp, Glyph& out) {
    out = Glyph();
    if (!m_face) return false;
    auto face = static_cast<FT_Face>(m_face);
    FT_UInt index = FT_Get_Char_Index(face, cp);
    if (index == 0) return false;
    // FT_LOAD_NO_BITMAP ignores bitmaps embedded in the font, so the outline is rendered in
    // FreeType's normal grey mode: one byte of coverage per pixel, which the copy below depends
    // on.
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP) != 0) return false;
    // The slot belongs to the face and is overwritten by the next load, hence the copy of its
    // pixels and metrics.
    FT_GlyphSlot slot = face->glyph;
    out.width = static_cast<int>(slot->bitmap.width);
    out.height = static_cast<int>(slot->bitmap.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.advance = static_cast<int>(slot->advance.x >> 6);
    out.coverage.resize(static_cast<std::size_t>(out.width) * out.height);
    // Rows are copied one by one because the source rows are `pitch` bytes apart, which may be
    // more than the width, while the copy is packed tightly.
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.coverage[static_cast<std::size_t>(y) * out.width + x] =
                slot->bitmap.buffer[y * slot->bitmap.pitch + x];
    return true;
}

// Adds up the advances without kerning and skips characters the font lacks, exactly as draw does.
// The result is thus the distance the pen travels in draw, and it holds for the current pixel size
// only.
int Font::measure(const std::string& utf8) {
    int w = 0;
    Glyph g;
    for (uint32_t cp : decodeUtf8(utf8))
        if (renderGlyph(cp, g)) w += g.advance;
    return w;
}

// `x` is a by-value pen position that moves right by each advance. `top` counts upwards from the
// baseline while canvas rows grow downwards, hence the subtraction: with baseline 20 and top 9 the
// glyph's first row lands on row 11.
void Font::draw(Canvas& canvas, const std::string& utf8, int x, int baseline, Rgba colour) {
    Glyph g;
    for (uint32_t cp : decodeUtf8(utf8)) {
        if (!renderGlyph(cp, g)) continue;
        for (int gy = 0; gy < g.height; ++gy)
            for (int gx = 0; gx < g.width; ++gx)
                canvas.blend(x + g.left + gx, baseline - g.top + gy, colour,
                             g.coverage[static_cast<std::size_t>(gy) * g.width + gx]);
        x += g.advance;
    }
}

// ---- PNG ----

namespace {

// libpng hands over the compressed stream in pieces. The io pointer is the vector that encodePng
// registered, so the pieces are appended in order.
void writeToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A vector has nothing to flush, yet a function must be given: without one libpng falls back to
// its default flush, which takes the io pointer for a stdio FILE.
void flushNothing(png_structp) {}

}  // namespace

// Returns the finished file as bytes, or an empty vector when libpng fails at some stage; callers
// tell failure by emptiness.
std::vector<uint8_t> encodePng(const Canvas& canvas) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return out;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return out;
    }
    // libpng reports errors by jumping back to this point, where both structs are freed and the
    // partial output is dropped. Local objects with destructors must not be created between here
    // and the end of the function, because a jump across them is undefined behaviour.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return out;
    }
    png_set_write_fn(png, &out, writeToVector, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.width()), static_cast<png_uint_32>(canvas.height()), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Stores each byte as the difference from the pixel to its left. The flat areas these pictures
    // consist of turn into runs of zeros, which deflate packs tightly.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    const std::vector<uint8_t>& px = canvas.pixels();
    for (int y = 0; y < canvas.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(&px[static_cast<std::size_t>(y) * canvas.width() * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---- named pictures ----

uint32_t nameHash(const std::string& text) {
    uint32_t h = 2166136261u;
    // The unsigned type matters: a signed char of 0x80 or more would be sign-extended and disturb
    // the upper bits of the hash.
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

Rgba colourFromName(const std::string& name) {
    // Three ranges are drawn from different parts of one hash: hue 0..359 degrees, saturation
    // 0.35..0.64 and value 0.80..0.94. They are then turned from HSV into RGB.
    uint32_t h = nameHash(name);
    // Hue from the hash, medium saturation and high value: light, distinct colours.
    double hue = static_cast<double>(h % 360u);
    double s = 0.35 + static_cast<double>((h >> 9) % 30u) / 100.0;
    double v = 0.80 + static_cast<double>((h >> 17) % 15u) / 100.0;
    // c is the spread between the strongest and weakest channel, x the middle channel, and m lifts
    // all three to the wanted value. Example: hue 90, s 0.5, v 0.8 give c = 0.4, hp = 1.5, x =
    // 0.2, m = 0.4; sector 1 yields 0.6, 0.8, 0.4, that is (153, 204, 102).
    double c = v * s;
    double hp = hue / 60.0;
    double x = c * (1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(hp)) {
        case 0: r = c; g = x; break;
        case 1: r = x; g = c; break;
        case 2: g = c; b = x; break;
        case 3: g = x; b = c; break;
        case 4: r = x; b = c; break;
        default: r = c; b = x; break;
    }
    double m = v - c;
    auto byte = [](double f) { return static_cast<uint8_t>(std::lround(std::min(1.0, std::max(0.0, f)) * 255.0)); };
    return Rgba{byte(r + m), byte(g + m), byte(b + m), 255};
}

// Fills the canvas with the name's colour, frames it and writes the file name, folder and size.
// Without an open font, or without room for text, the framed colour alone is returned.
Canvas namedPicture(Font& font, const std::string& name, int width, int height) {
    Rgba fill = colourFromName(name);
    Canvas canvas(width, height, fill);
    Rgba border{static_cast<uint8_t>(fill.r / 2), static_cast<uint8_t>(fill.g / 2), static_cast<uint8_t>(fill.b / 2),
                255};
    // The border is 1/24 of the shorter side, at least one pixel. A 240 x 120 picture gets t = 5,
    // a margin of 7 and 226 x 106 pixels for text.
    int t = std::max(1, std::min(width, height) / 24);
    canvas.frame(t, border);
    if (!font.isOpen()) return canvas;

    std::size_t slash = name.rfind('/');
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    // The order is the priority: the loop below drops lines from the end, so the dimensions go
    // first, then the folder, and the file name stays longest.
    std::vector<std::string> lines{file};
    if (!folder.empty()) lines.push_back(folder);
    lines.push_back(std::to_string(width) + "x" + std::to_string(height));

    const int margin = t + 2;
    const int availW = width - 2 * margin, availH = height - 2 * margin;
    if (availW < 4 || availH < 4) return canvas;
    // As many lines as fit at a readable size; the file name alone otherwise.
    for (std::size_t n = lines.size(); n >= 1; --n) {
        // Each line takes 1.25 times its font size. With 106 pixels and three lines this gives 106
        // / 3.75 = 28. Sizes under 4 go straight on to fewer lines.
        int size = std::min(40, static_cast<int>(availH / (static_cast<double>(n) * 1.25)));
        if (size < 4) continue;
        font.setPixelSize(size);
        int widest = 0;
        for (std::size_t i = 0; i < n; ++i) widest = std::max(widest, font.measure(lines[i]));
        // One proportional step replaces a search: at size 28 with the widest line at 452 pixels
        // and 226 available, the size becomes 14.
        if (widest > availW) {
            size = static_cast<int>(size * static_cast<double>(availW) / widest);
            font.setPixelSize(std::max(1, size));
        }
        // Below 7 pixels it is worth giving up a line to gain size. The last remaining line is
        // accepted down to 3 pixels; under that the picture stays without text.
        if (size < 7 && n > 1) continue;
        if (size < 3) return canvas;
        // The weights 3, 6 and 1 approximate how bright the eye finds red, green and blue, so
        // light grounds get dark ink and dark grounds light ink.
        Rgba ink = (fill.r * 3 + fill.g * 6 + fill.b) / 10 > 140 ? Rgba{20, 20, 20, 255} : Rgba{250, 250, 250, 255};
        const int lineH = std::max(1, static_cast<int>(font.pixelSize() * 1.25));
        int top = margin + (availH - lineH * static_cast<int>(n)) / 2;
        for (std::size_t i = 0; i < n; ++i) {
            int w = font.measure(lines[i]);
            int x = margin + std::max(0, (availW - w) / 2);
            font.draw(canvas, lines[i], x, top + static_cast<int>(i) * lineH + font.ascender(), ink);
        }
        return canvas;
    }
    return canvas;
}

}  // namespace content_gen

// ---- pictures by kind ----

namespace content_gen {

namespace {

// Below 1 the factor scales towards black; above 1 its excess is the share of the way to white. A
// channel of 100 becomes 50 at 0.5 and 131 at 1.2 (100 + 155 * 0.2). The alpha of `c` is not
// carried over: the parameter replaces it.
Rgba shade(Rgba c, double f, uint8_t alpha = 255) {
    auto ch = [f](int v) {
        double out = f >= 1.0 ? v + (255 - v) * (f - 1.0) : v * f;
        return static_cast<uint8_t>(std::lround(std::min(255.0, std::max(0.0, out))));
    };
    return Rgba{ch(c.r), ch(c.g), ch(c.b), alpha};
}

// True when the ground is light enough to call for dark ink. For (236, 196, 40) the weighted sum
// is 1924 / 10 = 192, above 150.
bool darkInk(Rgba fill) { return (fill.r * 3 + fill.g * 6 + fill.b) / 10 > 150; }

// Coverage (0..255) of a pixel by a rounded rectangle, from the distance of
// the pixel's centre to the shape.
int roundRectCoverage(double px, double py, double x, double y, double w, double h, double r) {
    // Limits the radius to half the shorter side, which turns a wide bar into a capsule. Negative
    // radii become 0; callers rely on this when they subtract an inset from a small radius.
    r = std::max(0.0, std::min(r, std::min(w, h) / 2.0));
    // (cx, cy) is the nearest point of the rectangle shrunk by r on all sides. The distance to it
    // minus r is negative inside the shape, 0 on the outline and positive outside, with the
    // corners rounded by the same formula.
    double cx = std::min(std::max(px, x + r), x + w - r);
    double cy = std::min(std::max(py, y + r), y + h - r);
    double d;
    if (r > 0.0) {
        d = std::hypot(px - cx, py - cy) - r;
    } else {
        // With square corners the signed distance to the nearer edge is taken per axis, and the
        // larger one decides.
        double dx = std::max(x - px, px - (x + w)), dy = std::max(y - py, py - (y + h));
        d = std::max(dx, dy);
    }
    // Spreads the edge over one pixel: a centre exactly on the outline gets 128, one 0.25 outside
    // gets 64, and from 0.5 outwards nothing.
    double cov = 0.5 - d;
    return static_cast<int>(std::lround(std::min(1.0, std::max(0.0, cov)) * 255.0));
}

// Splits a text in two at the code point nearest its middle.
std::pair<std::string, std::string> splitInTwo(const std::string& text) {
    // Cutting by code points keeps multi-byte characters whole. With an odd count the second part
    // is longer: five characters split into two and three.
    std::vector<uint32_t> cps = decodeUtf8(text);
    std::size_t half = cps.size() / 2;
    std::string a, b;
    for (std::size_t i = 0; i < cps.size(); ++i) (i < half ? a : b) += encodeUtf8(cps[i]);
    return {a, b};
}

// Writes `text` centred on (cx, cy) at the largest size up to `maxSize` that
// fits in maxW x maxH, on two lines when that reads larger; with a soft
// shadow when `shadow`. False when nothing readable fits.
bool drawCentred(Canvas& canvas, Font& font, const std::string& text, double cx, double cy, int maxW, int maxH,
                 int maxSize, Rgba ink, bool shadow, int minSize = 6) {
    if (text.empty() || !font.isOpen() || maxW < 4 || maxH < 4) return false;
    // Returns the largest size at which all the given lines fit, or 0 if none does down to
    // minSize. Height sets the starting point: 60 pixels allow size 50 for one line and 25 for
    // two. Width is then met by stepping down one pixel at a time.
    auto fitOne = [&](const std::vector<std::string>& lines) {
        int size = std::min(maxSize, static_cast<int>(maxH / (1.2 * static_cast<double>(lines.size()))));
        for (; size >= minSize; --size) {
            font.setPixelSize(size);
            int widest = 0;
            for (const std::string& l : lines) widest = std::max(widest, font.measure(l));
            if (widest <= maxW) return size;
        }
        return 0;
    };
    std::vector<std::string> one{text};
    int size1 = fitOne(one);
    std::vector<std::string> lines = one;
    int size = size1;
    // Texts of fewer than four characters are kept on one line.
    if (decodeUtf8(text).size() >= 4) {
        auto parts = splitInTwo(text);
        std::vector<std::string> two{parts.first, parts.second};
        int size2 = fitOne(two);
        // Two lines must be clearly larger to win: against a single line at size 10, size 13 is
        // not enough and 14 is. When the single line did not fit at all, size1 is 0 and any
        // fitting pair wins.
        if (size2 > size1 * 1.3) {
            lines = two;
            size = size2;
        }
    }
    if (size < minSize) return false;
    // The trials above leave the font at the last size they tested, which need not be the chosen
    // one, so it is set again before measuring and drawing.
    font.setPixelSize(size);
    const int lineH = static_cast<int>(size * 1.2);
    const double top = cy - lineH * static_cast<double>(lines.size()) / 2.0;
    // The shadow's offset grows with the letters: one pixel below size 28, two from 28 on.
    const int off = std::max(1, size / 14);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int w = font.measure(lines[i]);
        int x = static_cast<int>(std::lround(cx - w / 2.0));
        // Centres the letter size within its 1.2-high line and adds the ascender, turning the
        // line's top into the baseline that draw needs.
        int base = static_cast<int>(std::lround(top + lineH * static_cast<double>(i) + (lineH - size) / 2.0)) +
                   font.ascender();
        if (shadow) {
            // Light ink gets a dark shadow, dark ink a light one.
            Rgba s = darkInk(ink) ? Rgba{0, 0, 0, 150} : Rgba{255, 255, 255, 120};
            // The shadow is drawn before the ink so that the letters cover it where the two
            // overlap.
            font.draw(canvas, lines[i], x + off, base + off, s);
        }
        font.draw(canvas, lines[i], x, base, ink);
    }
    return true;
}

// The file name (without its folder) in small print in the bottom-right
// corner, on a faint plate so it stays readable on any ground.
// The battle's pictures (field, HUD, pause, continue and result) carry no
// file name: the player reads them while fighting.
bool quietName(const std::string& name) { return name.rfind("dlc/battle", 0) == 0; }

// Leaves out pictures too small for a note. A name wider than half the canvas is shrunk once, to 7
// pixels at the least, and omitted if it is still too wide. Example: 150 pixels at size 9 with 100
// allowed gives 9 * 100 / 150 = 6, raised to 7.
void smallPrint(Canvas& canvas, Font& font, const std::string& name, int inset) {
    if (!font.isOpen() || canvas.width() < 64 || canvas.height() < 36 || quietName(name)) return;
    std::size_t slash = name.rfind('/');
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    int size = canvas.height() >= 200 && canvas.width() >= 300 ? 12 : 9;
    font.setPixelSize(size);
    int w = font.measure(file);
    int maxW = canvas.width() / 2;
    if (w > maxW) {
        size = std::max(7, size * maxW / std::max(1, w));
        font.setPixelSize(size);
        w = font.measure(file);
        if (w > maxW) return;
    }
    int x = canvas.width() - inset - w - 3, y = canvas.height() - inset - size - 4;
    canvas.blendRoundRect(x - 3, y - 1, w + 6, size + 4, 3, Rgba{0, 0, 0, 90});
    font.draw(canvas, file, x, y + font.ascender() + 1, Rgba{255, 255, 255, 210});
}

// A simple robot standing in the box (x, y, w, h): antenna, head with a
// visor, body with a chest light, arms and legs, in the element's colour.
void drawRobot(Canvas& c, double x, double y, double w, double h, Rgba body) {
    // Keep the proportions of a 3:5 figure inside the box.
    double fw = std::min(w, h * 0.6), fh = fw / 0.6;
    // The leftover space is shared equally, so the figure sits in the middle of its box. A 160 x
    // 184 box gives fw = 110.4 and fh = 184, with 24.8 pixels free at either side.
    double ox = x + (w - fw) / 2.0, oy = y + (h - fh) / 2.0;
    // X and Y map fractions of the figure, 0..1 from its top left, to canvas pixels. Every body
    // part below is given in these fractions and so scales with the box.
    auto X = [&](double f) { return ox + f * fw; };
    auto Y = [&](double f) { return oy + f * fh; };
    Rgba dark = shade(body, 0.45), light = shade(body, 1.35), metal{200, 206, 214, 255}, metalDark{120, 126, 136, 255};
    const double line = std::max(1.0, fw * 0.025);
    // Outlines a part by painting a dark shape one line width larger on all sides, then the fill
    // on top. The order of the calls below is the stacking order: feet cover the leg ends, the
    // body covers the tops of the legs, and the head covers the neck and the foot of the antenna.
    auto part = [&](double x0, double y0, double x1, double y1, double r, Rgba fill) {
        c.blendRoundRect(X(x0) - line, Y(y0) - line, X(x1) - X(x0) + 2 * line, Y(y1) - Y(y0) + 2 * line,
                         r * fw + line, dark);
        c.blendRoundRect(X(x0), Y(y0), X(x1) - X(x0), Y(y1) - Y(y0), r * fw, fill);
    };
    // Antenna.
    part(0.48, 0.02, 0.52, 0.12, 0.0, metalDark);
    c.blendEllipse(X(0.44), Y(0.0), X(0.56) - X(0.44), Y(0.07) - Y(0.0), light);
    // Legs and feet.
    part(0.28, 0.70, 0.44, 0.93, 0.03, metal);
    part(0.56, 0.70, 0.72, 0.93, 0.03, metal);
    part(0.22, 0.90, 0.46, 0.98, 0.03, body);
    part(0.54, 0.90, 0.78, 0.98, 0.03, body);
    // Arms and hands.
    part(0.04, 0.38, 0.17, 0.66, 0.05, metal);
    part(0.83, 0.38, 0.96, 0.66, 0.05, metal);
    part(0.02, 0.64, 0.19, 0.72, 0.04, body);
    part(0.81, 0.64, 0.98, 0.72, 0.04, body);
    // Body with a chest light.
    part(0.18, 0.34, 0.82, 0.74, 0.08, body);
    c.blendRoundRect(X(0.26), Y(0.40), X(0.74) - X(0.26), Y(0.50) - Y(0.40), 0.03 * fw, shade(body, 0.75));
    c.blendEllipse(X(0.42), Y(0.53), X(0.58) - X(0.42), Y(0.62) - Y(0.53), light);
    // Neck and head with a visor and two eyes.
    part(0.42, 0.29, 0.58, 0.35, 0.0, metalDark);
    part(0.26, 0.10, 0.74, 0.30, 0.07, body);
    c.blendRoundRect(X(0.31), Y(0.15), X(0.69) - X(0.31), Y(0.24) - Y(0.15), 0.04 * fw, Rgba{30, 34, 44, 255});
    c.blendEllipse(X(0.37), Y(0.17), X(0.45) - X(0.37), Y(0.22) - Y(0.17), Rgba{140, 255, 250, 255});
    c.blendEllipse(X(0.55), Y(0.17), X(0.63) - X(0.55), Y(0.22) - Y(0.17), Rgba{140, 255, 250, 255});
}

}  // namespace

// Matches the whole word, case included. On an unknown word `out` keeps its value, so a caller may
// preset a default.
bool pictureKindFromName(const std::string& word, PictureKind& out) {
    static const std::pair<const char*, PictureKind> kinds[] = {
        {"plain", PictureKind::Plain},   {"dim", PictureKind::Dim},
        {"window", PictureKind::Window}, {"button", PictureKind::Button},
        {"label", PictureKind::Label},   {"light", PictureKind::Light},
        {"background", PictureKind::Background}, {"bar", PictureKind::Bar},
        {"robot", PictureKind::Robot},   {"icon", PictureKind::Icon},
        {"sheet", PictureKind::Sheet},   {"tab", PictureKind::Tab},
    };
    for (const auto& k : kinds)
        if (word == k.first) {
            out = k.second;
            return true;
        }
    return false;
}

// Numbers outside 1..5, zero and negatives included, give the neutral grey. Callers that prefer a
// colour from the name must test the number first, as stylePicture does.
Rgba elementColour(int element) {
    switch (element) {
        case 1: return Rgba{222, 74, 58, 255};    // fire
        case 2: return Rgba{64, 138, 228, 255};   // ice
        case 3: return Rgba{236, 196, 40, 255};   // shock
        case 4: return Rgba{86, 196, 96, 255};    // light
        case 5: return Rgba{150, 90, 200, 255};   // dark
        default: return Rgba{150, 156, 166, 255}; // none
    }
}

// Visits just the pixels of the bounding box that lie on the canvas and blends each by its
// coverage. A width or height of zero or less draws nothing, so inset plates simply vanish on tiny
// pictures.
void Canvas::blendRoundRect(double x, double y, double w, double h, double r, Rgba colour) {
    if (w <= 0 || h <= 0) return;
    int x0 = std::max(0, static_cast<int>(std::floor(x))), y0 = std::max(0, static_cast<int>(std::floor(y)));
    int x1 = std::min(m_width, static_cast<int>(std::ceil(x + w))), y1 = std::min(m_height, static_cast<int>(std::ceil(y + h)));
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) {
            // Coverage is sampled at the pixel's centre, hence the 0.5; sampling the corner would
            // shift shapes by half a pixel.
            int cov = roundRectCoverage(xx + 0.5, yy + 0.5, x, y, w, h, r);
            if (cov > 0) blend(xx, yy, colour, cov);
        }
}

void Canvas::blendEllipse(double x, double y, double w, double h, Rgba colour) {
    // Besides skipping empty shapes this keeps the radii above zero, which the divisions below
    // need.
    if (w <= 0 || h <= 0) return;
    const double cx = x + w / 2.0, cy = y + h / 2.0, rx = w / 2.0, ry = h / 2.0;
    int x0 = std::max(0, static_cast<int>(std::floor(x))), y0 = std::max(0, static_cast<int>(std::floor(y)));
    int x1 = std::min(m_width, static_cast<int>(std::ceil(x + w))), y1 = std::min(m_height, static_cast<int>(std::ceil(y + h)));
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) {
            double dx = (xx + 0.5 - cx) / rx, dy = (yy + 0.5 - cy) / ry;
            // The normalised distance is scaled by the smaller radius to approximate pixels. It is
            // exact for circles; a long ellipse gets a softer edge at its far ends. With radii 20
            // and 10, a point half a pixel beyond the long end gives 0.025 * 10 = 0.25 instead of
            // 0.5.
            double d = (std::sqrt(dx * dx + dy * dy) - 1.0) * std::min(rx, ry);
            double cov = std::min(1.0, std::max(0.0, 0.5 - d));
            if (cov > 0) blend(xx, yy, colour, static_cast<int>(std::lround(cov * 255.0)));
        }
}

// Each kind paints on a canvas of its own and returns it, back to front. `element` is read in two
// ways: most kinds take 1 and up as an element and otherwise colour by name, while Robot and Sheet
// also accept 0, which gives them the neutral grey.
Canvas stylePicture(Font& font, const std::string& name, int width, int height, const PictureStyle& style) {
    // A picture of an element wears its element's colour, as every other picture of that element does.
    const Rgba hue = style.element >= 1 ? elementColour(style.element) : colourFromName(name);
    // Held as a double so that quotients such as minSide / 24 below keep their fraction and can be
    // compared with 1.0 and 2.0.
    const double minSide = std::min(width, height);
    switch (style.kind) {
        case PictureKind::Dim: {
            // Translucent black: what lies under it shows through, darker.
            return Canvas(width, height, Rgba{0, 0, 0, 128});
        }
        case PictureKind::Light: {
            Canvas c(width, height);
            // The title's lights are white; effects glow in their own colour.
            const Rgba glow = name.find("bic/title/") != std::string::npos ? Rgba{255, 250, 220, 255} : shade(hue, 1.15);
            const double cx = width / 2.0, cy = height / 2.0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // Each axis is scaled by its own half size, so on a wide picture the glow
                    // becomes an ellipse that reaches zero at the edges.
                    double dx = (x + 0.5 - cx) / (width / 2.0), dy = (y + 0.5 - cy) / (height / 2.0);
                    double d = std::sqrt(dx * dx + dy * dy);
                    double a = std::max(0.0, 1.0 - d);
                    // Squaring makes the light fall off quickly: near the centre the strength
                    // approaches 150 of 255, and halfway out it is 0.25 * 150, about 38.
                    c.blend(x, y, glow, static_cast<int>(std::lround(a * a * 150.0)));
                }
            return c;
        }
        case PictureKind::Label: {
            Canvas c(width, height);
            // With an empty caption drawCentred draws nothing and the canvas is returned as it was
            // created. The result is ignored because a label that does not fit has no substitute.
            drawCentred(c, font, style.caption, width / 2.0, height / 2.0, width - 8, height - 6,
                        static_cast<int>(height * 0.6), Rgba{255, 255, 255, 255}, true);
            return c;
        }
        case PictureKind::Tab: {
            // Clear but for a tab along its foot: a picture placed above
            // what it marks shows as a tab on that thing's top edge.
            Canvas c(width, height);
            // The tab takes 24 % of the height but at least 14 pixels to leave room for words: 24
            // pixels on a height of 100, 14 on a height of 40.
            const double tabH = std::max(14.0, height * 0.24), tabW = width * 0.8;
            const Rgba base = shade(hue, 0.62);
            c.blendRoundRect((width - tabW) / 2, height - tabH, tabW, tabH, tabH * 0.35, shade(base, 0.45));
            // Inset by 2 at the sides and top but reaching the bottom edge, so the dark rim stays
            // open at the foot where the tab meets the thing below it.
            c.blendRoundRect((width - tabW) / 2 + 2, height - tabH + 2, tabW - 4, tabH - 2, tabH * 0.3, base);
            if (!style.caption.empty())
                drawCentred(c, font, style.caption, width / 2.0, height - tabH / 2.0 + 1, static_cast<int>(tabW - 8),
                            static_cast<int>(tabH - 4), static_cast<int>(tabH * 0.75), Rgba{255, 255, 255, 255}, true);
            return c;
        }
        case PictureKind::Button: {
            Canvas c(width, height);
            // The rim and the plate are nested with matching corners, the inner radius being
            // smaller by the inset. On very small buttons r - 2 falls below zero and counts as a
            // square corner.
            const double r = minSide * 0.22;
            // Deep enough that white captions read on every hue.
            const Rgba base = shade(hue, 0.62);
            c.blendRoundRect(0, 0, width, height, r, shade(base, 0.45));
            c.blendRoundRect(2, 2, width - 4, height - 4, r - 2, base);
            // The upper half lighter: a raised plate.
            c.blendRoundRect(4, 4, width - 8, (height - 8) * 0.5, r * 0.7, shade(base, 1.3, 110));
            // Tested on the darkened base, not on the hue. The yellow (236, 196, 40) turns into
            // (146, 122, 25), whose weight of 119 stays under 150, so its caption is white.
            Rgba ink = darkInk(base) ? Rgba{24, 24, 30, 255} : Rgba{255, 255, 255, 255};
            if (!style.caption.empty())
                drawCentred(c, font, style.caption, width / 2.0, height / 2.0, width - 16, height - 10,
                            static_cast<int>(height * 0.5), ink, true);
            return c;
        }
        case PictureKind::Window: {
            Canvas c(width, height);
            // Corner and rim grow with the shorter side within limits. At 400 x 200 the radius is
            // 16 and t is 5: a light rim of 5 pixels, a coloured band of 7.5, then the dark panel
            // from 12.5 inwards.
            const double r = std::min(24.0, minSide * 0.08);
            const double t = std::max(2.0, std::min(6.0, minSide / 40.0));
            c.blendRoundRect(0, 0, width, height, r, Rgba{226, 232, 244, 255});
            c.blendRoundRect(t, t, width - 2 * t, height - 2 * t, r - t, shade(hue, 0.28));
            c.blendRoundRect(t * 2.5, t * 2.5, width - 5 * t, height - 5 * t, std::max(0.0, r - 2 * t),
                             Rgba{24, 30, 48, 240});
            // A speech window of the tutorial shows its speaker at the left,
            // where the line's text leaves room for it.
            if (name.find("tutorial/serif/window_") != std::string::npos) {
                const Rgba body = style.element >= 1 ? elementColour(style.element) : shade(hue, 0.9);
                // The figure's box spans 5 % to 35 % of the width; a wider box would run into the
                // text area.
                drawRobot(c, width * 0.05, height * 0.12, width * 0.3, height * 0.76, body);
            }
            // A plate with words (an end plate, a banner) shows them across its middle.
            if (!style.caption.empty())
                drawCentred(c, font, style.caption, width / 2.0, height / 2.0, static_cast<int>(width * 0.76),
                            static_cast<int>(height - 8 * t), static_cast<int>(height * 0.4), Rgba{255, 255, 255, 255},
                            true);
            // The inset equals the panel's, which keeps the print off the rim and the coloured
            // band.
            smallPrint(c, font, name, static_cast<int>(t * 2.5));
            return c;
        }
        case PictureKind::Background: {
            Canvas c(width, height);
            const Rgba sky = shade(hue, 0.55), horizon = shade(hue, 1.2), ground = shade(hue, 0.35);
            // The battle's strips lie over one another and over the units:
            // the ground strip is clear above its horizon, the front strip
            // holds only a few bushes along its foot; the lanes run on the
            // ground of the lower 60 %.
            const bool battleStrip = name.find("battle/background/") != std::string::npos;
            const bool groundStrip = battleStrip && name.find("bg_ground_") != std::string::npos;
            if (battleStrip && name.find("bg_front_") != std::string::npos) {
                for (int i = 0; i < 7; ++i) {
                    // Seven bushes stand at the centres of equal columns, with widths cycling
                    // through 5, 7 and 9 % of the picture. Their ellipses start at 93 % of the
                    // height and reach past the bottom, where clipping cuts them flat.
                    double bx = width * (i + 0.5) / 7.0, bw = width * (0.05 + 0.02 * (i % 3));
                    c.blendEllipse(bx - bw / 2, height - height * 0.07, bw, height * 0.12, shade(hue, 0.25, 235));
                }
                return c;
            }
            // The horizon's row: at a height of 480 it is 192 for battle strips and 297 otherwise.
            // The sky gradient, the hills and the ground lines are all placed from it.
            const int line = height * (battleStrip ? 40 : 62) / 100;
            for (int y = 0; y < height; ++y) {
                // Rows above the horizon are left as the canvas was created, so whatever lies
                // behind the ground strip remains visible.
                if (groundStrip && y < line) continue;
                Rgba row;
                if (y < line) {
                    double f = static_cast<double>(y) / line;
                    row = Rgba{static_cast<uint8_t>(sky.r + (horizon.r - sky.r) * f),
                               static_cast<uint8_t>(sky.g + (horizon.g - sky.g) * f),
                               static_cast<uint8_t>(sky.b + (horizon.b - sky.b) * f), 255};
                } else {
                    double f = static_cast<double>(y - line) / std::max(1, height - line);
                    // The ground darkens towards the viewer, from full brightness at the horizon
                    // to nearly 60 % at the foot.
                    row = shade(ground, 1.0 - 0.4 * f);
                }
                c.fillRect(0, y, width, 1, row);
            }
            // Far hills and a few lines on the ground.
            for (int i = 0; i < 5 && !groundStrip; ++i) {
                // Five hills start every 25 % of the width from -15 % and are 40 % wide, so
                // neighbours overlap and the outer ones run off the picture. They are centred on
                // the horizon, and the rows must be filled first because fillRect would wipe them
                // out.
                double hx = width * (i / 4.0) - width * 0.15, hw = width * 0.4, hh = height * 0.16;
                c.blendEllipse(hx, line - hh * 0.6, hw, hh * 1.2, shade(hue, 0.45, 200));
            }
            for (int i = 1; i < 6; ++i) {
                // Squaring i widens the gaps towards the viewer and suggests depth: with 180 rows
                // of ground the lines lie 5, 20, 45, 80 and 125 rows below the horizon.
                int y = line + (height - line) * i * i / 36;
                c.fillRect(0, y, width, std::max(1, height / 320), shade(ground, 1.3, 255));
            }
            smallPrint(c, font, name, 4);
            return c;
        }
        case PictureKind::Bar: {
            Canvas c(width, height);
            // Half the height as radius makes the ends semicircles when the bar is wider than it
            // is high.
            const double r = height / 2.0;
            // The whole name is searched, folder included. A track is the dark, empty groove with
            // a light rim; any other bar is the coloured filling with a gloss on its upper part.
            const bool track = name.find("bg") != std::string::npos || name.find("bar_bg") != std::string::npos;
            if (track) {
                c.blendRoundRect(0, 0, width, height, r, Rgba{220, 226, 236, 255});
                c.blendRoundRect(2, 2, width - 4, height - 4, r - 2, Rgba{28, 32, 44, 255});
            } else {
                const Rgba fill = shade(hue, 1.05);
                c.blendRoundRect(0, 0, width, height, r, shade(fill, 0.6));
                c.blendRoundRect(1, 1, width - 2, height - 2, r - 1, fill);
                c.blendRoundRect(3, 2, width - 6, (height - 4) * 0.45, r * 0.5, shade(fill, 1.35, 170));
            }
            return c;
        }
        case PictureKind::Robot: {
            // Zero counts as an element here, so such a robot is grey; a negative number falls
            // back to the name's colour.
            const Rgba body = style.element >= 0 ? elementColour(style.element) : shade(hue, 0.9);
            Canvas c(width, height, shade(body, 0.3));
            // A soft spotlight behind the figure.
            c.blendEllipse(width * 0.1, height * 0.12, width * 0.8, height * 0.8, shade(body, 0.55, 200));
            // A caption needs at least 80 pixels both ways. Otherwise textH is 0 and the figure
            // uses the full height.
            const bool named = !style.caption.empty() && height >= 80 && width >= 80;
            const double textH = named ? std::max(14.0, height * 0.14) : 0.0;
            const double pad = minSide * 0.06;
            // The figure's box ends above the caption plate: at a height of 200 the plate takes 28
            // pixels and the box is shorter by that amount.
            drawRobot(c, pad, pad, width - 2 * pad, height - 2 * pad - textH, body);
            // Framed after the spotlight and the figure so that neither of them can cover the
            // border.
            c.frame(std::max(1, static_cast<int>(minSide / 48)), shade(body, 1.3));
            if (named) {
                c.blendRoundRect(pad * 0.5, height - textH - pad * 0.5, width - pad, textH, textH * 0.3,
                                 Rgba{0, 0, 0, 150});
                drawCentred(c, font, style.caption, width / 2.0, height - pad * 0.5 - textH / 2.0,
                            static_cast<int>(width - 2 * pad), static_cast<int>(textH - 2),
                            static_cast<int>(textH * 0.8), Rgba{255, 255, 255, 255}, false);
            }
            if (height >= 200) smallPrint(c, font, name, static_cast<int>(pad * 0.5));
            return c;
        }
        case PictureKind::Sheet: {
            // The parts the unit motions cut from a 256x256 sheet: the body
            // (0, 0, 256, 192) standing on its bottom middle, the arm
            // (0, 192, 128, 64) turning at (16, 32), the effect point
            // (128, 192, 16, 16).
            const Rgba body = style.element >= 0 ? elementColour(style.element) : shade(hue, 0.9);
            // The coordinates below are those of the 256 x 256 layout; these factors fit them to
            // other sizes, such as 0.5 for 128 x 128. Parts must stay inside their own region, or
            // a neighbour's cut would pick up their pixels.
            const double sx = width / 256.0, sy = height / 256.0;
            Canvas c(width, height);
            // The box spans x 48..208 and y 8..192, centred on x = 128 and ending at the body
            // region's foot, so the figure stands close to its anchor point.
            drawRobot(c, 48 * sx, 8 * sy, 160 * sx, 184 * sy, body);
            const Rgba dark = shade(body, 0.45), metal{200, 206, 214, 255};
            c.blendRoundRect(4 * sx, 212 * sy, 96 * sx, 24 * sy, 8 * sx, dark);
            c.blendRoundRect(6 * sx, 214 * sy, 92 * sx, 20 * sy, 7 * sx, metal);
            // The shoulder disc is centred at (18, 224), which is (18, 32) within the arm's region
            // and so nearly on the turning point; it covers the joint as the arm swings.
            c.blendEllipse(4 * sx, 208 * sy, 28 * sx, 32 * sy, body);
            c.blendRoundRect(94 * sx, 206 * sy, 30 * sx, 36 * sy, 6 * sx, dark);
            c.blendRoundRect(96 * sx, 208 * sy, 26 * sx, 32 * sy, 5 * sx, body);
            // Fills the effect region exactly, from (128, 192) to (144, 208).
            c.blendEllipse(128 * sx, 192 * sy, 16 * sx, 16 * sy, Rgba{255, 240, 160, 255});
            return c;
        }
        case PictureKind::Icon: {
            Canvas c(width, height);
            const Rgba base = style.element >= 1 ? elementColour(style.element) : shade(hue, 0.95);
            const double r = minSide * 0.2;
            c.blendRoundRect(0, 0, width, height, r, shade(base, 0.45));
            c.blendRoundRect(std::max(1.0, minSide / 24), std::max(1.0, minSide / 24),
                             width - 2 * std::max(1.0, minSide / 24), height - 2 * std::max(1.0, minSide / 24), r * 0.8,
                             base);
            c.blendEllipse(width * 0.15, height * 0.1, width * 0.7, height * 0.45, shade(base, 1.3, 120));
            Rgba ink = darkInk(base) ? Rgba{20, 20, 26, 255} : Rgba{255, 255, 255, 255};
            if (style.caption.empty()) {
                // Nothing to name: a pictogram (a ring round a dot), the same
                // mirrored, never the file name.
                const double d = minSide * 0.56, dot = minSide * 0.2;
                // The ring is made by overpainting: an ink disc, a smaller disc in the base
                // colour, then the dot. With a shorter side of 100 the diameters are 56, 40 and
                // 20, leaving a ring 8 pixels wide.
                c.blendEllipse((width - d) / 2, (height - d) / 2, d, d, ink);
                c.blendEllipse((width - d) / 2 + minSide * 0.08, (height - d) / 2 + minSide * 0.08, d - minSide * 0.16,
                               d - minSide * 0.16, base);
                c.blendEllipse((width - dot) / 2, (height - dot) / 2, dot, dot, ink);
                return c;
            }
            // Icons accept text down to size 5, one less than the default, because their captions
            // have so little room.
            drawCentred(c, font, style.caption, width / 2.0, height / 2.0, static_cast<int>(width * 0.88),
                        static_cast<int>(height * 0.8), static_cast<int>(height * 0.4), ink, true, 5);
            return c;
        }
        case PictureKind::Plain:
        default: {
            // Also reached by kinds without a case of their own, so each request yields a picture.
            const Rgba fill = shade(hue, 0.85);
            Canvas c(width, height);
            const double r = std::min(12.0, minSide * 0.12);
            c.blendRoundRect(0, 0, width, height, r, shade(fill, 0.5));
            c.blendRoundRect(std::max(1.0, minSide / 32), std::max(1.0, minSide / 32),
                             width - 2 * std::max(1.0, minSide / 32), height - 2 * std::max(1.0, minSide / 32), r, fill);
            if (!style.caption.empty()) {
                Rgba ink = darkInk(fill) ? Rgba{20, 20, 26, 255} : Rgba{255, 255, 255, 255};
                drawCentred(c, font, style.caption, width / 2.0, height / 2.0, width - 12, height - 10,
                            static_cast<int>(height * 0.4), ink, true);
            }
            // The inset follows the rim's thickness, at least 2 pixels, so the file name stays
            // inside the lighter plate.
            smallPrint(c, font, name, static_cast<int>(std::max(2.0, minSide / 32)));
            return c;
        }
    }
}

}  // namespace content_gen
