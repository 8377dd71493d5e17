// Where a picture can show and where it covers, and the quads cut from it:
// every sample a left-out part of a quad would take reads (0,0,0,0), every
// sample of a covering piece reads alpha 255 (bilinear filtering clamped to
// the picture's edges, checked texel by texel on the processor).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/PictureCoverage.h"

using namespace engine;

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;  // top row first
    const unsigned char* at(int x, int y) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    }
};

// fill(x, y) answers the alpha of a grey texel (premultiplied: colour = alpha).
Picture makePicture(int w, int h, const std::function<int(int, int)>& alpha) {
    Picture p;
    p.width = w;
    p.height = h;
    p.rgba.resize(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto a = static_cast<unsigned char>(alpha(x, y));
            unsigned char* t = &p.rgba[static_cast<std::size_t>((y * w + x) * 4)];
            t[0] = t[1] = t[2] = t[3] = a;
        }
    return p;
}

// The four texels a bilinear sample at texture coordinates (u, v) reads:
// whether all are zero, whether all are opaque.
void footprint(const Picture& p, float u, float v, bool& allZero, bool& allOpaque) {
    const float s = u * static_cast<float>(p.width) - 0.5f, t = v * static_cast<float>(p.height) - 0.5f;
    const int x = static_cast<int>(std::floor(s)), y = static_cast<int>(std::floor(t));
    allZero = allOpaque = true;
    for (int dy = 0; dy <= 1; ++dy)
        for (int dx = 0; dx <= 1; ++dx) {
            const unsigned char* texel = p.at(x + dx, y + dy);
            allZero = allZero && texel[0] == 0 && texel[1] == 0 && texel[2] == 0 && texel[3] == 0;
            allOpaque = allOpaque && texel[3] == 255;
        }
}

// An upright quad from (x0, y0) to (x1, y1) showing the texture rectangle
// (u0, v0)-(u1, v1) (v0 at the top edge), or turned in its sheet.
void uprightQuad(QuadCorner c[4], float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                 bool turned = false) {
    c[0] = {x0, y0, u0, v1};
    c[1] = {x1, y0, u1, v1};
    c[2] = {x0, y1, u0, v0};
    c[3] = {x1, y1, u1, v0};
    if (turned) {
        // bl->br runs down the sheet's v, bl->tl along its u.
        c[0] = {x0, y0, u0, v0};
        c[1] = {x1, y0, u0, v1};
        c[2] = {x0, y1, u1, v0};
        c[3] = {x1, y1, u1, v1};
    }
}

// Samples the quad on a fine grid: what the pieces leave out reads zero,
// what a covering piece holds reads opaque, and each sample lies in one piece at most.
void checkPieces(const Picture& p, const QuadCorner c[4], const std::vector<QuadPiece>& pieces) {
    constexpr int kSteps = 53;
    for (int i = 0; i < kSteps; ++i) {
        for (int j = 0; j < kSteps; ++j) {
            const float a = (static_cast<float>(i) + 0.41f) / kSteps, b = (static_cast<float>(j) + 0.37f) / kSteps;
            const float x = c[0].x + a * (c[1].x - c[0].x) + b * (c[2].x - c[0].x);
            const float y = c[0].y + a * (c[1].y - c[0].y) + b * (c[2].y - c[0].y);
            const float u = c[0].u + a * (c[1].u - c[0].u) + b * (c[2].u - c[0].u);
            const float v = c[0].v + a * (c[1].v - c[0].v) + b * (c[2].v - c[0].v);
            bool zero, opaque;
            footprint(p, u, v, zero, opaque);
            int inside = 0;
            bool covering = false;
            for (const QuadPiece& piece : pieces) {
                const float px0 = std::min(piece.corners[0].x, piece.corners[3].x);
                const float px1 = std::max(piece.corners[0].x, piece.corners[3].x);
                const float py0 = std::min(piece.corners[0].y, piece.corners[3].y);
                const float py1 = std::max(piece.corners[0].y, piece.corners[3].y);
                if (x >= px0 && x < px1 && y >= py0 && y < py1) {
                    ++inside;
                    covering = piece.covers;
                }
            }
            SCOPED_TRACE(::testing::Message() << "sample at (" << x << ", " << y << "), texture (" << u << ", " << v << ")");
            EXPECT_LE(inside, 1);
            if (inside == 0) EXPECT_TRUE(zero) << "left out but not transparent";
            if (covering) EXPECT_TRUE(opaque) << "drawn unblended but not opaque";
        }
    }
}

}  // namespace

