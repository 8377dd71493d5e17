/*
 * Checks that a part sprite showing a texture rectangle with moved corners ends up with the same
 * quad whatever it showed before. Each case runs some steps on a reused sprite alone, then runs
 * common steps on it and on a fresh sprite, and compares the two. A shortcut for showing the same
 * rectangle again must therefore notice changes made in between.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SSPlayer/SSSprite.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/Ref.h"
#include "engine/platform/Texture2D.h"

namespace {

class PartSpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Opaque white for 64 x 32 pixels; the small texture is made from the first 16 x 16 pixels
        // of the same buffer.
        std::vector<unsigned char> pixels(64 * 32 * 4, 255);
        wide = engine::Texture2D::createWithData(pixels.data(), 64, 32, "test/wide.png");
        small = engine::Texture2D::createWithData(pixels.data(), 16, 16, "test/small.png");
        ASSERT_TRUE(wide && small);
    }
    void TearDown() override { engine::AutoreleasePool::getInstance()->clear(); }

    engine::HeadlessApp app;
    engine::Texture2D* wide = nullptr;
    engine::Texture2D* small = nullptr;
};

bool sameQuad(const engine::V3F_C4B_T2F_Quad& a, const engine::V3F_C4B_T2F_Quad& b) {
    // Comparing bytes lets no rounding difference pass, so both sprites must get their corners by
    // the same arithmetic.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST_F(PartSpriteTest, ARectangleWithMovedCornersLooksAsWhenShownFirst) {
    // Whatever the sprite showed before, showing a rectangle with moved
    // corners gives the quad a fresh sprite gets from the same steps.
    const engine::Rect rect(4, 2, 10, 12);
    const engine::Rect other(0, 0, 8, 8);
    const int dx[4] = {1, 0, 0, -2};
    const int dy[4] = {-1, 0, 0, 2};
    // This set moves corners 1 and 2, which the first set leaves alone, so offsets left over from
    // it would show in the quad.
    const int dx2[4] = {3, 0, 1, 0};
    const int dy2[4] = {0, -3, 0, 1};
    using Step = std::function<void(SSSprite*)>;
    const Step moved = [&](SSSprite* s) { s->showRect(rect, dx, dy); };
    struct Case {
        const char* what;
        std::vector<Step> before;  // done on the reused sprite only
        std::vector<Step> steps;   // done on both
    } cases[] = {
        {"the same again", {moved}, {moved}},
        {"other offsets", {[&](SSSprite* s) { s->showRect(rect, dx2, dy2); }}, {moved}},
        {"plain before", {[&](SSSprite* s) { s->showRect(rect); }}, {moved}},
        {"moved before, plain now", {moved}, {[&](SSSprite* s) { s->showRect(rect); }}},
        {"another rectangle before", {[&](SSSprite* s) { s->showRect(other, dx, dy); }}, {moved}},
        {"flipped since", {moved}, {[](SSSprite* s) { s->setFlipX(true); }, moved}},
        {"flipped and back", {moved, [](SSSprite* s) { s->setFlipY(true); }, [](SSSprite* s) { s->setFlipY(false); }},
         {moved}},
        {"corners moved again from outside", {moved, [&](SSSprite* s) { s->moveCorners(dx, dy); }}, {moved}},
        {"rectangle set from outside", {moved, [&](SSSprite* s) { s->setTextureRect(other); }}, {moved}},
        {"another texture since", {moved}, {[&](SSSprite* s) { s->setTexture(small); }, moved}},
        {"content size changed since", {moved, [](SSSprite* s) { s->setContentSize(engine::Size(3, 3)); }},
         {moved}},
    };
    for (const Case& c : cases) {
        SSSprite* reused = SSSprite::create();
        SSSprite* fresh = SSSprite::create();
        reused->setTexture(wide);
        fresh->setTexture(wide);
        for (const Step& step : c.before) step(reused);
        // Flips and texture changes outlast showRect, so cases that leave one in force list it
        // here, where the fresh sprite gets it too.
        for (const Step& step : c.steps) {
            step(reused);
            step(fresh);
        }
        EXPECT_TRUE(sameQuad(reused->getQuad(), fresh->getQuad())) << c.what;
        EXPECT_EQ(reused->getContentSize(), fresh->getContentSize()) << c.what;
        EXPECT_EQ(reused->getTextureRect(), fresh->getTextureRect()) << c.what;
    }
}
