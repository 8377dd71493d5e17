// The quest result screen over a stand-in battle: the count-ups frame by
// frame, a tap completing each, the pop-up lists, the reward settings, the
// closing button and where it leads, and answers it must survive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Battle/BattleResultGetItemLayer.h"
#include "Data/CurrencyManager.h"
#include "Data/Player.h"
#include "Data/QuestData.h"
#include "Data/QuestManager.h"
#include "Misc/ZVLabel.h"
#include "ResultTestSupport.h"
#include "Story/RescueListLayer.h"
#include "Story/RewardScene.h"
#include "Story/StoryScene.h"
#include "engine/platform/UserDefault.h"
#include "engine/ui/ControlButton.h"

namespace {

using resulttest::answer;
using resulttest::Got;
using resulttest::gotThings;

// Drives the battle result layer through its states and checks what it shows, stores and opens
// next. A test selects a quest, builds a server answer and the got things, and hands both to
// openResult, which lays the result over a running scene and returns its layer. From there frames
// are stepped, by hand or with runUntil, through experience, gold, stones, items and pop-up lists
// until the closing button exists. The quest has to be selected and the player's starting level
// set before openResult, because opening already applies the answer to the shared player and
// settings. Those singletons outlive one result, so loops over several cases set their starting
// values again.
class ResultScreenTest : public ::testing::Test {
protected:
    // The level and experience are written after the login, so the tests start from level 1 with 0
    // experience whatever the login left in the shared player.
    void SetUp() override {
        env.loginToLocalServer();
        env.select(BattleQuestKey{1, 1, 1, 1, 1, 1});
        PlayerModel* player = Player::sharedInstance();
        player->setLevel(1);
        player->setExp(0);
    }
    // The pop-up list shown now, if any.
    BattleResultGetItemLayer* popup() const {
        // Searches depth first from the running scene and gives the first match or null. The tests
        // call it afresh after a frame instead of keeping the pointer, since a closed list may be
        // gone by then.
        return resulttest::find<BattleResultGetItemLayer>(env.app->director()->getRunningScene());
    }
    // Presses OK through its handler and steps one frame, after which the next list, if one is
    // due, must already be up. A failed ASSERT here returns from this helper alone, so the calling
    // test runs on.
    void closePopup() {
        BattleResultGetItemLayer* shown = popup();
        ASSERT_NE(shown, nullptr);
        shown->onPushedOk();
        env.app->stepFrame();
    }
    // A missing label reads as "(none)", so the comparison fails with a readable text instead of
    // crashing on null.
    std::string text(ZVLabel* label) const { return label ? label->getString() : std::string("(none)"); }

    // Built anew with the fixture for each test. Its constructor and destructor empty the shared
    // rescue users and set the tutorial progress, so neither leaks into the next test.
    resulttest::ResultEnvironment env;
};

TEST_F(ResultScreenTest, GoldCountsUpFrameByFrameThenStonesThenItemsShareOneCounter) {
    BattleResultLayer* layer = env.openResult(
        answer(1, 10, 2), gotThings({{"Currency", 2, 1000}, {"Item", 1002001, 3}, {"Item", 1002006, 10}}));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getGold(), 1000);
    EXPECT_EQ(layer->getSkillStones(), 0);
    ASSERT_TRUE(env.runUntil([&] { return layer->getState() == BattleResultLayer::kStateGold; }));
    EXPECT_EQ(text(layer->getGoldLabel()), "×.0");
    std::vector<int> gold;
    // Changed values alone are recorded, so frames that hold a number add nothing. The limit of 20
    // leaves room for the 11 expected values and stops a count-up that never ends.
    for (int frame = 0; frame < 20 && layer->getState() == BattleResultLayer::kStateGold; ++frame) {
        env.app->stepFrame();
        if (gold.empty() || gold.back() != layer->getGoldShown()) gold.push_back(layer->getGoldShown());
    }
    // Each frame covers half of the remaining distance, rounded down but at least 1: from 937 the
    // rest is 63, so 31 is added to give 968. Without the minimum step, 999 would never reach
    // 1000.
    EXPECT_EQ(gold, (std::vector<int>{500, 750, 875, 937, 968, 984, 992, 996, 998, 999, 1000}));
    EXPECT_EQ(text(layer->getGoldLabel()), "×.1000");
    // No skill stones: that count-up ends at once.
    ASSERT_TRUE(env.runUntil([&] { return layer->getState() == BattleResultLayer::kStateItems; }, 30));
    EXPECT_EQ(text(layer->getStoneLabel()), "×.0");
    // Items 3 and 10 share the counter 5, 7, 8, 9, 10.
    std::vector<std::string> first, second;
    // Here a text is recorded on every frame, repeats included, so the five entries also prove
    // that the state ends in the very frame in which the larger amount is reached.
    while (layer->getState() == BattleResultLayer::kStateItems && first.size() < 20) {
        env.app->stepFrame();
        first.push_back(text(layer->getItemLabel(0)));
        second.push_back(text(layer->getItemLabel(1)));
    }
    // The shared counter runs to the largest amount, 10, and a label stops at its own. The first
    // counter value, 5, is already past 3, so this label shows 3 from the first frame on.
    EXPECT_EQ(first, (std::vector<std::string>{"×.3", "×.3", "×.3", "×.3", "×.3"}));
    EXPECT_EQ(second, (std::vector<std::string>{"×.5", "×.7", "×.8", "×.9", "×.10"}));
    EXPECT_EQ(text(layer->getItemLabel(2)), "×.0");
    // The drop list comes next: the two items (gold is no drop).
    ASSERT_NE(popup(), nullptr);
    // No frame is stepped between the end of the count and this check: the frame that finishes the
    // items also opens the list.
    EXPECT_EQ(popup()->getTitle(), BattleResultLayer::kDropTitle);
    EXPECT_EQ(popup()->getList()->getCellCount(), 2);
}

