// Pixels drawn by the GL renderer offscreen: colour layers, sprites, blend
// functions, batching, scissor, stencil masks, shader programs and their
// fallbacks, texture updates, the design-area mapping and screenshots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DesktopTestSupport.h"
#include "SSPlayer/SSColorBlend.h"
#include "engine/platform/Image.h"
#include "engine/platform/Texture2D.h"
#include "engine/render/ShaderProgram.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Layer.h"
#include "engine/sprite/Sprite.h"

using namespace engine;
using desktoptest::Frame;
using desktoptest::near;
using desktoptest::OffscreenTest;

namespace {

// 16x16: top half green, bottom half blue.
std::string twoTonePicture() {
    return desktoptest::writePicture("two-tone.png", 16, 16, [](int, int y, unsigned char* p) {
        p[0] = 0;
        // Row 0 is the top of the picture, so rows 0 to 7 are green and rows 8 to 15 blue.
        p[1] = y < 8 ? 255 : 0;
        p[2] = y < 8 ? 0 : 255;
        p[3] = 255;
    });
}

// 16x16 of one straight-alpha colour.
std::string flatPicture(const std::string& name, unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    // The colour is written as given, without multiplying by alpha; that happens when the picture
    // is loaded.
    return desktoptest::writePicture(name, 16, 16, [=](int, int, unsigned char* p) {
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    });
}

// The colour layer and sprite scene of several tests: red left half, the
// two-tone sprite centred at (120, 45).
Scene* layerAndSpriteScene(const std::string& picture) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 80, 90));
    Sprite* sprite = Sprite::create(picture);
    // A picture that fails to load leaves the scene without its sprite, so the caller's pixel
    // checks fail instead of a null pointer being used.
    if (sprite) {
        sprite->setPosition(120, 45);
        scene->addChild(sprite);
    }
    return scene;
}

// Draws its children inside a scissor rectangle (world space).
class ScissorNode : public Node {
public:
    // The node comes back autoreleased: the caller does not release it, but has to add it to a
    // parent that keeps it.
    static ScissorNode* create(const Rect& rect) {
        auto* n = new ScissorNode();
        n->init();
        n->m_rect = rect;
        n->autorelease();
        return n;
    }
    // Push and pop must stay paired around the children, or the rectangle would go on cutting
    // nodes drawn later. The rectangle is passed on unchanged, so moving this node or its parents
    // does not move it.
    void visit(Renderer& renderer, const AffineTransform& parentWorld) override {
        renderer.pushScissor(m_rect);
        Node::visit(renderer, parentWorld);
        renderer.popScissor();
    }

private:
    Rect m_rect;
};

// Draws its children through the stencil of `mask`.
class StencilNode : public Node {
public:
    // The mask is not added as a child, so nothing else keeps it alive: it is retained here and
    // released in the destructor.
    static StencilNode* create(Node* mask, float threshold, bool inverted) {
        auto* n = new StencilNode();
        n->init();
        n->m_mask = mask;
        mask->retain();
        n->m_threshold = threshold;
        n->m_inverted = inverted;
        n->autorelease();
        return n;
    }
    ~StencilNode() override {
        if (m_mask) m_mask->release();
    }
    // The order is fixed: the mask is drawn between begin and end, the children are drawn against
    // the result, and the pop ends the clipping for whatever follows. The mask is visited with the
    // parent's transform, so a position set on this node moves the children but not the mask.
    void visit(Renderer& renderer, const AffineTransform& parentWorld) override {
        renderer.beginStencilMask(m_threshold, m_inverted);
        m_mask->visit(renderer, parentWorld);
        renderer.endStencilMask();
        Node::visit(renderer, parentWorld);
        renderer.popStencil();
    }

private:
    Node* m_mask = nullptr;
    // Judging by the threshold test below, at 1 even the clear pixels of a mask count as part of
    // it, while at 0.5 they do not.
    float m_threshold = 1.0f;
    bool m_inverted = false;
};

