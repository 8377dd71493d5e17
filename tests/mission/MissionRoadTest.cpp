// The mission road on the headless back end against the local game server:
// from the area map through a stage's pin, the mission list and mission
// preparation into the battle, and back by the back key and back buttons;
// the random party fill, the action-point recovery with a coin, a refused
// quest entry and a player with too few units, each with the server's real
// answers and state.
#include <gtest/gtest.h>

#include <filesystem>

#include "Battle/BattleScene.h"
#include "Battle/MissionReturnManager.h"
#include "Campaign/PartySelectionLayer.h"
#include "Data/CurrencyManager.h"
#include "Data/DeckManager.h"
#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Data/QuestStatusManager.h"
#include "Home/MypageScene.h"
#include "Home/SelectAreaScene.h"
#include "Misc/LoadingScene.h"
#include "MissionTestSupport.h"
#include "Mission/MissionSelectionScene.h"
#include "Mission/MissionTVC.h"
#include "Mission/MissionTexts.h"
#include "Mission/RaidEventsMissionScene.h"
#include "Mission/SpecialEventsMissionScene.h"
#include "Mission/ReadyToMissionScene.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/ZVLabel.h"
#include "Shop/PurchaseList.h"
#include "Story/StoryScene.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/TableView.h"

namespace {

using namespace missiontest;

// Asks the director again on each call, so a caller sees the new scene after a change instead of
// holding a pointer to the replaced one.
engine::Scene* running() { return engine::Director::getInstance()->getRunningScene(); }

// Gives null when another kind of scene runs, so one call serves both as the check and as the
// access.
template <class T>
T* runningAs() {
    return dynamic_cast<T*>(running());
}

// Matches a whole log line. The expected lines hold method and path but no query, although the
// cleared_areas path is built with one.
bool contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
        if (l == text) return true;
    return false;
}
int countOf(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const auto& l : lines) n += l == text;
    return n;
}

// The return store and the scene caches are static and outlive a single test. They are reset on
// both sides, so a test neither inherits a save or cached list nor leaves one behind.
class MissionRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        MissionReturnManager::sharedManager()->resetForTest();
        MissionSelectionScene::clearCache();
        ReadyToMissionScene::clearCache();
    }
    void TearDown() override {
        MissionSelectionScene::clearCache();
        ReadyToMissionScene::clearCache();
        MissionReturnManager::sharedManager()->resetForTest();
    }

    // One frame runs before settling so that the new scene is entered and can send its requests. A
    // failed ASSERT here leaves only this helper, not the calling test, which is why callers check
    // the scene again themselves.
    void start(LocalServer& server, engine::Scene* scene) {
        env.app->director()->runWithScene(scene);
        env.app->stepFrame();
        ASSERT_TRUE(server.settle());
    }
    // Taps a node at its middle and lets the answers come.
    void tap(LocalServer& server, engine::Node* node) { roadTap(env, server, node); }
    // Frames (in 1/60 s steps of the headless clock) until the running scene is a T.
    template <class T>
    T* until(LocalServer& server, int frames = 600) {
        return roadUntil<T>(env, server, frames);
    }
    SelectAreaLayer* mapLayer() {
        auto* scene = runningAs<SelectAreaScene>();
        return scene ? scene->getLayer() : nullptr;
    }
    // Null while the preparation is not the running scene. The tests fetch the layer anew after a
    // change of scene rather than keep it.
    ReadyToMissionLayer* preparation() {
        auto* scene = runningAs<ReadyToMissionScene>();
        return scene ? scene->getLayer() : nullptr;
    }
    // From the map of area 1 to the preparation of quest 1 of stage 1.
    void walkToPreparation(LocalServer& server) {
        start(server, SelectAreaScene::create(SelectAreaScene::getPlayerQuestAreaNo()));
        ASSERT_NE(mapLayer(), nullptr);
        ASSERT_NE(mapLayer()->getPinLayer(), nullptr);
        // Pins carry their stage number as tag, so tag 1 is stage 1.
        tap(server, mapLayer()->getPinLayer()->getChildByTag(1));
        ASSERT_NE(until<MissionSelectionScene>(server), nullptr);
        env.app->runFrames(40);  // the slide-in
        MissionSelectionLayer* list = runningAs<MissionSelectionScene>()->getLayer();
        // Row 0 is quest 1. The table hands out a cell only for a row it currently shows, hence
        // the null check before the tap.
        engine::TableViewCell* cell = list->getTableView()->cellAtIndex(0);
        ASSERT_NE(cell, nullptr);
        tap(server, cell);
        ASSERT_NE(until<ReadyToMissionScene>(server), nullptr);
        env.app->runFrames(40);  // the window moves in
    }
    // The start goes through a real tap on the button, found by its tag, so the button's place and
    // its touch handling are tested along with the handler.
    void pressStart(LocalServer& server) {
        ASSERT_NE(preparation(), nullptr);
        tap(server, preparation()->getWindow()->getChildByTag(ReadyToMissionLayer::kStartButtonTag));
    }

    // A new fixture object is made for each test, so the environment is new too. The server is a
    // local of the test body and refers to env; it is gone before TearDown runs, and env goes
    // last.
    MissionEnvironment env;
};

