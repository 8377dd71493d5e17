#include "engine/render/PictureCoverage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {
// Each set of tiles gets a number of its own (remembered splits name it).
uint64_t nextSerial() {
    static uint64_t serial = 0;
    return ++serial;
}
}  // namespace

void PictureCoverage::clear() {
    m_serial = nextSerial();
    m_width = m_height = m_columns = m_rows = 0;
    m_cells.clear();
    m_byRow = Lines();
    m_byColumn = Lines();
}

void PictureCoverage::buildLines(bool byColumn, Lines& lines) const {
    const int count = byColumn ? m_columns : m_rows;  // lines
    const int length = byColumn ? m_rows : m_columns;
    const std::size_t cells = static_cast<std::size_t>(count) * static_cast<std::size_t>(length);
    lines.assign(cells, LineCell{});
    for (int line = 0; line < count; ++line) {
        const std::size_t base = static_cast<std::size_t>(line) * static_cast<std::size_t>(length);
        auto cell = [&](int i) { return byColumn ? at(line, i) : at(i, line); };
        int next = length, covering = 0;
        for (int i = length - 1; i >= 0; --i) {
            const uint8_t c = cell(i);
            if (c & kMayShow) next = i;
            covering = (c & kCovers) ? covering + 1 : 0;
            lines[base + static_cast<std::size_t>(i)].next = static_cast<uint16_t>(next);
            lines[base + static_cast<std::size_t>(i)].covering = static_cast<uint16_t>(covering);
        }
        int previous = 0;
        for (int i = 0; i < length; ++i) {
            if (cell(i) & kMayShow) previous = i + 1;
            lines[base + static_cast<std::size_t>(i)].previous = static_cast<uint16_t>(previous);
        }
    }
}

PictureCoverage::Span PictureCoverage::span(bool byColumn, int line, int first, int last) const {
    Span s;
    const int length = byColumn ? m_rows : m_columns;
    if (first >= last) return s;
    const Lines& lines = byColumn ? m_byColumn : m_byRow;
    const std::size_t base = static_cast<std::size_t>(line) * static_cast<std::size_t>(length);
    const LineCell& from = lines[base + static_cast<std::size_t>(first)];
    const int next = from.next;
    s.covers = from.covering >= last - first;
    if (next >= last) return s;
    s.firstShowing = next;
    s.lastShowing = lines[base + static_cast<std::size_t>(last - 1)].previous - 1;
    return s;
}

void PictureCoverage::build(const unsigned char* rgba, int width, int height) {
    clear();
    if (!rgba || width <= 0 || height <= 0) return;
    const int columns = (width + kTile - 1) / kTile;
    const int rows = (height + kTile - 1) / kTile;
    if (columns > 65535 || rows > 65535) return;  // beyond any texture: drawn whole
    // Each tile alone first: something not zero in it, everything opaque in it.
    std::vector<uint8_t> raw(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), kCovers);
    for (int y = 0; y < height; ++y) {
        uint8_t* tiles = &raw[static_cast<std::size_t>(y / kTile) * static_cast<std::size_t>(columns)];
        const unsigned char* p = rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
        for (int column = 0; column < columns; ++column) {
            const int end = std::min(width, (column + 1) * kTile);
            bool any = false, opaque = true;
            for (int x = column * kTile; x < end; ++x, p += 4) {
                uint32_t texel;
                std::memcpy(&texel, p, sizeof texel);
                any = any || texel != 0;
                opaque = opaque && p[3] == 255;
            }
            if (any) tiles[column] |= kMayShow;
            if (!opaque) tiles[column] &= static_cast<uint8_t>(~kCovers);
        }
    }
    // Then with the neighbours: showing if any of the nine shows, covering
    // if all nine that exist cover (beyond the edge, sampling clamps to it).
    m_cells.assign(raw.size(), 0);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            bool shows = false, covers = true;
            for (int dy = -1; dy <= 1; ++dy) {
                const int r = row + dy;
                if (r < 0 || r >= rows) continue;
                for (int dx = -1; dx <= 1; ++dx) {
                    const int c = column + dx;
                    if (c < 0 || c >= columns) continue;
                    const uint8_t cell = raw[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) +
                                             static_cast<std::size_t>(c)];
                    shows = shows || (cell & kMayShow);
                    covers = covers && (cell & kCovers);
                }
            }
            m_cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column)] =
                static_cast<uint8_t>((shows ? kMayShow : 0) | (covers ? kCovers : 0));
        }
    }
    m_width = width;
    m_height = height;
    m_columns = columns;
    m_rows = rows;
    m_serial = nextSerial();
    buildLines(false, m_byRow);
    buildLines(true, m_byColumn);
}

