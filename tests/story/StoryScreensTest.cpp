// The screens around the story player: the replay lists, the stage and area
// rewards after a stage's story, and the rescue list laid over the battle
// result, on the headless clock with the fixture master database.
#include <gtest/gtest.h>

#include "Data/QuestRescueUser.h"
#include "Data/QuestRescueUserManager.h"
#include "Home/SelectAreaScene.h"
#include "Mission/MissionSelectionScene.h"
#include "Mission/ReadyToMissionScene.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Others/OthersScene.h"
#include "StoryTestSupport.h"
#include "Friend/FriendCase.h"
#include "Story/RescueListLayer.h"
#include "Story/RewardScene.h"
#include "Story/StorySelectionScene.h"
#include "engine/platform/UserDefault.h"

namespace {

using namespace storytest;

// Writes the choice into the shared QuestStatusManager, not into a scene, so it has to run before
// the code under test reads it and it stays in force until the next call. Quest number and level
// fall back to 1 for tests that only care about the area and stage.
void select(int questCategoryId, int categoryId, int areaNo, int stageNo, int questNo = 1, int questLevel = 1) {
    QuestStatusManager* selection = QuestStatusManager::sharedInstance();
    selection->setSelectQuestCategoryId(questCategoryId);
    selection->setSelectCategoryId(categoryId);
    selection->setSelectAreaNo(areaNo);
    selection->setSelectStageNo(stageNo);
    selection->setSelectQuestNo(questNo);
    selection->setSelectQuestLevel(questLevel);
}

// Every text of the labels under a node, in tree order.
int casesOf(engine::Node* node) {
    // The root itself counts as well as its descendants at any depth, so the result does not
    // depend on how deeply a list nests its cases.
    int n = dynamic_cast<FriendCase*>(node) ? 1 : 0;
    for (engine::Node* child : node->getChildren()) n += casesOf(child);
    return n;
}

// Depth first, a node's own text before its children's. Texts are appended and `out` is not
// cleared, so a caller that reuses a vector for a second dialog has to empty it first.
void labelsOf(engine::Node* node, std::vector<std::string>& out) {
    if (auto* label = dynamic_cast<engine::LabelTTF*>(node)) out.push_back(label->getString());
    for (engine::Node* child : node->getChildren()) labelsOf(child, out);
}

// Looks only at the scene's direct children and passes over dialogs already marked removed, which
// may still hang in the tree. With several open the last in child order wins; with none the result
// is null.
DialogLayer* openDialog(engine::Scene* scene) {
    DialogLayer* found = nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* dialog = dynamic_cast<DialogLayer*>(child))
            if (!dialog->isRemoved()) found = dialog;
    return found;
}

// ---- replay ----

class StoryReplayTest : public ::testing::Test {
protected:
    // Splices the level into a status answer with a single row: reached(5) gives quest_level 5 for
    // category 1 of quest category 1.
    void reached(int level) {
        QuestStatusManager::sharedInstance()->setQuestStatusWithJson(hometest::parse(
            R"([{"questcategory_id":1,"category_type":"Commontag","category_id":1,"quest_level":)" +
            std::to_string(level) + "}]"));
    }
    // Takes the first label of each cell in tree order. A cell without labels still adds an empty
    // string, so the result has one entry per cell and an index here matches the index in
    // getCells().
    std::vector<std::string> cellTexts(StoryListLayer* layer) {
        std::vector<std::string> texts;
        for (engine::ControlButton* cell : layer->getCells()) {
            std::vector<std::string> labels;
            labelsOf(cell, labels);
            texts.push_back(labels.empty() ? "" : labels.front());
        }
        return texts;
    }
    StoryEnvironment env;
};