// Walks the whole road once in both directions. The stages build on one another: selection, action
// points and save are checked after the walk that set them, so steps cannot be reordered freely.
TEST_F(MissionRoadTest, FromTheAreaMapIntoTheBattleAndBack) {
    LocalServer server(env);
    server.logIn();
    ASSERT_EQ(SelectAreaScene::getPlayerQuestAreaNo(), 1);
    start(server, SelectAreaScene::create(1));
    SelectAreaLayer* map = mapLayer();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(contains(server.requests(), "GET /api/quest/cleared_areas.json"));

    // A player without story progress: stage 1 new, the other stages locked, no arrows.
    engine::Node* pins = map->getPinLayer();
    ASSERT_NE(pins, nullptr);
    auto* pin1 = dynamic_cast<engine::ControlButton*>(pins->getChildByTag(1));
    ASSERT_NE(pin1, nullptr);
    auto* marker = dynamic_cast<engine::Sprite*>(pin1->getChildByTag(SelectAreaLayer::kMarkerTag));
    ASSERT_NE(marker, nullptr);
    // A locked stage has no pin node at all, so a missing child is the sign of the lock.
    EXPECT_EQ(pins->getChildByTag(2), nullptr);
    EXPECT_EQ(pins->getChildByTag(SelectAreaLayer::kLeftArrowTag), nullptr);
    EXPECT_EQ(pins->getChildByTag(SelectAreaLayer::kRightArrowTag), nullptr);
    EXPECT_EQ(map->getEventDoorPicture(), "dlc/select_area/special_event_01.png");
    EXPECT_EQ(map->getEventQuestCategoryId(), 2);
    EXPECT_TRUE(map->hasRaidDoor());  // the fixture's raid event is open

    // The back key leads home; the footer's way back opens the map again.
    env.app->backKey();
    ASSERT_NE(until<MypageScene>(server), nullptr);
    // Opens a new map directly instead of tapping through the home scene; only the area number is
    // taken from the player's progress.
    start(server, SelectAreaScene::create(SelectAreaScene::getPlayerQuestAreaNo()));

    // Pin of stage 1: the zoom, then the mission list with exactly quest 1.
    tap(server, mapLayer()->getPinLayer()->getChildByTag(1));
    EXPECT_TRUE(contains(server.requests(), "GET /api/quest/cleared_stages.json"));
    // 120 frames are two seconds of the headless clock, a tighter limit than the default 600, so a
    // zoom that hangs fails early.
    MissionSelectionScene* listScene = until<MissionSelectionScene>(server, 120);
    ASSERT_NE(listScene, nullptr);
    EXPECT_NE(MissionSelectionScene::m_backgroundMapCache, nullptr);
    MissionSelectionLayer* list = listScene->getLayer();
    EXPECT_EQ(list->getController()->listedQuestNumbers(), std::vector<int>({1}));
    EXPECT_EQ(list->getClearRate(), 0);

    // Its back key returns to the map of the area.
    env.app->runFrames(40);
    env.app->backKey();
    ASSERT_NE(until<SelectAreaScene>(server), nullptr);
    server.settle();

    // Again to the preparation; its costs per difficulty (quest cost 6).
    walkToPreparation(server);
    ReadyToMissionLayer* ready = preparation();
    ASSERT_NE(ready, nullptr);
    // Grades 1 to 4 cost 1, 1.5, 2 and 3 times the quest's 6 points: 6, 9, 12 and 18.
    EXPECT_EQ(ready->costAt(1), 6);
    EXPECT_EQ(ready->costAt(2), 9);
    EXPECT_EQ(ready->costAt(3), 12);
    EXPECT_EQ(ready->costAt(4), 18);
    // The choices made on the map, in the list and in the preparation meet in this shared object.
    // The pointer stays good across the scene changes below, unlike the layers.
    QuestStatusManager* selection = QuestStatusManager::sharedInstance();
    EXPECT_EQ(selection->getSelectQuestCategoryId(), 1);
    EXPECT_EQ(selection->getSelectQuestLevel(), 1);
    EXPECT_EQ(selection->getSelectCategoryType(), "Commontag");

    // Back by the header's back button to the list, and forward again.
    HeaderFooterLayer* header = find<HeaderFooterLayer>(running());
    ASSERT_NE(header, nullptr);
    // The header's handler is called directly here, while the way back from the list above used
    // the back key; both must lead one scene back.
    header->onPushedBack();
    ASSERT_NE(until<MissionSelectionScene>(server), nullptr);
    env.app->runFrames(40);
    tap(server, runningAs<MissionSelectionScene>()->getLayer()->getTableView()->cellAtIndex(0));
    ASSERT_NE(until<ReadyToMissionScene>(server), nullptr);
    env.app->runFrames(40);

    // Hard difficulty, then start: the quest is entered, the resume save written.
    engine::Node* window = preparation()->getWindow();
    // The difficulty buttons are tagged with their grade, so the button tagged 2 selects the grade
    // that costs 9.
    tap(server, find<engine::ControlButton>(window, [](engine::ControlButton* b) { return b->getTag() == 2; }));
    EXPECT_EQ(preparation()->getDifficulty(), 2);
    EXPECT_EQ(selection->getSelectQuestGradeId(), 2);
    // Read before the start, because the entry takes the cost off. With grade 2 chosen the player
    // must hold exactly 9 points fewer afterwards.
    int apBefore = PlayerModel::getRecoveredAp();
    pressStart(server);
    // The log is copied once after the start, so both checks below look at the same requests.
    std::vector<std::string> log = server.requests();
    EXPECT_TRUE(contains(log, "POST /api/quest/enter"));
    EXPECT_FALSE(contains(log, "PUT /api/deck/organize"));  // the first party is full
    EXPECT_EQ(Player::sharedInstance()->getActionPoint(), apBefore - 9);
    MissionReturnManager* store = MissionReturnManager::sharedManager();
    EXPECT_TRUE(store->missionReturnFlg);
    EXPECT_EQ(store->selectDifficulity, 2);
    EXPECT_EQ(store->currentWave, 1);
    EXPECT_TRUE(std::filesystem::exists(MissionReturnManager::filePath()));
    // Parties are stored from 0, so 0 means the first party. The default of -1 keeps a key that
    // was never written from passing as that party.
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("deck_No", -1), 0);

    // A first start of a story quest plays its story; tapped through, it leads to the
    // loading scene and the battle.
    StoryScene* story = runningAs<StoryScene>();
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->getLayer()->getName(), "1_1_1");
    EXPECT_GT(story->getLayer()->getStepCount(), 3u);
    // Taps on each fourth frame, which leaves the story three frames between taps to move on. The
    // loop ends with the loading scene or after 3000 frames, 50 seconds of the headless clock.
    for (int i = 0; i < 3000 && !runningAs<LoadingScene>(); ++i) {
        if (i % 4 == 0) env.app->tap(engine::Vec2(640.0f, 400.0f));
        env.app->stepFrame();
    }
    ASSERT_NE(runningAs<LoadingScene>(), nullptr);
    ASSERT_NE(until<BattleScene>(server, 600), nullptr);
}