int rectangleAxes(float blA, float blB, float brA, float brB, float tlA, float tlB, float trA, float trB) {
    if (blB == brB && blA == tlA && trA == brA && trB == tlB && blA != brA && blB != tlB) return 1;
    if (blA == brA && blB == tlB && trB == brB && trA == tlA && blB != brB && blA != tlA) return 2;
    return 0;
}

namespace {

// p at t = 0, q at t = 1, exactly.
inline float lerp(float p, float q, float t) {
    if (t == 0.0f) return p;
    if (t == 1.0f) return q;
    return p + t * (q - p);
}

// Tile indices [first, last) holding the texel span lo..hi, clamped to the picture.
inline void tileSpan(float lo, float hi, int tiles, int& first, int& last) {
    const float tile = static_cast<float>(PictureCoverage::kTile);
    first = std::clamp(static_cast<int>(std::floor(lo / tile)), 0, tiles - 1);
    last = std::clamp(static_cast<int>(std::ceil(hi / tile)), first + 1, tiles);
}

enum class BandKind { Mixed, Covers };

struct Band {
    BandKind kind;
    float bLo, bHi;  // texel span across the bands
    float aLo, aHi;  // texel span along them
};

}  // namespace

namespace {

constexpr std::size_t kRememberedSplits = 512;

// What a split finds in texel space, which the quad's texture coordinates
// and the split's limits alone decide: whether nothing can show, how the
// texture rectangle lies, and the bands.
struct TexelSplit {
    bool nothing = false;
    int texels = 0;
    int count = 0;
    Band bands[kMaxSplitBands];
};

struct RememberedSplit {
    uint64_t serial = 0;  // of the tiles (0: empty slot)
    float uv[8] = {};
    int maxBands = 0;
    bool separateCovers = false;
    TexelSplit split;
};

}  // namespace

