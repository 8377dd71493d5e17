#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "engine/platform/Texture2D.h"
#include "engine/render/RecordingRenderer.h"
#include "engine/text/GlyphBlend.h"
#include "engine/text/LabelTTF.h"

using namespace engine;

namespace {

const char* kFont = "fonts/TT_RodinNTLG-EB.ttf";

class LabelTTFTest : public ::testing::Test {
protected:
    void SetUp() override { FontFace::setUseFakeFaces(true); }
    void TearDown() override {
        FontFace::setUseFakeFaces(false);
        AutoreleasePool::getInstance()->clear();
    }
};

bool fileExists(const char* path) { return std::ifstream(path).good(); }

// A label that styles itself in its initialiser, as the game's own label does.
class StyledLabel : public LabelTTF {
public:
    static StyledLabel* create(const std::string& text, float size) {
        auto* l = new StyledLabel();
        if (l->LabelTTF::initWithString(text, kFont, size)) {
            l->autorelease();
            return l;
        }
        delete l;
        return nullptr;
    }
    bool initWithString(const std::string& text, const std::string& font, float size, const Size& dims,
                        TextHAlignment h, TextVAlignment v) override {
        if (!LabelTTF::initWithString(text, font, size, dims, h, v)) return false;
        setColor(Color3B::white());
        enableStroke(Color3B::black(), 2.0f);
        return true;
    }
};

}  // namespace

TEST_F(LabelTTFTest, SizesToTheTextOrWrapsAtTheGivenWidth) {
    struct Case {
        const char* text;
        Size dims;
        Size expected;
    };
    const Case cases[] = {
        {"あいう", {0, 0}, {60, 25}},
        {"ab", {0, 0}, {20, 25}},
        {"あいうえ", {40, 0}, {40, 50}},
        {"あ\nい", {0, 0}, {20, 50}},
        {"あ", {100, 80}, {100, 80}},
        {"", {0, 0}, {0, 0}},
        {"", {100, 80}, {0, 0}},
    };
    for (const Case& c : cases) {
        LabelTTF* label = LabelTTF::create(c.text, kFont, 20, c.dims, TextHAlignment::LEFT);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getContentSize(), c.expected) << c.text;
    }
    LabelTTF* label = LabelTTF::create("x", kFont, 20);
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(LabelTTF::create("x", kFont, 0), nullptr);
}

TEST_F(LabelTTFTest, SettersLayOutAgain) {
    LabelTTF* label = LabelTTF::create("あ", kFont, 20);
    label->setString("あいうえ");
    EXPECT_EQ(label->getContentSize(), Size(80, 25));
    label->setDimensions(Size(40, 0));
    EXPECT_EQ(label->getContentSize(), Size(40, 50));
    label->setFontSize(10);
    EXPECT_EQ(label->getContentSize(), Size(40, 12.5f));
    label->setHorizontalAlignment(TextHAlignment::RIGHT);
    EXPECT_FLOAT_EQ(label->getLayout().lines[0].x, 0);
    label->setString("ab");
    EXPECT_FLOAT_EQ(label->getLayout().lines[0].x, 30);
    label->setString("");
    EXPECT_EQ(label->getContentSize(), Size(0, 0));
    EXPECT_EQ(label->getTexture(), nullptr);
}

TEST_F(LabelTTFTest, OutlineAndShadowLeaveTheContentSizeAlone) {
    LabelTTF* label = LabelTTF::create("あい", kFont, 20);
    Texture2D* plain = label->getTexture();
    ASSERT_NE(plain, nullptr);
    int plainW = plain->getPixelsWide();
    label->enableStroke(Color3B::black(), 2);
    label->enableShadow(Size(5, -5), 255, 0);
    EXPECT_EQ(label->getContentSize(), Size(40, 25));
    Texture2D* styled = label->getTexture();
    ASSERT_NE(styled, nullptr);
    EXPECT_EQ(styled->getPixelsWide(), plainW + 2 * 2 + 5);  // 2 more px of outline each side, shadow right
    Rect r = label->getTextureRectInNode();
    EXPECT_FLOAT_EQ(r.getMinX(), -3);
    EXPECT_FLOAT_EQ(r.getMaxY(), 25 + 3);
    EXPECT_FLOAT_EQ(r.getMinY(), -3 - 5);
    EXPECT_FLOAT_EQ(label->getShadowOpacity(), 1.0f);  // 255 read on the byte scale
}