TEST_F(StoryReplayTest, ListsTheStagesWhoseFirstQuestIsReached) {
    reached(5);
    // A stage of the tutorial's category never shows, whatever the progress.
    ASSERT_TRUE(env.execOnDb(
        "insert into queststages (id, questcategory_id, category_type, category_id, area_no, stage_no, element_id, "
        "name, quest_total) values (90, 1, 'Commontag', 2, 1, 1, 1, 'チュートリアル', 1);"
        "insert into quests (id, questcategory_id, category_type, category_id, area_no, stage_no, quest_no, "
        "quest_level, name, background_name, wave, cost) values (90, 1, 'Commontag', 2, 1, 1, 1, 1, 'はじめて', 1, "
        "1, 0);"));
    // Level 9 lies far above the level 1 of the quest inserted for category 2, so progress alone
    // would admit that stage. Its absence from the list below therefore comes from its category.
    // The row of category 1 is repeated to keep its level at 5 in the same answer.
    QuestStatusManager::sharedInstance()->setQuestStatusWithJson(hometest::parse(
        R"([{"questcategory_id":1,"category_type":"Commontag","category_id":1,"quest_level":5},)"
        R"({"questcategory_id":1,"category_type":"Commontag","category_id":2,"quest_level":9}])"));
    StorySelectionScene* scene = StorySelectionScene::create();
    ASSERT_NE(scene, nullptr);
    env.run(scene);
    StorySelectionLayer* layer = scene->getLayer();
    // Compares the whole vector, so order counts and an extra cell, such as the inserted stage,
    // fails the test too.
    EXPECT_EQ(cellTexts(layer), (std::vector<std::string>{"ゼルヴァ平原 第1区画", "ゼルヴァ平原 第2区画"}));
    ASSERT_EQ(layer->getStages().size(), 2u);
    // A cell carries its stage number as its tag, not its index: the second cell has tag 2, and
    // pressing it opens the episodes of stage 2.
    EXPECT_EQ(layer->getCells()[1]->getTag(), 2);

    // A stage opens its episodes; back leads to the stage list, and from there to the others menu.
    layer->onClickStory(layer->getCells()[1], engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(env.nextName(), "StoryEpisodeScene");
    // The press only leaves the new scene pending. One frame has to run before env.running()
    // returns it; the same holds for the way back below.
    env.app->stepFrame();
    auto* episodes = dynamic_cast<StoryEpisodeScene*>(env.running());
    ASSERT_NE(episodes, nullptr);
    EXPECT_EQ(episodes->getLayer()->getStageNo(), 2);
    episodes->getLayer()->onPushedHeaderBack();
    EXPECT_EQ(env.nextName(), "StorySelectionScene");
    env.app->stepFrame();
    dynamic_cast<StorySelectionScene*>(env.running())->getLayer()->onPushedHeaderBack();
    EXPECT_EQ(env.nextName(), "OthersScene");
    EXPECT_EQ(env.sounds().back(), StoryListLayer::kCancelSe);
}

TEST_F(StoryReplayTest, EpisodesUpToTheProgressAndTheEndingOnceTheLastQuestIsReached) {
    reached(5);
    struct Case {
        int stage;
        std::vector<std::string> cells;
    };
    // With level 5 reached, stage 1 is complete: three episodes, then the ending. Stage 2 shows
    // two episodes and no ending, since its last quest is still ahead.
    for (const Case& c : {Case{1, {"ゼルヴァ平原 1-1", "ゼルヴァ平原 1-2", "ゼルヴァ平原 1-3", "ENDING"}},
                          Case{2, {"ゼルヴァ平原 2-1", "ゼルヴァ平原 2-2"}}}) {
        SCOPED_TRACE(c.stage);
        StoryEpisodeScene* scene = StoryEpisodeScene::create(1, 1, 1, c.stage);
        ASSERT_NE(scene, nullptr);
        env.run(scene);
        EXPECT_EQ(cellTexts(scene->getLayer()), c.cells);
    }
    // An episode plays "%d_%d_%d" of its quest level, the ending "%d%d%d%d" of the stage, both with end type 0.
    StoryEpisodeScene* scene = StoryEpisodeScene::create(1, 1, 1, 1);
    env.run(scene);
    std::vector<engine::ControlButton*> cells = scene->getLayer()->getCells();
    // The ending comes after the three episodes, hence index 3. Its tag is quest category,
    // category, area and stage written side by side: 1, 1, 1, 1 gives 1111.
    EXPECT_EQ(cells[3]->getTag(), 1111);
    scene->getLayer()->onClickEpisode(cells[1], engine::ControlEvent::TOUCH_UP_INSIDE);
    auto* story = dynamic_cast<StoryScene*>(env.nextScene());
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->getLayer()->getName(), "1_1_2");
    EXPECT_EQ(story->getLayer()->getEndType(), 0);
    // This frame puts the story in place of the episode scene, so the old scene and its cells are
    // not used again. A new episode scene is made for the ending.
    env.app->stepFrame();
    scene = StoryEpisodeScene::create(1, 1, 1, 1);
    env.run(scene);
    scene->getLayer()->onClickEnding(scene->getLayer()->getCells()[3], engine::ControlEvent::TOUCH_UP_INSIDE);
    story = dynamic_cast<StoryScene*>(env.nextScene());
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->getLayer()->getName(), "1111");
    // A story whose script cannot be opened has zero steps, so this shows that the name leads to a
    // real file and is not merely well formed.
    EXPECT_GT(story->getLayer()->getStepCount(), 0u);
}

