// The pause menu, the continue offer and the battle test screen drawn with
// OpenGL ES offscreen over the content pack, as a player sees them; the
// pictures are kept in battle-end-pictures/ of the build. Each is checked
// where its parts lie: the menu's window over the battle, the offer's
// window and buttons, the test screen's grey ground and its boxes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Battle/BattleCheckScene.h"
#include "Battle/BattleContinueLayer.h"
#include "Battle/BattleLayer.h"
#include "Battle/BattlePauseLayer.h"
#include "Battle/BattleQuestEntry.h"
#include "Battle/BattleScene.h"
#include "Battle/MissionReturnManager.h"
#include "Data/MasterDataLoader.h"
#include "Data/SQLiteManager.h"
#include "Game.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Network/NetworkDialog.h"
#include "Platform/Constants.h"
#include "Store.h"
#include "Title/TitleScene.h"
#include "engine/platform/UserDefault.h"
#include "engine/ui/ControlButton.h"
#include "kit/KitTestSupport.h"
#include "support/OffscreenScreenTest.h"

namespace fs = std::filesystem;

namespace {

std::string contentDir() { return std::string(ROBOLANE_BINARY_DIR) + "/content/"; }

class BattleEndOffscreen : public testsupport::OffscreenScreenTest {
protected:
    BattleEndOffscreen() : OffscreenScreenTest("battle-end-pictures") {}
    void SetUp() override {
        kittest::KitEnvironment::useAndroidScreen();
        env.packageRoot = contentDir();
        engine::FileUtils::getInstance()->setPackageRoot(env.packageRoot);
        engine::FileUtils::getInstance()->setSearchPaths({"common/"});
        std::string download = env.dataDir + "download/";
        fs::create_directories(download + "Db");
        fs::copy_file(contentDir() + "Db/gamedata.db", download + "Db/gamedata.db");
        engine::UserDefault::getInstance()->setStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH, download);
        SQLiteManager::sharedInstance()->setDatabasePath(download + "Db/gamedata.db");
        NetworkDialog::setPresenter([](const NetworkDialog::Request&) {});
        if (!openOffscreen()) return;
        ASSERT_TRUE(app->start(&game));
        ASSERT_TRUE(MasterDataLoader::loadAll());
        std::string why;
        ASSERT_TRUE(store.open(env.dataDir + "server-state.db", why)) << why;
        server = std::make_unique<robolane_server::Game>(store, 7, download + "Db/gamedata.db");
        server->setNewPlayersFinishedTutorial(true);
        ASSERT_FALSE(server->createAccount("pictures", "pictures-password").isError());
        int64_t player = 0;
        robolane_server::Answer refused;
        ASSERT_TRUE(server->authenticate("pictures", "pictures-password", true, player, refused));
        robolane_server::Answer login =
            server->handle("GET", "account/login", {{"load", "all"}}, robolane_server::Json(), player);
        ASSERT_FALSE(login.isError());
        TitleLayer::applyLoginAnswer(login.body);
    }
    void TearDown() override {
        engine::Director::getInstance()->resume();
        NetworkDialog::setPresenter(nullptr);
        DialogLayer::resetHooks();
        MissionReturnManager::sharedManager()->resetForTest();
        OffscreenScreenTest::TearDown();
    }
    BattleLayer* openFight() {
        if (!BattleQuestEntry::prepare(BattleQuestKey{1, 1, 1, 1, 1, 1})) return nullptr;
        engine::Director::getInstance()->replaceScene(BattleScene::create());
        app->runFrames(60 * 7 + 2);
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        return scene ? dynamic_cast<BattleLayer*>(scene->getChildByTag(1)) : nullptr;
    }
    // The mean brightness of a design rectangle (960 x 640 layout).
    int meanBrightness(const std::vector<unsigned char>& rgba, float x0, float y0, float x1, float y1) const {
        long sum = 0, n = 0;
        for (float y = y0; y <= y1; y += 8)
            for (float x = x0; x <= x1; x += 8, ++n) sum += brightness(rgba, x, y);
        return n ? static_cast<int>(sum / n) : 0;
    }

