// The ready-made control buttons.
#include <gtest/gtest.h>

#include <string>

#include "KitTestSupport.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "engine/platform/Texture2D.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/Scale9Sprite.h"

using engine::ControlButton;
using engine::ControlState;
using engine::Scale9Sprite;

namespace {

// Checks which background picture, size and title the overloads of misc::createControlButton give
// their buttons. SetUp chooses the 1280x720 display and writes a 40x20 plate and two 100x50 button
// pictures into the temporary package. A texture's key is its full path below the package root, so
// the tests compare keyOf() of a background sprite with path() of the expected file. The overloads
// are told apart by their arguments alone: two strings mean a picture and its disabled picture,
// while a string and a number mean a caption and a font size.
class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        kittest::KitEnvironment::useAndroidScreen();
        // A fatal failure in SetUp keeps gtest from running the test body, so a picture that can't
        // be written is reported here and not as a puzzling empty key later.
        ASSERT_TRUE(env.addPicture("bic/title/btn_plate.png", 40, 20));
        ASSERT_TRUE(env.addPicture("bic/btn.png", 100, 50));
        ASSERT_TRUE(env.addPicture("bic/btn_off.png", 100, 50));
    }

    // Answers an empty string for a null sprite as well as for a sprite without a texture, so a
    // comparison with "" accepts either.
    std::string keyOf(Scale9Sprite* sprite) const {
        return sprite && sprite->getTexture() ? sprite->getTexture()->getKey() : std::string();
    }
    std::string path(const std::string& relative) const { return env.packageRoot + relative; }

    kittest::KitEnvironment env;
};

TEST_F(ButtonTest, TouchAreaHasNoPictureAndTheGivenSize) {
    ControlButton* button = misc::createControlButton(engine::Size(120, 80));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getPreferredSize(), engine::Size(120, 80));
    EXPECT_EQ(button->getContentSize(), engine::Size(120, 80));
    EXPECT_EQ(keyOf(button->getBackgroundSprite()), "");
    EXPECT_EQ(button->getTitleLabel(), nullptr);
}

TEST_F(ButtonTest, TextButtonsPutABlackLabelOnThePlate) {
    ControlButton* fitted = misc::createControlButton("決定", 24);
    ASSERT_NE(fitted, nullptr);
    EXPECT_EQ(keyOf(fitted->getBackgroundSprite()), path("bic/title/btn_plate.png"));
    // The cast gives null for any other label class, so the assertion pins the type too. Buttons
    // with both picture and caption carry a ZVLabel instead.
    auto* label = dynamic_cast<engine::LabelTTF*>(fitted->getTitleLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "決定");
    // Not the same file as Constants::FONT_RODIN_NTLG_PRO_EB, which is fonts/TT_RodinNTLG-EB.ttf;
    // exchanging one for the other breaks this check.
    EXPECT_EQ(label->getFontName(), "fonts/FOT-RodinNTLGPro-EB.ttf");
    EXPECT_FLOAT_EQ(label->getFontSize(), 24);
    EXPECT_EQ(label->getColor(), engine::Color3B(0, 0, 0));
    // The plate fits the label.
    EXPECT_EQ(fitted->getPreferredSize(), engine::Size());
    EXPECT_GT(fitted->getContentSize().width, label->getContentSize().width);

    ControlButton* sized = misc::createControlButton("戻る", 20, engine::Size(200, 60));
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->getPreferredSize(), engine::Size(200, 60));
    EXPECT_EQ(sized->getContentSize(), engine::Size(200, 60));
    EXPECT_EQ(keyOf(sized->getBackgroundSprite()), path("bic/title/btn_plate.png"));
}

TEST_F(ButtonTest, PictureButtonsTakeThePictureSize) {
    ControlButton* plain = misc::createControlButton("bic/btn.png");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(keyOf(plain->getBackgroundSprite()), path("bic/btn.png"));
    // Nobody passed this size: it is that of the file written in SetUp.
    EXPECT_EQ(plain->getPreferredSize(), engine::Size(100, 50));
    EXPECT_EQ(plain->getTitleLabel(), nullptr);

    ControlButton* placed = misc::createControlButton("bic/btn.png", engine::Vec2(300, 200));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->getPosition(), engine::Vec2(300, 200));
    EXPECT_EQ(placed->getPreferredSize(), engine::Size(100, 50));

    // With a rectangle the button takes the size of the part, 60x30, and not the 100x50 of the
    // whole picture.
    ControlButton* part = misc::createControlButton("bic/btn.png", engine::Rect(0, 0, 60, 30));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(keyOf(part->getBackgroundSprite()), path("bic/btn.png"));
    EXPECT_EQ(part->getPreferredSize(), engine::Size(60, 30));
}

TEST_F(ButtonTest, DisabledPictureIsTheBackgroundOfTheDisabledState) {
    ControlButton* button = misc::createControlButton("bic/btn.png", "bic/btn_off.png");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(keyOf(button->getBackgroundSpriteForState(ControlState::NORMAL)), path("bic/btn.png"));
    EXPECT_EQ(keyOf(button->getBackgroundSpriteForState(ControlState::DISABLED)), path("bic/btn_off.png"));
    // The lookups above name a state without entering it. Disabling the button must also switch
    // the background it currently shows.
    button->setEnabled(false);
    EXPECT_EQ(keyOf(button->getBackgroundSprite()), path("bic/btn_off.png"));
}

TEST_F(ButtonTest, LabelledPictureButtonsUseTheKitLabelInTheGivenColour) {
    // At a screen width of 960 the rate is 1, so the font size stays 22.
    ControlButton* button = misc::createControlButton("bic/btn.png", "編成", misc::getScreenRate(22),
                                                      engine::Color3B(255, 200, 0));
    ASSERT_NE(button, nullptr);
    auto* label = dynamic_cast<ZVLabel*>(button->getTitleLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "編成");
    EXPECT_EQ(label->getColor(), engine::Color3B(255, 200, 0));
    EXPECT_TRUE(label->isStrokeEnabled());
    EXPECT_EQ(button->getPreferredSize(), engine::Size(100, 50));

    // The disabled picture stands between the caption and the font size; swapping the two strings
    // would still compile.
    ControlButton* both = misc::createControlButton("bic/btn.png", "強化", "bic/btn_off.png", 18,
                                                    engine::Color3B(10, 20, 30));
    ASSERT_NE(both, nullptr);
    EXPECT_NE(dynamic_cast<ZVLabel*>(both->getTitleLabel()), nullptr);
    EXPECT_EQ(keyOf(both->getBackgroundSpriteForState(ControlState::DISABLED)), path("bic/btn_off.png"));
    EXPECT_EQ(both->getPreferredSize(), engine::Size(100, 50));
}

TEST_F(ButtonTest, AMissingPictureStillGivesAButton) {
    // A missing file costs only the texture. The button itself is still made, also when just the
    // disabled picture is absent.
    ControlButton* button = misc::createControlButton("bic/missing.png");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(keyOf(button->getBackgroundSprite()), "");
    EXPECT_NE(misc::createControlButton("bic/missing.png", "x", 12, engine::Color3B()), nullptr);
    EXPECT_NE(misc::createControlButton("bic/btn.png", "bic/missing.png"), nullptr);
}

}  // namespace