// The texel-space part of a split (see splitQuad). False when the texture
// coordinates are not numbers.
static bool splitTexels(const PictureCoverage& coverage, const QuadCorner* corners, int maxBands, bool separateCovers,
                        TexelSplit& out) {
    const QuadCorner& bl = corners[0];
    const QuadCorner& br = corners[1];
    const QuadCorner& tl = corners[2];
    const QuadCorner& tr = corners[3];
    const float width = static_cast<float>(coverage.width());
    const float height = static_cast<float>(coverage.height());
    out = TexelSplit();

    // Any quad: nothing can show when no tile under its texture rectangle may.
    {
        float u0 = std::min({bl.u, br.u, tl.u, tr.u}) * width, u1 = std::max({bl.u, br.u, tl.u, tr.u}) * width;
        float v0 = std::min({bl.v, br.v, tl.v, tr.v}) * height, v1 = std::max({bl.v, br.v, tl.v, tr.v}) * height;
        if (!std::isfinite(u0) || !std::isfinite(u1) || !std::isfinite(v0) || !std::isfinite(v1)) return false;
        int c0, c1, r0, r1;
        tileSpan(u0, u1, coverage.columns(), c0, c1);
        tileSpan(v0, v1, coverage.rows(), r0, r1);
        bool any = false;
        for (int r = r0; r < r1 && !any; ++r) any = coverage.span(false, r, c0, c1).firstShowing >= 0;
        if (!any) {
            out.nothing = true;
            return true;
        }
    }

    // The texture rectangle along the picture's axes: bl->br changes u only
    // (or v only, a frame kept turned in its sheet), bl->tl the other.
    out.texels = rectangleAxes(bl.u, bl.v, br.u, br.v, tl.u, tl.v, tr.u, tr.v);
    if (out.texels == 0) return true;
    const bool alongU = out.texels == 1;  // bl->br changes u

    // Texel coordinates at parameter 0 and 1 of a (bl->br) and b (bl->tl).
    const float a0 = alongU ? bl.u * width : bl.v * height;
    const float a1 = alongU ? br.u * width : br.v * height;
    const float b0 = alongU ? bl.v * height : bl.u * width;
    const float b1 = alongU ? tl.v * height : tl.u * width;
    const int tilesA = alongU ? coverage.columns() : coverage.rows();
    const int tilesB = alongU ? coverage.rows() : coverage.columns();
    const float loA = std::min(a0, a1), hiA = std::max(a0, a1);
    const float loB = std::min(b0, b1), hiB = std::max(b0, b1);
    int iFirst, iLast, jFirst, jLast;
    tileSpan(loA, hiA, tilesA, iFirst, iLast);
    tileSpan(loB, hiB, tilesB, jFirst, jLast);
    const float tile = static_cast<float>(PictureCoverage::kTile);

    Band* bands = out.bands;
    int& count = out.count;
    const int limit = std::min(kMaxSplitBands, std::max(1, maxBands));
    bool capped = false;
    for (int j = jFirst; j < jLast; ++j) {
        // Tiles i along the band: a row of the picture when a runs along u.
        const PictureCoverage::Span line = coverage.span(!alongU, j, iFirst, iLast);
        if (line.firstShowing < 0) continue;  // nothing can show in this row
        const int lo = line.firstShowing, hi = line.lastShowing;
        const bool covers = line.covers && separateCovers;
        // Tiles at the picture's edges also stand for what lies beyond them
        // (sampling clamps to the edge).
        Band row{covers ? BandKind::Covers : BandKind::Mixed,
                 j == 0 ? loB : std::max(loB, static_cast<float>(j) * tile),
                 j + 1 == tilesB ? hiB : std::min(hiB, static_cast<float>(j + 1) * tile),
                 covers || lo == 0 ? loA : std::max(loA, static_cast<float>(lo) * tile),
                 covers || hi + 1 == tilesA ? hiA : std::min(hiA, static_cast<float>(hi + 1) * tile)};
        if (row.bHi <= row.bLo || row.aHi <= row.aLo) continue;
        if (count > 0) {
            Band& last = bands[count - 1];
            const bool touching = last.bHi == row.bLo;
            if (capped) {
                // Out of bands: the rest is drawn blended in one.
                last.kind = BandKind::Mixed;
                last.bHi = row.bHi;
                last.aLo = std::min(last.aLo, row.aLo);
                last.aHi = std::max(last.aHi, row.aHi);
                continue;
            }
            if (touching && last.kind == row.kind) {
                if (row.kind == BandKind::Covers) {
                    last.bHi = row.bHi;
                    continue;
                }
                const float merged = (row.bHi - last.bLo) * (std::max(last.aHi, row.aHi) - std::min(last.aLo, row.aLo));
                const float apart = (last.bHi - last.bLo) * (last.aHi - last.aLo) + (row.bHi - row.bLo) * (row.aHi - row.aLo);
                if (merged <= apart * 1.15f + 4.0f * tile * tile) {
                    last.bHi = row.bHi;
                    last.aLo = std::min(last.aLo, row.aLo);
                    last.aHi = std::max(last.aHi, row.aHi);
                    continue;
                }
            }
        }
        bands[count++] = row;
        if (count >= limit) capped = true;
    }
    return true;
}