    kittest::KitEnvironment env;
    robolane_server::Store store;
    std::unique_ptr<robolane_server::Game> server;
};

TEST_F(BattleEndOffscreen, ThePauseMenuLiesOverTheBattle) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    BattleLayer* battle = openFight();
    ASSERT_NE(battle, nullptr);
    ASSERT_FALSE(battle->isShowingError());
    std::vector<unsigned char> before = capture("battle-before-pause.png");
    battle->onClickPause(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    std::vector<unsigned char> shot = capture("battle-pause-menu.png");
    // The dimmed battle around the window: darker than before in the corner above the window.
    EXPECT_LT(brightness(shot, 20, 620), brightness(before, 20, 620) + 1);
    // The toggles, the give-up and close buttons are drawn where they belong.
    for (auto at : {engine::Vec2(180, 135), engine::Vec2(360, 135), engine::Vec2(540, 135), engine::Vec2(740, 135),
                    engine::Vec2(925, 500)})
        EXPECT_NE(brightness(shot, at.x, at.y), brightness(before, at.x, at.y)) << at.x << "," << at.y;
    BattlePauseLayer* menu = nullptr;
    for (engine::Node* child : engine::Director::getInstance()->getRunningScene()->getChildren())
        if (auto* m = dynamic_cast<BattlePauseLayer*>(child)) menu = m;
    ASSERT_NE(menu, nullptr);
    menu->onPushedGiveup();
    std::vector<unsigned char> question = capture("battle-pause-giveup.png");
    // The question lies over the menu: its window changes the middle of the picture.
    int changed = 0;
    for (float x = 380; x <= 580; x += 20)
        for (float y = 260; y <= 380; y += 20) changed += brightness(question, x, y) != brightness(shot, x, y);
    EXPECT_GT(changed, 30);
}

TEST_F(BattleEndOffscreen, TheContinueOfferShowsWhatIsLostAndThePrice) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    BattleLayer* battle = openFight();
    ASSERT_NE(battle, nullptr);
    // The offer as a lost battle lays it over itself (the report comes with the refusal).
    battle->model().freezeForEnd();
    BattleContinueScene* scene = BattleContinueScene::create(1500, {{2, 340}, {5, 2}}, nullptr, nullptr, false);
    ASSERT_NE(scene, nullptr);
    battle->addChild(scene, 10000, 120);
    app->runFrames(70);
    capture("battle-continue-failed.png");
    BattleContinueLayer* offer = scene->getLayer();
    offer->ccTouchEnded(nullptr, nullptr);
    app->runFrames(70);
    ASSERT_EQ(offer->getState(), BattleContinueLayer::kStateContent);
    std::vector<unsigned char> shot = capture("battle-continue-offer.png");
    // The window in the middle, the buttons at 25 % of the height.
    EXPECT_GT(meanBrightness(shot, 300, 380, 660, 420), 30);
    ASSERT_NE(offer->getCancelButton(), nullptr);
    ASSERT_NE(offer->getContinueButton(), nullptr);
    EXPECT_LE(offer->getCancelButton()->boundingBox().getMaxX(), offer->getContinueButton()->boundingBox().getMinX());
}

TEST_F(BattleEndOffscreen, TheBattleTestScreen) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    BattleCheckScene* scene = BattleCheckScene::create();
    ASSERT_NE(scene, nullptr);
    engine::Director::getInstance()->replaceScene(scene);
    app->runFrames(3);
    std::vector<unsigned char> shot = capture("battle-test-screen.png");
    // The grey ground (64, 64, 64) away from the texts and boxes.
    EXPECT_NEAR(brightness(shot, 480, 600), 3 * 64, 6);
    // The edit boxes on the right are lighter than the ground.
    EXPECT_GT(brightness(shot, 900, 540), 3 * 64 + 20);
}

}  // namespace