TEST_F(ResultScreenTest, ATapCompletesTheRunningCountUp) {
    BattleResultLayer* layer = env.openResult(
        answer(1, 10, 2), gotThings({{"Currency", 2, 1000}, {"Currency", 5, 40}, {"Item", 1006002, 4}}));
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(env.runUntil([&] { return layer->getState() == BattleResultLayer::kStateGold; }));
    // One frame puts the count at 500 of 1000, so the tap meets a count-up that is running and
    // unfinished. The assertion after it guards that premise.
    env.app->stepFrame();
    ASSERT_LT(layer->getGoldShown(), 1000);
    env.tapScreen();
    EXPECT_EQ(text(layer->getGoldLabel()), "×.1000");
    // One tap ends one count-up: the gold jumps to its total and the stones begin, still
    // uncounted, rather than the tap skipping all that follows.
    EXPECT_EQ(layer->getState(), BattleResultLayer::kStateStones);
    env.app->stepFrame();
    ASSERT_LT(layer->getStonesShown(), 40);
    env.tapScreen();
    EXPECT_EQ(text(layer->getStoneLabel()), "×.40");
    EXPECT_EQ(layer->getState(), BattleResultLayer::kStateItems);
    // No frame is stepped first, so this tap meets the item count-up before the test has let it
    // advance. The full 4 must appear all the same.
    env.tapScreen();
    EXPECT_EQ(text(layer->getDevelopLabel(1)), "×.4");
    EXPECT_EQ(layer->getState(), BattleResultLayer::kStatePopups);
    ASSERT_NE(popup(), nullptr);
    // Taps reach the pop-up first: the list stays until its OK button.
    env.tapScreen();
    ASSERT_NE(popup(), nullptr);
}