TEST(PictureCoverage, MarksShowingTilesWithAMarginAndCoveringTilesWithin) {
    // 40x24: opaque block at texels x 16..23, y 8..15; the rest empty.
    Picture p = makePicture(40, 24, [](int x, int y) { return x >= 16 && x < 24 && y >= 8 && y < 16 ? 255 : 0; });
    PictureCoverage coverage;
    coverage.build(p.rgba.data(), p.width, p.height);
    ASSERT_EQ(coverage.columns(), 5);
    ASSERT_EQ(coverage.rows(), 3);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 5; ++column) {
            SCOPED_TRACE(::testing::Message() << column << "," << row);
            const bool near = column >= 1 && column <= 3;
            EXPECT_EQ((coverage.at(column, row) & PictureCoverage::kMayShow) != 0, near);
            EXPECT_EQ(coverage.at(column, row) & PictureCoverage::kCovers, 0);  // every tile has an empty neighbour
        }
    Picture full = makePicture(24, 24, [](int, int) { return 255; });
    coverage.build(full.rgba.data(), full.width, full.height);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(coverage.at(column, row), PictureCoverage::kMayShow | PictureCoverage::kCovers);
}

TEST(PictureCoverage, PiecesLeaveOutOnlyWhatReadsZeroAndCoverOnlyWhatReadsOpaque) {
    struct Case {
        const char* name;
        int w, h;
        std::function<int(int, int)> alpha;
    };
    const Case pictures[] = {
        {"top third empty, a soft row, opaque below", 60, 72, [](int, int y) { return y < 24 ? 0 : y == 24 ? 90 : 255; }},
        {"round spot", 64, 64,
         [](int x, int y) {
             const double d = std::hypot(x - 31.5, y - 31.5);
             return d >= 20 ? 0 : static_cast<int>(255 * (1 - d / 20));
         }},
        {"opaque frame round an empty middle", 50, 40,
         [](int x, int y) { return x < 5 || y < 5 || x >= 45 || y >= 35 ? 255 : 0; }},
        {"opaque but one texel", 48, 48, [](int x, int y) { return x == 30 && y == 17 ? 254 : 255; }},
        {"empty", 32, 32, [](int, int) { return 0; }},
        {"one texel at the edge", 33, 17, [](int x, int y) { return x == 32 && y == 0 ? 255 : 0; }},
    };
    struct QuadCase {
        const char* name;
        float u0, v0, u1, v1;
        bool turned;
    };
    const QuadCase quads[] = {
        {"whole", 0, 0, 1, 1, false},
        {"flipped both ways", 1, 1, 0, 0, false},
        {"a part", 0.1f, 0.3f, 0.8f, 0.7f, false},
        {"past the edges (clamped)", -0.2f, -0.1f, 1.3f, 1.2f, false},
        {"turned in the sheet", 0, 0, 1, 1, true},
        {"a part turned", 0.05f, 0.2f, 0.6f, 0.9f, true},
    };
    for (const Case& pc : pictures) {
        Picture p = makePicture(pc.w, pc.h, pc.alpha);
        PictureCoverage coverage;
        coverage.build(p.rgba.data(), p.width, p.height);
        for (const QuadCase& qc : quads) {
            for (int bands : {1, 12}) {
                SCOPED_TRACE(std::string(pc.name) + " / " + qc.name + (bands == 1 ? " / narrowed" : " / banded"));
                QuadCorner c[4];
                uprightQuad(c, 10.5f, 20.25f, 190.0f, 117.0f, qc.u0, qc.v0, qc.u1, qc.v1, qc.turned);
                std::vector<QuadPiece> pieces;
                ASSERT_TRUE(splitQuad(coverage, c, pieces, bands, bands > 1));
                EXPECT_LE(static_cast<int>(pieces.size()), bands);
                checkPieces(p, c, pieces);
            }
        }
    }
}

