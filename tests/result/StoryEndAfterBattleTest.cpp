// Where the stories around a battle end: the tutorial's end type 4 opens the
// battle of the selected quest; the ending after a won stage, reached from
// the result screen, goes on to the rewards or the next stage.
#include <gtest/gtest.h>

#include "Battle/BattleLayer.h"
#include "Battle/BattleScene.h"
#include "Misc/ParticleLayer.h"
#include "ResultTestSupport.h"
#include "Story/RewardScene.h"
#include "Story/StoryScene.h"
#include "support/SceneName.h"

namespace {

class StoryEndAfterBattleTest : public ::testing::Test {
protected:
    void SetUp() override { env.loginToLocalServer(); }
    // Plays `name` with `endType` to its tap screen and taps it.
    void playToTheEnd(const std::string& name, int endType) {
        StoryScene* story = StoryScene::create(name, endType);
        ASSERT_NE(story, nullptr);
        env.app->director()->runWithScene(story);
        StoryLayer* layer = story->getLayer();
        ASSERT_NE(layer, nullptr);
        for (int n = 0; n < 400 && !layer->getCover()->isVisible(); ++n) {
            env.app->runFrames(2);
            env.tapScreen();
        }
        ASSERT_TRUE(layer->getCover()->isVisible());
        env.app->runFrames(2);
        env.tapScreen();
    }
    resulttest::ResultEnvironment env;
};

TEST_F(StoryEndAfterBattleTest, EndTypeFourOpensTheBattleOfTheSelectedQuest) {
    env.select(BattleQuestKey{1, 1, 1, 1, 1, 1});
    playToTheEnd("0010", 4);
    EXPECT_EQ(env.nextScreen(), "BattleScene");
    env.app->runFrames(3);
    engine::Scene* running = env.app->director()->getRunningScene();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(testsupport::sceneName(running), "BattleScene");
    EXPECT_NE(resulttest::find<BattleLayer>(running), nullptr);
}

TEST_F(StoryEndAfterBattleTest, TheStageEndingGoesOnToTheRewardsOrTheNextStage) {
    env.select(BattleQuestKey{1, 1, 1, 1, 3, 1});
    struct Case {
        int endType;
        const char* screen;
    };
    for (const Case& c : {Case{6, "RewardScene"}, Case{3, "MissionSelectionScene"}}) {
        SCOPED_TRACE(c.endType);
        playToTheEnd("1111", c.endType);
        EXPECT_EQ(env.nextScreen(), c.screen);
        env.app->stepFrame();
    }
}

// The first clear of a stage: the result opens the stage's story while the
// battle is still alive, and the battle goes only after the story has taken
// the shared effect layer for its wipes. The story keeps the layer and plays
// through to the next screen.
TEST_F(StoryEndAfterBattleTest, TheStoryAfterAFirstClearPlaysThroughWhenTheBattleGoesAfterIt) {
    env.openBattle(BattleQuestKey{1, 1, 1, 1, 3, 1});
    engine::Scene* battle = env.app->director()->getRunningScene();
    ASSERT_NE(resulttest::find<BattleLayer>(battle), nullptr);
    battle->retain();  // the battle outlives the story's entry
    StoryScene* story = StoryScene::create("1111", 3);
    ASSERT_NE(story, nullptr);
    env.app->director()->replaceScene(story);
    env.app->runFrames(3);
    StoryLayer* layer = story->getLayer();
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(ParticleLayer::shared()->isHeldBy(layer));
    battle->release();  // the battle layer ends now
    engine::AutoreleasePool::getInstance()->clear();
    EXPECT_TRUE(ParticleLayer::shared()->isHeldBy(layer));
    EXPECT_NE(ParticleLayer::shared()->getParent(), nullptr);
    for (int n = 0; n < 400 && !layer->getCover()->isVisible(); ++n) {
        env.app->runFrames(2);
        env.tapScreen();
    }
    ASSERT_TRUE(layer->getCover()->isVisible());
    env.app->runFrames(2);
    env.tapScreen();
    EXPECT_EQ(env.nextScreen(), "MissionSelectionScene");
}

// A story whose wipe lost its effect layer (taken by another screen) does
// not wait for it: taps go on and the story ends.
TEST_F(StoryEndAfterBattleTest, AStoryWhoseWipeCannotRunStillEnds) {
    env.select(BattleQuestKey{1, 1, 1, 1, 3, 1});
    StoryScene* story = StoryScene::create("1111", 3);
    ASSERT_NE(story, nullptr);
    env.app->director()->runWithScene(story);
    env.app->runFrames(3);
    StoryLayer* layer = story->getLayer();
    ParticleLayer::shared()->reset();  // another screen takes the layer away
    for (int n = 0; n < 400 && !layer->getCover()->isVisible(); ++n) {
        env.app->runFrames(2);
        env.tapScreen();
    }
    EXPECT_TRUE(layer->getCover()->isVisible());
}

}  // namespace