TEST_F(ResultScreenTest, ExperienceBarLevelsUpAndATapJumpsToTheFinalLevelWithOnePresentation) {
    // Levels (fixture): 2 needs 50 from 50, 3 needs 100 from 150, 4 needs 150 from 300.
    struct Case {
        bool tap;
        int levelUpsShown;
    };
    // Experience goes from 25 to 200 and passes two level borders, at 50 and at 150. Left alone,
    // the bar presents both level-ups; a tap jumps to level 3 and presents a single one.
    for (const Case& c : {Case{false, 2}, Case{true, 1}}) {
        SCOPED_TRACE(c.tap ? "tap" : "no tap");
        PlayerModel* player = Player::sharedInstance();
        // Set again for each case, since opening the first result has already moved the shared
        // player to level 3 with 200 experience.
        player->setLevel(1);
        player->setExp(25);
        // Forgets the calls of the previous case, so that exactly one posted score is expected in
        // each.
        env.host.clearCalls();
        BattleResultLayer* layer = env.openResult(answer(3, 200, 2), gotThings({}));
        ASSERT_NE(layer, nullptr);
        // The new level is the score posted to the game service.
        ASSERT_EQ(env.host.countOf("postLeaderBoard"), 1u);
        EXPECT_EQ(env.host.callsNamed("postLeaderBoard")[0].args, std::vector<std::string>{"3"});
        EXPECT_EQ(layer->getExpBefore(), 25);
        EXPECT_EQ(layer->getExpAfter(), 200);
        EXPECT_EQ(layer->getLevelAfter(), 3);
        EXPECT_FLOAT_EQ(layer->getExpRatio(), 0.5f);  // 25 of level 1's 50
        // The first target is a full bar, not the final third: the bar has to fill up level 1
        // before it starts again for level 2.
        EXPECT_FLOAT_EQ(layer->getExpTarget(), 1.0f);
        ASSERT_TRUE(env.runUntil([&] { return layer->getState() == BattleResultLayer::kStateExp; }));
        if (c.tap) {
            // Lets the bar move for a frame, so that the tap interrupts it in motion.
            env.app->stepFrame();
            env.tapScreen();
            EXPECT_EQ(layer->getState(), BattleResultLayer::kStateGold);
        } else {
            // With no tap, two level-ups have to play out, which gets up to 600 frames.
            ASSERT_TRUE(env.runUntil([&] { return layer->getState() == BattleResultLayer::kStateGold; }, 60 * 10));
        }
        EXPECT_EQ(layer->getLevelShown(), 3);
        EXPECT_EQ(text(layer->getLevelLabel()), "LV.3");
        EXPECT_EQ(layer->getLevelUpsShown(), c.levelUpsShown);
        // 200 stands 50 into level 3's 150.
        EXPECT_NEAR(layer->getExpRatio(), 1.0f / 3.0f, 1e-4);
        EXPECT_EQ(text(layer->getExpPercentLabel()), "33%");
    }
}

TEST_F(ResultScreenTest, ThePopUpsComeInTurnAndTheRewardSettingsKeepBothRewards) {
    // The quest is the first of its stage and the clear count is 2, so the stage is not complete.
    // That matters here, because a completed stage skips the pop-up lists.
    BattleResultLayer* layer = env.openResult(
        answer(1, 10, 2, R"({"questcategory_id": 1, "area_no": 1, "stage_no": 1})",
               R"({"questcategory_id": 1, "area_no": 1, "cleared_count": 3})"),
        gotThings({{"Card", 1011, 1}, {"Rune", 1, 1}, {"Item", 1002001, 2}, {"Item", 1001001, 1}}));
    ASSERT_NE(layer, nullptr);
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    EXPECT_TRUE(settings->getBoolForKey("stageRewardFlg", false));
    EXPECT_TRUE(settings->getBoolForKey("areaRewardFlg", false));
    EXPECT_EQ(settings->getIntegerForKey("questcategory_id", 0), 1);
    EXPECT_EQ(settings->getIntegerForKey("area_no", 0), 1);
    EXPECT_EQ(settings->getIntegerForKey("stage_no", 0), 1);
    // The 3 comes from the area reward. The quest's own clear count in the same answer is 2 and
    // must not end up under this key.
    EXPECT_EQ(settings->getIntegerForKey("cleared_count", 0), 3);
    // Drops: runes first, then weapons, units, items, currencies, each list from its end.
    std::vector<std::string> drops;
    for (engine::Ref* object : *layer->getDrops()) {
        auto* entry = static_cast<engine::Dictionary*>(object);
        drops.push_back(entry->valueForKey("thing_type")->getString() + ":" +
                        entry->valueForKey("thing_id")->getString());
    }
    // The items were handed in as 1002001 and then 1001001, and come out the other way round
    // because each kind is read from its end.
    EXPECT_EQ(drops, (std::vector<std::string>{"Rune:1", "Card:1011", "Item:1001001", "Item:1002001"}));
    EXPECT_EQ(layer->getStageRewards()->count(), 2u);  // 500 gold and an item of stage 1-1
    EXPECT_EQ(layer->getAreaRewards()->count(), 1u);   // 10 coins for three clears of area 1

    ASSERT_TRUE(env.runUntil([&] { return popup() != nullptr; }));
    struct Step {
        const char* title;
        int cells;
    };
    // The order is fixed: drops, stage rewards, area rewards. The cell counts match the sizes of
    // the three lists checked above: 4, 2 and 1.
    for (const Step& s : {Step{BattleResultLayer::kDropTitle, 4}, Step{BattleResultLayer::kStageRewardTitle, 2},
                          Step{BattleResultLayer::kAreaRewardTitle, 1}}) {
        SCOPED_TRACE(s.title);
        ASSERT_NE(popup(), nullptr);
        EXPECT_EQ(popup()->getTitle(), s.title);
        EXPECT_EQ(popup()->getList()->getCellCount(), s.cells);
        // While a list is open there is no closing button yet. It must exist after the last list
        // is closed, within the one frame closePopup steps.
        EXPECT_EQ(layer->getOkButton(), nullptr);
        closePopup();
    }
    EXPECT_EQ(popup(), nullptr);
    ASSERT_NE(layer->getOkButton(), nullptr);
}