// ---- rewards ----

class RewardTest : public ::testing::Test {
protected:
    // Runs after `env` is constructed, so these values are set on top of the prepared environment.
    // Both flags start false and each test switches on just the rewards it checks; the stored
    // numbers match the selection made above them.
    void SetUp() override {
        select(1, 1, 1, 1);
        engine::UserDefault* settings = engine::UserDefault::getInstance();
        settings->setBoolForKey("stageRewardFlg", false);
        settings->setBoolForKey("areaRewardFlg", false);
        settings->setIntegerForKey("questcategory_id", 1);
        settings->setIntegerForKey("area_no", 1);
        settings->setIntegerForKey("stage_no", 1);
        settings->setIntegerForKey("cleared_count", 3);
    }
    StoryEnvironment env;
};

TEST_F(RewardTest, WithNeitherFlagItMovesOnAfterHalfASecond) {
    RewardScene* scene = RewardScene::create();
    ASSERT_NE(scene, nullptr);
    env.run(scene);
    // 0.4 s stops short of the half second and 0.2 s more makes 0.6 s, which passes it with room
    // for frame rounding and for the switch of scenes.
    env.app->runFor(0.4f);
    EXPECT_EQ(env.nextScene(), nullptr);
    EXPECT_EQ(openDialog(scene), nullptr);
    env.app->runFor(0.2f);
    EXPECT_EQ(env.runningName(), "MissionSelectionScene");
}

TEST_F(RewardTest, StageRewardsThenAreaRewardsInTwoDialogs) {
    engine::UserDefault::getInstance()->setBoolForKey("stageRewardFlg", true);
    engine::UserDefault::getInstance()->setBoolForKey("areaRewardFlg", true);
    select(1, 1, 1, 3);  // the area's last stage: the road goes on to the next area
    RewardScene* scene = RewardScene::create();
    env.run(scene);
    // Both lists are already filled before the first dialog opens, so their counts can be checked
    // ahead of the delay.
    EXPECT_EQ(scene->getLayer()->getStageRewards()->count(), 2u);
    EXPECT_EQ(scene->getLayer()->getAreaRewards()->count(), 1u);
    env.app->runFor(0.6f);
    DialogLayer* stage = openDialog(scene);
    ASSERT_NE(stage, nullptr);
    std::vector<std::string> texts;
    labelsOf(stage->getWindow(), texts);
    EXPECT_NE(std::find(texts.begin(), texts.end(), RewardLayer::kStageTitle), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "ゴールド x 500"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "リミットブレイカー x 1"), texts.end());
    EXPECT_EQ(env.sounds().back(), RewardLayer::kRewardSe);
    // The cells stack downward from 0.65 of the dialog's height.
    std::vector<engine::Sprite*> cells;
    // The window holds other sprites as well; the reward cells are picked out by their anchor at
    // the middle of the top edge.
    for (engine::Node* child : stage->getWindow()->getChildren())
        if (auto* s = dynamic_cast<engine::Sprite*>(child))
            if (s->getAnchorPoint() == engine::Vec2(0.5f, 1.0f)) cells.push_back(s);
    ASSERT_EQ(cells.size(), 2u);
    float height = stage->getWindow()->getContentSize().height;
    EXPECT_FLOAT_EQ(cells[0]->getPositionY(), height * 0.65f);
    // With the anchor on the top edge, each cell's y is its upper border, so the second begins
    // where the first ends. In a window 600 high with cells 80 high, the tops lie at 390 and 310.
    EXPECT_FLOAT_EQ(cells[1]->getPositionY(), height * 0.65f - cells[0]->getContentSize().height);
    EXPECT_EQ(scene->getLayer()->getStageRewards()->count(), 0u);  // emptied once shown

    env.tapNode(stage->getFirstButton());
    env.app->runFrames(3);
    DialogLayer* area = openDialog(scene);
    ASSERT_NE(area, nullptr);
    // Makes sure that the first dialog was really replaced and not found a second time.
    ASSERT_NE(area, stage);
    texts.clear();
    labelsOf(area->getWindow(), texts);
    EXPECT_NE(std::find(texts.begin(), texts.end(), RewardLayer::kAreaTitle), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "ゼルトコイン x 10"), texts.end());
    env.tapNode(area->getFirstButton());
    env.app->runFrames(3);
    auto* map = dynamic_cast<SelectAreaScene*>(env.running());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getAreaNo(), 2);
}