bool splitQuad(const PictureCoverage& coverage, const QuadCorner corners[4], std::vector<QuadPiece>& pieces,
               int maxBands, bool separateCovers) {
    pieces.clear();
    if (!coverage.isBuilt()) return false;
    const QuadCorner& bl = corners[0];
    const QuadCorner& br = corners[1];
    const QuadCorner& tl = corners[2];
    const QuadCorner& tr = corners[3];
    const float width = static_cast<float>(coverage.width());
    const float height = static_cast<float>(coverage.height());

    // The same texture rectangle of the same picture is split the same way
    // frame after frame: what was found is kept by the split's inputs (the
    // renderer splits quads on one thread).
    static thread_local std::vector<RememberedSplit> remembered(kRememberedSplits);
    const float uv[8] = {bl.u, bl.v, br.u, br.v, tl.u, tl.v, tr.u, tr.v};
    uint64_t hash = coverage.serial() * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(maxBands * 2 + separateCovers);
    for (float f : uv) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        hash = (hash ^ bits) * 0x100000001B3ull;
    }
    RememberedSplit& slot = remembered[static_cast<std::size_t>(hash >> 40) % kRememberedSplits];
    const bool hit = slot.serial == coverage.serial() && slot.maxBands == maxBands &&
                     slot.separateCovers == separateCovers && std::memcmp(slot.uv, uv, sizeof uv) == 0;
    if (!hit) {
        TexelSplit found;
        if (!splitTexels(coverage, corners, maxBands, separateCovers, found)) return false;
        slot.serial = coverage.serial();
        std::memcpy(slot.uv, uv, sizeof uv);
        slot.maxBands = maxBands;
        slot.separateCovers = separateCovers;
        slot.split = found;
    }
    const TexelSplit& split = slot.split;
    if (split.nothing) return true;

    // Upright: bl->br along one axis, bl->tl along the other.
    const int positions = rectangleAxes(bl.x, bl.y, br.x, br.y, tl.x, tl.y, tr.x, tr.y);
    if (positions == 0 || split.texels == 0) return false;
    const bool acrossX = positions == 1;  // bl->br runs along x
    const bool alongU = split.texels == 1;
    const float a0 = alongU ? bl.u * width : bl.v * height;
    const float a1 = alongU ? br.u * width : br.v * height;
    const float b0 = alongU ? bl.v * height : bl.u * width;
    const float b1 = alongU ? tl.v * height : tl.u * width;
    const Band* bands = split.bands;
    const int bandCount = split.count;

    // Parameters of texel coordinates (exactly 0 and 1 at the quad's own edges).
    auto paramA = [&](float t) { return t == a0 ? 0.0f : t == a1 ? 1.0f : (t - a0) / (a1 - a0); };
    auto paramB = [&](float t) { return t == b0 ? 0.0f : t == b1 ? 1.0f : (t - b0) / (b1 - b0); };
    auto corner = [&](float a, float b) {
        QuadCorner c;
        if (acrossX) {
            c.x = lerp(bl.x, br.x, a);
            c.y = lerp(bl.y, tl.y, b);
        } else {
            c.x = lerp(bl.x, tl.x, b);
            c.y = lerp(bl.y, br.y, a);
        }
        if (alongU) {
            c.u = lerp(bl.u, br.u, a);
            c.v = lerp(bl.v, tl.v, b);
        } else {
            c.u = lerp(bl.u, tl.u, b);
            c.v = lerp(bl.v, br.v, a);
        }
        return c;
    };
    pieces.reserve(static_cast<std::size_t>(bandCount));
    for (int k = 0; k < bandCount; ++k) {
        const Band& band = bands[k];
        float pa0 = paramA(band.aLo), pa1 = paramA(band.aHi);
        float pb0 = paramB(band.bLo), pb1 = paramB(band.bHi);
        if (pa0 > pa1) std::swap(pa0, pa1);
        if (pb0 > pb1) std::swap(pb0, pb1);
        QuadPiece piece;
        piece.corners[0] = corner(pa0, pb0);
        piece.corners[1] = corner(pa1, pb0);
        piece.corners[2] = corner(pa0, pb1);
        piece.corners[3] = corner(pa1, pb1);
        piece.covers = band.kind == BandKind::Covers;
        pieces.push_back(piece);
    }
    return true;
}

}  // namespace engine