TEST_F(ResultScreenTest, TheClosingButtonLeadsByQuestCategory) {
    struct Case {
        BattleQuestKey key;
        int clearedCount;
        const char* rewards;
        const char* screen;
        int storyEnd;  // the end type when a story plays
    };
    // The fifth number of a key is the quest within the stage, and 3 is the last one here. A story
    // needs both that quest and a clear count of 1; the second row has the quest but a count of 2,
    // so it leads to the mission list.
    const Case cases[] = {
        // Not the stage's last quest, or not a first clear: the mission list.
        {{1, 1, 1, 1, 1, 1}, 1, "false", "MissionSelectionScene", 0},
        {{1, 1, 1, 1, 3, 1}, 2, "false", "MissionSelectionScene", 0},
        // The first clear of the stage's last quest: its story, with rewards waiting or not.
        {{1, 1, 1, 1, 3, 1}, 1, R"({"questcategory_id": 1, "area_no": 1, "stage_no": 1})", "StoryScene", 6},
        {{1, 1, 1, 1, 3, 1}, 1, "false", "StoryScene", 3},
        {{2, 1, 1, 1, 1, 1}, 1, "false", "SpecialEventsMissionScene", 0},
        {{3, 1, 1, 1, 1, 1}, 1, "false", "ReadyToMissionScene", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key.questCategoryId << "/" << c.key.questNo << " " << c.screen);
        env.select(c.key);
        BattleResultLayer* layer = env.openResult(answer(1, 10, c.clearedCount, c.rewards), gotThings({}));
        ASSERT_NE(layer, nullptr);
        // A story end type of 0 stands for no story, so this one field also tells whether the
        // stage counts as complete.
        EXPECT_EQ(layer->isStageComplete(), c.storyEnd != 0);
        // Nothing closes a pop-up in this wait. If one opened, as in the row with a waiting stage
        // reward, the button would not come and the wait would run out.
        ASSERT_TRUE(env.runUntil([&] { return layer->getOkButton() != nullptr; }));
        QuestData* quest = QuestManager::sharedInstance()->getQuest(c.key.questCategoryId, c.key.categoryId,
                                                                    c.key.areaNo, c.key.stageNo, c.key.questNo);
        ASSERT_NE(quest, nullptr);
        // Three rows share one quest, and leaving the result marks it as cleared. Taking the mark
        // away first makes the check after onOk prove this press and not an earlier row's.
        quest->setIsCleared(1, false);
        layer->onOk();
        EXPECT_TRUE(quest->getIsCleared(1));
        EXPECT_EQ(env.nextScreen(), c.screen);
        if (c.storyEnd) {
            // The story is still the director's next scene at this point, so it is inspected
            // before the frame below is stepped.
            auto* story = dynamic_cast<StoryScene*>(env.app->director()->getNextScene());
            ASSERT_NE(story, nullptr);
            // End type 6 goes on to the reward screen and 3 to the mission list, so the type has
            // to follow whether a stage reward is waiting.
            EXPECT_EQ(story->getLayer()->getEndType(), c.storyEnd);
            EXPECT_EQ(story->getLayer()->getName(), "1111");
        }
        env.app->stepFrame();
    }
}

