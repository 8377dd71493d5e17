// The story on the game's road, with the local game server's real login
// answer: the others menu's story entry opens the replay list of the stages
// the account has reached; an episode plays, is tapped through and leads
// back to the list.
#include <gtest/gtest.h>

#include "Data/QuestStatusManager.h"
#include "Others/OthersScene.h"
#include "Story/StoryScene.h"
#include "Story/StorySelectionScene.h"
#include "engine/ui/ControlButton.h"
#include "mission/MissionTestSupport.h"

namespace {

using namespace missiontest;

template <class T>
T* runningAs() {
    return dynamic_cast<T*>(engine::Director::getInstance()->getRunningScene());
}

TEST(StoryRoadTest, TheOthersMenuLeadsToTheReplayOfTheReachedStagesAndBack) {
    MissionEnvironment env;
    LocalServer server(env);
    ASSERT_TRUE(server.started);
    // An account that has played the first stage's quests.
    server.logIn([](picojson::object& doc) {
        picojson::value row;
        picojson::parse(row, R"({"questcategory_id":1,"category_type":"Commontag","category_id":1,"quest_level":3})");
        doc["queststatuses"] = picojson::value(picojson::array{row});
    });
    ASSERT_NE(QuestStatusManager::sharedInstance()->getQuestStatus(1, "Commontag", 1), nullptr);

    env.app->director()->runWithScene(OthersScene::create());
    env.app->stepFrame();
    auto* story = dynamic_cast<engine::ControlButton*>(runningAs<OthersScene>()->getLayer()->getChildByTag(OthersScene::kStoryButtonTag));
    ASSERT_NE(story, nullptr);
    env.app->tap(centreOf(story));
    env.app->runFrames(2);
    auto* stages = runningAs<StorySelectionScene>();
    ASSERT_NE(stages, nullptr);
    std::vector<engine::ControlButton*> cells = stages->getLayer()->getCells();
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(stages->getLayer()->getStages().front().stageNo, 1);

    env.app->tap(centreOf(cells.front()));
    env.app->runFrames(2);
    auto* episodes = runningAs<StoryEpisodeScene>();
    ASSERT_NE(episodes, nullptr);
    cells = episodes->getLayer()->getCells();
    ASSERT_FALSE(cells.empty());
    env.app->tap(centreOf(cells.front()));
    env.app->runFrames(2);
    auto* played = runningAs<StoryScene>();
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->getLayer()->getName(), "1_1_1");
    EXPECT_EQ(played->getLayer()->getEndType(), 0);

    // Tapped through to its end, the story leads back to the stage list.
    for (int i = 0; i < 3000 && !runningAs<StorySelectionScene>(); ++i) {
        if (i % 4 == 0) env.app->tap(engine::Vec2(640.0f, 400.0f));
        env.app->stepFrame();
    }
    EXPECT_NE(runningAs<StorySelectionScene>(), nullptr);
}

}  // namespace