// Pairs the standard vertex shader with another fragment shader, so the fragment has to take its
// inputs under the varying names that the vertex source writes. The three attributes are tied to
// the slots the engine uses for quad vertices; without that, positions, colours and texture
// coordinates could be read from the wrong slots.
ShaderProgram* texturedProgram(const std::string& name, const std::string& fragment) {
    ShaderProgram* standard = ShaderProgram::getProgram(ShaderProgram::kPositionTextureColor);
    ShaderProgram* p = ShaderProgram::create(name, standard->getVertexSource(), fragment);
    p->addAttribute("a_position", ShaderProgram::kVertexAttribPosition);
    p->addAttribute("a_color", ShaderProgram::kVertexAttribColor);
    p->addAttribute("a_texCoord", ShaderProgram::kVertexAttribTexCoords);
    return p;
}

// Red is the level times the picture's alpha. On an opaque picture a level of 0.5 gives 127.5, so
// about 128 in the frame.
const char* kLevelFragment = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
uniform lowp float u_level;
void main() {
    gl_FragColor = vec4(u_level, 0.0, 0.0, 1.0) * texture2D(u_texture, v_texCoord).a;
}
)";

}  // namespace

// Frame coordinates count from the bottom left, so the green top half of the picture is found at y
// above 45 and the blue half below it.
TEST_F(OffscreenTest, LayerAndSpriteLandWhereTheyArePlaced) {
    std::string picture = twoTonePicture();
    ASSERT_FALSE(picture.empty());
    Frame f = render(layerAndSpriteScene(picture));
    ASSERT_EQ(f.width, kWidth);
    ASSERT_EQ(f.height, kHeight);
    EXPECT_FALSE(f.blank());
    // The layer covers x 0..80 over the whole height.
    EXPECT_TRUE(near(f.at(0, 0), 255, 0, 0));
    EXPECT_TRUE(near(f.at(40, 45), 255, 0, 0));
    // This is the layer's last column and top row; the next check, at x 81, lies just past its
    // right edge.
    EXPECT_TRUE(near(f.at(79, 89), 255, 0, 0));
    EXPECT_TRUE(near(f.at(81, 45), 0, 0, 0));
    // The sprite covers x 112..128, y 37..53; the picture's top half is green.
    EXPECT_TRUE(near(f.at(120, 50), 0, 255, 0));
    // Here and at (127, 38) the points sit just inside opposite corners of the sprite, so a wrong
    // size or a shift of a few pixels shows up, not only a wrong colour in the middle.
    EXPECT_TRUE(near(f.at(113, 52), 0, 255, 0));
    EXPECT_TRUE(near(f.at(120, 40), 0, 0, 255));
    EXPECT_TRUE(near(f.at(127, 38), 0, 0, 255));
    EXPECT_TRUE(near(f.at(110, 45), 0, 0, 0));
    EXPECT_TRUE(near(f.at(130, 45), 0, 0, 0));
    EXPECT_TRUE(near(f.at(120, 55), 0, 0, 0));
    EXPECT_TRUE(near(f.at(120, 35), 0, 0, 0));
}

TEST_F(OffscreenTest, TheSameSceneGivesTheSameImageInAFreshContext) {
    std::string picture = twoTonePicture();
    Frame first = render(layerAndSpriteScene(picture), 3);
    // Opens a new context in place of the first, so nothing kept on the GL side by the first
    // render can help the second.
    open(kWidth, kHeight);
    if (!app) return;
    Frame second = render(layerAndSpriteScene(picture), 3);
    ASSERT_EQ(first.rgba.size(), second.rgba.size());
    // The bytes must match exactly, with no tolerance. Comparing inside EXPECT_TRUE keeps a
    // mismatch from printing both buffers.
    EXPECT_TRUE(first.rgba == second.rgba);
    // Two blank frames would be equal as well, so the match only counts if something was drawn.
    EXPECT_FALSE(first.blank());
}