TEST_F(ResultScreenTest, NoLevelUpPostsNoScoreAndTheRecordingStopsWithTheButtonWhenOn) {
    for (bool recording : {false, true}) {
        SCOPED_TRACE(recording);
        engine::UserDefault::getInstance()->setBoolForKey("video_record", recording);
        env.host.clearCalls();
        BattleResultLayer* layer = env.openResult(answer(1, 10, 2), gotThings({}));
        ASSERT_NE(layer, nullptr);
        // The answer's level equals the level 1 set at the start, so there is no new level to
        // post.
        EXPECT_EQ(env.host.countOf("postLeaderBoard"), 0u);
        ASSERT_TRUE(env.runUntil([&] { return layer->getOkButton() != nullptr; }));
        // Counted without pressing anything: the recording has to be stopped by the time the
        // button exists. With the setting off, neither call may be made.
        EXPECT_EQ(env.host.countOf("stopRecording"), recording ? 1u : 0u);
        EXPECT_EQ(env.host.countOf("showView"), recording ? 1u : 0u);
    }
}

TEST_F(ResultScreenTest, WithRescuersTheRescueListOpensOverTheResult) {
    QuestRescueUserManager* rescuers = QuestRescueUserManager::sharedInstance();
    rescuers->initWithJsonValue(picojson::value(),
                                resulttest::parse(R"({"players": [{"id": "77"}],
                                    "playeraccounts": [{"player_id": "77", "name": "ケン"}]})"));
    // Set by hand after loading, and before the result opens, so that the layer finds this user as
    // a rescuer when it is left.
    static_cast<QuestRescueUser*>(rescuers->getQuestRescueUsers()->objectAtIndex(0))->setIsSally(true);
    BattleResultLayer* layer = env.openResult(answer(1, 10, 2), gotThings({}));
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(env.runUntil([&] { return layer->getOkButton() != nullptr; }));
    layer->onOk();
    env.app->stepFrame();
    // The list is searched for under the result layer itself, and no next scene may be pending:
    // leaving is held back while the list is open.
    EXPECT_NE(resulttest::find<RescueListLayer>(layer), nullptr);
    EXPECT_EQ(env.app->director()->getNextScene(), nullptr);
}

TEST_F(ResultScreenTest, AMetRaidBossIsAnnouncedBeforeLeavingUnlessThisWasAFirstClear) {
    // The raid boss flag is on in both rounds, so the clear count alone decides: 2 shows the
    // warning, 1 leaves directly.
    for (int clearedCount : {2, 1}) {
        SCOPED_TRACE(clearedCount);
        BattleResultLayer* layer =
            env.openResult(answer(1, 10, clearedCount, "false", "false", R"(, "event": {"event_id": 2})"),
                           gotThings({}), 0, true);
        ASSERT_NE(layer, nullptr);
        ASSERT_TRUE(env.runUntil([&] { return layer->getOkButton() != nullptr; }));
        engine::ControlButton* button = layer->getOkButton();
        // Goes through the button's touch event instead of calling onOk, so the wiring of the
        // button is covered too.
        button->sendActionsForControlEvents(engine::ControlEvent::TOUCH_UP_INSIDE);
        if (clearedCount == 1) {
            EXPECT_FALSE(layer->isRaidBossShown());
            EXPECT_EQ(env.nextScreen(), "MissionSelectionScene");
            env.app->stepFrame();
            continue;
        }
        EXPECT_TRUE(layer->isRaidBossShown());
        EXPECT_NE(layer->getChildByTag(BattleResultLayer::kBlackLayerTag), nullptr);
        // A second press does nothing while the warning shows.
        button->sendActionsForControlEvents(engine::ControlEvent::TOUCH_UP_INSIDE);
        // After three seconds the warning must still hold the screen, and within 60 more frames it
        // must have let go. The two checks together bound its length and show that the second
        // press did not cut it short.
        env.app->runFor(3.0f);
        EXPECT_EQ(env.app->director()->getNextScene(), nullptr);
        ASSERT_TRUE(env.runUntil([&] { return env.app->director()->getNextScene() != nullptr; }, 60));
        // The dark layer has to be gone once the next scene is set. The result layer can still be
        // asked because the frame that follows has not been stepped yet.
        EXPECT_EQ(layer->getChildByTag(BattleResultLayer::kBlackLayerTag), nullptr);
        EXPECT_EQ(env.nextScreen(), "MissionSelectionScene");
        env.app->stepFrame();
    }
}