TEST_F(RewardTest, OnlyTheAreaFlagShowsOneDialogAndRewardsOfAnotherCategoryDoNotCount) {
    engine::UserDefault::getInstance()->setBoolForKey("areaRewardFlg", true);
    RewardScene* scene = RewardScene::create();
    env.run(scene);
    // The fixture does have rewards for this stage, as the test before shows; the list is empty
    // because the stage flag is off.
    EXPECT_EQ(scene->getLayer()->getStageRewards()->count(), 0u);
    ASSERT_EQ(scene->getLayer()->getAreaRewards()->count(), 1u);
    auto* row = dynamic_cast<engine::Dictionary*>(scene->getLayer()->getAreaRewards()->objectAtIndex(0));
    EXPECT_EQ(std::string(row->valueForKey("name")->getCString()), "ゼルトコイン");
    EXPECT_EQ(std::string(row->valueForKey("quantity")->getCString()), "10");
    env.app->runFor(0.6f);
    DialogLayer* dialog = openDialog(scene);
    ASSERT_NE(dialog, nullptr);
    env.tapNode(dialog->getFirstButton());
    env.app->runFrames(3);
    // Closing the only dialog moves straight on. Stage 1 is not the last of its area, so the road
    // leads to the mission list and not to the area map.
    EXPECT_EQ(env.runningName(), "MissionSelectionScene");

    // The same numbers under another category of the quest category: not this battle's.
    select(1, 2, 1, 1);
    // The area flag is still on from the start of the test. With both flags set, empty lists can
    // only come from the changed category, not from a flag.
    engine::UserDefault::getInstance()->setBoolForKey("stageRewardFlg", true);
    EXPECT_EQ(RewardLayer::readStageRewards()->count(), 0u);
    EXPECT_EQ(RewardLayer::readAreaRewards()->count(), 0u);
}

TEST(RewardNames, ComeFromEachThingsTable) {
    // There is no fixture here, so the environment is made locally, ahead of the lookups that need
    // its database.
    StoryEnvironment env;
    EXPECT_EQ(RewardLayer::thingName("Currency", 2), "ゴールド");
    EXPECT_EQ(RewardLayer::thingName("Card", 1011), "コルタ・ランサー");
    EXPECT_EQ(RewardLayer::thingName("Item", 1001001), "リミットブレイカー");
    // An empty string is the answer in two cases: a type that gives no name, and a known type with
    // an id that is not in its table.
    EXPECT_EQ(RewardLayer::thingName("Status", 1), "");
    EXPECT_EQ(RewardLayer::thingName("Currency", 999), "");
}

// ---- rescue list ----

class RescueListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two rescuers called in, one of them a friend.
        QuestRescueUserManager* rescuers = QuestRescueUserManager::sharedInstance();
        // The first value names only p1, which is what sets p1 apart from p2 and p3. The second
        // brings the three players and their accounts, joined by player_id.
        rescuers->initWithJsonValue(
            hometest::parse(R"([{"to_player_id":"p1"}])"),
            hometest::parse(R"({"players":[{"id":"p1"},{"id":"p2"},{"id":"p3"}],)"
                            R"("playeraccounts":[{"player_id":"p1","name":"フレンドA"},)"
                            R"({"player_id":"p2","name":"ゲストB"},{"player_id":"p3","name":"ゲストC"}]})"));
        // The JSON above does not carry this mark, so it is set by hand on each rescuer.
        for (engine::Ref* object : *rescuers->getQuestRescueUsers())
            static_cast<QuestRescueUser*>(object)->setIsSally(true);
    }
    // The manager is shared and outlives the test, so it is emptied here to keep these rescuers
    // out of later tests.
    void TearDown() override {
        QuestRescueUserManager::sharedInstance()->initWithJsonValue(hometest::parse("[]"), hometest::parse("{}"));
    }
    // The list is a layer and needs a scene to run in, so a bare one stands in for the battle
    // result. The scene holds the layer; the returned pointer should not be used once another
    // scene has taken over.
    RescueListLayer* open(int storyFollows) {
        engine::Scene* scene = engine::Scene::create();
        RescueListLayer* layer = RescueListLayer::create(storyFollows);
        scene->addChild(layer);
        env.run(scene);
        return layer;
    }
    StoryEnvironment env;
};

