// The GL renderer leaves out what cannot change a pixel (quads outside the
// view, the fully transparent parts of pictures, what a later opaque piece
// covers) and draws the parts of large pictures that cover what lies below
// without blending, and draws pictures white and opaque at every corner with
// a program that leaves the colour out, and draws batches of the same state
// together where nothing they are moved past comes near them, and sends the
// vertices of the draws made together in one upload: the same scene drawn
// with and without each of these gives the same pixels, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "DesktopTestSupport.h"
#include "engine/backend/desktop/GLRenderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/scene/Layer.h"
#include "engine/sprite/Sprite.h"

using namespace engine;
using desktoptest::Frame;
using desktoptest::groundPicture;
using desktoptest::OffscreenTest;
using desktoptest::skyPicture;

namespace {

// 64x64: a soft round spot of changing colour, fully transparent from radius 24 on.
std::string spotPicture() {
    return desktoptest::writePicture("spot.png", 64, 64, [](int x, int y, unsigned char* p) {
        const float d = std::hypot(static_cast<float>(x) - 31.5f, static_cast<float>(y) - 29.5f);
        const float a = d >= 24.0f ? 0.0f : 1.0f - d / 24.0f;
        p[0] = static_cast<unsigned char>(4 * x);
        p[1] = static_cast<unsigned char>(200 - 3 * y);
        p[2] = 90;
        p[3] = static_cast<unsigned char>(std::lround(a * 255.0f));
    });
}

// 50x40: an opaque frame 5 texels wide around a transparent middle.
std::string ringPicture() {
    return desktoptest::writePicture("ring.png", 50, 40, [](int x, int y, unsigned char* p) {
        const bool edge = x < 5 || y < 5 || x >= 45 || y >= 35;
        p[0] = static_cast<unsigned char>(edge ? 240 : 0);
        p[1] = static_cast<unsigned char>(edge ? 5 * x : 0);
        p[2] = static_cast<unsigned char>(edge ? 6 * y : 0);
        p[3] = edge ? 255 : 0;
    });
}

// 32x32 with nothing in it.
std::string emptyPicture() {
    return desktoptest::writePicture("empty.png", 32, 32, [](int, int, unsigned char* p) { p[0] = p[1] = p[2] = p[3] = 0; });
}

// Pixels (colour only) that differ between two frames of one size.
std::size_t pixelsDiffering(const Frame& a, const Frame& b) {
    if (a.rgba.size() != b.rgba.size()) return std::max(a.rgba.size(), b.rgba.size()) / 4;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4)
        differing += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2];
    return differing;
}

Sprite* place(Scene* scene, const std::string& picture, float x, float y, float sx, float sy, float degrees = 0.0f) {
    Sprite* s = Sprite::create(picture);
    if (!s) return nullptr;
    s->setPosition(x, y);
    s->setScaleX(sx);
    s->setScaleY(sy);
    s->setRotation(degrees);
    scene->addChild(s);
    return s;
}