TEST_F(OffscreenTest, BlendFunctionsOverAColourLayer) {
    // Blue at half alpha, premultiplied on load: texels (0, 0, 128, 128).
    std::string picture = flatPicture("half-blue.png", 0, 0, 255, 128);
    // Expected values over red (255, 0, 0): "over" keeps 255 * (1 - 128/255) = 127 of the red and
    // adds blue 128. "Additive" keeps all the red and weights the source by its alpha, 128 *
    // 128/255 = 64. "Replace" leaves the bare texel. "Multiply" gives 0 in each channel, since the
    // source has no red and the layer has no blue.
    struct Case {
        const char* name;
        BlendFunc blend;
        int r, g, b;
    } cases[] = {
        {"premultiplied over", BlendFunc::alphaPremultiplied(), 127, 0, 128},
        {"additive", BlendFunc::additive(), 255, 0, 64},
        {"replace", {blend::ONE, blend::ZERO}, 0, 0, 128},
        {"multiply by destination", {blend::DST_COLOR, blend::ZERO}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 160, 90));
        Sprite* sprite = Sprite::create(picture);
        ASSERT_NE(sprite, nullptr);
        sprite->setPosition(80, 45);
        sprite->setBlendFunc(c.blend);
        scene->addChild(sprite);
        Frame f = render(scene);
        EXPECT_TRUE(near(f.at(80, 45), c.r, c.g, c.b));
        // A point outside the sprite, which covers x 72..88, shows that the blend function touched
        // nothing else.
        EXPECT_TRUE(near(f.at(10, 10), 255, 0, 0));
    }
}

TEST_F(OffscreenTest, TranslucentColourLayerBlendsWithStraightAlpha) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255), 160, 90));
    scene->addChild(LayerColor::create(Color4B(255, 255, 255, 128), 80, 90));
    Frame f = render(scene);
    // White at 128/255 adds 128 to each channel and keeps 127/255 of the blue below: red and green
    // reach 128, blue 128 + 127 = 255. Had the colour been taken as already multiplied by alpha,
    // red and green would be 255.
    EXPECT_TRUE(near(f.at(40, 45), 128, 128, 255));
    EXPECT_TRUE(near(f.at(120, 45), 0, 0, 255));
}

TEST_F(OffscreenTest, PixelsWrittenCountEachLayerClippedToTheScreen) {
    // 160x90: a full layer, half a layer over it and a layer half off the screen.
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255), 160, 90));
    scene->addChild(LayerColor::create(Color4B(255, 255, 255, 128), 80, 90));
    LayerColor* off = LayerColor::create(Color4B(255, 0, 0, 255), 40, 90);
    // The layer spans x 140..180, of which only 140..160 is on the screen, hence 20 columns in the
    // sum below.
    off->setPosition(140, 0);
    scene->addChild(off);
    render(scene);
    // Overlapping layers are counted once each, so the sum is 14400 + 7200 + 1800 = 23400, more
    // than the 14400 pixels of the screen.
    EXPECT_NEAR(app->renderer()->lastFrameStats().pixels, 160.0 * 90 + 80.0 * 90 + 20.0 * 90, 1.0);
}

TEST_F(OffscreenTest, SpritesOfOneTextureShareADrawCallAndAllShow) {
    std::string picture = twoTonePicture();
    Scene* scene = Scene::create();
    for (int i = 0; i < 8; ++i) {
        Sprite* s = Sprite::create(picture);
        ASSERT_NE(s, nullptr);
        // Centres at 10, 30, up to 150 leave gaps of four pixels between the 16-pixel sprites. The
        // first covers x 2..18, so the probe at 19 falls into the gap.
        s->setPosition(10.0f + 20.0f * static_cast<float>(i), 45);
        scene->addChild(s);
    }
    Frame f = render(scene);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(near(f.at(10 + 20 * i, 50), 0, 255, 0));
        EXPECT_TRUE(near(f.at(10 + 20 * i, 40), 0, 0, 255));
        EXPECT_TRUE(near(f.at(20 * i + 19, 45), 0, 0, 0));
    }
    // The sprites also share their blend function and program, and nothing else is drawn between
    // them, so the batch is never broken.
    EXPECT_EQ(app->renderer()->lastFrameStats().drawCalls, 1);
    EXPECT_EQ(app->renderer()->lastFrameStats().quads, 8);
    EXPECT_EQ(app->renderer()->lastFrameStats().textureUploads, 0);  // uploaded in the first frame only
}