TEST_F(ResultScreenTest, OddAnswersAndGotThingsStillEndAtTheClosingButton) {
    engine::Dictionary* odd = engine::Dictionary::create();
    // A created object is released automatically with the frame's pool, and openResult steps
    // frames. This dictionary serves four results in turn, so the test holds its own reference
    // until the release below.
    odd->retain();
    // One malformed shape per level: a kind that is text instead of a list, then under the cards
    // an entry that is no dictionary, one with no quantity and one whose id is no number. None of
    // them may become a drop.
    odd->setObject(engine::String::create("not a list"), "Item");
    engine::Array* cards = engine::Array::create();
    cards->addObject(engine::String::create("not an entry"));
    engine::Dictionary* noQuantity = engine::Dictionary::create();
    noQuantity->setObject(engine::String::create("1011"), "id");
    cards->addObject(noQuantity);
    engine::Dictionary* word = engine::Dictionary::create();
    word->setObject(engine::String::create("abc"), "id");
    word->setObject(engine::String::create("1"), "quantity");
    cards->addObject(word);
    odd->setObject(cards, "Card");
    // The damage moves inwards: no object at all, a list in its place, fields of the wrong type,
    // and last a valid outline with wrong values deep inside.
    const char* answers[] = {
        "null",
        "[]",
        R"({"playerdata": 5, "rewards": [], "playerqueststory": {"cleared_count": "1"}})",
        R"({"playerdata": {"playerstatus": "x", "playeritems": {}, "playercards": 3},
            "rewards": {"queststagethings": {"area_no": "x"}}, "playerqueststory": null})",
    };
    int levelBefore = Player::sharedInstance()->getLevel();
    // Inside this loop the name text means the answer's JSON and hides the fixture's label reader.
    for (const char* text : answers) {
        SCOPED_TRACE(text);
        BattleResultLayer* layer = env.openResult(resulttest::parse(text), odd);
        ASSERT_NE(layer, nullptr);
        // The third answer carries its clear count as the text "1". Only a number counts, so even
        // that is no first clear.
        EXPECT_FALSE(layer->isFirstClear());
        EXPECT_EQ(layer->getDrops()->count(), 0u);
        // None of the answers has a usable player status, so the stored level must stay as it was
        // and not fall to a default.
        EXPECT_EQ(Player::sharedInstance()->getLevel(), levelBefore);
        // The condition also acts: it presses OK on any list that opens, since an open list would
        // keep the button from appearing.
        EXPECT_TRUE(env.runUntil([&] {
            if (popup()) popup()->onPushedOk();
            return layer->getOkButton() != nullptr;
        }));
    }
    odd->release();
    // No got things at all.
    BattleResultLayer* layer = env.openResult(answer(1, 10, 2), nullptr);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(env.runUntil([&] { return layer->getOkButton() != nullptr; }));
}

}  // namespace

namespace {

// The local game server's own answer of a won quest, applied by the screen.
TEST(ResultServerAnswerTest, TheLocalServersQuestResultIsAppliedAndCountedUp) {
    resulttest::ResultEnvironment env;
    env.loginToLocalServer();
    // Kept without its braces so that it can be joined into both bodies; entering and leaving must
    // name the same quest.
    const std::string key =
        R"("questcategory_id": 1, "category_type": "Commontag", "category_id": 1, "quest_level": 1, "questgrade_level": 1)";
    robolane_server::Answer entered = env.serve("POST", "quest/enter", "{" + key + "}");
    ASSERT_FALSE(entered.isError()) << entered.body.serialize();
    // The things reported here are the same as those given to the screen below. The server books
    // the first and the screen counts up the second, so the two have to agree.
    robolane_server::Answer out = env.serve("PUT", "quest/out", "{" + key + R"(, "victory": "win", "player_ids": [],
            "things": {"Currency": [{"id": 2, "quantity": 300}], "Item": [{"id": 4001, "quantity": 2}]}})");
    ASSERT_FALSE(out.isError()) << out.body.serialize();