// Every kind of quad the renderer treats on its own: large and small,
// stretched, flipped, turned by right angles and by others, tinted,
// translucent, added, a part of a picture, half and wholly off the screen.
Scene* busyScene(const std::string& spot, const std::string& ground, const std::string& ring,
                 const std::string& sky, const std::string& empty) {
    Scene* scene = Scene::create();
    place(scene, sky, 200, 130, 400.0f / 48.0f, 260.0f / 32.0f);
    place(scene, ground, 190.3f, 70.6f, 6.7f, 2.9f);
    place(scene, ground, 37.0f, 200.0f, 1.0f, 1.0f);
    for (int i = 0; i < 7; ++i) {
        Sprite* s = place(scene, spot, 30.0f + 53.7f * static_cast<float>(i), 150.25f - 9.0f * static_cast<float>(i),
                          0.6f + 0.35f * static_cast<float>(i), 1.7f - 0.15f * static_cast<float>(i),
                          static_cast<float>(i % 4) * 90.0f);
        if (!s) continue;
        s->setFlipX(i % 2 == 1);
        s->setFlipY(i % 3 == 1);
        if (i == 3) s->setColor(Color3B(255, 120, 40));
        if (i == 4) s->setOpacity(140);
        if (i == 5) s->setBlendFunc(BlendFunc::additive());
    }
    place(scene, spot, 300.0f, 60.0f, 2.2f, 2.2f, 33.0f);
    place(scene, ring, 95.5f, 60.5f, 3.3f, 2.1f);
    place(scene, ring, 330.0f, 200.0f, 1.0f, 1.0f, 90.0f);
    if (Sprite* part = place(scene, ground, 250.0f, 180.0f, 4.0f, 4.0f)) part->setTextureRect(Rect(6, 14, 30, 20));
    // A frame kept turned in its sheet.
    if (Sprite* turned = place(scene, ground, 60.0f, 110.0f, 3.0f, 2.5f))
        turned->setTextureRect(Rect(4, 10, 40, 30), true, Size(30, 40));
    place(scene, spot, 395.0f, 20.0f, 3.0f, 3.0f);   // half off the screen
    place(scene, spot, -90.0f, 120.0f, 1.0f, 1.0f);  // wholly off it
    place(scene, empty, 200.0f, 200.0f, 5.0f, 3.0f);
    // Drawn over by an opaque band across the screen's bottom: a spot under
    // it wholly, one turned inside it, the ring and the sky in part.
    place(scene, spot, 120.0f, 35.0f, 1.0f, 1.0f);
    place(scene, spot, 300.0f, 40.0f, 0.8f, 0.8f, 33.0f);
    place(scene, sky, 200.0f, 40.0f, 420.0f / 48.0f, 80.0f / 32.0f);
    LayerColor* veil = LayerColor::create(Color4B(0, 0, 0, 60), 120, 80);
    veil->setPosition(140, 90);
    scene->addChild(veil);
    place(scene, ground, 140.0f, 30.0f, 1.9f, -1.2f);  // upside down
    return scene;
}

class QuadTrimmingOffscreenTest : public OffscreenTest {
protected:
    void SetUp() override {
        open(300, 200);
        if (!app) return;
        // A design area that does not map one to one onto the frame.
        Director::getInstance()->getOpenGLView()->setDesignResolutionSize(400, 260, ResolutionPolicy::NO_BORDER);
        // The counts of draws and pixels compared here are those of the scene
        // drawn whole (a kept backdrop has its own test).
        app->renderer()->setBackdropCache(false);
    }

    // Pixels (colour only) that differ between the scene drawn whole and trimmed.
    std::size_t differingPixels(const std::function<Scene*()>& build, GLRenderer::Stats* trimmedStats = nullptr) {
        app->renderer()->setTrimming(false);
        Frame whole = render(build());
        app->renderer()->setTrimming(true);
        Frame trimmed = render(build());
        if (trimmedStats) *trimmedStats = app->renderer()->lastFrameStats();
        EXPECT_FALSE(trimmed.blank());
        return pixelsDiffering(whole, trimmed);
    }
};

}  // namespace

TEST_F(QuadTrimmingOffscreenTest, TheSceneIsTheSameWithAndWithoutTrimming) {
    const std::string spot = spotPicture(), ground = groundPicture(), ring = ringPicture(), sky = skyPicture(),
                      empty = emptyPicture();
    ASSERT_FALSE(spot.empty() || ground.empty() || ring.empty() || sky.empty() || empty.empty());

    app->renderer()->setTrimming(false);
    Frame whole = render(busyScene(spot, ground, ring, sky, empty));
    const GLRenderer::Stats wholeStats = app->renderer()->lastFrameStats();

    app->renderer()->setTrimming(true);
    Frame trimmed = render(busyScene(spot, ground, ring, sky, empty));
    const GLRenderer::Stats trimmedStats = app->renderer()->lastFrameStats();

    EXPECT_EQ(pixelsDiffering(whole, trimmed), 0u);
    EXPECT_FALSE(trimmed.blank());

    // Less was drawn: the quads off the screen, the empty picture and the
    // spots under the band left out, the transparent parts and what the band
    // covers cut away, the sky and the ground's stripes drawn without blending.
    EXPECT_EQ(wholeStats.quadsSkipped, 0);
    EXPECT_GE(trimmedStats.quadsSkipped, 4);
    EXPECT_LT(trimmedStats.pixels, wholeStats.pixels - 10000.0);
    EXPECT_GT(trimmedStats.opaquePixels, 300.0 * 200.0 * 0.8);
    EXPECT_EQ(wholeStats.opaquePixels, 0.0);
}