TEST_F(OffscreenTest, DrawNodeDotAndPolygon) {
    Scene* scene = Scene::create();
    DrawNode* draw = DrawNode::create();
    draw->drawDot(Vec2(40, 45), 10, Color4F(0, 1, 0, 1));
    Vec2 square[4] = {{100, 20}, {140, 20}, {140, 60}, {100, 60}};
    // A border width of 0 leaves only the fill, so the clear border colour has no effect.
    draw->drawPolygon(square, 4, Color4F(1, 1, 0, 1), 0, Color4F(0, 0, 0, 0));
    scene->addChild(draw);
    Frame f = render(scene);
    EXPECT_TRUE(near(f.at(40, 45), 0, 255, 0));
    // Eight units from the centre is inside the radius of 10; the next probe, 13 units away, is
    // outside it.
    EXPECT_TRUE(near(f.at(40, 53), 0, 255, 0));
    EXPECT_TRUE(near(f.at(40, 58), 0, 0, 0));
    EXPECT_TRUE(near(f.at(120, 40), 255, 255, 0));
    EXPECT_TRUE(near(f.at(120, 65), 0, 0, 0));
}

TEST_F(OffscreenTest, ScissorLimitsDrawingAndNestedScissorsIntersect) {
    Scene* scene = Scene::create();
    // The outer rectangle spans x 40..120 and y 20..70, the inner one x 60..160 and y 0..90. Only
    // their common part, x 60..120 and y 20..70, may show the green layer, although that layer
    // fills the screen.
    ScissorNode* outer = ScissorNode::create(Rect(40, 20, 80, 50));
    ScissorNode* inner = ScissorNode::create(Rect(60, 0, 100, 90));
    inner->addChild(LayerColor::create(Color4B(0, 255, 0, 255), 160, 90));
    outer->addChild(inner);
    scene->addChild(outer);
    // Drawn after the scissored part: no scissor left over.
    scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255), 20, 20));
    Frame f = render(scene);
    EXPECT_TRUE(near(f.at(80, 45), 0, 255, 0));
    // The last pixel inside the top right corner of the common part.
    EXPECT_TRUE(near(f.at(119, 69), 0, 255, 0));
    EXPECT_TRUE(near(f.at(50, 45), 0, 0, 0));   // outside the inner rectangle
    EXPECT_TRUE(near(f.at(80, 75), 0, 0, 0));   // above the outer one
    EXPECT_TRUE(near(f.at(130, 45), 0, 0, 0));  // right of the outer one
    // This layer lies wholly outside the outer rectangle, so it appears only if both scissors were
    // popped.
    EXPECT_TRUE(near(f.at(10, 10), 0, 0, 255));
}

TEST_F(OffscreenTest, StencilMasksClipInsideOrOutside) {
    struct Case {
        // The mask covers x 40..80 and y 20..50, and the green child fills the screen. Whether a
        // pixel is green or black therefore depends on the stencil alone.
        bool inverted;
        int insideG, outsideG;
    } cases[] = {{false, 255, 0}, {true, 0, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inverted ? "inverted" : "plain");
        Scene* scene = Scene::create();
        LayerColor* mask = LayerColor::create(Color4B(255, 0, 0, 255), 40, 30);
        mask->setPosition(40, 20);
        StencilNode* clip = StencilNode::create(mask, 1.0f, c.inverted);
        clip->addChild(LayerColor::create(Color4B(0, 255, 0, 255), 160, 90));
        scene->addChild(clip);
        Frame f = render(scene);
        // The expected red is 0 in both cases, although the mask is a red layer: drawing it must
        // write the stencil and no colour.
        EXPECT_TRUE(near(f.at(60, 35), 0, c.insideG, 0));  // the mask itself never shows
        EXPECT_TRUE(near(f.at(10, 10), 0, c.outsideG, 0));
        EXPECT_TRUE(near(f.at(100, 70), 0, c.outsideG, 0));
    }
}

