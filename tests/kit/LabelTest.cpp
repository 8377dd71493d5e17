// The kit's text label.
#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Platform/Constants.h"

namespace {

// Checks what a ZVLabel sets beyond its text: white letters, a black outline and, through
// create(), the game font. The outline's width goes through misc::getScreenRate, so the tests that
// measure it set the screen before they make the label. create() answers null for a font size of
// zero or less, whereas empty text still gives a label.
class LabelTest : public ::testing::Test {
protected:
    kittest::KitEnvironment env;
};

TEST_F(LabelTest, CreateUsesTheGameFontWhiteTextAndABlackOutline) {
    kittest::KitEnvironment::useAndroidScreen();
    ZVLabel* label = ZVLabel::create("出撃", misc::getScreenRate(24));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "出撃");
    EXPECT_EQ(label->getFontName(), Constants::FONT_RODIN_NTLG_PRO_EB);
    EXPECT_EQ(std::string(Constants::FONT_RODIN_NTLG_PRO_EB), "fonts/TT_RodinNTLG-EB.ttf");
    EXPECT_FLOAT_EQ(label->getFontSize(), 24);
    EXPECT_EQ(label->getDimensions(), engine::Size());
    EXPECT_EQ(label->getHorizontalAlignment(), engine::TextHAlignment::CENTER);
    EXPECT_EQ(label->getVerticalAlignment(), engine::TextVAlignment::TOP);
    EXPECT_EQ(label->getColor(), engine::Color3B(255, 255, 255));
    EXPECT_TRUE(label->isStrokeEnabled());
    EXPECT_EQ(label->getStrokeColor(), engine::Color3B(0, 0, 0));
    EXPECT_FLOAT_EQ(label->getStrokeSize(), 2);
    EXPECT_GT(label->getContentSize().width, 0);
    EXPECT_GT(label->getContentSize().height, 0);
}

TEST_F(LabelTest, TheOutlineScalesWithTheScreen) {
    misc::setDisplaySize(2048, 1536);
    misc::setScreenSize(2048, 1366);
    ZVLabel* label = ZVLabel::create("A", 20);
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(label->getStrokeSize(), misc::getScreenRate(2));
    // The rate is the screen width over 960: 2048 / 960 is about 2.1333, and twice that is 4.2667.
    // The literal is needed because the line before would still hold if getScreenRate itself
    // changed.
    EXPECT_NEAR(label->getStrokeSize(), 4.2667f, 1e-3);
}

TEST_F(LabelTest, EveryInitialiserGetsTheColourAndOutline) {
    kittest::KitEnvironment::useAndroidScreen();
    auto* label = new ZVLabel();
    ASSERT_TRUE(label->initWithString("left", "fonts/other.ttf", 18, engine::Size(200, 40),
                                      engine::TextHAlignment::LEFT, engine::TextVAlignment::CENTER));
    // Only after a successful init does the reference from new pass to the autorelease pool.
    label->autorelease();
    EXPECT_EQ(label->getColor(), engine::Color3B(255, 255, 255));
    EXPECT_TRUE(label->isStrokeEnabled());
    EXPECT_EQ(label->getStrokeColor(), engine::Color3B(0, 0, 0));
    // Given dimensions fix the content size, whatever room the text itself takes.
    EXPECT_EQ(label->getContentSize(), engine::Size(200, 40));

    // Ordinary setters change it afterwards.
    label->setColor(engine::Color3B(255, 0, 0));
    EXPECT_EQ(label->getColor(), engine::Color3B(255, 0, 0));
}

TEST_F(LabelTest, EmptyTextHasNoSizeAndDrawsNothing) {
    ZVLabel* label = ZVLabel::create("", 24);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize(), engine::Size(0, 0));
    // Without text there is no texture, so code that reads the label's texture must expect null.
    EXPECT_EQ(label->getTexture(), nullptr);
}

TEST_F(LabelTest, ABadSizeGivesNoLabel) {
    EXPECT_EQ(ZVLabel::create("text", 0), nullptr);
    EXPECT_EQ(ZVLabel::create("text", -3), nullptr);
}

}  // namespace
