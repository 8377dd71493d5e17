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
    fillRect(0, 0, m_width, m_height, fill);
}

void Canvas::fillRect(int x, int y, int w, int h, Rgba c) {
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

void Canvas::frame(int t, Rgba c) {
    fillRect(0, 0, m_width, t, c);
    fillRect(0, m_height - t, m_width, t, c);
    fillRect(0, 0, t, m_height, c);
    fillRect(m_width - t, 0, t, m_height, c);
}

void Canvas::blend(int x, int y, Rgba c, int coverage) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || coverage <= 0) return;
    uint8_t* p = &m_pixels[(static_cast<std::size_t>(y) * m_width + x) * 4];
    // Source-over in straight alpha, integer arithmetic only.
    int sa = c.a * coverage / 255;
    int da = p[3];
    int outA = sa + da * (255 - sa) / 255;
    if (outA == 0) return;
    auto mix = [&](int s, int d) { return (s * sa + d * da * (255 - sa) / 255) / outA; };
    p[0] = static_cast<uint8_t>(mix(c.r, p[0]));
    p[1] = static_cast<uint8_t>(mix(c.g, p[1]));
    p[2] = static_cast<uint8_t>(mix(c.b, p[2]));
    p[3] = static_cast<uint8_t>(outA);
}

// ---- UTF-8 ----

std::vector<uint32_t> decodeUtf8(const std::string& text) {
    std::vector<uint32_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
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
        i += ok ? extra + 1 : 1;
    }
    return out;
}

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
    if (FT_Init_FreeType(&lib) == 0) m_library = lib;
}

Font::~Font() {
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
    if (m_face) FT_Done_Face(static_cast<FT_Face>(m_face));
    m_face = face;
    setPixelSize(16);
    return true;
}

void Font::setPixelSize(int size) {
    if (!m_face || size == m_size) return;
    m_size = std::max(1, size);
    FT_Set_Pixel_Sizes(static_cast<FT_Face>(m_face), 0, static_cast<FT_UInt>(m_size));
}

int Font::ascender() const {
    if (!m_face) return 0;
    return static_cast<int>(static_cast<FT_Face>(m_face)->size->metrics.ascender >> 6);
}

int Font::lineHeight() const {
    if (!m_face) return 0;
    return static_cast<int>(static_cast<FT_Face>(m_face)->size->metrics.height >> 6);
}

bool Font::hasGlyph(uint32_t cp) const {
    return m_face && FT_Get_Char_Index(static_cast<FT_Face>(m_face), cp) != 0;
}

bool Font::renderGlyph(uint32_t cp, Glyph& out) {
    out = Glyph();
    if (!m_face) return false;
    auto face = static_cast<FT_Face>(m_face);
    FT_UInt index = FT_Get_Char_Index(face, cp);
    if (index == 0) return false;
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    out.width = static_cast<int>(slot->bitmap.width);
    out.height = static_cast<int>(slot->bitmap.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.advance = static_cast<int>(slot->advance.x >> 6);
    out.coverage.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.coverage[static_cast<std::size_t>(y) * out.width + x] =
                slot->bitmap.buffer[y * slot->bitmap.pitch + x];
    return true;
}

int Font::measure(const std::string& utf8) {
    int w = 0;
    Glyph g;
    for (uint32_t cp : decodeUtf8(utf8))
        if (renderGlyph(cp, g)) w += g.advance;
    return w;
}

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

void writeToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

}  // namespace

std::vector<uint8_t> encodePng(const Canvas& canvas) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return out;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return out;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return out;
    }
    png_set_write_fn(png, &out, writeToVector, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.width()), static_cast<png_uint_32>(canvas.height()), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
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
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

Rgba colourFromName(const std::string& name) {
    uint32_t h = nameHash(name);
    // Hue from the hash, medium saturation and high value: light, distinct colours.
    double hue = static_cast<double>(h % 360u);
    double s = 0.35 + static_cast<double>((h >> 9) % 30u) / 100.0;
    double v = 0.80 + static_cast<double>((h >> 17) % 15u) / 100.0;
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

Canvas namedPicture(Font& font, const std::string& name, int width, int height) {
    Rgba fill = colourFromName(name);
    Canvas canvas(width, height, fill);
    Rgba border{static_cast<uint8_t>(fill.r / 2), static_cast<uint8_t>(fill.g / 2), static_cast<uint8_t>(fill.b / 2),
                255};
    int t = std::max(1, std::min(width, height) / 24);
    canvas.frame(t, border);
    if (!font.isOpen()) return canvas;

    std::size_t slash = name.rfind('/');
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    std::vector<std::string> lines{file};
    if (!folder.empty()) lines.push_back(folder);
    lines.push_back(std::to_string(width) + "x" + std::to_string(height));

    const int margin = t + 2;
    const int availW = width - 2 * margin, availH = height - 2 * margin;
    if (availW < 4 || availH < 4) return canvas;
    // As many lines as fit at a readable size; the file name alone otherwise.
    for (std::size_t n = lines.size(); n >= 1; --n) {
        int size = std::min(40, static_cast<int>(availH / (static_cast<double>(n) * 1.25)));
        if (size < 4) continue;
        font.setPixelSize(size);
        int widest = 0;
        for (std::size_t i = 0; i < n; ++i) widest = std::max(widest, font.measure(lines[i]));
        if (widest > availW) {
            size = static_cast<int>(size * static_cast<double>(availW) / widest);
            font.setPixelSize(std::max(1, size));
        }
        if (size < 7 && n > 1) continue;
        if (size < 3) return canvas;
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