TEST_F(MissionRoadTest, AShortPartyIsFilledOnceAtRandom) {
    LocalServer server(env);
    server.logIn();
    // The second party is empty; the party pages open on it.
    engine::UserDefault::getInstance()->setIntegerForKey("deck_No", 1);
    walkToPreparation(server);
    ASSERT_EQ(preparation()->getPartyPages()->getImageIndex(), 1);
    pressStart(server);
    std::vector<std::string> log = server.requests();
    // The count matters as much as the request: a fill sent twice could store two different random
    // parties.
    EXPECT_EQ(countOf(log, "PUT /api/deck/organize"), 1);
    EXPECT_TRUE(contains(log, "POST /api/quest/enter"));
    // The server keeps the filled party and the client applied its answer.
    EXPECT_EQ(DeckManager::sharedInstance()->getDeck(1)->count(), 5);
    // decks refers into this object, so it is kept as a local for as long as decks is read.
    picojson::object stored = server.player();
    const picojson::array& decks = stored["decks"].get<picojson::array>();
    int filled = 0;
    // An empty slot is an empty string in the record. Each filled one adds 1, so a full party
    // gives 5.
    for (const auto& slot : decks[1].get<picojson::array>()) filled += !slot.get<std::string>().empty();
    EXPECT_EQ(filled, 5);
    // The resume save counts parties from 0 as well, so the second party is 1.
    EXPECT_EQ(MissionReturnManager::sharedManager()->currentDeckNo, 1);
}