TEST_F(OffscreenTest, StencilAlphaThresholdUsesThePicturesAlpha) {
    // Left half opaque, right half clear.
    std::string picture = desktoptest::writePicture("half-clear.png", 16, 16, [](int x, int, unsigned char* p) {
        p[0] = p[1] = p[2] = 255;
        p[3] = x < 8 ? 255 : 0;
    });
    // The sprite's clear half is x 80..88. At a threshold of 0.5 its alpha of 0 falls short and
    // the child is cut there; at 1.0 it passes, so the whole rectangle of the picture acts as the
    // mask.
    struct Case {
        float threshold;
        int rightHalfG;
    } cases[] = {{0.5f, 0}, {1.0f, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        Scene* scene = Scene::create();
        Sprite* mask = Sprite::create(picture);
        ASSERT_NE(mask, nullptr);
        mask->setPosition(80, 45);  // covers x 72..88
        StencilNode* clip = StencilNode::create(mask, c.threshold, false);
        clip->addChild(LayerColor::create(Color4B(0, 255, 0, 255), 160, 90));
        scene->addChild(clip);
        Frame f = render(scene);
        EXPECT_TRUE(near(f.at(75, 45), 0, 255, 0));
        EXPECT_TRUE(near(f.at(85, 45), 0, c.rightHalfG, 0));
        // Outside the mask's rectangle nothing shows at either threshold, so a threshold of 1 does
        // not switch the clipping off.
        EXPECT_TRUE(near(f.at(60, 45), 0, 0, 0));
    }
}

TEST_F(OffscreenTest, CustomProgramTakesItsUniforms) {
    std::string picture = flatPicture("white.png", 255, 255, 255, 255);
    ShaderProgram* program = texturedProgram("TestLevel", kLevelFragment);
    // The program's own value serves the sprites that set none: the left sprite is drawn with it,
    // while the right one overrides it.
    program->setUniformFloat("u_level", 1.0f);
    Scene* scene = Scene::create();
    Sprite* full = Sprite::create(picture);
    Sprite* half = Sprite::create(picture);
    ASSERT_TRUE(full && half);
    full->setPosition(40, 45);
    half->setPosition(120, 45);
    full->setShaderProgram(program);
    half->setShaderProgram(program);
    half->getUniforms().setFloat("u_level", 0.5f);  // per-sprite value wins
    scene->addChild(full);
    scene->addChild(half);
    Frame f = render(scene);
    // Asked only after a frame has been rendered with the program.
    EXPECT_TRUE(program->isLinked());
    EXPECT_TRUE(near(f.at(40, 45), 255, 0, 0));
    EXPECT_TRUE(near(f.at(120, 45), 128, 0, 0));
}

TEST_F(OffscreenTest, BrokenProgramsFallBackToTheStandardOne) {
    std::string picture = flatPicture("yellow.png", 255, 255, 0, 255);
    struct Case {
        const char* name;
        const char* fragment;
        // Makes the test set u_level on a program whose fragment never declares it. That shader is
        // valid GLSL, so the missing uniform is the only reason for it to be turned down.
        bool setLevel;
    } cases[] = {
        {"does not compile", "void main() { gl_FragColor = nonsense; }", false},
        {"lacks a uniform the game sets", R"(
varying lowp vec4 v_fragmentColor;
void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }
)",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShaderProgram* program = texturedProgram(std::string("TestBroken-") + c.name, c.fragment);
        if (c.setLevel) program->setUniformFloat("u_level", 1.0f);
        Scene* scene = Scene::create();
        Sprite* sprite = Sprite::create(picture);
        ASSERT_NE(sprite, nullptr);
        sprite->setPosition(80, 45);
        sprite->setShaderProgram(program);
        scene->addChild(sprite);
        Frame f = render(scene);
        // A refused program must report that it is not linked and must not leave a hole in the
        // picture: the sprite appears yellow. The blue of the second shader would mean that it had
        // been used after all.
        EXPECT_FALSE(program->isLinked());
        EXPECT_TRUE(near(f.at(80, 45), 255, 255, 0));  // the picture as the standard program draws it
    }
}

