// The title's dialog for a kept account identity that cannot be read, drawn
// offscreen from the placeholder content pack: its text fits its window and
// both answers (the device transfer, a new account) are offered.
#include <gtest/gtest.h>

#include "support/OffscreenScreenTest.h"

#include <string>
#include <vector>

#include "HomeTestSupport.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkConstants.h"
#include "Title/TitleTexts.h"
#include "engine/backend/desktop/DesktopApp.h"
#include "engine/scene/Scene.h"

namespace {

class CredentialsDialogOffscreenTest : public testsupport::OffscreenScreenTest {
protected:
    CredentialsDialogOffscreenTest() : OffscreenScreenTest("title-test-files") {}
    void SetUp() override { openOffscreen(); }
    hometest::HomeEnvironment env{false};
};

TEST_F(CredentialsDialogOffscreenTest, TheLostIdentityDialogOffersTheTransferOrANewAccount) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    engine::Scene* scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    app->runFrames(2);
    std::vector<unsigned char> empty = capture("credentials-lost-empty.png");
    DialogLayer* dialog = DialogLayer::showDialog(JP::TXT_CREDENTIALS_LOST, misc::getScreenCenter(),
                                                  kDialogLayerTypeYesNo, nullptr, nullptr, nullptr, nullptr,
                                                  engine::String::create(Constants::DIALOG_WINDOW_ERROR));
    ASSERT_NE(dialog, nullptr);
    app->runFrames(20);
    std::vector<unsigned char> shot = capture("credentials-lost.png");
    ASSERT_NE(dialog->getMessageLabel(), nullptr);
    EXPECT_EQ(dialog->getMessageLabel()->getString(), JP::TXT_CREDENTIALS_LOST);
    // The window is drawn at the centre and its text lies inside it.
    EXPECT_NE(brightness(shot, 480, 320), brightness(empty, 480, 320));
    float width = dialog->getMessageLabel()->getContentSize().width * dialog->getMessageLabel()->getScale();
    EXPECT_LT(width, misc::getScreenRate(960));
}

}  // namespace
