/*
 * Checks how a nine-slice sprite cuts its picture into cells, sizes them for a requested content
 * size and draws them. The first two tests read the cell list directly, as pairs of target and
 * source rectangles; the last visits the sprite with a recording renderer and checks the vertices
 * that come out.
 */
#include <gtest/gtest.h>

#include "FileTestSupport.h"

#include "engine/platform/FileUtils.h"
#include "engine/render/RecordingRenderer.h"
#include "engine/ui/Scale9Sprite.h"

using namespace engine;

namespace {

using Scale9SpriteTest = testsupport::FixtureFilesTest;

// The two rectangles count y differently: dest upwards from the node's bottom edge, source
// downwards from the picture's top.
struct Cell {
    Rect dest;
    Rect source;
};

void expectCells(const Scale9Sprite* s, const std::vector<Cell>& expected, const char* what) {
    auto cells = s->slices();
    // A wrong count leaves this helper before the loop can index past the shorter list; the
    // calling test still goes on.
    ASSERT_EQ(cells.size(), expected.size()) << what;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(cells[i].dest, expected[i].dest) << what << " cell " << i;
        EXPECT_EQ(cells[i].source, expected[i].source) << what << " cell " << i;
    }
}

}  // namespace

TEST_F(Scale9SpriteTest, DefaultInsetsAreTheMiddleThird) {
    Scale9Sprite* s = Scale9Sprite::create("text/plate.png");  // 30 x 30
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getOriginalSize(), Size(30, 30));
    EXPECT_EQ(s->getContentSize(), Size(30, 30));
    EXPECT_EQ(s->getCapInsets(), Rect(10, 10, 10, 10));
    // The corners keep their 10 units, so the middle column gets 100 - 20 = 80 and the middle row
    // 50 - 20 = 30.
    s->setPreferredSize(Size(100, 50));
    EXPECT_EQ(s->getContentSize(), Size(100, 50));
    // bottom row first, left to right; sources use the picture's top-left origin
    expectCells(s,
                {
                    {{0, 0, 10, 10}, {0, 20, 10, 10}},
                    {{10, 0, 80, 10}, {10, 20, 10, 10}},
                    {{90, 0, 10, 10}, {20, 20, 10, 10}},
                    {{0, 10, 10, 30}, {0, 10, 10, 10}},
                    {{10, 10, 80, 30}, {10, 10, 10, 10}},
                    {{90, 10, 10, 30}, {20, 10, 10, 10}},
                    {{0, 40, 10, 10}, {0, 0, 10, 10}},
                    {{10, 40, 80, 10}, {10, 0, 10, 10}},
                    {{90, 40, 10, 10}, {20, 0, 10, 10}},
                },
                "100x50");
}

TEST_F(Scale9SpriteTest, SubRectExplicitInsetsAndShrinking) {
    // The insets count from the sub-rectangle's corner, not the picture's: 5 is left on the right
    // (20 - 5 - 10) and 5 below (30 - 5 - 20). The right-hand sources therefore start at x = 10 +
    // 20 - 5 = 25.
    Scale9Sprite* s = Scale9Sprite::create("text/plate.png", Rect(10, 0, 20, 30), Rect(5, 5, 10, 20));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getOriginalSize(), Size(20, 30));
    // Widths 5 + 5 just fit into 10; heights 5 + 5 shrink to 4 + 4. Nothing remains for the middle
    // row and column, so five cells vanish. The sources stay 5 x 5: the caps are squeezed, not
    // cropped.
    s->setContentSize(Size(10, 8));  // smaller than the caps: caps shrink, no centre
    expectCells(s,
                {
                    {{0, 0, 5, 4}, {10, 25, 5, 5}},
                    {{5, 0, 5, 4}, {25, 25, 5, 5}},
                    {{0, 4, 5, 4}, {10, 0, 5, 5}},
                    {{5, 4, 5, 4}, {25, 0, 5, 5}},
                },
                "10x8");
    // insets that do not fit fall back to the middle third
    s->setCapInsets(Rect(5, 5, 50, 5));
    // 5 + 50 exceeds the width of 20, so both axes are reset, although the vertical insets alone
    // would fit.
    EXPECT_EQ(s->getCapInsets(), Rect(20.0f / 3, 10, 20.0f / 3, 10));
}

TEST_F(Scale9SpriteTest, DrawsTheCellsAsQuadsAroundItsAnchor) {
    Scale9Sprite* s = Scale9Sprite::create("text/plate.png");
    ASSERT_NE(s, nullptr);
    s->setPreferredSize(Size(60, 60));
    s->setPosition(100, 100);  // anchor in the middle
    RecordingRenderer renderer;
    s->visit(renderer, AffineTransform::identity());
    auto draws = renderer.drawsWithTexture("plate.png");
    ASSERT_EQ(draws.size(), 1u);
    // Nine quads of four vertices go out in a single draw, giving 36 positions. The sprite spans
    // 30 to either side of (100, 100), hence 70 and 130.
    EXPECT_EQ(draws[0].count, 9);
    ASSERT_EQ(draws[0].positions.size(), 36u);
    EXPECT_EQ(draws[0].positions[0], Vec2(70, 70));    // bottom-left corner of the first cell
    EXPECT_EQ(draws[0].positions[35], Vec2(130, 130)); // top-right of the last

    EXPECT_EQ(Scale9Sprite::create("text/missing.png"), nullptr);
    RecordingRenderer empty;
    // A sprite without a picture can be visited and draws nothing.
    Scale9Sprite::create()->visit(empty, AffineTransform::identity());
    EXPECT_TRUE(empty.drawCommands().empty());
}