TEST_F(OffscreenTest, AnimationColourBlendProgramCompilesAndAdds) {
    std::string picture = flatPicture("grey.png", 64, 64, 64, 255);
    ShaderProgram* program = texturedProgram("TestColorBlend", ssba::kColorBlendFragmentShader);
    // Selector 0 is the program's value; the sprite replaces it with 2 further down, so the
    // expected sum also depends on the per-sprite value being used.
    program->setUniformInt("u_selector", 0);
    program->setUniformFloat("u_alpha", 1.0f);
    Scene* scene = Scene::create();
    Sprite* sprite = Sprite::create(picture);
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(80, 45);
    sprite->setShaderProgram(program);
    // Additive blend of the vertex colour (red at full weight).
    sprite->getUniforms().setInt("u_selector", 2);
    V3F_C4B_T2F_Quad& quad = sprite->getQuad();
    // Written straight into the quad's vertices. All four corners get the same colour, so
    // interpolation gives the same value across the sprite.
    for (V3F_C4B_T2F* v : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) v->colors = Color4B(128, 0, 0, 255);
    scene->addChild(sprite);
    Frame f = render(scene);
    EXPECT_TRUE(program->isLinked());
    // Red is 64 from the picture plus 128 from the vertices, 192; green and blue get 0 added and
    // stay at 64.
    EXPECT_TRUE(near(f.at(80, 45), 192, 64, 64));
}

TEST_F(OffscreenTest, UpdatedPixelsAreUploadedAgain) {
    std::vector<unsigned char> red(8 * 8 * 4), green(8 * 8 * 4);
    // The vectors start out zeroed, so only the one colour channel and the alpha of each pixel
    // need setting.
    for (std::size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255;
        red[i + 3] = 255;
        green[i + 1] = 255;
        green[i + 3] = 255;
    }
    Texture2D* texture = Texture2D::createWithData(red.data(), 8, 8, "generated-square");
    ASSERT_NE(texture, nullptr);
    Scene* scene = Scene::create();
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setPosition(80, 45);
    scene->addChild(sprite);
    Frame before = render(scene);
    EXPECT_TRUE(near(before.at(80, 45), 255, 0, 0));
    // Changes the pixels of the texture the sprite already uses. The new buffer has the same 8x8
    // size with four bytes per pixel.
    ASSERT_TRUE(texture->updatePixels(green.data()));
    Frame after = renderFrame();
    EXPECT_TRUE(near(after.at(80, 45), 0, 255, 0));
    // The counter covers the last frame only: the changed pixels went up once, and the upload for
    // the first render is not included.
    EXPECT_EQ(app->renderer()->lastFrameStats().textureUploads, 1);
}

TEST_F(OffscreenTest, IdleTexturesAreDroppedAndComeBackWhenDrawnAgain) {
    std::string picture = twoTonePicture();
    // A small limit makes an undrawn texture count as idle after a few frames, so the test stays
    // short.
    app->renderer()->setTextureIdleFrames(5);
    Scene* scene = Scene::create();
    Sprite* sprite = Sprite::create(picture);
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(80, 45);
    scene->addChild(sprite);
    render(scene);
    // Hiding the sprite stops it from being drawn but keeps the sprite and its texture object.
    // What disappears is the renderer's resident copy.
    sprite->setVisible(false);
    // Far more frames than the limit of 5, so the check does not hang on the exact frame in which
    // the texture is dropped.
    app->runFrames(70);
    EXPECT_EQ(app->renderer()->lastFrameStats().residentTextures, 0);
    sprite->setVisible(true);
    Frame f = renderFrame();
    EXPECT_TRUE(near(f.at(80, 50), 0, 255, 0));
    // One upload in this frame proves that the texture had really gone and was restored without
    // the sprite being made again.
    EXPECT_EQ(app->renderer()->lastFrameStats().textureUploads, 1);
}