// A refused random fill puts the party back as the server holds it: after the error dialog the next start
// fills again (one more deck/organize) instead of entering with a party the server never stored.
TEST_F(MissionRoadTest, ARefusedRandomFillPutsThePartyBack) {
    LocalServer server(env);
    server.logIn();
    engine::UserDefault::getInstance()->setIntegerForKey("deck_No", 1);
    walkToPreparation(server);
    // The log is emptied after the walk, so the counts below start at the first press of the start
    // button.
    server.control(R"({"clear_log":true})");
    // With a count of 1 only the next deck/organize is refused, and the one sent by the second
    // start succeeds.
    server.control(R"({"fail":{"errcode":1000001,"errmsg":"エラー","path":"deck/organize","count":1}})");
    pressStart(server);
    ASSERT_EQ(server.dialogs.size(), 1u);
    EXPECT_EQ(DeckManager::sharedInstance()->getDeck(1)->count(), 0) << "the party as the server holds it";
    std::vector<std::string> log = server.requests();
    EXPECT_EQ(countOf(log, "PUT /api/deck/organize"), 1);
    // The entry depends on the organize answer; when that fails, the start must stop before it.
    EXPECT_FALSE(contains(log, "POST /api/quest/enter"));

    pressStart(server);
    log = server.requests();
    // The log was not cleared between the two starts, so 2 means one refused and one accepted
    // request.
    EXPECT_EQ(countOf(log, "PUT /api/deck/organize"), 2);
    EXPECT_TRUE(contains(log, "POST /api/quest/enter"));
    EXPECT_EQ(DeckManager::sharedInstance()->getDeck(1)->count(), 5);
}

TEST_F(MissionRoadTest, APlayerWithTooFewUnitsGetsADialogAndNoRequest) {
    LocalServer server(env, false);
    // A player holding three units, all in the first party.
    server.logIn([](picojson::object& doc) {
        // Keeps the first three cards and empties the fourth and fifth slots, indexes 3 and 4, so
        // that the party does not name units the player no longer holds.
        doc["cards"].get<picojson::array>().resize(3);
        picojson::array& party = doc["decks"].get<picojson::array>()[0].get<picojson::array>();
        party[3] = picojson::value(std::string());
        party[4] = picojson::value(std::string());
    });
    walkToPreparation(server);
    server.control(R"({"clear_log":true})");
    pressStart(server);
    // Three units cannot fill five slots, so the start ends in the client, with a dialog in place
    // of a random fill.
    DialogLayer* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getMessageLabel()->getString(), JP::TXT_QUEST_PARTY_SHORT);
    std::vector<std::string> log = server.requests();
    EXPECT_FALSE(contains(log, "PUT /api/deck/organize"));
    EXPECT_FALSE(contains(log, "POST /api/quest/enter"));
    // Without an entry there is no battle to come back to, so the return flag must stay off.
    EXPECT_FALSE(MissionReturnManager::sharedManager()->missionReturnFlg);
}

TEST_F(MissionRoadTest, ShortActionPointsAreRecoveredWithOneCoin) {
    LocalServer server(env);
    server.logIn([](picojson::object& doc) {
        auto& status = doc["status"].get<picojson::object>();
        // Two points are below the 6 that even the lowest grade of quest 1 costs, so this start
        // has to offer the recovery.
        status["action_point"] = picojson::value(2.0);
        status["action_point_recovered_at"] = picojson::value(4000000000.0);  // no recovery by time
    });
    walkToPreparation(server);
    pressStart(server);
    DialogLayer* offer = openDialog();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->getKind(), kDialogLayerTypeYesNo);
    // Only a part of the message is compared, so the rest of its text may change without breaking
    // the test.
    EXPECT_NE(offer->getMessageLabel()->getString().find("APが不足しています"), std::string::npos);
    // No coin: agreeing asks about the shop instead of sending anything.
    offer->onAgreeButtonClick();
    env.app->runFrames(2);
    // The answer to the first dialog opens a second one. It is looked up anew after two frames,
    // and offer is not used again.
    DialogLayer* shop = openDialog();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->getMessageLabel()->getString(), JP::TXT_QUEST_NEED_ZELT_COIN);
    EXPECT_FALSE(contains(server.requests(), "PUT /api/player/thinguse"));
    shop->onAgreeButtonClick();
    env.app->runFrames(2);
    EXPECT_NE(find<PurchaseList>(running()), nullptr);

    // With one coin the recovery is bought and the start goes on.
    server.editPlayer([](picojson::object& doc) {
        // Rows are taken by reference so that the change lands in the player's record. The JSON
        // library keeps numbers as doubles, hence the comparison as double and the 1.0.
        for (auto& row : doc["currencies"].get<picojson::array>())
            if (row.get("currency_id").get<double>() == 1)
                row.get<picojson::object>()["quantity"] = picojson::value(1.0);
    });
    server.logIn();  // the client learns of the coin
    walkToPreparation(server);
    pressStart(server);
    ASSERT_NE(openDialog(), nullptr);
    openDialog()->onAgreeButtonClick();
    env.app->stepFrame();
    // Two requests follow one another, the recovery and then the quest entry, so the server is
    // settled twice to have both answers in before the log is read.
    ASSERT_TRUE(server.settle());
    ASSERT_TRUE(server.settle());
    std::vector<std::string> log = server.requests();
    EXPECT_TRUE(contains(log, "PUT /api/player/thinguse"));
    EXPECT_TRUE(contains(log, "POST /api/quest/enter"));
    // The one coin is spent, which takes the client's count from 1 to 0.
    EXPECT_EQ(CurrencyManager::sharedInstance()->getZeltCoinQuantity(), 0);
    auto status = server.player()["status"].get<picojson::object>();
    // The recovery fills the points up to the limit and the entry then takes 6. Adding a fixed
    // amount to the 2 left over would not generally end here.
    EXPECT_EQ(status["action_point"].get<double>(), status["action_point_limit"].get<double>() - 6);
}

