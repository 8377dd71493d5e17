/*
 * Checks labels by their numbers and bytes: layout sizes, texture margins, recorded draw commands,
 * glyph blending and the sharing of one texture among labels that look alike. Most label tests run
 * on fake font faces, switched on in SetUp, whose simple metrics let sizes be worked out by hand;
 * the checks on the real font depend on its being installed. Look holds the inputs of a label and
 * builds it, and the picture tests compare shared textures with the bytes it gives for a label of
 * its own. Labels wait in an autorelease pool, so tests that count pictures or references clear it
 * first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/Texture2D.h"
#include "engine/render/RecordingRenderer.h"
#include "engine/text/GlyphBlend.h"
#include "engine/text/LabelTTF.h"

using namespace engine;

namespace {

const char* kFont = "fonts/TT_RodinNTLG-EB.ttf";

// The fake-face switch is global and has to be put back for later tests. Clearing the pool frees
// the labels a test made but did not retain.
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
    // The call names LabelTTF because the override below hides the shorter overload. That overload
    // is expected to come back to the virtual six-argument form, which is how the styling gets
    // applied. A failed label is not yet in the pool, so it is deleted here.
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
    // At size 20 the fake face advances 20 for a kana and 10 for an ASCII letter, and a line is 25
    // tall. Four kana in a width of 40 therefore wrap to two lines, 50 together. A dimension of 0
    // fits the text, a given one is taken as it is, and empty text is 0 by 0 whatever the box.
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
    // At size 10 the four kana are 40 wide and fit on one line, whose height halves to 12.5.
    label->setFontSize(10);
    EXPECT_EQ(label->getContentSize(), Size(40, 12.5f));
    label->setHorizontalAlignment(TextHAlignment::RIGHT);
    // The line fills the width, so right alignment has nothing to shift. "ab" is 10 wide at this
    // size and starts at 40 - 10 = 30.
    EXPECT_FLOAT_EQ(label->getLayout().lines[0].x, 0);
    label->setString("ab");
    EXPECT_FLOAT_EQ(label->getLayout().lines[0].x, 30);
    label->setString("");
    // Empty text wins over the width of 40 that is still set, and leaves no texture.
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
    // 1 px of margin and 2 of outline give 3 on each side. The shadow goes 5 right and 5 down, so
    // it adds to the right and the bottom alone: -3 - 5 = -8.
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
    // White at opacity 128 gives 255 * 128 / 255 = 128 in red as well as in alpha.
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
    // The star is 20 wide and the digit 10; the stroke of 2 adds nothing to the content size.
    EXPECT_EQ(label->getContentSize(), Size(30, 25));
    EXPECT_NE(label->describeSelf().find("★5"), std::string::npos);
}

TEST_F(LabelTTFTest, MissingFontFallsBackToTheSystemFont) {
    // A real lookup is wanted here, so the switch from SetUp is turned off again. What find gives
    // then depends on the machine: the fallback file if it is there, a fake face if not.
    FontFace::setUseFakeFaces(false);
    auto face = FontFace::find("fonts/NoSuchFont.ttf");
    ASSERT_TRUE(face);
    if (fileExists(FontFace::kFallbackFontPath)) {
        EXPECT_FALSE(face->isFake());
        EXPECT_EQ(face->getPath(), FontFace::kFallbackFontPath);
    } else {
        EXPECT_TRUE(face->isFake());
    }
    // The fake: prefix gives a fake face even with the switch off.
    EXPECT_TRUE(FontFace::find("fake:anything")->isFake());
}

// Runs without the fixture, so nothing turns fake faces on and the pool has to be cleared by hand
// at the end.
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
    // A space has nothing to draw, so null is a normal answer here and not a failure.
    EXPECT_EQ(face->glyph(U' ', 24, 0), nullptr);
    std::size_t cached = face->cachedGlyphCount();
    face->glyph(U'漢', 24, 0);
    // The same glyph, size and outline asked for again must come from the cache and add no entry.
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
    // Starts at 3 and steps by 4 to read the alpha byte of each pixel; the comparison adds 1 or 0.
    for (std::size_t i = 3; i < px.size(); i += 4) inked += px[i] > 0;
    EXPECT_GT(inked, 100);
    AutoreleasePool::getInstance()->clear();
}

// A label's glyphs are laid over its pixels in whole numbers where the float
// form would give the same bytes: every colour, coverage and pixel below.
TEST(GlyphBlendTest, WholeNumberOverGivesTheFloatFormsBytes) {
    // Differences are counted and checked once at the end, since the loops pass 255 * 256 * 256 =
    // 16711680 combinations.
    long differing = 0;
    for (int coverage = 1; coverage < 256; ++coverage) {
        const float a = coverage / 255.0f;
        for (int colour = 0; colour < 256; ++colour)
            for (int below = 0; below < 256; ++below) {
                // The reference both forms have to hit. With coverage 51, a is 0.2, so colour 255
                // over 0 gives 51, and over 255 it stays 255.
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

// ---- shared pictures ----

namespace {

// Every input of a label's picture, and a label built with it.
struct Look {
    std::string text = "800";
    float size = 20;
    Size dimensions;
    TextHAlignment h = TextHAlignment::CENTER;
    TextVAlignment v = TextVAlignment::TOP;
    float stroke = 2;
    Color3B strokeColour = Color3B::black();
    bool shadow = true;
    Size shadowOffset = Size(2, -2);
    float shadowOpacity = 0.5f;
    Color3B fill = Color3B::white();

    LabelTTF* make() const {
        LabelTTF* label = LabelTTF::create(text, kFont, size, dimensions, h, v);
        if (!label) return nullptr;
        // A stroke of 0 stands for no outline, so enableStroke is not called at all.
        if (stroke > 0) label->enableStroke(strokeColour, stroke);
        if (shadow) label->enableShadow(shadowOffset, shadowOpacity, 0);
        label->setFontFillColor(fill);
        return label;
    }
    // The bytes of the picture rasterised for this look alone.
    std::vector<unsigned char> ownPixels() const {
        // The switch is global, so the caller's setting is saved and put back. The bytes are
        // returned as a copy, empty when there is no label or texture; the label itself stays in
        // the pool until that is cleared.
        const bool sharing = LabelTTF::isSharingPictures();
        LabelTTF::setSharingPictures(false);
        LabelTTF* label = make();
        LabelTTF::setSharingPictures(sharing);
        Texture2D* texture = label ? label->getTexture() : nullptr;
        return texture ? texture->getPixels() : std::vector<unsigned char>();
    }
};

class LabelPictureTest : public LabelTTFTest {
protected:
    // Labels left in the pool by earlier tests could still hold pictures, so the pool is cleared
    // before the starting count is taken.
    void SetUp() override {
        LabelTTFTest::SetUp();
        AutoreleasePool::getInstance()->clear();
        m_before = LabelTTF::sharedPictureCount();
    }
    // Sharing goes back on in case a test turned it off. The base TearDown has to come before the
    // count, because it clears the pool; a picture still counted after that was left behind.
    void TearDown() override {
        LabelTTF::setSharingPictures(true);
        LabelTTFTest::TearDown();
        EXPECT_EQ(LabelTTF::sharedPictureCount(), m_before);
    }
    std::size_t held() const { return LabelTTF::sharedPictureCount() - m_before; }
    std::size_t m_before = 0;
};

}  // namespace

TEST_F(LabelPictureTest, LabelsOfOneLookShareOnePictureOfTheSameBytes) {
    const Look look;
    LabelTTF* a = look.make();
    LabelTTF* b = look.make();
    ASSERT_TRUE(a && b);
    // The node's tint, opacity and place are not in the picture.
    b->setColor(Color3B(255, 0, 0));
    b->setOpacity(90);
    b->setPosition(300, 40);
    b->setScale(0.8f);
    ASSERT_NE(a->getTexture(), nullptr);
    EXPECT_EQ(a->getTexture(), b->getTexture());
    EXPECT_EQ(held(), 1u);
    EXPECT_EQ(a->getTextureRectInNode(), b->getTextureRectInNode());
    EXPECT_EQ(a->getTexture()->getPixels(), look.ownPixels());

    // One input changed: a picture of its own, the bytes it would have alone.
    struct Case {
        const char* name;
        std::function<void(Look&)> change;
        bool shares;
    };
    // The shadow offset counts in whole pixels: (2.2, -1.9) rounds to the (2, -2) of look and
    // shares, while (3, -2) does not.
    const Case cases[] = {
        {"text", [](Look& l) { l.text = "700"; }, false},
        {"size", [](Look& l) { l.size = 21; }, false},
        {"width", [](Look& l) { l.dimensions = Size(80, 0); }, false},
        {"height", [](Look& l) { l.dimensions = Size(0, 40); }, false},
        {"horizontal alignment", [](Look& l) { l.h = TextHAlignment::LEFT; }, false},
        {"vertical alignment", [](Look& l) { l.v = TextVAlignment::CENTER; }, false},
        {"outline", [](Look& l) { l.stroke = 3; }, false},
        {"no outline", [](Look& l) { l.stroke = 0; }, false},
        {"outline colour", [](Look& l) { l.strokeColour = Color3B(0, 0, 255); }, false},
        {"shadow offset", [](Look& l) { l.shadowOffset = Size(3, -2); }, false},
        {"shadow offset within a pixel", [](Look& l) { l.shadowOffset = Size(2.2f, -1.9f); }, true},
        {"shadow opacity", [](Look& l) { l.shadowOpacity = 0.6f; }, false},
        {"no shadow", [](Look& l) { l.shadow = false; }, false},
        {"fill colour", [](Look& l) { l.fill = Color3B(255, 255, 0); }, false},
    };
    for (const Case& c : cases) {
        Look changed = look;
        c.change(changed);
        LabelTTF* other = changed.make();
        ASSERT_NE(other, nullptr) << c.name;
        ASSERT_NE(other->getTexture(), nullptr) << c.name;
        EXPECT_EQ(other->getTexture() == a->getTexture(), c.shares) << c.name;
        EXPECT_EQ(other->getTexture()->getPixels(), changed.ownPixels()) << c.name;
    }
    // Without an outline its colour is not in the picture.
    Look plain = look;
    plain.stroke = 0;
    Look plainBlue = plain;
    plainBlue.strokeColour = Color3B(0, 0, 255);
    EXPECT_EQ(plain.make()->getTexture(), plainBlue.make()->getTexture());
    // Sharing off: every label its own picture.
    LabelTTF::setSharingPictures(false);
    LabelTTF* own = look.make();
    EXPECT_NE(own->getTexture(), a->getTexture());
    EXPECT_EQ(own->getTexture()->getPixels(), a->getTexture()->getPixels());
}

TEST_F(LabelPictureTest, AChangedLabelLetsGoOfItsShareAndLeavesTheOthersPicture) {
    const Look look;
    LabelTTF* a = look.make();
    LabelTTF* b = look.make();
    Texture2D* shared = a->getTexture();
    ASSERT_EQ(shared, b->getTexture());
    // Bytes and key are copied, because the texture may be gone by the time they are compared.
    const std::vector<unsigned char> pixels = shared->getPixels();
    const std::string key = shared->getKey();

    a->setString("700");
    Texture2D* mine = a->getTexture();
    EXPECT_NE(mine, shared);
    EXPECT_EQ(b->getTexture(), shared);
    EXPECT_EQ(shared->getPixels(), pixels);
    EXPECT_EQ(held(), 2u);

    // Other changes of the picture's inputs do the same.
    b->enableStroke(Color3B(0, 0, 255), 2);
    EXPECT_NE(b->getTexture(), shared);
    EXPECT_EQ(a->getTexture(), mine);
    // Changing the outline drops b's blue picture at once, and a new one is made when getTexture
    // asks for it. Until then only a's 700 is counted.
    b->enableStroke(Color3B::black(), 2);
    // The last holder gone, the picture went with it: drawn anew.
    EXPECT_EQ(held(), 1u);
    // The key is compared and not the pointer, as a new texture may be given the address of the
    // freed one.
    EXPECT_NE(b->getTexture()->getKey(), key);
    EXPECT_EQ(held(), 2u);
    EXPECT_EQ(b->getTexture()->getPixels(), pixels);

    // Back to a shown look: shared again.
    a->setString("800");
    EXPECT_EQ(a->getTexture(), b->getTexture());
    EXPECT_EQ(held(), 1u);
    a->setString("");
    EXPECT_EQ(a->getTexture(), nullptr);
    EXPECT_EQ(b->getTexture()->getPixels(), pixels);
}

TEST_F(LabelPictureTest, ThePictureStaysUntilItsLastHolderGoesInAnyOrder) {
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}};
    const Look look;
    const std::vector<unsigned char> pixels = look.ownPixels();
    // Frees the label that ownPixels left in the pool, before pictures and references are counted.
    AutoreleasePool::getInstance()->clear();
    for (const auto& order : orders) {
        LabelTTF* labels[3];
        for (LabelTTF*& label : labels) {
            label = look.make();
            // Keeps the label past the clearing of the pool below; from then on this is the
            // reference that release gives up.
            label->retain();
        }
        Texture2D* texture = labels[0]->getTexture();
        for (LabelTTF* label : labels) ASSERT_EQ(label->getTexture(), texture);
        texture->retain();  // to see when the labels let it go
        AutoreleasePool::getInstance()->clear();
        // Taken with the pool empty, so it counts the test's own hold and that of the labels. It
        // stays put until the last label goes and then drops by one: the three share a single hold
        // on the texture.
        const unsigned alone = texture->getReferenceCount();
        for (std::size_t i = 0; i < order.size(); ++i) {
            labels[order[i]]->release();
            labels[order[i]] = nullptr;
            const bool last = i + 1 == order.size();
            EXPECT_EQ(texture->getReferenceCount(), last ? alone - 1 : alone) << i;
            EXPECT_EQ(held(), last ? 0u : 1u) << i;
            for (LabelTTF* label : labels)
                if (label) {
                    EXPECT_EQ(label->getTexture(), texture);
                    EXPECT_EQ(label->getTexture()->getPixels(), pixels);
                }
        }
        texture->release();
    }
}

// Labels made, changed, drawn and freed in a long mixed order: every one
// shows the bytes of its own look at every step (memory errors show under
// the sanitizers), and nothing is held once they are gone.
TEST_F(LabelPictureTest, LabelsComingAndGoingKeepEveryPictureSound) {
    const char* texts[] = {"1", "22", "333", ""};
    const Color3B fills[] = {Color3B::white(), Color3B(255, 0, 0)};
    std::map<std::string, std::vector<unsigned char>> own;
    auto pixelsOf = [&own](const Look& look) -> const std::vector<unsigned char>& {
        // The id has just the inputs this test varies. The two fills differ in green, so blue can
        // be left out; a fill that differs in blue alone would need it added.
        const std::string id = look.text + "|" + std::to_string(look.stroke) + "|" + std::to_string(look.fill.r) +
                               "|" + std::to_string(look.fill.g);
        auto found = own.find(id);
        if (found == own.end()) found = own.emplace(id, look.ownPixels()).first;
        return found->second;
    };
    constexpr int kLabels = 10;
    LabelTTF* labels[kLabels] = {};
    // A look lives on while its label is gone, so changes made meanwhile show in the next label
    // made from it.
    Look looks[kLabels];
    RecordingRenderer renderer;
    unsigned seed = 12345;
    auto next = [&seed](unsigned n) {
        // The fixed seed repeats the same steps in every run. The low bits of such a generator
        // repeat quickly, so the upper ones are taken.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int step = 0; step < 600; ++step) {
        const unsigned i = next(kLabels);
        LabelTTF*& label = labels[i];
        Look& look = looks[i];
        switch (next(5)) {
            case 0:  // gone, or made anew
                if (label) {
                    label->release();
                    label = nullptr;
                } else {
                    look.text = texts[next(4)];
                    label = look.make();
                    label->retain();
                }
                break;
            case 1:
                look.text = texts[next(4)];
                if (label) label->setString(look.text);
                break;
            case 2:
                // Switches between 0 and 2, and an existing label gets the matching call, so look
                // and label stay in step.
                look.stroke = look.stroke > 0 ? 0 : 2;
                if (label && look.stroke > 0) label->enableStroke(look.strokeColour, look.stroke);
                if (label && look.stroke == 0) label->disableStroke();
                break;
            case 3:
                look.fill = fills[next(2)];
                if (label) label->setFontFillColor(look.fill);
                break;
            default:
                if (label) label->visit(renderer, AffineTransform::identity());
                break;
        }
        if (step % 7 == 0) AutoreleasePool::getInstance()->clear();
        const unsigned checked = next(kLabels);
        if (!labels[checked]) continue;
        Texture2D* texture = labels[checked]->getTexture();
        if (looks[checked].text.empty()) {
            EXPECT_EQ(texture, nullptr) << step;
        } else {
            ASSERT_NE(texture, nullptr) << step;
            EXPECT_EQ(texture->getPixels(), pixelsOf(looks[checked])) << step;
        }
    }
    for (LabelTTF*& label : labels)
        if (label) label->release();
    // Releasing the ten slots is not enough for a count of 0: labels may still be waiting in the
    // pool.
    AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(held(), 0u);
}
