// Drawing for the placeholder pack: an RGBA canvas, text drawn with FreeType,
// and PNG encoding with libpng into memory (no time chunk, fixed settings, so
// the same picture always gives the same bytes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content_gen {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

class Canvas {
public:
    Canvas(int width, int height, Rgba fill = Rgba{0, 0, 0, 0});
    int width() const { return m_width; }
    int height() const { return m_height; }
    std::vector<uint8_t>& pixels() { return m_pixels; }
    const std::vector<uint8_t>& pixels() const { return m_pixels; }

    void fillRect(int x, int y, int w, int h, Rgba colour);
    void frame(int thickness, Rgba colour);
    // Blends a rectangle with rounded corners (radius r, smoothed edges) over the canvas.
    void blendRoundRect(double x, double y, double w, double h, double r, Rgba colour);
    // Blends a filled ellipse in the box (x, y, w, h).
    void blendEllipse(double x, double y, double w, double h, Rgba colour);
    // Blends `colour` at the given coverage (0..255) over the pixel.
    void blend(int x, int y, Rgba colour, int coverage);

private:
    int m_width, m_height;
    std::vector<uint8_t> m_pixels;  // RGBA, top row first
};

// One font face at changing pixel sizes.
class Font {
public:
    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool open(const std::string& path, std::string* error);
    bool isOpen() const { return m_face != nullptr; }
    void setPixelSize(int size);
    int pixelSize() const { return m_size; }
    int ascender() const;   // in pixels, at the current size
    int lineHeight() const;
    bool hasGlyph(uint32_t codepoint) const;
    // Advance of a UTF-8 text in pixels at the current size.
    int measure(const std::string& utf8);
    // Draws a UTF-8 text with its baseline at (x, baseline).
    void draw(Canvas& canvas, const std::string& utf8, int x, int baseline, Rgba colour);

    struct Glyph {
        int width = 0, height = 0;  // bitmap size
        int left = 0, top = 0;      // bearing: left offset, top above the baseline
        int advance = 0;
        std::vector<uint8_t> coverage;  // width * height
    };
    bool renderGlyph(uint32_t codepoint, Glyph& out);

private:
    void* m_library = nullptr;  // FT_Library
    void* m_face = nullptr;     // FT_Face
    int m_size = 0;
};

// UTF-8 to code points; invalid bytes are skipped.
std::vector<uint32_t> decodeUtf8(const std::string& text);
std::string encodeUtf8(uint32_t codepoint);

// PNG bytes of a canvas (RGBA, 8 bits per channel, straight alpha).
std::vector<uint8_t> encodePng(const Canvas& canvas);

// 32-bit FNV-1a hash of a text, for colours derived from names.
uint32_t nameHash(const std::string& text);
Rgba colourFromName(const std::string& name);

// The placeholder picture of a content name: a colour from the name's hash,
// a darker border and the name (file, folder, size) written on it as far as
// it fits.
Canvas namedPicture(Font& font, const std::string& name, int width, int height);

// What a placeholder picture stands for; it decides how it is drawn.
enum class PictureKind {
    Plain,       // a panel in the name's colour
    Dim,         // a translucent black layer
    Window,      // a framed panel
    Button,      // a raised plate with its caption
    Label,       // the caption alone on a transparent ground
    Light,       // a soft white glow
    Background,  // a full-screen scene: sky, horizon, ground
    Bar,         // a gauge: its track, or its fill
    Robot,       // a unit or an enemy: a robot in its element's colour
    Icon,        // a small badge with the thing's name
    Sheet,       // a unit's motion sheet: the robot's body, its arm and its effect point
    Tab,         // clear but for a captioned tab along its foot (a mark placed above what it marks)
};

// Text form of a kind ("plain", "dim", ...); false for an unknown word.
bool pictureKindFromName(const std::string& word, PictureKind& out);

struct PictureStyle {
    PictureKind kind = PictureKind::Plain;
    std::string caption;  // the caption of a button or label, the name of a thing
    int element = -1;     // element of a robot (0 none, 1..5), -1 unknown
};

// The colour of an element (0 none, 1 fire, 2 ice, 3 shock, 4 light, 5 dark).
Rgba elementColour(int element);

// A placeholder picture drawn by kind; the file name only in small print in
// a corner (left out where it would not be readable).
Canvas stylePicture(Font& font, const std::string& name, int width, int height, const PictureStyle& style);

}  // namespace content_gen