// A quad of no colour at any corner (a part faded out) is left out under
// every blend that keeps the destination under a zero source, and drawn
// under one that replaces it.
TEST_F(QuadTrimmingOffscreenTest, QuadsOfNoColourAreLeftOutOnlyWhereTheyChangeNothing) {
    const std::string spot = spotPicture(), sky = skyPicture();
    ASSERT_FALSE(spot.empty() || sky.empty());
    const BlendFunc blends[] = {BlendFunc::alphaPremultiplied(), BlendFunc::alphaNonPremultiplied(),
                                BlendFunc::additive(), BlendFunc{blend::ONE, blend::ONE_MINUS_SRC_COLOR},
                                BlendFunc{blend::ONE, blend::ZERO}, BlendFunc{blend::ZERO, blend::SRC_COLOR}};
    auto build = [&] {
        Scene* scene = Scene::create();
        place(scene, sky, 200, 130, 400.0f / 48.0f, 260.0f / 32.0f);
        float x = 40.0f;
        for (const BlendFunc& b : blends) {
            // Faded out, at an angle and stretched; the sky shows where it is
            // left out, black where it replaces the sky.
            if (Sprite* s = place(scene, spot, x, 120.0f + x / 8.0f, 1.3f, 2.1f, 20.0f)) {
                s->setBlendFunc(b);
                s->setOpacity(0);
            }
            x += 64.0f;
        }
        return scene;
    };
    GLRenderer::Stats trimmed;
    EXPECT_EQ(differingPixels(build, &trimmed), 0u);
    EXPECT_EQ(trimmed.quadsSkipped, 4);  // not the two whose destination factor is ZERO or the source colour
}

