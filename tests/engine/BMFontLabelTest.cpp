/*
 * Checks how a bitmap font label turns text into sprites: one slot per character of the string,
 * with sprites only where there is ink. Layout starts from the font's advances, offsets and
 * kerning, and positions are sprite centres measured from the bottom left of the label. Changing
 * the text, width or font lays the label out again at once, so sizes are read straight after each
 * setter. The expected numbers follow from the font metrics listed below.
 */
#include <gtest/gtest.h>

#include "FileTestSupport.h"

#include "engine/platform/FileUtils.h"
#include "engine/platform/Texture2D.h"
#include "engine/render/RecordingRenderer.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelBMFont.h"

using namespace engine;

namespace {

// digits.fnt: line height 20, base 16; '0' 10x16 offset (1,2) advance 12; '1' 8x16 at x=10 offset
// (2,2) advance 12; 'A' advance 12; 'あ' advance 20; blank advance 6 without ink; kerning 1-1 = -2.
using BMFontLabelTest = testsupport::FixtureFilesTest;

}  // namespace

// Slots follow the string, including blanks, line breaks and unknown characters, so an index into
// the text is also an index for getCharacterSprite. "0 1\nAB" has six characters and therefore six
// slots, three of them without a sprite.
TEST_F(BMFontLabelTest, LaysOutCharactersAsSpritesByCharacterIndex) {
    LabelBMFont* label = LabelBMFont::create("0 1\nAB", "text/digits.fnt");
    ASSERT_NE(label, nullptr);
    // The first line is the wider one: 12 + 6 + 12 = 30. Two lines of 20 give the height of 40.
    EXPECT_EQ(label->getContentSize(), Size(30, 40));
    ASSERT_EQ(label->getCharacterCount(), 6u);
    Sprite* zero = label->getCharacterSprite(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->getTextureRect(), Rect(0, 0, 10, 16));
    // x is the offset 1 plus half the width of 10. y goes down from the line top by the offset 2
    // and half the height of 16, giving (6, 30).
    EXPECT_EQ(zero->getPosition(), Vec2(1 + 5, 40 - 2 - 8));  // first line's top is at 40
    EXPECT_EQ(label->getCharacterSprite(1), nullptr);           // blank without ink
    Sprite* one = label->getCharacterSprite(2);
    ASSERT_NE(one, nullptr);
    // The pen stands at 18 after '0' (12) and the blank (6). Offset 2 and half of the width 8
    // bring the centre to 24.
    EXPECT_EQ(one->getPosition(), Vec2(18 + 2 + 4, 40 - 2 - 8));
    EXPECT_EQ(label->getCharacterSprite(3), nullptr);  // line break
    Sprite* a = label->getCharacterSprite(4);
    ASSERT_NE(a, nullptr);
    // The second line starts again at x = 0 and its top is one line height lower, at 20, so the
    // centre is at (6, 10).
    EXPECT_EQ(a->getPosition(), Vec2(0 + 6, 20 - 2 - 8));
    EXPECT_EQ(label->getCharacterSprite(5), nullptr);  // 'B' is not in the font
    // An index past the end gives null, just as an inkless slot does, so callers need one check
    // for both.
    EXPECT_EQ(label->getCharacterSprite(99), nullptr);
    EXPECT_NE(a->getTexture()->getKey().find("text/digits.png"), std::string::npos);

    // per-character colour, drawing one quad per sprite with ink
    label->getCharacterSprite(2)->setColor(Color3B(255, 0, 0));
    EXPECT_EQ(label->getCharacterSprite(2)->getColor(), Color3B(255, 0, 0));
    RecordingRenderer renderer;
    label->visit(renderer, AffineTransform::identity());
    // '0', '1' and 'A' have ink. The blank, the line break and the unknown 'B' draw nothing.
    EXPECT_EQ(renderer.drawsWithTexture("digits.png").size(), 3u);
}

// A width limit may split a run that has no blanks. With a limit of 24, "01" fills a line exactly
// (12 + 12), so a line may be as wide as the limit, and the next "01" goes below.
TEST_F(BMFontLabelTest, WidthBreaksWithoutBlanksAndKerningApplies) {
    LabelBMFont* label = LabelBMFont::create("0101", "text/digits.fnt", 24);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize(), Size(24, 40));
    EXPECT_EQ(label->getLayout().lines.size(), 2u);
    // Width 0 means no limit, so the four characters return to one line of 4 x 12 = 48.
    label->setWidth(0);
    EXPECT_EQ(label->getContentSize(), Size(48, 20));
    label->setString("11");
    // Two advances of 12 less the kerning of 2 for the pair 1-1 give 22. The pair 0-1 has no
    // kerning, which is why the sizes above are plain sums.
    EXPECT_EQ(label->getContentSize(), Size(22, 20));
    label->setString("あ");
    EXPECT_EQ(label->getContentSize(), Size(20, 20));
    label->setString("");
    // Empty text has no lines at all, so the height is 0 and not one line height.
    EXPECT_EQ(label->getContentSize(), Size(0, 0));
    EXPECT_EQ(label->getCharacterSprite(0), nullptr);
}

TEST_F(BMFontLabelTest, CharacterSetAndFontSwap) {
    LabelBMFont* label = LabelBMFont::create("01", "text/digits.fnt");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->hasCharacter('0'));
    // 0x3042 is the code point of 'あ'. Lookup goes by code point, not by the bytes of the UTF-8
    // text.
    EXPECT_TRUE(label->hasCharacter(0x3042));
    EXPECT_FALSE(label->hasCharacter('B'));

    EXPECT_TRUE(label->setFntFile("text/digits_red.fnt"));
    EXPECT_NE(label->getCharacterSprite(0)->getTexture()->getKey().find("digits_red.png"), std::string::npos);
    // A failed swap must leave the label as it was: both refusals return false and the red font
    // stays in use.
    EXPECT_FALSE(label->setFntFile("text/missing.fnt"));
    EXPECT_FALSE(label->setFntFile("text/escape.fnt"));
    EXPECT_EQ(label->getFntFile(), "text/digits_red.fnt");

    // re-setting text reuses the character sprites
    std::size_t before = Ref::liveCount();
    label->setString("10");
    label->setString("0");
    label->setString("01");
    EXPECT_EQ(Ref::liveCount(), before);
}

// A font that cannot be loaded gives a null label instead of an empty one, so callers must check
// the result of create.
TEST_F(BMFontLabelTest, BadFontFilesGiveNoLabel) {
    EXPECT_EQ(LabelBMFont::create("0", "text/missing.fnt"), nullptr);
    EXPECT_EQ(LabelBMFont::create("0", "text/escape.fnt"), nullptr);  // page outside the folder
    EXPECT_EQ(LabelBMFont::create("0", "text/nopage.fnt"), nullptr);  // page picture missing
    EXPECT_EQ(LabelBMFont::create("0", "text/plate.png"), nullptr);   // not a font at all
}