// The save may be written only after the server has accepted the entry; otherwise the player could
// resume a battle the server never opened. Both the flag in memory and the file are checked.
TEST_F(MissionRoadTest, ARefusedQuestEntryWritesNoResumeSave) {
    LocalServer server(env);
    server.logIn();
    walkToPreparation(server);
    // Refuses one entry only, which lets the second press below succeed with nothing else changed.
    server.control(R"({"fail":{"errcode":1003001,"errmsg":"APが足りません","path":"quest/enter","count":1}})");
    pressStart(server);
    ASSERT_EQ(server.dialogs.size(), 1u);
    EXPECT_FALSE(preparation()->isBusy());  // the player can try again
    EXPECT_FALSE(MissionReturnManager::sharedManager()->missionReturnFlg);
    EXPECT_FALSE(std::filesystem::exists(MissionReturnManager::filePath()));
    EXPECT_NE(runningAs<ReadyToMissionScene>(), nullptr);
    // The second try goes through.
    pressStart(server);
    EXPECT_TRUE(MissionReturnManager::sharedManager()->missionReturnFlg);
}

TEST_F(MissionRoadTest, ClearedGradesComeBackAsMarksAndRate) {
    LocalServer server(env);
    server.logIn([](picojson::object& doc) {
        // Quest 1 of stage 1 cleared on every grade, quest 2 on grade 1.
        picojson::object clears;
        // The last two parts of a key are quest and grade: the loop writes 1_Commontag_1_1_1 to
        // 1_Commontag_1_1_4, and the line after it adds quest 2 on grade 1.
        for (int g = 1; g <= 4; ++g) clears["1_Commontag_1_1_" + std::to_string(g)] = picojson::value(1.0);
        clears["1_Commontag_1_2_1"] = picojson::value(2.0);
        doc["questclears"] = picojson::value(clears);
        picojson::object status;
        status["questcategory_id"] = picojson::value(1.0);
        status["category_type"] = picojson::value("Commontag");
        status["category_id"] = picojson::value(1.0);
        // Progress 2 lists quests 1, 2 and 3: the two reached and the next one to play.
        status["quest_level"] = picojson::value(2.0);
        doc["queststatuses"] = picojson::value(picojson::array{picojson::value(status)});
    });
    start(server, SelectAreaScene::create(1));
    tap(server, mapLayer()->getPinLayer()->getChildByTag(1));
    MissionSelectionScene* scene = until<MissionSelectionScene>(server, 120);
    ASSERT_NE(scene, nullptr);
    MissionSelectionLayer* list = scene->getLayer();
    EXPECT_EQ(list->getController()->listedQuestNumbers(), std::vector<int>({1, 2, 3}));
    // Three quests with four grades make 12 parts, and 100 / 12 cut to a whole number is 8. Five
    // cleared parts give 40, where 500 / 12 would give 41, so the rounding comes before the
    // multiplication.
    EXPECT_EQ(list->getClearRate(), 8 * 5);  // three quests: share 8, five grades cleared
    engine::TableViewCell* first = list->getTableView()->cellAtIndex(0);
    ASSERT_NE(first, nullptr);
    // All four grades cleared: one complete picture instead of four marks.
    EXPECT_NE(first->getChildByTag(MissionTVC::kMarkTag), nullptr);
    EXPECT_EQ(first->getChildByTag(MissionTVC::kMarkTag + 1), nullptr);
    engine::TableViewCell* second = list->getTableView()->cellAtIndex(1);
    ASSERT_NE(second, nullptr);
    // Quest 2 is cleared on grade 1 only, yet its fourth mark exists: a row that is not complete
    // shows a mark for uncleared grades too.
    EXPECT_NE(second->getChildByTag(MissionTVC::kMarkTag + 3), nullptr);
}

}  // namespace