TEST_F(OffscreenTest, APreparedPictureIsUploadedAheadAndStaysWhileItIsPrepared) {
    std::string picture = twoTonePicture();
    app->renderer()->setTextureIdleFrames(5);
    Scene* scene = Scene::create();
    Sprite* sprite = Sprite::create(picture);
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(80, 45);
    // Hidden before the first render, so drawing cannot upload the texture and the count below
    // starts from 0.
    sprite->setVisible(false);
    scene->addChild(sprite);
    render(scene);
    EXPECT_EQ(app->renderer()->lastFrameStats().residentTextures, 0);
    const Texture2D* texture = sprite->getTexture();
    // The result tells whether this call did the upload: true the first time, false while the
    // texture is already resident.
    EXPECT_TRUE(app->renderer()->prepareTexture(texture));  // uploaded now
    EXPECT_FALSE(app->renderer()->prepareTexture(texture));
    // Not drawn for 70 frames, but prepared in each: never dropped.
    for (int frame = 0; frame < 70; ++frame) {
        EXPECT_FALSE(app->renderer()->prepareTexture(texture)) << frame;
        app->runFrames(1);
    }
    EXPECT_EQ(app->renderer()->lastFrameStats().residentTextures, 1);
    sprite->setVisible(true);
    Frame f = renderFrame();
    EXPECT_TRUE(near(f.at(80, 50), 0, 255, 0));
    EXPECT_TRUE(near(f.at(80, 40), 0, 0, 255));
    // The first frame that shows the sprite uploads nothing, which is the point of preparing it
    // ahead.
    EXPECT_EQ(app->renderer()->lastFrameStats().textureUploads, 0);
}

TEST_F(OffscreenTest, WiderFrameCropsTheDesignAreaAndInputAgrees) {
    // 200x90 frame for a 160x90 design: scale 1.25, the design area is
    // 200x112.5 and loses 11.25 pixels at the top and at the bottom.
    open(200, 90);
    if (!app) return;
    GLView* view = Director::getInstance()->getOpenGLView();
    // NO_BORDER takes the larger of the two ratios, 200/160 = 1.25 and 90/90 = 1, so the frame is
    // filled and the surplus height is cut off.
    view->setDesignResolutionSize(160, 90, ResolutionPolicy::NO_BORDER);
    EXPECT_FLOAT_EQ(view->getScaleX(), 1.25f);
    Scene* scene = Scene::create();
    LayerColor* topLeft = LayerColor::create(Color4B(0, 255, 0, 255), 80, 45);
    topLeft->setPosition(0, 45);
    scene->addChild(topLeft);
    Frame f = render(scene);
    ASSERT_EQ(f.width, 200);
    // Design (0..80, 45..90) is frame x 0..100, y 45..101 (cut at 90).
    EXPECT_TRUE(near(f.at(50, 60), 0, 255, 0));
    EXPECT_TRUE(near(f.at(99, 89), 0, 255, 0));
    EXPECT_TRUE(near(f.at(102, 60), 0, 0, 0));
    // The layer's lower edge, design y 45, lands at 45 * 1.25 - 11.25 = 45 in the frame, so y 43
    // is just below it.
    EXPECT_TRUE(near(f.at(50, 43), 0, 0, 0));
    // The frame's centre (window point 100, 45 from the top) is the design centre.
    Vec2 centre = app->windowToDesign(100, 45);
    EXPECT_NEAR(centre.x, 80.0f, 0.01f);
    EXPECT_NEAR(centre.y, 45.0f, 0.01f);
    Vec2 topLeftCorner = app->windowToDesign(0, 0);
    EXPECT_NEAR(topLeftCorner.x, 0.0f, 0.01f);
    // The window's top edge is frame y 90, and (90 + 11.25) / 1.25 = 81: the top nine design units
    // are cut off. Input has to undo the same shift as drawing, or touches would miss what is
    // seen.
    EXPECT_NEAR(topLeftCorner.y, 81.0f, 0.01f);
}

TEST_F(OffscreenTest, ScreenshotIsAnOpaquePngOfTheFrame) {
    std::string picture = twoTonePicture();
    render(layerAndSpriteScene(picture));
    std::string path = desktoptest::picturesDir() + "screenshot.png";
    ASSERT_TRUE(app->saveScreenshot(path));
    Image* image = Image::createWithImageFile(path);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->getWidth(), kWidth);
    ASSERT_EQ(image->getHeight(), kHeight);
    const std::vector<unsigned char>& data = image->getData();
    // Checked with ASSERT because the lines below index into the data.
    ASSERT_EQ(data.size(), static_cast<std::size_t>(kWidth * kHeight * 4));
    // Top-left pixel: the red layer; bottom-right: the clear colour.
    EXPECT_EQ(data[0], 255);
    EXPECT_EQ(data[1], 0);
    EXPECT_EQ(data[3], 255);
    std::size_t last = data.size() - 4;
    EXPECT_EQ(data[last], 0);
    // The clear colour must be saved with full alpha too, so the empty part of the picture does
    // not turn out transparent.
    EXPECT_EQ(data[last + 3], 255);
}

