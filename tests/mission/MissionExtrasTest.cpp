// The mission screens only the developer menu opens: today's day-of-week
// list, the early difficulty selection and the chain-mission placeholder,
// with the local game server behind the screens they lead to.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "Battle/BattleScene.h"
#include "Battle/MissionReturnManager.h"
#include "Data/DeckManager.h"
#include "Data/SQLiteManager.h"
#include "Home/SelectAreaScene.h"
#include "MissionTestSupport.h"
#include "Misc/TableViewCell.h"
#include "Mission/ChainMissionSelectionScene.h"
#include "Mission/DifficultySelectionLayer.h"
#include "Mission/MissionSelectionScene.h"
#include "Mission/MissionTVC.h"
#include "Mission/ReadyToMissionScene.h"
#include "Mission/TodayEventsMissionLayer.h"
#include "Title/DeveloperScenes.h"
#include "Unit/UnitEditScene.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/TableView.h"

namespace {

using namespace missiontest;

// Gives each test its own app environment and clears what outlives a scene. Each test makes its
// LocalServer as a local on top of env, so the server goes before the environment it works with.
class MissionExtrasTest : public ::testing::Test {
protected:
    // The scene caches and the return manager are shared by all tests; the battle start below, for
    // one, leaves a deck number in the manager. env is a member, so it still exists while this
    // runs.
    void TearDown() override {
        MissionSelectionScene::clearCache();
        ReadyToMissionScene::clearCache();
        MissionReturnManager::sharedManager()->resetForTest();
    }
    engine::Scene* running() const { return engine::Director::getInstance()->getRunningScene(); }
    // For the first scene of a test; later ones go through next(), which replaces the running
    // scene. The frame stepped here lets the director take the scene up before the test looks for
    // its layers.
    void show(engine::Scene* scene) {
        ASSERT_NE(scene, nullptr);
        env.app->director()->runWithScene(scene);
        env.app->stepFrame();
    }
    void next(engine::Scene* scene) {
        ASSERT_NE(scene, nullptr);
        engine::Director::getInstance()->replaceScene(scene);
        env.app->stepFrame();
    }
    // The json of the fixture's area-map banner of sort 2.
    static void setChainBanner(const std::string& json) {
        // Writes through a connection of its own to the database file the client reads, and closes
        // it again before the screen under test does its lookup.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(SQLiteManager::sharedInstance()->getDatabasePath().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "update banners set json = ? where bannersize = 2 and sort = 2", -1,
                                     &statement, nullptr),
                  SQLITE_OK);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the binding does not
        // depend on the string's lifetime.
        sqlite3_bind_text(statement, 1, json.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
        // The statement has to be finalized first, since sqlite3_close refuses to close a
        // connection that still has one open.
        sqlite3_finalize(statement);
        // Exactly one row must match; otherwise the door tests would run on the fixture's own
        // banner without anyone noticing.
        EXPECT_EQ(sqlite3_changes(db), 1);
        sqlite3_close(db);
    }
    MissionEnvironment env;
};

TEST_F(MissionExtrasTest, TodaysListShowsEveryQuestOfTheDayAndOpensItsPreparation) {
    LocalServer server(env);
    server.logIn();
    // Wednesday 2024-03-06 10:00 in Japan: category 4.
    env.clock.set(1709686800);
    // Opened only after the clock is set, as the list is chosen by the current day.
    show(DeveloperScenes::todayEventsMission());
    auto* layer = find<TodayEventsMissionLayer>(running());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getController()->getCategoryId(), 4);
    EXPECT_EQ(layer->getController()->getDataManager()->ids(), (std::vector<int32_t>{1, 2}));
    auto* cell = dynamic_cast<TableViewCell*>(layer->getTableView()->cellAtIndex(1));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->getLabel()->getString(), "水曜ミッション 上級");
    EXPECT_EQ(cell->getLabel()->getColor(), engine::Color3B(255, 0, 0));

    layer->getController()->tableCellTouched(layer->getTableView(), cell);
    env.app->stepFrame();
    ASSERT_TRUE(server.settle());
    auto* ready = dynamic_cast<ReadyToMissionScene*>(running());
    ASSERT_NE(ready, nullptr);
    // The quest category, 3, is a different number from the day's category ID, 4, checked above.
    // Row 1 is the second quest, hence quest number 2.
    EXPECT_EQ(ready->getLayer()->getQuestCategoryId(), 3);
    EXPECT_EQ(ready->getLayer()->getQuestNo(), 2);

    next(DeveloperScenes::todayEventsMission());
    find<TodayEventsMissionLayer>(running())->onPushedHeaderBack();
    env.app->stepFrame();
    EXPECT_NE(dynamic_cast<SelectAreaScene*>(running()), nullptr);
    ASSERT_TRUE(server.settle());
}