namespace {

using namespace missiontest;

// Builds a status list with one row, in the form both the server's record and the client's status
// manager take. The level is cast because the JSON value holds a double.
picojson::value storyProgress(int level) {
    picojson::object status;
    status["questcategory_id"] = picojson::value(1.0);
    status["category_type"] = picojson::value("Commontag");
    status["category_id"] = picojson::value(1.0);
    status["quest_level"] = picojson::value(static_cast<double>(level));
    return picojson::value(picojson::array{picojson::value(status)});
}

// Tests of the map by itself, opened directly on a chosen area instead of through the road.
class MissionMapTest : public ::testing::Test {
protected:
    void TearDown() override {
        MissionSelectionScene::clearCache();
        ReadyToMissionScene::clearCache();
        MissionReturnManager::sharedManager()->resetForTest();
    }
    SelectAreaLayer* open(LocalServer& server, int area) {
        env.app->director()->runWithScene(SelectAreaScene::create(area));
        env.app->stepFrame();
        // EXPECT is used because ASSERT needs a function that returns void. The caller therefore
        // has to check the returned layer for null.
        EXPECT_TRUE(server.settle());
        auto* scene = dynamic_cast<SelectAreaScene*>(engine::Director::getInstance()->getRunningScene());
        return scene ? scene->getLayer() : nullptr;
    }
    MissionEnvironment env;
};

TEST_F(MissionMapTest, TheMapOpensOnTheHighestAreaReached) {
    LocalServer server(env);
    server.logIn();
    // Area 1 ends with quest 8: progress 8 still opens area 1, and 9 is the first to open area 2.
    // Progress 0 must give area 1, not an area 0.
    struct Case {
        int level, area;
    } cases[] = {{0, 1}, {1, 1}, {8, 1}, {9, 2}, {12, 2}};
    for (const Case& c : cases) {
        // The status goes straight into the client's manager, so no request is needed between
        // cases.
        QuestStatusManager::sharedInstance()->setQuestStatusWithJson(storyProgress(c.level));
        EXPECT_EQ(SelectAreaScene::getPlayerQuestAreaNo(), c.area) << "progress " << c.level;
    }
    // Comes after progress 12 on purpose: the answer 1 also shows that an empty list replaces the
    // earlier rows.
    QuestStatusManager::sharedInstance()->setQuestStatusWithJson(picojson::value(picojson::array()));
    EXPECT_EQ(SelectAreaScene::getPlayerQuestAreaNo(), 1);
}

TEST_F(MissionMapTest, ASwipeOfMoreThanEightPointsSwitchesAreas) {
    LocalServer server(env);
    // Progress 8 is the edge where the player's own area is still 1 while the way to area 2 is
    // already open.
    server.logIn([](picojson::object& doc) { doc["queststatuses"] = storyProgress(8); });
    SelectAreaLayer* map = open(server, 1);
    ASSERT_NE(map, nullptr);
    engine::Node* pins = map->getPinLayer();
    ASSERT_NE(pins, nullptr);
    // Area 1 played through: every pin is played, the way to area 2 is open.
    for (int s = 1; s <= 3; ++s) {
        auto* pin = pins->getChildByTag(s);
        ASSERT_NE(pin, nullptr) << s;
        EXPECT_NE(pin->getChildByTag(SelectAreaLayer::kMarkerTag), nullptr) << s;
    }
    ASSERT_NE(pins->getChildByTag(SelectAreaLayer::kRightArrowTag), nullptr);
    EXPECT_EQ(pins->getChildByTag(SelectAreaLayer::kLeftArrowTag), nullptr);

    // The limit is in layout points, while touches come in screen units. Scaling the distances by
    // rate keeps 8 and 9 on their sides of the limit at other screen sizes.
    float rate = misc::getScreenRate(1.0f);
    engine::Vec2 from = misc::getScreenXY(480, 250);
    env.app->touchBegan(1, from);
    env.app->touchMoved(1, from + engine::Vec2(-8 * rate, 0));  // exactly 8: stays
    env.app->touchEnded(1, from + engine::Vec2(-8 * rate, 0));
    env.app->runFrames(2);
    // The same layer pointer shows that no new map was opened, not even another one of area 1.
    EXPECT_EQ(map, dynamic_cast<SelectAreaScene*>(engine::Director::getInstance()->getRunningScene())->getLayer());
    EXPECT_TRUE(map->isActive());
    env.app->touchBegan(2, from);
    env.app->touchMoved(2, from + engine::Vec2(-9 * rate, 0));
    env.app->touchEnded(2, from + engine::Vec2(-9 * rate, 0));
    env.app->runFrames(2);
    auto* next = dynamic_cast<SelectAreaScene*>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getAreaNo(), 2);
    // The new map asks the server for its cleared stages, and the pins are built from that answer,
    // so it must be in before they are read.
    ASSERT_TRUE(server.settle());
    // Area 2 has its way back, and its first stage is new.
    ASSERT_NE(next->getLayer()->getPinLayer(), nullptr);
    EXPECT_NE(next->getLayer()->getPinLayer()->getChildByTag(SelectAreaLayer::kLeftArrowTag), nullptr);
    EXPECT_EQ(next->getLayer()->getPinLayer()->getChildByTag(2), nullptr);  // locked
}