// What a later piece hides is left out only where the piece surely replaces
// every pixel below it.
TEST_F(QuadTrimmingOffscreenTest, OnlyWhatAnOpaquePieceReplacesIsLeftOutBelowIt) {
    const std::string spot = spotPicture(), ground = groundPicture(), ring = ringPicture(), sky = skyPicture();
    ASSERT_FALSE(spot.empty() || ground.empty() || ring.empty() || sky.empty());
    // Under every cover (design 50-350 x 35-185): a spot wholly under it,
    // one turned inside it, the ground strip's opaque part reaching past its
    // top edge, a spot over its left edge.
    auto under = [&](Scene* scene) {
        place(scene, sky, 200.0f, 130.0f, 400.0f / 48.0f, 260.0f / 32.0f);
        place(scene, spot, 200.0f, 120.0f, 1.0f, 1.0f);
        place(scene, spot, 150.0f, 110.0f, 0.7f, 0.7f, 33.0f);
        place(scene, ground, 200.0f, 190.0f, 4.0f, 1.0f);
        place(scene, spot, 60.0f, 120.0f, 1.5f, 1.5f);
    };
    struct Case {
        const char* what;
        std::function<void(Scene*)> cover;
        bool hides;  // something below is left out
    };
    const Case cases[] = {
        {"an opaque picture", [&](Scene* scene) { place(scene, sky, 200.0f, 110.0f, 300.0f / 48.0f, 150.0f / 32.0f); },
         true},
        {"an opaque frame kept turned in its sheet, flipped",
         [&](Scene* scene) {
             if (Sprite* s = place(scene, sky, 200.0f, 110.0f, 300.0f / 28.0f, -150.0f / 30.0f))
                 s->setTextureRect(Rect(2, 2, 30, 28), true, Size(28, 30));
         },
         true},
        {"a picture replacing what lies below, clear parts too",
         [&](Scene* scene) {
             if (Sprite* s = place(scene, ring, 200.0f, 110.0f, 300.0f / 50.0f, 150.0f / 40.0f))
                 s->setBlendFunc(BlendFunc{blend::ONE, blend::ZERO});
         },
         true},
        {"a replacing picture whose program discards its clear parts",
         [&](Scene* scene) {
             if (Sprite* s = place(scene, ring, 200.0f, 110.0f, 300.0f / 50.0f, 150.0f / 40.0f)) {
                 s->setBlendFunc(BlendFunc{blend::ONE, blend::ZERO});
                 s->setShaderProgram(ShaderProgram::getProgram(ShaderProgram::kPositionTextureColorAlphaTest));
             }
         },
         false},
        {"a translucent picture",
         [&](Scene* scene) {
             if (Sprite* s = place(scene, sky, 200.0f, 110.0f, 300.0f / 48.0f, 150.0f / 32.0f)) s->setOpacity(200);
         },
         false},
        {"an opaque picture at an angle",
         [&](Scene* scene) { place(scene, sky, 200.0f, 110.0f, 300.0f / 48.0f, 150.0f / 32.0f, 10.0f); }, false},
        // Too small to have its covering part drawn apart: drawn blended, it
        // replaces what lies below it all the same.
        {"a small opaque picture over a spot",
         [&](Scene* scene) { place(scene, sky, 200.0f, 120.0f, 100.0f / 48.0f, 80.0f / 32.0f); }, true},
        {"a small translucent picture over a spot",
         [&](Scene* scene) {
             if (Sprite* s = place(scene, sky, 200.0f, 120.0f, 100.0f / 48.0f, 80.0f / 32.0f)) s->setOpacity(200);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GLRenderer::Stats trimmed;
        GLRenderer::Stats withoutCover;
        EXPECT_EQ(differingPixels(
                      [&] {
                          Scene* scene = Scene::create();
                          under(scene);
                          return scene;
                      },
                      &withoutCover),
                  0u);
        EXPECT_EQ(differingPixels(
                      [&] {
                          Scene* scene = Scene::create();
                          under(scene);
                          c.cover(scene);
                          return scene;
                      },
                      &trimmed),
                  0u);
        if (c.hides) {
            EXPECT_GT(trimmed.quadsSkipped, withoutCover.quadsSkipped);
        } else {
            EXPECT_LE(trimmed.quadsSkipped, withoutCover.quadsSkipped);
        }
    }
}

// Batches of pictures white and opaque at every corner leave the product with
// the colour out; tinted and translucent ones keep it.
TEST_F(QuadTrimmingOffscreenTest, WhitePicturesAreTheSameWithoutTheColourProduct) {
    const std::string spot = spotPicture(), ground = groundPicture(), ring = ringPicture(), sky = skyPicture(),
                      empty = emptyPicture();
    ASSERT_FALSE(spot.empty() || ground.empty() || ring.empty() || sky.empty() || empty.empty());
    // Only tinted and translucent pictures: nothing may go without the colour.
    auto tinted = [&] {
        Scene* scene = Scene::create();
        if (Sprite* s = place(scene, sky, 200.0f, 130.0f, 400.0f / 48.0f, 260.0f / 32.0f))
            s->setColor(Color3B(254, 255, 255));
        if (Sprite* s = place(scene, spot, 120.0f, 100.0f, 2.0f, 2.0f)) s->setOpacity(254);
        if (Sprite* s = place(scene, ring, 260.0f, 120.0f, 2.0f, 2.0f)) s->setColor(Color3B(255, 120, 40));
        return scene;
    };
    const struct {
        const char* what;
        std::function<Scene*()> build;
        bool untinted;  // some batch goes without the colour
    } cases[] = {
        {"the busy scene", [&] { return busyScene(spot, ground, ring, sky, empty); }, true},
        {"tinted and translucent pictures", tinted, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app->renderer()->setUntinted(false);
        Frame product = render(c.build());
        EXPECT_EQ(app->renderer()->lastFrameStats().untintedDraws, 0);
        app->renderer()->setUntinted(true);
        Frame plain = render(c.build());
        const int untinted = app->renderer()->lastFrameStats().untintedDraws;
        EXPECT_FALSE(plain.blank());
        EXPECT_EQ(pixelsDiffering(product, plain), 0u);
        if (c.untinted) {
            EXPECT_GT(untinted, 0);
        } else {
            EXPECT_EQ(untinted, 0);
        }
    }
}

// A batch is drawn with an earlier one of the same picture only when nothing
// drawn between them comes near it.
TEST_F(QuadTrimmingOffscreenTest, BatchesAreJoinedOnlyPastWhatTheyDoNotMeet) {
    const std::string spot = spotPicture(), ring = ringPicture(), sky = skyPicture();
    ASSERT_FALSE(spot.empty() || ring.empty() || sky.empty());
    // Spots and rings by turns: apart from each other, or each ring over
    // the spot before it and under the spot after it.
    auto turns = [&](float step) {
        Scene* scene = Scene::create();
        place(scene, sky, 200.0f, 130.0f, 400.0f / 48.0f, 260.0f / 32.0f);
        for (int i = 0; i < 4; ++i) {
            const float x = 40.0f + step * static_cast<float>(i);
            if (Sprite* s = place(scene, spot, x, 80.0f + 20.0f * static_cast<float>(i % 2), 1.0f, 1.0f))
                s->setOpacity(static_cast<uint8_t>(150 + 30 * i));
            place(scene, ring, x + step / 2.0f, 200.0f, 1.0f, 1.0f);
        }
        return scene;
    };
    const struct {
        const char* what;
        std::function<Scene*()> build;
        bool joins;
    } cases[] = {
        {"apart", [&] { return turns(90.0f); }, true},
        {"each over the one before", [&] {
             Scene* scene = Scene::create();
             place(scene, sky, 200.0f, 130.0f, 400.0f / 48.0f, 260.0f / 32.0f);
             for (int i = 0; i < 4; ++i) {
                 const float x = 60.0f + 70.0f * static_cast<float>(i);
                 place(scene, spot, x, 120.0f, 1.5f, 1.5f);
                 place(scene, ring, x + 20.0f, 110.0f, 1.5f, 1.5f);
             }
             return scene;
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app->renderer()->setJoining(false);
        Frame apart = render(c.build());
        const int drawsApart = app->renderer()->lastFrameStats().drawCalls;
        app->renderer()->setJoining(true);
        Frame joined = render(c.build());
        const int drawsJoined = app->renderer()->lastFrameStats().drawCalls;
        EXPECT_FALSE(joined.blank());
        EXPECT_EQ(pixelsDiffering(apart, joined), 0u);
        if (c.joins) {
            EXPECT_LE(drawsJoined, drawsApart - 6);  // four spots and four rings in two draws
        } else {
            EXPECT_EQ(drawsJoined, drawsApart);
        }
    }
    app->renderer()->setJoining(true);
}

// A batch joins any earlier one of its state past whatever it does not meet,
// however far apart the batches already joined lie; one drawn over another
// batch stays after it, even when all its state's other batches go first.
TEST_F(QuadTrimmingOffscreenTest, BatchesJoinPastAllTheyDoNotMeetAndStayAfterWhatTheyMeet) {
    const std::string spot = spotPicture(), ring = ringPicture(), sky = skyPicture();
    ASSERT_FALSE(spot.empty() || ring.empty() || sky.empty());
    struct Placed {
        const std::string* picture;
        float x, y;
    };
    const struct {
        const char* what;
        std::vector<Placed> pictures;  // in the order drawn, over the sky
        int saved;                     // draws fewer than without joining
    } cases[] = {
        // The two spots far apart joined across the small sky; the second
        // ring lies between them, near neither, and joins the first ring.
        {"a ring between spots joined from far apart",
         {{&ring, 60, 200}, {&spot, 60, 70}, {&sky, 340, 200}, {&spot, 340, 70}, {&ring, 200, 70}},
         2},
        // The second ring is drawn over the spot: it stays after it, apart
        // from the other two rings (which are drawn together).
        {"a ring over a spot between rings apart",
         {{&ring, 60, 200}, {&spot, 200, 70}, {&ring, 215, 75}, {&sky, 340, 70}, {&ring, 340, 200}},
         1},
        // The second ring starts 0.6 design units (less than half a frame
        // pixel here) right of the small sky: they share no pixel.
        {"a ring beside a picture, less than a pixel apart",
         {{&ring, 200, 200}, {&sky, 100, 100}, {&ring, 149.6f, 100}},
         1},
        // 0.2 design units (less than a quarter of a pixel): kept in order.
        {"a ring beside a picture, nearly touching",
         {{&ring, 200, 200}, {&sky, 100, 100}, {&ring, 149.2f, 100}},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto build = [&] {
            Scene* scene = Scene::create();
            place(scene, sky, 200.0f, 130.0f, 400.0f / 48.0f, 260.0f / 32.0f);
            for (const Placed& p : c.pictures) place(scene, *p.picture, p.x, p.y, 1.0f, 1.0f);
            return scene;
        };
        app->renderer()->setJoining(false);
        Frame apart = render(build());
        const int drawsApart = app->renderer()->lastFrameStats().drawCalls;
        app->renderer()->setJoining(true);
        Frame joined = render(build());
        const int drawsJoined = app->renderer()->lastFrameStats().drawCalls;
        EXPECT_FALSE(joined.blank());
        EXPECT_TRUE(apart.rgba == joined.rgba) << pixelsDiffering(apart, joined) << " pixels differ";
        EXPECT_EQ(drawsJoined, drawsApart - c.saved);
    }
}

// The draws made together take their vertices from one upload, quads and
// triangles by turns, and draw what each draw uploading its own draws.
TEST_F(QuadTrimmingOffscreenTest, OneUploadForTheDrawsMadeTogetherGivesTheSamePixels) {
    const std::string spot = spotPicture(), ground = groundPicture(), ring = ringPicture(), sky = skyPicture(),
                      empty = emptyPicture();
    ASSERT_FALSE(spot.empty() || ground.empty() || ring.empty() || sky.empty() || empty.empty());
    // The busy scene with veils and pictures by turns, each picture over the
    // veil before it and under the one after it (so none are drawn
    // together): every draw of quads after one of triangles starts where the
    // triangles end.
    auto build = [&] {
        Scene* scene = busyScene(spot, ground, ring, sky, empty);
        for (int i = 0; i < 4; ++i) {
            const float x = 40.0f + 60.0f * static_cast<float>(i);
            LayerColor* veil = LayerColor::create(Color4B(200, static_cast<uint8_t>(40 * i), 90, 70), 50, 30);
            veil->setPosition(x, 150.0f);
            scene->addChild(veil);
            place(scene, spot, x + 55.0f, 170.0f, 1.2f, 0.9f);
        }
        return scene;
    };
    app->renderer()->setSharedUpload(false);
    Frame apart = render(build());
    const GLRenderer::Stats apartStats = app->renderer()->lastFrameStats();
    app->renderer()->setSharedUpload(true);
    Frame shared = render(build());
    const GLRenderer::Stats sharedStats = app->renderer()->lastFrameStats();
    EXPECT_FALSE(shared.blank());
    EXPECT_EQ(pixelsDiffering(apart, shared), 0u);
    EXPECT_EQ(apartStats.vertexUploads, apartStats.drawCalls);
    EXPECT_EQ(sharedStats.drawCalls, apartStats.drawCalls);
    EXPECT_LT(sharedStats.vertexUploads, sharedStats.drawCalls / 4);
}