TEST_F(LabelTTFTest, DrawsOneTexturedQuadAndNothingWhenEmpty) {
    RecordingRenderer renderer;
    LabelTTF* label = LabelTTF::create("ab", kFont, 20);
    label->setOpacity(128);
    label->setPosition(100, 100);  // anchor in the middle: box from (90, 87.5)
    label->visit(renderer, AffineTransform::identity());
    auto draws = renderer.drawCommands();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].count, 1);
    EXPECT_NE(draws[0].textureKey.find("label:"), std::string::npos);
    ASSERT_EQ(draws[0].positions.size(), 4u);
    EXPECT_FLOAT_EQ(draws[0].positions[0].x, 90 - 1);  // 1 px margin around the box
    EXPECT_FLOAT_EQ(draws[0].positions[0].y, 87.5f - 1);
    EXPECT_EQ(draws[0].colors[0].a, 128);
    EXPECT_EQ(draws[0].colors[0].r, 128);  // premultiplied

    renderer.clear();
    label->setString("");
    label->visit(renderer, AffineTransform::identity());
    EXPECT_TRUE(renderer.drawCommands().empty());
}

TEST_F(LabelTTFTest, SubclassInitialiserRunsForEveryCreation) {
    StyledLabel* label = StyledLabel::create("★5", 20);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isStrokeEnabled());
    EXPECT_FLOAT_EQ(label->getStrokeSize(), 2);
    EXPECT_EQ(label->getContentSize(), Size(30, 25));
    EXPECT_NE(label->describeSelf().find("★5"), std::string::npos);
}

TEST_F(LabelTTFTest, MissingFontFallsBackToTheSystemFont) {
    FontFace::setUseFakeFaces(false);
    auto face = FontFace::find("fonts/NoSuchFont.ttf");
    ASSERT_TRUE(face);
    if (fileExists(FontFace::kFallbackFontPath)) {
        EXPECT_FALSE(face->isFake());
        EXPECT_EQ(face->getPath(), FontFace::kFallbackFontPath);
    } else {
        EXPECT_TRUE(face->isFake());
    }
    EXPECT_TRUE(FontFace::find("fake:anything")->isFake());
}

TEST(LabelTTFRealFontTest, JapaneseGlyphsRenderWithTheIpaFont) {
    if (!fileExists(FontFace::kFallbackFontPath)) GTEST_SKIP() << "IPA font not installed";
    auto face = FontFace::loadFile(FontFace::kFallbackFontPath);
    ASSERT_TRUE(face);
    for (char32_t c : std::u32string(U"あア漢★〜×↓！？A")) EXPECT_TRUE(face->hasGlyph(c)) << static_cast<unsigned>(c);
    const FontMetrics& m = face->metrics(24);
    EXPECT_GT(m.lineHeight(), 20.0f);
    EXPECT_GT(m.advance(U'あ'), 20.0f);
    EXPECT_LT(m.advance(U'i'), m.advance(U'あ'));
    const GlyphBitmap* fill = face->glyph(U'漢', 24, 0);
    ASSERT_NE(fill, nullptr);
    int fillW = fill->width;
    const GlyphBitmap* outline = face->glyph(U'漢', 24, 2);
    ASSERT_NE(outline, nullptr);
    EXPECT_GE(outline->width, fillW + 3);
    EXPECT_EQ(face->glyph(U' ', 24, 0), nullptr);
    std::size_t cached = face->cachedGlyphCount();
    face->glyph(U'漢', 24, 0);
    EXPECT_EQ(face->cachedGlyphCount(), cached);

    LabelTTF* label = LabelTTF::create("ロボ★バトル", "fonts/NoSuchFont.ttf", 24);
    ASSERT_NE(label, nullptr);
    EXPECT_GT(label->getContentSize().width, 100.0f);
    EXPECT_GT(label->getContentSize().height, 20.0f);
    label->enableStroke(Color3B::black(), 2);
    Texture2D* texture = label->getTexture();
    ASSERT_NE(texture, nullptr);
    int inked = 0;
    const auto& px = texture->getPixels();
    for (std::size_t i = 3; i < px.size(); i += 4) inked += px[i] > 0;
    EXPECT_GT(inked, 100);
    AutoreleasePool::getInstance()->clear();
}

// A label's glyphs are laid over its pixels in whole numbers where the float
// form would give the same bytes: every colour, coverage and pixel below.
TEST(GlyphBlendTest, WholeNumberOverGivesTheFloatFormsBytes) {
    long differing = 0;
    for (int coverage = 1; coverage < 256; ++coverage) {
        const float a = coverage / 255.0f;
        for (int colour = 0; colour < 256; ++colour)
            for (int below = 0; below < 256; ++below) {
                const unsigned char wanted =
                    static_cast<unsigned char>(std::lround(colour * a + below * (1.0f - a)));
                differing += glyphblend::over(colour, coverage, below) != wanted;
                differing += glyphblend::overScaled(colour, a, below) != wanted;
            }
    }
    EXPECT_EQ(differing, 0);
    // A scaled coverage (a shadow's opacity) rounds as std::lround does.
    for (float scale : {0.25f, 0.5f, 0.7f})
        for (int coverage = 1; coverage < 256; coverage += 7)
            for (int below = 0; below < 256; below += 5) {
                const float a = coverage / 255.0f * scale;
                EXPECT_EQ(glyphblend::overScaled(0, a, below),
                          static_cast<unsigned char>(std::lround(below * (1.0f - a))));
            }
}