TEST(PictureCoverage, PiecesKeepTheQuadsOwnEdgesExactly) {
    Picture p = makePicture(60, 72, [](int, int y) { return y < 24 ? 0 : y == 24 ? 90 : 255; });
    PictureCoverage coverage;
    coverage.build(p.rgba.data(), p.width, p.height);
    QuadCorner c[4];
    uprightQuad(c, 10.3f, 20.7f, 190.1f, 117.9f, 0, 0, 1, 1);
    std::vector<QuadPiece> pieces;
    ASSERT_TRUE(splitQuad(coverage, c, pieces, 12, true));
    // The empty top left out; a blended band over the soft row; the opaque rest covering.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_FALSE(pieces[0].covers);
    EXPECT_TRUE(pieces[1].covers);
    EXPECT_EQ(pieces[1].corners[0].y, c[0].y);  // the bottom edge, exactly
    EXPECT_EQ(pieces[1].corners[0].v, c[0].v);
    EXPECT_EQ(pieces[0].corners[0].y, pieces[1].corners[2].y);  // the bands meet exactly
    EXPECT_EQ(pieces[0].corners[0].v, pieces[1].corners[2].v);
    for (const QuadPiece& piece : pieces) {
        EXPECT_EQ(piece.corners[0].x, c[0].x);
        EXPECT_EQ(piece.corners[1].x, c[1].x);
        EXPECT_EQ(piece.corners[0].u, c[0].u);
        EXPECT_EQ(piece.corners[1].u, c[1].u);
    }
    EXPECT_LT(pieces[0].corners[2].y, c[2].y);  // the top cut away
}

TEST(PictureCoverage, QuadsNotUprightAreDrawnWholeUnlessNothingShows) {
    Picture spot = makePicture(32, 32, [](int x, int y) { return std::hypot(x - 15.5, y - 15.5) < 10 ? 255 : 0; });
    Picture empty = makePicture(32, 32, [](int, int) { return 0; });
    PictureCoverage coverage;
    // Turned by 30 degrees.
    QuadCorner c[4] = {{0, 0, 0, 1}, {86.6f, 50, 1, 1}, {-50, 86.6f, 0, 0}, {36.6f, 136.6f, 1, 0}};
    std::vector<QuadPiece> pieces;
    coverage.build(spot.rgba.data(), spot.width, spot.height);
    EXPECT_FALSE(splitQuad(coverage, c, pieces, 12, true));
    coverage.build(empty.rgba.data(), empty.width, empty.height);
    EXPECT_TRUE(splitQuad(coverage, c, pieces, 12, true));
    EXPECT_TRUE(pieces.empty());
    PictureCoverage none;
    EXPECT_FALSE(splitQuad(none, c, pieces, 12, true));
}

// A split is kept for the next quad of the same texture rectangle: a quad
// elsewhere gets pieces in its own place, the same pieces a first split of
// it gives, and the same tiles built again from other pixels split anew.
TEST(PictureCoverage, AKeptSplitFollowsTheQuadsPlaceAndThePicturesPixels) {
    Picture topless = makePicture(60, 72, [](int, int y) { return y < 24 ? 0 : y == 24 ? 90 : 255; });
    Picture solid = makePicture(60, 72, [](int, int) { return 255; });
    PictureCoverage coverage;
    coverage.build(topless.rgba.data(), topless.width, topless.height);
    QuadCorner here[4], there[4];
    uprightQuad(here, 10.3f, 20.7f, 190.1f, 117.9f, 0, 0, 1, 1);
    uprightQuad(there, 300.5f, 40.25f, 420.0f, 200.0f, 0, 0, 1, 1);
    std::vector<QuadPiece> first, again, elsewhere;
    ASSERT_TRUE(splitQuad(coverage, here, first, 12, true));
    ASSERT_TRUE(splitQuad(coverage, there, elsewhere, 12, true));
    ASSERT_TRUE(splitQuad(coverage, here, again, 12, true));
    checkPieces(topless, there, elsewhere);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(again.size(), first.size());
    ASSERT_EQ(elsewhere.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(again[i].covers, first[i].covers);
        EXPECT_EQ(elsewhere[i].covers, first[i].covers);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(again[i].corners[k].x, first[i].corners[k].x);
            EXPECT_EQ(again[i].corners[k].y, first[i].corners[k].y);
            EXPECT_EQ(again[i].corners[k].u, first[i].corners[k].u);
            EXPECT_EQ(again[i].corners[k].v, first[i].corners[k].v);
            EXPECT_EQ(elsewhere[i].corners[k].u, first[i].corners[k].u);
            EXPECT_EQ(elsewhere[i].corners[k].v, first[i].corners[k].v);
        }
    }
    EXPECT_EQ(elsewhere[1].corners[0].y, there[0].y);
    // The same object's tiles made again from a picture opaque throughout.
    coverage.build(solid.rgba.data(), solid.width, solid.height);
    std::vector<QuadPiece> rebuilt;
    ASSERT_TRUE(splitQuad(coverage, here, rebuilt, 12, true));
    checkPieces(solid, here, rebuilt);
    ASSERT_EQ(rebuilt.size(), 1u);
    EXPECT_TRUE(rebuilt[0].covers);
    EXPECT_EQ(rebuilt[0].corners[3].y, here[3].y);
}