TEST_F(MissionExtrasTest, DifficultyPagesFollowSwipesAndArrowsWithinThePartiesAndStartTheBattle) {
    // Expected page after a release, on pages 1 to 7. A move must exceed 30: from page 2, 31 goes
    // back to 1, 30 stays, and -31 goes on to 3. Pages 1 and 7 hold at the ends. The right flag
    // goes one page back and the left flag one page on, even without enough movement.
    struct Release {
        int page;
        float moved;
        bool right, left;
        int expected;
    } releases[] = {
        {1, 31, false, false, 1},  {2, 31, false, false, 1}, {2, 30, false, false, 2}, {2, -31, false, false, 3},
        {7, -31, false, false, 7}, {3, 0, true, false, 2},   {3, 0, false, true, 4},   {3, 5, true, false, 2},
    };
    for (const Release& r : releases)
        EXPECT_EQ(DifficultySelectionLayer::pageAfterRelease(r.page, 1, 7, r.moved, r.right, r.left), r.expected)
            << r.page << " " << r.moved;
    EXPECT_FLOAT_EQ(DifficultySelectionLayer::rowXForPage(1, 100, 10), 0);
    // Each page moves the row left by 100 + 10, so page 3 stands at -(3 - 1) * 110 = -220.
    EXPECT_FLOAT_EQ(DifficultySelectionLayer::rowXForPage(3, 100, 10), -220);

    LocalServer server(env);
    server.logIn();
    show(DeveloperScenes::difficultySelection());
    auto* layer = find<DifficultySelectionLayer>(running());
    ASSERT_NE(layer, nullptr);
    EXPECT_NE(layer->getChildByTag(DifficultySelectionLayer::kMissionIdLabelTag), nullptr);
    EXPECT_EQ(layer->getHighestPage(), 7);
    EXPECT_FALSE(layer->getLeftArrow()->isVisible());
    EXPECT_TRUE(layer->getRightArrow()->isVisible());

    layer->onPushedRight();
    layer->onPushedRight();  // ignored while the page moves
    // Enough frames for the move to end. The page is then 2 and not 3, which shows the second push
    // was dropped rather than queued.
    env.app->runFrames(20);
    EXPECT_EQ(layer->getPage(), 2);
    EXPECT_FALSE(layer->isPageMoving());
    EXPECT_TRUE(layer->getLeftArrow()->isVisible());

    // A drag of 40 to the left inside the row turns one page on; outside the row a touch does nothing.
    engine::Vec2 inside = misc::getScreenXY(760, 310);
    // Converts the drag lengths to screen units, so that they mean the same to the layer at
    // whatever scale the screen has.
    float rate = misc::getScreenRate(1.0f);
    env.app->touchBegan(1, inside);
    env.app->touchMoved(1, inside + engine::Vec2(-20 * rate, 0));
    // Both offsets are measured from the starting point, so the whole drag is 40 and not 60. That
    // is past the limit of 30 and turns page 2 to page 3.
    env.app->touchEnded(1, inside + engine::Vec2(-40 * rate, 0));
    env.app->runFrames(20);
    EXPECT_EQ(layer->getPage(), 3);
    engine::Vec2 outside = misc::getScreenXY(760, 40);
    env.app->touchBegan(2, outside);
    // At 200 this drag is far past the limit, so only its starting point outside the row can keep
    // the page at 3.
    env.app->touchEnded(2, outside + engine::Vec2(-200 * rate, 0));
    env.app->runFrames(20);
    EXPECT_EQ(layer->getPage(), 3);

    layer->onMisssionStart();
    EXPECT_TRUE(layer->isBusy());
    layer->onBack();  // ignored while busy
    env.app->stepFrame();
    // Pages count from 1 and decks from 0: page 3 selects deck index 2, and the return manager
    // receives the same number.
    EXPECT_EQ(DeckManager::sharedInstance()->getCurrentDeckIndex(), 2);
    EXPECT_EQ(MissionReturnManager::sharedManager()->currentDeckNo, 2);
    EXPECT_NE(dynamic_cast<BattleScene*>(running()), nullptr);
    // No request: the battle starts from what the client holds.
    EXPECT_FALSE(NetworkManager::sharedInstance()->isRequest());

    next(DeveloperScenes::difficultySelection());
    // The earlier layer belonged to a scene that has been replaced, so the pointer must be fetched
    // again before the next way out is tried.
    layer = find<DifficultySelectionLayer>(running());
    layer->onUnitEdit();
    env.app->stepFrame();
    EXPECT_NE(dynamic_cast<UnitEditScene*>(running()), nullptr);
    next(DeveloperScenes::difficultySelection());
    find<DifficultySelectionLayer>(running())->onBack();
    env.app->stepFrame();
    EXPECT_NE(dynamic_cast<MissionSelectionScene*>(running()), nullptr);
}

TEST_F(MissionExtrasTest, TheChainDoorNeedsACompleteBannerKeyAndTheScreenListsTheFirstStage) {
    LocalServer server(env);
    server.logIn();
    // The sort-2 area-map banner names a key with area 0: the door stays shut.
    setChainBanner(R"({"questcategory_id":"1","category_id":"1","area_no":"0","stage_no":"1"})");
    show(SelectAreaScene::create(1));
    ASSERT_TRUE(server.settle());
    env.app->runFrames(3);
    auto* scene = dynamic_cast<SelectAreaScene*>(running());
    ASSERT_NE(scene, nullptr);
    SelectAreaLayer* map = scene->getLayer();
    map->onPushedChainMission(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.app->stepFrame();
    // The same scene object is still running, so the press did not even reopen the map.
    EXPECT_EQ(running(), scene);

    // The banner changes while the map stays open, and the next press already follows it: the door
    // reads the banner when pushed, not when the map is built.
    setChainBanner(R"({"questcategory_id":"1","category_id":"1","area_no":"1","stage_no":"1"})");
    map->onPushedChainMission(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.app->stepFrame();
    auto* chain = dynamic_cast<ChainMissionSelectionScene*>(running());
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->getLayer()->getController()->listedQuestNumbers(), MissionTVC::questNumbersFor(1, 1, 1));
    // Without this check the comparison above would also pass if both lists were empty.
    EXPECT_FALSE(chain->getLayer()->getController()->listedQuestNumbers().empty());
    chain->getLayer()->onPushedHeaderBack();
    env.app->stepFrame();
    EXPECT_NE(dynamic_cast<SelectAreaScene*>(running()), nullptr);
    // Lets the reopened map's requests finish while the server still exists.
    ASSERT_TRUE(server.settle());
}

}  // namespace
