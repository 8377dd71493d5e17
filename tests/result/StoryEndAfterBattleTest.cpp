// Where the stories around a battle end: the tutorial's end type 4 opens the
// battle of the selected quest; the ending after a won stage, reached from
// the result screen, goes on to the rewards or the next stage.
#include <gtest/gtest.h>

#include "Battle/BattleLayer.h"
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

}  // namespace