TEST_F(MissionMapTest, TheDoorsOpenTodaysMissionAndTheEvent) {
    LocalServer server(env);
    server.logIn();
    SelectAreaLayer* map = open(server, 1);
    ASSERT_NE(map, nullptr);
    // The door's handler is called directly with a null sender, so this test does not depend on
    // where the door is drawn.
    map->onPushedtodayEvents(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    ASSERT_TRUE(server.settle());
    env.app->stepFrame();
    auto* ready = dynamic_cast<ReadyToMissionScene*>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->getLayer()->getQuestCategoryId(), 3);
    // Today's mission takes its category from the weekday plus one, so a weekday of 0 selects
    // category 1.
    EXPECT_EQ(QuestStatusManager::sharedInstance()->getSelectCategoryId(), Utilities::getDayOfWeek() + 1);
    // Its way back is the map.
    ready->getLayer()->onPushedHeaderBack();
    env.app->stepFrame();
    // The first map went away with its scene, so map is pointed at the new one before the second
    // door is used.
    map = dynamic_cast<SelectAreaScene*>(engine::Director::getInstance()->getRunningScene())->getLayer();
    ASSERT_TRUE(server.settle());
    map->onPushedSpecialEvents(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    ASSERT_TRUE(server.settle());
    env.app->stepFrame();
    EXPECT_NE(dynamic_cast<SpecialEventsMissionScene*>(engine::Director::getInstance()->getRunningScene()), nullptr);
}

TEST_F(MissionMapTest, TheRaidDoorAsksTheServerForTheRaidBosses) {
    LocalServer server(env);
    server.logIn();
    SelectAreaLayer* map = open(server, 1);
    ASSERT_NE(map, nullptr);
    // The fixture's raid event is open: the bottom-left door is the raid button.
    EXPECT_TRUE(map->hasRaidDoor());
    ASSERT_NE(map->getPinLayer()->getChildByTag(SelectAreaLayer::kBottomLeftDoorTag), nullptr);
    map->onPushedRaidEvents(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    ASSERT_TRUE(server.settle());
    env.app->stepFrame();
    EXPECT_TRUE(contains(server.requests(), "GET /api/raid/raidbosses"));
    // An error answer would show up as a dialog, so an empty list means the raid request was
    // accepted.
    EXPECT_TRUE(server.dialogs.empty());
    EXPECT_NE(dynamic_cast<RaidEventsMissionScene*>(engine::Director::getInstance()->getRunningScene()), nullptr);
}

// Area 7 has no pin layout. The map must still open and show a picture, with a null pin layer that
// callers have to expect.
TEST_F(MissionMapTest, AnAreaOutsideTheLayoutHasNoPins) {
    LocalServer server(env);
    server.logIn();
    SelectAreaLayer* map = open(server, 7);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getPinLayer(), nullptr);
    EXPECT_NE(map->getAreaPicture(), nullptr);
}

}  // namespace

