// The GL renderer keeps a frame's unchanging backdrop (its first draws, up to
// the last opaque one, over much of the frame) as a picture of the frame's
// size and copies it in later frames that begin with the same draws: every
// frame is the same, byte for byte, as when the backdrop is drawn each time,
// also the frames after its picture, its place or the clear colour changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DesktopTestSupport.h"
#include "engine/backend/desktop/GLRenderer.h"
#include "engine/platform/Texture2D.h"
#include "engine/scene/Layer.h"
#include "engine/sprite/Sprite.h"
#include "engine/platform/TextureCache.h"

using namespace engine;
using desktoptest::Frame;
using desktoptest::fillSky;
using desktoptest::groundPicture;
using desktoptest::OffscreenTest;
using desktoptest::skyPicture;

namespace {

// 24x24 soft translucent dot.
std::string dotPicture() {
    return desktoptest::writePicture("dot.png", 24, 24, [](int x, int y, unsigned char* p) {
        const int dx = x - 12, dy = y - 12;
        const int a = std::max(0, 200 - 18 * (dx * dx + dy * dy) / 8);
        p[0] = static_cast<unsigned char>(a);
        p[1] = static_cast<unsigned char>(a / 2);
        p[2] = static_cast<unsigned char>(a / 3);
        p[3] = static_cast<unsigned char>(a);
    });
}

std::size_t bytesDiffering(const Frame& a, const Frame& b) {
    if (a.rgba.size() != b.rgba.size()) return std::max(a.rgba.size(), b.rgba.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i) differing += a.rgba[i] != b.rgba[i];
    return differing;
}

class BackdropOffscreenTest : public OffscreenTest {
protected:
    void SetUp() override {
        open(300, 200);
        if (!app) return;
        // A design area that does not map one to one onto the frame, so the
        // backdrop's pictures are filtered.
        Director::getInstance()->getOpenGLView()->setDesignResolutionSize(400, 260, ResolutionPolicy::NO_BORDER);
        sky = skyPicture();
        ground = groundPicture();
        dot = dotPicture();
    }

    // A sky over the whole screen, a ground with a soft edge over it, then a
    // veil and dots that move every frame.
    Scene* build() {
        Scene* scene = Scene::create();
        skySprite = Sprite::create(sky);
        skySprite->setPosition(200.0f, 130.0f);
        skySprite->setScaleX(400.0f / 48.0f);
        skySprite->setScaleY(260.0f / 32.0f);
        scene->addChild(skySprite);
        Sprite* g = Sprite::create(ground);
        g->setPosition(190.3f, 70.6f);
        g->setScaleX(6.7f);
        g->setScaleY(2.9f);
        scene->addChild(g);
        LayerColor* veil = LayerColor::create(Color4B(20, 0, 60, 90), 150, 70);
        veil->setPosition(60.0f, 120.0f);
        scene->addChild(veil);
        for (int i = 0; i < 3; ++i) {
            dots[i] = Sprite::create(dot);
            dots[i]->setScale(1.5f + 0.5f * static_cast<float>(i));
            scene->addChild(dots[i]);
        }
        step = 0;
        move();
        return scene;
    }

    void move() {
        for (int i = 0; i < 3; ++i)
            dots[i]->setPosition(50.0f + 13.3f * static_cast<float>(step + 7 * i), 60.0f + 31.7f * static_cast<float>(i));
        ++step;
    }

    // The next frame, drawn with the backdrop kept or not; the foreground is
    // moved the same way either way.
    Frame next(bool kept, GLRenderer::Stats* stats = nullptr) {
        app->renderer()->setBackdropCache(kept);
        Frame f = renderFrame();
        if (stats) *stats = app->renderer()->lastFrameStats();
        return f;
    }

    std::string sky, ground, dot;
    Sprite* skySprite = nullptr;
    Sprite* dots[3] = {nullptr, nullptr, nullptr};
    int step = 0;
};

}  // namespace

TEST_F(BackdropOffscreenTest, FramesWithTheBackdropCopiedAreTheSameAsDrawnWhole) {
    ASSERT_FALSE(sky.empty() || ground.empty() || dot.empty());
    // The same run of frames twice: the backdrop drawn every frame, then kept.
    std::vector<Frame> whole, kept;
    std::vector<GLRenderer::Stats> keptStats;
    app->renderer()->setBackdropCache(false);
    render(build(), 1);
    for (int i = 0; i < 5; ++i) {
        move();
        whole.push_back(next(false));
    }
    app->renderer()->setBackdropCache(true);
    render(build(), 1);
    for (int i = 0; i < 5; ++i) {
        move();
        GLRenderer::Stats stats;
        kept.push_back(next(true, &stats));
        keptStats.push_back(stats);
    }
    int copies = 0, fills = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(kept[static_cast<std::size_t>(i)].blank());
        EXPECT_EQ(bytesDiffering(whole[static_cast<std::size_t>(i)], kept[static_cast<std::size_t>(i)]), 0u)
            << "frame " << i;
        copies += keptStats[static_cast<std::size_t>(i)].backdropCopies;
        fills += keptStats[static_cast<std::size_t>(i)].backdropFills;
    }
    // Kept once the same backdrop came twice, copied in every frame after.
    EXPECT_EQ(fills, 1);
    EXPECT_GE(copies, 3);
}

// After a change of the backdrop's picture, its place or the clear colour,
// no frame shows the old backdrop, and once the new one is kept the copies
// are the same as the backdrop drawn whole.
TEST_F(BackdropOffscreenTest, AChangedBackdropIsDrawnAnewAndKeptAgain) {
    ASSERT_FALSE(sky.empty() || ground.empty() || dot.empty());
    render(build(), 4);
    ASSERT_EQ(app->renderer()->lastFrameStats().backdropCopies, 1);
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    Texture2D* skyTexture = TextureCache::getInstance()->addImage(sky);
    ASSERT_NE(skyTexture, nullptr);
    const std::vector<Change> changes = {
        {"the sky's pixels",
         [&] {
             std::vector<unsigned char> rgba(48 * 32 * 4);
             for (int y = 0; y < 32; ++y)
                 for (int x = 0; x < 48; ++x) fillSky(x, y, &rgba[static_cast<std::size_t>((y * 48 + x) * 4)], 40);
             ASSERT_TRUE(skyTexture->updatePixels(rgba.data()));
         }},
        {"the sky's place", [&] { skySprite->setPositionX(skySprite->getPositionX() + 0.37f); }},
        {"the sky's tint", [&] { skySprite->setColor(Color3B(250, 240, 255)); }},
        {"the clear colour", [&] { app->renderer()->setClearColor(Color4F(0.2f, 0.1f, 0.0f, 1.0f)); }},
    };
    for (const Change& change : changes) {
        change.apply();
        const Frame whole = next(false);
        for (int i = 0; i < 3; ++i) {
            GLRenderer::Stats stats;
            const Frame kept = next(true, &stats);
            EXPECT_EQ(bytesDiffering(whole, kept), 0u) << change.name << ", frame " << i;
            EXPECT_EQ(stats.backdropCopies + stats.backdropFills, i == 0 ? 0 : 1) << change.name << ", frame " << i;
        }
    }
}
