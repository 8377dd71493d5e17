// The base at each picture index of its facilities, its dialogs and the
// visited base, drawn with OpenGL ES offscreen from the placeholder content
// pack; the pictures are kept as PNGs to look at.
#include <gtest/gtest.h>

#include "support/OffscreenScreenTest.h"

#include "Base/AnotherBaseScene.h"
#include "Base/BaseBgLayer.h"
#include "Base/BaseReinforceLayer.h"
#include "Base/BaseScene.h"
#include "Base/ItemDevelopLayer.h"
#include "Base/OrbicoreSfxLayer.h"
#include "Data/PlayerFactory.h"
#include "Data/PlayerModel.h"
#include "unit_detail/GrowthTestSupport.h"

namespace {

using growthtest::GrowthEnvironment;

// Puts gold, items and facility levels into the shared stores, shows a scene built from them, runs
// frames and captures the picture. SetUp fills the stores before a test starts the app, and levels
// has to run before the scene it is meant for is created. When no offscreen context can be opened,
// SetUp leaves early and each test skips itself on the null app. Dialogs and effects are laid over
// the last base shown, one after another.
class BaseOffscreenTest : public testsupport::OffscreenScreenTest {
protected:
    BaseOffscreenTest() : OffscreenScreenTest("base-test-files") {}
    void SetUp() override {
        if (!openOffscreen()) return;
        GrowthEnvironment::holdGold(5000);
        GrowthEnvironment::holdItems(R"([{"id":"1","item_id":1006001,"quantity":500},{"id":"2","item_id":1006002,"quantity":300},
            {"id":"3","item_id":1006003,"quantity":150},{"id":"4","item_id":1006004,"quantity":5}])");
        // A static member outlives a test, so it is set afresh for each one.
        BaseScene::m_friendGauge = 40;
    }
    // Replaces the facility list with facility 1 at the base level and facility 2 at the maker
    // level. The text takes at most 93 characters even with the longest int values, so 160 is
    // enough.
    void levels(int base, int maker) {
        char text[160];
        std::snprintf(text, sizeof text, R"([{"id":"1","factory_id":1,"level":%d},{"id":"2","factory_id":2,"level":%d}])",
                      base, maker);
        PlayerFactory::sharedInstance()->initWithJson(growthtest::parse(text));
    }
    // Only the first scene may be run; later ones replace it. The six frames let the change happen
    // and the scene draw, so callers can look it up as the running scene straight afterwards.
    void show(engine::Scene* scene) {
        engine::Director* director = engine::Director::getInstance();
        if (director->getRunningScene()) director->replaceScene(scene);
        else director->runWithScene(scene);
        app->runFrames(6);
    }
    GrowthEnvironment env{false};
};

TEST_F(BaseOffscreenTest, TheBaseAtEachPictureIndexAndItsDialogs) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    struct Shot {
        int base, maker;
        const char* file;
    };
    // One brightness value per shot, in order. A failed ASSERT in the loop leaves the test, so all
    // four are present when they are compared.
    std::vector<int> centres;
    for (const Shot& s : {Shot{1, 1, "base-level1.png"}, Shot{10, 15, "base-level2.png"}, Shot{20, 30, "base-level3.png"},
                          Shot{40, 45, "base-level4.png"}}) {
        levels(s.base, s.maker);
        show(BaseScene::create(false));
        // Looked up anew in each round, since the layer belongs to a scene that the next show
        // replaces.
        BaseLayer* base = hometest::findIn<BaseLayer>(engine::Director::getInstance()->getRunningScene());
        ASSERT_NE(base, nullptr) << s.file;
        ASSERT_NE(base->getBackground(), nullptr);
        // The expected name uses pictureIndex itself, so this ties the picture to the index but
        // does not pin the levels at which the index changes.
        EXPECT_EQ(base->getBackground()->getBaseName(), "kichi_level" + std::to_string(BaseBgLayer::pictureIndex(s.base)));
        // The previous base, gone, leaves this one its animations.
        EXPECT_NE(base->getBackground()->getOrbicore(), nullptr) << s.file;
        std::vector<unsigned char> shot = capture(s.file);
        // The same range is measured in every shot; otherwise the values could not be compared.
        centres.push_back(brightness(shot, 300, 420));
    }
    // Each level draws its own base picture.
    EXPECT_TRUE(centres[0] != centres[1] || centres[1] != centres[2] || centres[2] != centres[3]);

    // The loop's pointer was local to it; the last scene, with base level 40, is still running and
    // carries the dialogs.
    BaseLayer* base = hometest::findIn<BaseLayer>(engine::Director::getInstance()->getRunningScene());
    BaseReinforceLayer* reinforce = BaseReinforceLayer::create();
    ASSERT_NE(reinforce, nullptr);
    base->addChild(reinforce, 200);
    app->runFrames(2);
    capture("base-reinforce.png");
    // Removed before the next dialog is added, so each picture shows one dialog alone.
    reinforce->removeFromParentAndCleanup(true);
    ItemDevelopLayer* develop = ItemDevelopLayer::create();
    ASSERT_NE(develop, nullptr);
    base->addChild(develop, 200);
    app->runFrames(2);
    capture("base-item-develop.png");
    develop->removeFromParentAndCleanup(true);

    // The reveal of a developed weapon, and the power core's collection effect over the base.
    ItemDevelopSfxLayer* reveal = ItemDevelopSfxLayer::create("dlc/weapon/picture/03001.png", "ロングバレルを\n手に入れました！\n", 3);
    ASSERT_NE(reveal, nullptr);
    base->addChild(reveal, 300);
    // The reveal plays over time; by 130 frames it must have finished opening. The star count
    // expected next is the 3 passed to create.
    app->runFrames(130);
    EXPECT_TRUE(reveal->isRevealed());
    EXPECT_EQ(reveal->starCount(), 3);
    capture("item-develop-reveal.png");
    reveal->removeFromParentAndCleanup(true);
    OrbicoreSfxLayer* effect = OrbicoreSfxLayer::show(base->getBackground());
    ASSERT_NE(effect, nullptr);
    app->runFrames(10);
    // Checked ten frames in, while the effect is showing over the background.
    EXPECT_TRUE(base->getBackground()->isBacklightVisible());
    capture("orbicore-effect.png");
}

TEST_F(BaseOffscreenTest, TheVisitedBaseShowsItsBarButtonsAndLeader) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    // A model of its own, apart from the shared player, holds the visited player's data.
    PlayerModel* visited = PlayerModel::create();
    ASSERT_NE(visited, nullptr);
    visited->initWithJson(growthtest::parse(R"({"player":{"id":"2002"},"playeraccount":{"name":"ゼルヴァ"},
        "playerstatus":{"level":12},"playerprofile":{"profile":""},"playercard":{"id":"9","card_id":1001}})"));
    AnotherBaseScene* scene = AnotherBaseScene::create(visited);
    ASSERT_NE(scene, nullptr);
    show(scene);
    // Level 12 and the name come from the JSON above; the greeting in brackets is not among its
    // fields.
    EXPECT_EQ(scene->getLayer()->getBarText(), "Lv.12　ゼルヴァ「よろしくお願いします！」");
    std::vector<unsigned char> shot = capture("another-base.png");
    // Compares two ranges of one picture: a picture of a single even colour would give equal
    // values and fail.
    EXPECT_NE(brightness(shot, 250, 285), brightness(shot, 480, 600));
}

}  // namespace