namespace {

using namespace missiontest;

// Covers refused answers and starts that meet another request. Most of its scenes are opened
// directly, without the walk over map and list.
class MissionFailureTest : public ::testing::Test {
protected:
    void TearDown() override {
        MissionSelectionScene::clearCache();
        ReadyToMissionScene::clearCache();
        MissionReturnManager::sharedManager()->resetForTest();
    }
    // Logs in with the first story quest started once (its story already seen).
    static void logInWithTheFirstStoryStarted(LocalServer& server) {
        server.logIn([](picojson::object& doc) {
            picojson::object story;
            story["started_count"] = picojson::value(1.0);
            picojson::object stories;
            stories["1_Commontag_1_1"] = picojson::value(story);
            doc["queststories"] = picojson::value(stories);
        });
    }
    MissionEnvironment env;
};

TEST_F(MissionFailureTest, AFailedClearedAreasAnswerLeavesTheBareMap) {
    LocalServer server(env);
    server.logIn();
    // Set after the login and before the map opens, so the single failure falls on the map's own
    // request.
    server.control(R"({"fail":{"errcode":1000001,"errmsg":"エラー","path":"quest/cleared_areas","count":1}})");
    env.app->director()->runWithScene(SelectAreaScene::create(1));
    env.app->stepFrame();
    ASSERT_TRUE(server.settle());
    auto* map = dynamic_cast<SelectAreaScene*>(engine::Director::getInstance()->getRunningScene())->getLayer();
    EXPECT_EQ(server.dialogs.size(), 1u);
    EXPECT_EQ(map->getPinLayer(), nullptr);
    // Without pins the map also takes no touches, so a swipe or tap cannot act on a half-built
    // map.
    EXPECT_FALSE(map->isTouchEnabled());
    EXPECT_NE(map->getAreaPicture(), nullptr);
}

TEST_F(MissionFailureTest, ASecondStartGoesStraightToTheLoadingScene) {
    LocalServer server(env);
    logInWithTheFirstStoryStarted(server);
    // Opens the preparation of the first quest directly, the same quest whose story
    // logInWithTheFirstStoryStarted marks as started.
    env.app->director()->runWithScene(ReadyToMissionScene::create(nullptr, 1, 1, 1, 1, 1));
    env.app->runFrames(40);
    ReadyToMissionLayer* ready = dynamic_cast<ReadyToMissionScene*>(engine::Director::getInstance()->getRunningScene())->getLayer();
    // Replacing the scene drops its reference to the layer. Without this extra one,
    // getStartedCount below would read a destroyed object.
    engine::RetainScope keep(ready);  // read after its scene is replaced
    ready->onPushedStartMission(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    ASSERT_TRUE(server.settle());
    env.app->stepFrame();
    // One start from the record plus this one makes 2, and with more than a first start the story
    // is skipped.
    EXPECT_EQ(ready->getStartedCount(), 2);
    EXPECT_NE(dynamic_cast<LoadingScene*>(engine::Director::getInstance()->getRunningScene()), nullptr);
}

// A start tap while another request is out is kept: once that answer is in,
// the start goes on (entry, loading) as if tapped then.
TEST_F(MissionFailureTest, AStartTapWhileAnotherRequestIsOutWaitsAndGoesOn) {
    LocalServer server(env);
    logInWithTheFirstStoryStarted(server);
    env.app->director()->runWithScene(ReadyToMissionScene::create(nullptr, 1, 1, 1, 1, 1));
    env.app->runFrames(40);
    ASSERT_TRUE(server.settle());
    ReadyToMissionLayer* ready = dynamic_cast<ReadyToMissionScene*>(engine::Director::getInstance()->getRunningScene())->getLayer();
    engine::RetainScope keep(ready);
    // Receives the answer to the test's own request and passes it to the network manager, as the
    // sender of a request does. It derives from Ref because it is handed over as the callback's
    // target.
    struct Catcher : engine::Ref {
        void onAnswer(engine::network::HttpClient*, engine::network::HttpResponse* response) {
            NetworkManager::sharedInstance()->onNetworkRequestComplete(response);
        }
    };
    // new leaves one reference with the test. It is given back at the very end, after the answer
    // has been delivered to this object.
    auto* catcher = new Catcher();
    NetworkManager::sharedInstance()->NetworkRequestGet(ServerConfig::domainUrl() + "friend", "friend", catcher,
                                                         engine::network::httpresponse_selector(&Catcher::onAnswer));
    // Makes sure the other request is really out at the moment of the tap; otherwise the test
    // would pass as a plain start without any waiting.
    ASSERT_TRUE(NetworkManager::sharedInstance()->isRequest());
    ready->onPushedStartMission(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    // Settling lets the friend answer arrive first, which releases the kept tap, and then the
    // entry it sends. No second tap is made.
    ASSERT_TRUE(server.settle());
    env.app->stepFrame();
    EXPECT_EQ(ready->getStartedCount(), 2);
    EXPECT_NE(dynamic_cast<LoadingScene*>(engine::Director::getInstance()->getRunningScene()), nullptr);
    catcher->release();
}

}  // namespace