TEST_F(RescueListTest, OpensOnTheRescuersWhoAreNotFriendsWithBothCounts) {
    select(1, 1, 1, 1);
    RescueListLayer* layer = open(0);
    EXPECT_EQ(layer->getMode(), RescueListLayer::kRescueListModeNotFriend);
    // The expected numbers come from the manager, and the sum of 3 guards against a rescuer being
    // lost or counted on both sides.
    int friends = static_cast<int>(QuestRescueUserManager::sharedInstance()->getQuestRescuedFriend()->count());
    int others = static_cast<int>(QuestRescueUserManager::sharedInstance()->getQuestRescuedNotFriend()->count());
    EXPECT_EQ(friends + others, 3);
    char text[64];
    // Formatted with the layer's own pattern, so the test checks the number shown and does not
    // repeat the wording.
    std::snprintf(text, sizeof text, RescueListLayer::kNotFriendCount, others);
    EXPECT_EQ(layer->getNotFriendCountLabel()->getString(), text);
    std::snprintf(text, sizeof text, RescueListLayer::kFriendCount, friends);
    EXPECT_EQ(layer->getFriendCountLabel()->getString(), text);
    EXPECT_EQ(casesOf(layer->getList()), others);
    // The current tab again does not rebuild the list; the other one does.
    int builds = layer->getListBuilds();
    // The handlers are called with no sender, so they must not depend on the button that was
    // pressed.
    layer->onClickNotFriend(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(layer->getListBuilds(), builds);
    layer->onClickFriend(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(layer->getListBuilds(), builds + 1);
    EXPECT_EQ(layer->getMode(), RescueListLayer::kRescueListModeFriend);
    EXPECT_EQ(casesOf(layer->getList()), friends);
}

TEST_F(RescueListTest, TheNextMissionGoesByTheQuestCategory) {
    struct Case {
        int category, storyFollows;
        const char* scene;
    };
    // A following story takes precedence in categories 1 and 2, while category 3 goes to the ready
    // screen with or without one.
    for (const Case& c : {Case{1, 0, "MissionSelectionScene"}, Case{1, 1, "StoryScene"},
                          Case{2, 0, "SpecialEventsMissionScene"}, Case{2, 1, "StoryScene"},
                          Case{3, 1, "ReadyToMissionScene"}, Case{3, 0, "ReadyToMissionScene"},
                          Case{5, 0, "SpecialEventsMissionScene"}, Case{6, 0, "SelectAreaScene"}}) {
        SCOPED_TRACE(c.category * 10 + c.storyFollows);
        select(c.category, 1, 1, 1);
        RescueListLayer* layer = open(c.storyFollows);
        layer->onClickNextMission(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
        EXPECT_EQ(env.nextName(), c.scene);
        // The ready screen is checked further: the selected quest category must still be the one
        // just played.
        if (dynamic_cast<ReadyToMissionScene*>(env.nextScene()))
            EXPECT_EQ(QuestStatusManager::sharedInstance()->getSelectQuestCategoryId(), c.category);
        env.app->stepFrame();
        // Both scenes keep a static cache; clearing them stops one case's data from reaching the
        // next pass of the loop.
        MissionSelectionScene::clearCache();
        ReadyToMissionScene::clearCache();
    }
    // With a story to follow, area 2 stage 3 of the story plays "1123" and then goes to the next stage.
    select(1, 1, 2, 3);
    RescueListLayer* layer = open(1);
    layer->onClickNextMission(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    auto* story = dynamic_cast<StoryScene*>(env.nextScene());
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->getLayer()->getName(), "1123");
    // End type 3 goes on along the road to the next stage, unlike the replay's 0, which returns to
    // the story list.
    EXPECT_EQ(story->getLayer()->getEndType(), 3);
}

}  // namespace
