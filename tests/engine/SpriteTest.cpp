/*
 * Checks sprites from creation to the draw commands they submit, using tiny PNG files written to a
 * temporary folder for each test. Texture rectangles, flips, colours and sprite frames are checked
 * on the sprite's quad, while drawing is checked by visiting nodes with a recording renderer and
 * reading back its commands. File lookup, the autorelease pool and the texture and frame caches
 * are shared by the whole process, so the fixture points file lookup at its folder before each
 * test and empties the others afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "engine/platform/Texture2D.h"
#include "engine/platform/TextureCache.h"
#include "engine/render/RecordingRenderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteBatchNode.h"
#include "engine/sprite/SpriteFrame.h"

using namespace engine;
using testsupport::TempDir;
using testsupport::writeSolidPng;

namespace {

// Compares both coordinates with a small tolerance, since they come from floating-point divisions.
bool near(const Tex2F& t, float u, float v) { return std::abs(t.u - u) < 1e-6f && std::abs(t.v - v) < 1e-6f; }

class SpriteTest : public ::testing::Test {
protected:
    // The images are 4x2 and 4x4 pixels, so one pixel is exactly 0.25 of the width and the
    // expected texture coordinates are short, exact fractions.
    void SetUp() override {
        ASSERT_FALSE(tmp.path().empty());
        FileUtils::getInstance()->setPackageRoot(tmp / "pkg");
        FileUtils::getInstance()->setSearchPaths({"res"});
        ASSERT_TRUE(writeSolidPng(tmp / "pkg/res/atlas.png", 4, 2, 255, 255, 255, 255));
        ASSERT_TRUE(writeSolidPng(tmp / "pkg/res/square.png", 4, 4));
    }
    // Draining the pool first destroys the autoreleased sprites and frames that may still refer to
    // textures. The caches outlive the fixture, so entries left in them would be found by the next
    // test under the same file names.
    void TearDown() override {
        AutoreleasePool::getInstance()->clear();
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        TextureCache::getInstance()->removeAllTextures();
    }

    testsupport::FileUtilsGuard guard;
    TempDir tmp;
};

TEST_F(SpriteTest, FromFileUsesTheWholeTextureAndStandardDrawingState) {
    // A missing file or a null texture gives a null sprite, not an empty one.
    EXPECT_EQ(Sprite::create("missing.png"), nullptr);
    EXPECT_EQ(Sprite::create("missing.png", Rect(0, 0, 1, 1)), nullptr);
    EXPECT_EQ(Sprite::createWithTexture(nullptr), nullptr);

    Sprite* sprite = Sprite::create("atlas.png");
    ASSERT_NE(sprite, nullptr);
    // The cache finds the texture under the name that was asked for, while describeSelf() below
    // reports the full path.
    EXPECT_EQ(sprite->getTexture(), TextureCache::getInstance()->textureForKey("atlas.png"));
    EXPECT_EQ(sprite->getTextureRect(), Rect(0, 0, 4, 2));
    EXPECT_EQ(sprite->getContentSize(), Size(4, 2));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::alphaPremultiplied());
    ASSERT_NE(sprite->getShaderProgram(), nullptr);
    EXPECT_EQ(sprite->getShaderProgram()->getName(), "PositionTextureColor");
    // The / operator binds tighter than +, so the path is joined before the text around it is
    // added.
    EXPECT_EQ(sprite->describeSelf(), "texture=" + tmp / "pkg/res/atlas.png" + " rect=(0,0,4,2)");

    // Same file, same texture.
    Sprite* second = Sprite::create("atlas.png");
    EXPECT_EQ(second->getTexture(), sprite->getTexture());
}

TEST_F(SpriteTest, TextureRectSetsSizeCornersAndTextureCoordinates) {
    Sprite* sprite = Sprite::create("atlas.png", Rect(1, 0, 2, 1));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(2, 1));
    // This is a reference to the sprite's own quad, so the checks below see each later change
    // without fetching it again.
    const V3F_C4B_T2F_Quad& q = sprite->getQuad();
    EXPECT_EQ(q.bl.vertices.toVec2(), Vec2(0, 0));
    EXPECT_EQ(q.tr.vertices.toVec2(), Vec2(2, 1));
    // The rect covers pixels 1 to 3 of 4 across and 0 to 1 of 2 down, hence u from 0.25 to 0.75
    // and v from 0 to 0.5. Since v grows downwards in the image, the bottom corners have the
    // larger v.
    EXPECT_TRUE(near(q.bl.texCoords, 0.25f, 0.5f));
    EXPECT_TRUE(near(q.br.texCoords, 0.75f, 0.5f));
    EXPECT_TRUE(near(q.tl.texCoords, 0.25f, 0.0f));
    EXPECT_TRUE(near(q.tr.texCoords, 0.75f, 0.0f));

    struct FlipCase {
        bool x, y;
        float blU, blV, trU, trV;
    };
    // Flipping only swaps texture coordinates between corners: x exchanges 0.25 and 0.75 in u, y
    // exchanges 0.0 and 0.5 in v. Each case sets both flags, so none depends on the one before it.
    const FlipCase cases[] = {{false, false, 0.25f, 0.5f, 0.75f, 0.0f},
                              {true, false, 0.75f, 0.5f, 0.25f, 0.0f},
                              {false, true, 0.25f, 0.0f, 0.75f, 0.5f},
                              {true, true, 0.75f, 0.0f, 0.25f, 0.5f}};
    for (const FlipCase& c : cases) {
        sprite->setFlipX(c.x);
        sprite->setFlipY(c.y);
        EXPECT_EQ(sprite->isFlipX(), c.x);
        EXPECT_TRUE(near(q.bl.texCoords, c.blU, c.blV)) << c.x << c.y;
        EXPECT_TRUE(near(q.tr.texCoords, c.trU, c.trV)) << c.x << c.y;
        EXPECT_EQ(q.bl.vertices.toVec2(), Vec2(0, 0));  // corners stay put
    }

    // Both flips are still on from the last case; the size and the corners follow the new rect all
    // the same.
    sprite->setTextureRect(Rect(0, 1, 4, 1));
    EXPECT_EQ(sprite->getContentSize(), Size(4, 1));
    EXPECT_EQ(q.tr.vertices.toVec2(), Vec2(4, 1));
}

TEST_F(SpriteTest, ColourAndOpacityArePremultipliedForPremultipliedTextures) {
    Sprite* sprite = Sprite::create("atlas.png");
    sprite->setColor(Color3B(200, 100, 50));
    sprite->setOpacity(128);
    for (const V3F_C4B_T2F* v : {&sprite->getQuad().bl, &sprite->getQuad().br, &sprite->getQuad().tl,
                                 &sprite->getQuad().tr}) {
        // Textures loaded from PNG files count as premultiplied, so each colour channel is scaled
        // by the opacity: 200 * 128 / 255 is about 100.4 and becomes 100, and likewise 100 becomes
        // 50 and 50 becomes 25.
        EXPECT_EQ(v->colors, Color4B(100, 50, 25, 128));
    }

    // Four pixels of four bytes each. The final false below marks the data as not premultiplied,
    // which changes both the default blend function and the vertex colours.
    std::vector<unsigned char> pixels(4 * 4, 255);
    Texture2D* straight = Texture2D::createWithData(pixels.data(), 2, 2, "straight", false);
    Sprite* plain = Sprite::createWithTexture(straight);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getBlendFunc(), BlendFunc::alphaNonPremultiplied());
    plain->setColor(Color3B(200, 100, 50));
    plain->setOpacity(128);
    // The colour stays as set and only alpha carries the opacity; the blend function does the
    // multiplication when drawing.
    EXPECT_EQ(plain->getQuad().tr.colors, Color4B(200, 100, 50, 128));

    // An explicit blend function survives a texture change.
    plain->setBlendFunc(BlendFunc::additive());
    // The new texture is premultiplied while the old one was not, so a blend function derived from
    // the texture would change here.
    plain->setTexture(sprite->getTexture());
    EXPECT_EQ(plain->getBlendFunc(), BlendFunc::additive());
}

TEST_F(SpriteTest, DrawSubmitsTheQuadInWorldSpaceWithItsState) {
    auto* program = ShaderProgram::create("ColorBlend", "void main(){}", "uniform int u_selector; void main(){}");
    Sprite* sprite = Sprite::create("atlas.png");
    sprite->setPosition(100, 50);
    sprite->setShaderProgram(program);
    sprite->getUniforms().setInt("u_selector", 2);
    sprite->setBlendFunc({blend::SRC_ALPHA, blend::ONE});
    // Corner edits as an animation player makes them.
    sprite->getQuad().tl.vertices = Vertex3F(-1, 3);
    sprite->getQuad().br.colors = Color4B(1, 2, 3, 4);

    RecordingRenderer renderer;
    sprite->visit(renderer, AffineTransform::identity());
    auto draws = renderer.drawCommands();
    ASSERT_EQ(draws.size(), 1u);
    const RecordedCommand& c = draws[0];
    EXPECT_EQ(c.textureKey, tmp / "pkg/res/atlas.png");
    EXPECT_EQ(c.program, "ColorBlend");
    EXPECT_EQ(c.uniforms.ints.at("u_selector"), 2);
    EXPECT_EQ(c.blend, (BlendFunc{blend::SRC_ALPHA, blend::ONE}));
    ASSERT_EQ(c.positions.size(), 4u);  // bl, br, tl, tr
    // The 4x2 sprite is anchored at its centre, so its local origin lands at (100 - 2, 50 - 1) =
    // (98, 49), and each corner is its local position plus that. The edited top-left corner (-1,
    // 3) therefore ends up at (97, 52).
    EXPECT_EQ(c.positions[0], Vec2(98, 49));
    EXPECT_EQ(c.positions[1], Vec2(102, 49));
    EXPECT_EQ(c.positions[2], Vec2(97, 52));
    EXPECT_EQ(c.positions[3], Vec2(102, 51));
    EXPECT_EQ(c.colors[1], Color4B(1, 2, 3, 4));
    // The colour edit touched one vertex; the others keep the default opaque white.
    EXPECT_EQ(c.colors[0], Color4B(255, 255, 255, 255));

    // A sprite without texture draws nothing; hidden sprites neither.
    RecordingRenderer empty;
    // One renderer takes both visits, so a command from either sprite would make the final check
    // fail.
    Sprite::create()->visit(empty, AffineTransform::identity());
    sprite->setVisible(false);
    sprite->visit(empty, AffineTransform::identity());
    EXPECT_TRUE(empty.drawCommands().empty());
}

// Loads its image in init(), so that create() without arguments gives a sprite with something to
// draw.
class CountingSprite : public Sprite {
public:
    ENGINE_CREATE_FUNC(CountingSprite)
    bool init() override { return initWithFile("atlas.png"); }
    void draw(Renderer& renderer, const AffineTransform& world) override {
        // The count shows that visit() reached the override, and the command recorded by the base
        // call shows that drawing still happened.
        ++draws;
        Sprite::draw(renderer, world);
    }
    int draws = 0;
};

TEST_F(SpriteTest, SubclassesOverrideDraw) {
    CountingSprite* sprite = CountingSprite::create();
    ASSERT_NE(sprite, nullptr);
    RecordingRenderer renderer;
    sprite->visit(renderer, AffineTransform::identity());
    EXPECT_EQ(sprite->draws, 1);
    EXPECT_EQ(renderer.drawCommands().size(), 1u);
}

TEST_F(SpriteTest, FramesCarryRotationAndTrimOffset) {
    Texture2D* square = TextureCache::getInstance()->addImage("square.png");
    ASSERT_NE(square, nullptr);
    // 3x2 picture stored turned in the atlas at the top-left (2 wide, 3 high).
    SpriteFrame* turned = SpriteFrame::createWithTexture(square, Rect(0, 0, 3, 2), true, Vec2(), Size(3, 2));
    Sprite* sprite = Sprite::createWithSpriteFrame(turned);
    ASSERT_NE(sprite, nullptr);
    // The frame's rect gives the upright size, 3x2, although the atlas region is 2 wide and 3
    // high. The content size stays upright and only the texture coordinates turn.
    EXPECT_TRUE(sprite->isTextureRectRotated());
    EXPECT_EQ(sprite->getContentSize(), Size(3, 2));
    const V3F_C4B_T2F_Quad& q = sprite->getQuad();
    // The region spans u 0 to 0.5 and v 0 to 0.75. Going from left to right along the picture's
    // bottom edge moves down the atlas, so v changes while u stays 0; the picture's top edge lies
    // along u = 0.5.
    EXPECT_TRUE(near(q.bl.texCoords, 0.0f, 0.0f));
    EXPECT_TRUE(near(q.br.texCoords, 0.0f, 0.75f));
    EXPECT_TRUE(near(q.tl.texCoords, 0.5f, 0.0f));
    EXPECT_TRUE(near(q.tr.texCoords, 0.5f, 0.75f));
    EXPECT_TRUE(sprite->isFrameDisplayed(turned));

    // Trimmed 2x2 piece of a 4x4 picture, its centre 1 point right of the middle.
    SpriteFrame* trimmed = SpriteFrame::create("square.png", Rect(2, 2, 2, 2), false, Vec2(1, 0), Size(4, 4));
    SpriteFrameCache::getInstance()->addSpriteFrame(trimmed, "unit_001.png");
    Sprite* t = Sprite::createWithSpriteFrameName("unit_001.png");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getContentSize(), Size(4, 4));
    // The offset is the margin that centres the piece plus the frame's own shift: (4 - 2) / 2 + 1
    // = 2 across and (4 - 2) / 2 + 0 = 1 up. The content size remains that of the untrimmed
    // picture.
    EXPECT_EQ(t->getOffsetPosition(), Vec2(2, 1));
    EXPECT_EQ(t->getQuad().bl.vertices.toVec2(), Vec2(2, 1));
    t->setFlipX(true);
    // A flip mirrors the shift as well, giving 1 - 1 = 0, so the piece stays in its place within
    // the mirrored picture.
    EXPECT_EQ(t->getOffsetPosition(), Vec2(0, 1));

    EXPECT_EQ(Sprite::createWithSpriteFrameName("unknown"), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrame(SpriteFrame::create("missing.png", Rect(0, 0, 1, 1))), nullptr);
    SpriteFrameCache::getInstance()->removeSpriteFrameByName("unit_001.png");
    EXPECT_EQ(SpriteFrameCache::getInstance()->spriteFrameByName("unit_001.png"), nullptr);
}

TEST_F(SpriteTest, BatchNodeDrawsItsSpritesInChildOrder) {
    EXPECT_EQ(SpriteBatchNode::create("missing.png", 29), nullptr);
    SpriteBatchNode* batch = SpriteBatchNode::create("atlas.png", 29);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getCapacity(), 29u);
    Texture2D* texture = batch->getTexture();
    ASSERT_NE(texture, nullptr);
    Sprite* back = Sprite::createWithTexture(texture, Rect(0, 0, 1, 1));
    Sprite* front = Sprite::createWithTexture(texture, Rect(1, 0, 2, 2));
    Sprite* middle = Sprite::createWithTexture(texture, Rect(3, 0, 1, 2));
    // The sprites are added out of order on purpose: the z values 0, 1, 2 must decide the drawing
    // order, not the order of these calls.
    batch->addChild(front, 2);
    batch->addChild(back, 0);
    batch->addChild(middle, 1);
    EXPECT_EQ(batch->describeSelf(), "texture=" + tmp / "pkg/res/atlas.png");

    RecordingRenderer renderer;
    batch->visit(renderer, AffineTransform::identity());
    auto draws = renderer.drawCommands();
    ASSERT_EQ(draws.size(), 3u);
    std::vector<float> widths;
    for (const RecordedCommand& c : draws) {
        EXPECT_EQ(c.texture, texture);
        // Positions are stored as bl, br, tl, tr, so the difference between the first two is the
        // drawn width.
        widths.push_back(c.positions[1].x - c.positions[0].x);
    }
    EXPECT_EQ(widths, (std::vector<float>{1, 1, 2}));
    // The back and middle sprites are both 1 wide, so widths alone cannot tell them apart. The
    // height can, as the back one is only 1 high.
    EXPECT_EQ(draws[1].positions[3].y - draws[1].positions[1].y, 2.0f);  // middle one is 2 high
}

TEST_F(SpriteTest, TexturesInUseSurviveRemoveUnusedTextures) {
    // Shared objects made on first use (program registry, director parts) exist before counting.
    Sprite::create();
    // The pool must be empty before counting, or objects still waiting in it would be included in
    // the baseline.
    AutoreleasePool::getInstance()->clear();
    std::size_t before = Ref::liveCount();
    {
        Sprite* sprite = Sprite::create("atlas.png");
        // Without this reference, clearing the pool on the next line would destroy the sprite and
        // leave its texture unused.
        sprite->retain();
        AutoreleasePool::getInstance()->clear();
        TextureCache::getInstance()->removeUnusedTextures();
        EXPECT_EQ(TextureCache::getInstance()->textureForKey("atlas.png"), sprite->getTexture());
        // Destroys the sprite, after which only the cache holds the texture and the next call may
        // drop it.
        sprite->release();
    }
    TextureCache::getInstance()->removeUnusedTextures();
    EXPECT_EQ(TextureCache::getInstance()->textureForKey("atlas.png"), nullptr);
    // The count returns to the baseline only if neither the sprite nor the texture was leaked.
    EXPECT_EQ(Ref::liveCount(), before);
}

}  // namespace
