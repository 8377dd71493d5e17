// What a picture holds where, tile by tile, so that a renderer can leave out
// the parts of a quad that cannot change a pixel and draw the parts that
// cover everything below without blending.
//
// Every tile of kTile x kTile texels is marked
//   - kMayShow when a texel that is not fully zero (0,0,0,0) lies in it or in
//     one of its eight neighbours;
//   - kCovers when every texel in it and in its eight neighbours is fully
//     opaque (alpha 255).
// The one-tile margin holds more than the reach of bilinear filtering (a
// sample touches texels at most 1.5 texels from its position, clamped at the
// picture's edges), so a pixel whose sample falls in a tile without kMayShow
// reads (0,0,0,0), and one in a kCovers tile reads alpha 1.
//
// splitQuad cuts an upright quad (edges along the axes in design space, its
// texture rectangle along the picture's axes, one colour) into bands across
// the picture: bands that can show nothing are left out, bands that show
// something are narrowed to the part that can, and bands that cover are kept
// apart so they can be drawn without blending. Cut lines run along the axes,
// and corners on the quad's own edges keep the quad's coordinates exactly, so
// the pieces cover exactly the pixels of the quad that can change and every
// pixel they cover gets the quad's colour and texture coordinates.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class PictureCoverage {
public:
    static constexpr int kTile = 8;
    static constexpr uint8_t kMayShow = 1;
    static constexpr uint8_t kCovers = 2;

    // From RGBA8 pixels, top row first (texture v = 0 at the top).
    void build(const unsigned char* rgba, int width, int height);
    void clear();
    bool isBuilt() const { return m_width > 0; }
    // Different for every build and clear (of any picture's coverage).
    uint64_t serial() const { return m_serial; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    uint8_t at(int column, int row) const {
        return m_cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) +
                       static_cast<std::size_t>(column)];
    }

    // The tiles [first, last) of one row (or of one column, `byColumn`):
    // the first and the last that may show (-1 when none may), and whether
    // every one of them covers.
    struct Span {
        int firstShowing = -1;
        int lastShowing = -1;
        bool covers = false;
    };
    Span span(bool byColumn, int line, int first, int last) const;

private:
    // Per tile, along its row and along its column: the next tile at or
    // after it that may show (the line's length when none), one more than
    // the last at or before it that may (0 when none), and how many tiles
    // from it on cover in a row (kept side by side: a span reads them together).
    struct LineCell {
        uint16_t next = 0, previous = 0, covering = 0;
    };
    using Lines = std::vector<LineCell>;
    void buildLines(bool byColumn, Lines& lines) const;

    uint64_t m_serial = 0;
    int m_width = 0;
    int m_height = 0;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<uint8_t> m_cells;
    Lines m_byRow;
    Lines m_byColumn;
};

// How the corners bl, br, tl, tr (each of coordinates a and b) lie: 1 when
// they form a rectangle along the axes with bl->br along a (and bl->tl along
// b), 2 when bl->br runs along b, 0 when they form no such rectangle or it
// has no area.
int rectangleAxes(float blA, float blB, float brA, float brB, float tlA, float tlB, float trA, float trB);

// A corner of a quad: position in design space and texture coordinates.
struct QuadCorner {
    float x = 0.0f, y = 0.0f;
    float u = 0.0f, v = 0.0f;
};

// A piece of a split quad: corners bl, br, tl, tr; `covers` when every pixel
// of it is drawn fully opaque by the picture.
struct QuadPiece {
    QuadCorner corners[4];
    bool covers = false;
};

// The most pieces a split makes.
constexpr int kMaxSplitBands = 12;

// Splits the quad with corners bl, br, tl, tr (see above) into `pieces`
// (cleared first). Answers false when the quad is not upright or its texture
// rectangle does not run along the picture's axes (draw it whole); true
// otherwise, with no piece at all when nothing of the quad can show.
// `maxBands` bounds the number of pieces (1: the quad narrowed to what can
// show; at most kMaxSplitBands are made); without `separateCovers` no piece
// is marked as covering. What a split finds for a texture rectangle of a
// picture is kept for the next quad of the same one.
bool splitQuad(const PictureCoverage& coverage, const QuadCorner corners[4], std::vector<QuadPiece>& pieces,
               int maxBands, bool separateCovers);

}  // namespace engine
