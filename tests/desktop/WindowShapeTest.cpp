// Window shapes: the screen area the layout places controls in stays in the
// frame at any window size and shape, with bars beside the design area where
// the frame is much wider or taller; points map back where they were drawn.
#include <gtest/gtest.h>

#include "engine/scene/GLView.h"

namespace {

struct ShapeCase {
    float frameW, frameH;
    float scale;  // frame pixels per design point
};

}  // namespace

TEST(WindowShape, TheKeptScreenAreaStaysInTheFrame) {
    const ShapeCase cases[] = {
        {1280, 720, 1.0f},        // the design shape: as before
        {2560, 1440, 2.0f},       // larger, same shape
        {1280, 500, 500 / 640.f}, // wide and low: the 640-high screen area fits the height
        {800, 720, 800 / 960.f},  // narrow: the 960-wide screen area fits the width
        {1440, 720, 1.125f},      // a little wider: cut off above and below, down to the screen area
        {400, 1000, 400 / 960.f}, // portrait
    };
    for (const ShapeCase& c : cases) {
        engine::GLView view;
        view.setDesignResolutionSize(1280, 720, engine::ResolutionPolicy::NO_BORDER);
        view.setKeptSize(engine::Size(960, 640));
        view.setFrameSize(c.frameW, c.frameH);
        EXPECT_NEAR(view.getScaleX(), c.scale, 1e-4) << c.frameW << "x" << c.frameH;
        // The screen area's corners (design (160, 40) and (1120, 680)) are inside the frame.
        engine::Rect screen = view.designToFrameRect(engine::Rect(160, 40, 960, 640));
        EXPECT_GE(screen.getMinX(), -0.5f) << c.frameW << "x" << c.frameH;
        EXPECT_GE(screen.getMinY(), -0.5f) << c.frameW << "x" << c.frameH;
        EXPECT_LE(screen.getMaxX(), c.frameW + 0.5f) << c.frameW << "x" << c.frameH;
        EXPECT_LE(screen.getMaxY(), c.frameH + 0.5f) << c.frameW << "x" << c.frameH;
        // A click on the frame lands on the design point drawn there.
        engine::Vec2 start(640, 145 + 40);  // the title's start button
        engine::Rect at = view.designToFrameRect(engine::Rect(start.x, start.y, 0, 0));
        engine::Vec2 back = view.frameToDesign(engine::Vec2(at.origin.x, c.frameH - at.origin.y));
        EXPECT_NEAR(back.x, start.x, 0.01f);
        EXPECT_NEAR(back.y, start.y, 0.01f);
        // What shows of the design area never exceeds it.
        EXPECT_LE(view.getVisibleSize().width, 1280.0f);
        EXPECT_LE(view.getVisibleSize().height, 720.0f);
    }
    // Without a kept area the view cuts off as before.
    engine::GLView plain;
    plain.setDesignResolutionSize(1280, 720, engine::ResolutionPolicy::NO_BORDER);
    plain.setFrameSize(1280, 500);
    EXPECT_FLOAT_EQ(plain.getScaleX(), 1.0f);
}