TEST(PngWriter, RefusesMismatchedSizesAndUnwritablePaths) {
    // Holds 64 bytes, exactly 4x4 pixels of four bytes. A 5x4 picture would need 80, so that call
    // must be refused rather than read past the end.
    std::vector<unsigned char> pixels(4 * 4 * 4, 200);
    EXPECT_FALSE(writePngFile(desktoptest::picturesDir() + "bad.png", pixels, 5, 4));
    EXPECT_FALSE(writePngFile(desktoptest::picturesDir() + "bad.png", pixels, 0, 0));
    EXPECT_FALSE(writePngFile("/nonexistent-folder/x.png", pixels, 4, 4));
    // The same buffer with its true size and a folder that exists succeeds, so the refusals above
    // come from the arguments that differ.
    EXPECT_TRUE(writePngFile(desktoptest::picturesDir() + "good.png", pixels, 4, 4));
}

namespace {

// Hands the renderer one call with many quads: all tiny and clear except the
// first (red, left) and the last (green, right).
class ManyQuadsNode : public Node {
public:
    ENGINE_CREATE_FUNC(ManyQuadsNode)
    int count = 0;
    void draw(Renderer& renderer, const AffineTransform& world) override {
        std::vector<V3F_C4B_T2F_Quad> quads(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            // The first quad spans x 10..30, the last one x 120..140, both y 30..50. The fillers
            // are one unit wide at (120, 30), inside the last quad's area, so it covers them when
            // drawn in order.
            float x = i == 0 ? 10.0f : 120.0f, size = (i == 0 || i == count - 1) ? 20.0f : 1.0f;
            // The fillers are nearly clear (wholly clear ones would be left out)
            // and lie under the last quad.
            Color4B c = i == 0 ? Color4B(255, 0, 0, 255) : i == count - 1 ? Color4B(0, 255, 0, 255) : Color4B(0, 0, 0, 1);
            V3F_C4B_T2F_Quad& q = quads[static_cast<std::size_t>(i)];
            q.bl.vertices = Vertex3F(x, 30);
            q.br.vertices = Vertex3F(x + size, 30);
            q.tl.vertices = Vertex3F(x, 30 + size);
            q.tr.vertices = Vertex3F(x + size, 30 + size);
            for (V3F_C4B_T2F* v : {&q.bl, &q.br, &q.tl, &q.tr}) v->colors = c;
        }
        // All the quads go over in a single call without a texture or a program of their own, so
        // any splitting is up to the renderer.
        renderer.drawQuads(nullptr, quads.data(), count, world, BlendFunc::alphaPremultiplied(), nullptr, Uniforms());
    }
};

}  // namespace

TEST_F(OffscreenTest, OneCallWithMoreQuadsThanOneDrawTakesIsDrawnWhole) {
    Scene* scene = Scene::create();
    ManyQuadsNode* node = ManyQuadsNode::create();
    // 16-bit indices address 65536 vertices, which is 16384 quads of four. 40000 quads therefore
    // need at least three draws: two full ones and 7232 quads left over.
    node->count = 40000;  // more than 16-bit indices reach in one draw
    scene->addChild(node);
    Frame f = render(scene);
    EXPECT_TRUE(near(f.at(20, 40), 255, 0, 0));
    // The last quad belongs to the final draw, so its colour shows that the remainder was not
    // dropped.
    EXPECT_TRUE(near(f.at(130, 40), 0, 255, 0));
    EXPECT_GE(app->renderer()->lastFrameStats().drawCalls, 3);
    EXPECT_EQ(app->renderer()->lastFrameStats().quads, 40000);
}