    env.select(BattleQuestKey{1, 1, 1, 1, 1, 1});
    // Both values are read before openResult, which overwrites the stores with the answer.
    int goldBefore = CurrencyManager::sharedInstance()->getGoldQuantity();
    int expBefore = Player::sharedInstance()->getExp();
    BattleResultLayer* layer =
        env.openResult(out.body, gotThings({{"Currency", 2, 300}, {"Item", 4001, 2}}), 0, false);
    ASSERT_NE(layer, nullptr);
    // The answer's player state is the stores' now.
    const picojson::value& status = out.body.get("playerdata").get("playerstatus");
    EXPECT_EQ(Player::sharedInstance()->getExp(), static_cast<int>(status.get("exp").get<double>()));
    EXPECT_GT(Player::sharedInstance()->getExp(), expBefore);
    EXPECT_EQ(layer->getExpBefore(), expBefore);
    // Exactly 300 more: the gold is already part of the server's answer, and the screen's count-up
    // must not add it a second time.
    EXPECT_EQ(CurrencyManager::sharedInstance()->getGoldQuantity(), goldBefore + 300);
    EXPECT_TRUE(layer->isFirstClear());
    EXPECT_FALSE(layer->isStageComplete());  // quest 1 of 3
    EXPECT_EQ(layer->getGold(), 300);
    // Custom parts are no material of the window's five groups.
    EXPECT_EQ(layer->getItemGroup(0), 0);
    // As these tests run without the fixture, the lists are looked up and closed here, inside the
    // condition.
    ASSERT_TRUE(env.runUntil([&] {
        if (auto* popup = resulttest::find<BattleResultGetItemLayer>(env.app->director()->getRunningScene()))
            popup->onPushedOk();
        return layer->getOkButton() != nullptr;
    }));
    EXPECT_EQ(layer->getGoldShown(), 300);
    layer->onOk();
    // A first clear alone opens no story; the quest would also have to be the last of its stage.
    EXPECT_EQ(env.nextScreen(), "MissionSelectionScene");
}

}  // namespace

namespace {

// The local server's answer to the first clear of a stage's last quest: the
// stage reward's keys are what the story's reward screen reads afterwards.
TEST(ResultServerAnswerTest, TheStagesLastQuestLeadsToItsStoryWithTheRewardsWaiting) {
    resulttest::ResultEnvironment env;
    env.loginToLocalServer();
    robolane_server::Answer out;
    // The stage is won quest by quest, since its reward comes with the last one. The answer is
    // overwritten on each turn, so after the loop it is that of quest 3.
    for (int level = 1; level <= 3; ++level) {
        std::string key = R"("questcategory_id": 1, "category_type": "Commontag", "category_id": 1, "quest_level": )" +
                          std::to_string(level) + R"(, "questgrade_level": 1)";
        robolane_server::Answer entered = env.serve("POST", "quest/enter", "{" + key + "}");
        ASSERT_FALSE(entered.isError()) << entered.body.serialize();
        out = env.serve("PUT", "quest/out", "{" + key + R"(, "victory": "win", "player_ids": [], "things": {}})");
        ASSERT_FALSE(out.isError()) << out.body.serialize();
    }
    // Where there is no reward this field is not an object. The rest of the test depends on it, so
    // it stops here and prints the answer.
    ASSERT_TRUE(out.body.get("rewards").get("queststagethings").is<picojson::object>()) << out.body.serialize();

    env.select(BattleQuestKey{1, 1, 1, 1, 3, 1});
    BattleResultLayer* layer = env.openResult(out.body, gotThings({}));
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->isStageComplete());
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    EXPECT_TRUE(settings->getBoolForKey("stageRewardFlg", false));
    EXPECT_EQ(settings->getIntegerForKey("questcategory_id", 0), 1);
    EXPECT_EQ(settings->getIntegerForKey("area_no", 0), 1);
    EXPECT_EQ(settings->getIntegerForKey("stage_no", 0), 1);
    // The reward screen gets no list handed over but rebuilds it from the settings just checked.
    // Equal counts show that both read the same reward, and the check for more than 0 rules out
    // two empty lists agreeing.
    EXPECT_EQ(RewardLayer::readStageRewards()->count(), layer->getStageRewards()->count());
    EXPECT_GT(layer->getStageRewards()->count(), 0u);
    // No pop-ups on a completed stage: straight to the button, then the story.
    ASSERT_TRUE(env.runUntil([&] { return layer->getOkButton() != nullptr; }));
    EXPECT_EQ(resulttest::find<BattleResultGetItemLayer>(env.app->director()->getRunningScene()), nullptr);
    layer->onOk();
    auto* story = dynamic_cast<StoryScene*>(env.app->director()->getNextScene());
    ASSERT_NE(story, nullptr);
    // End type 6 and not 3, because a stage reward is waiting behind the story.
    EXPECT_EQ(story->getLayer()->getEndType(), 6);
    EXPECT_EQ(story->getLayer()->getName(), "1111");
}

}  // namespace
