// The others menu and the options drawn with OpenGL ES offscreen from the
// placeholder content pack, kept as PNG files to look at.
#include <gtest/gtest.h>

#include "support/OffscreenScreenTest.h"

#include "Option/OptionLayer.h"
#include "Others/HelpCatalogScene.h"
#include "Others/Invite_CampaignLayer.h"
#include "Others/ModelChangeLayer.h"
#include "Others/OthersScene.h"
#include "Others/UserAgreementLayer.h"
#include "friend/FriendTestSupport.h"

namespace {

// Each test opens its offscreen app in SetUp, and the single case walks one scene through several
// layers, capturing a picture after each change. Only the menu's brightness is asserted; the other
// captures are there to be viewed.
class OthersOffscreenTest : public testsupport::OffscreenScreenTest {
protected:
    OthersOffscreenTest() : OffscreenScreenTest("others-test-files") {}
    void SetUp() override { openOffscreen(); }
    // Runs the app n frames, so a newly added layer has been through the loop before it is
    // captured. Needs a non-null app.
    void frames(int n) { app->runFrames(n); }
    friendtest::FriendEnvironment env{false};
};

TEST_F(OthersOffscreenTest, TheMenuTheOptionsTheHelpAndTheTerms) {
    // A null app means the offscreen set-up failed, so the case skips here, before frames() or
    // start() would dereference it.
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    OthersScene* scene = OthersScene::create();
    engine::Director::getInstance()->runWithScene(scene);
    frames(10);
    std::vector<unsigned char> menu = capture("others-menu.png");
    // Buttons stand on the menu window.
    EXPECT_NE(brightness(menu, 157, 396), brightness(menu, 480, 600));
    OptionLayer* options = OptionLayer::create();
    scene->getLayer()->addChild(options, 100);
    frames(5);
    capture("options.png");
    // The options leave before the terms are added. The layers added after this stay on the scene
    // and pile up until replaceScene.
    options->removeFromParent();
    scene->getLayer()->addChild(UserAgreementLayer::create(), 100);
    frames(5);
    capture("terms.png");
    scene->getLayer()->addChild(ModelChangeLayer::create(ModelChangeLayer::kModelChangeModeSend), 100);
    frames(5);
    capture("transfer-password.png");
    scene->getLayer()->addChild(ModelChangeLayer::create(ModelChangeLayer::kModelChangeModeReceive), 101);
    frames(5);
    capture("transfer-move.png");
    scene->getLayer()->addChild(Invite_CampaignLayer::create(), 102);
    frames(5);
    capture("invite-campaign.png");
    engine::Director::getInstance()->replaceScene(HelpCatalogScene::create());
    frames(10);
    capture("help.png");
}

}  // namespace
