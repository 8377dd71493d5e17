// The ticker on the local server's game log: the open raid event comes
// first, in red, then the logins of the other players.
#include <gtest/gtest.h>

#include "Home/LogLayer.h"
#include "MissionTestSupport.h"
#include "Misc/ZVLabel.h"

namespace {

using namespace missiontest;

TEST(GameLogRoadTest, TheServersLogShowsTheRaidEventInRed) {
    MissionEnvironment env;
    LocalServer server(env);
    server.logIn();
    engine::Scene* scene = engine::Scene::create();
    LogLayer* log = LogLayer::create();
    scene->addChild(log);
    env.app->director()->runWithScene(scene);
    env.app->stepFrame();
    log->requestMessage();
    ASSERT_TRUE(server.settle());
    env.app->runFor(0.7f);
    ASSERT_FALSE(log->getMessages().empty());
    EXPECT_EQ(log->getLabel()->getString(), "レイドイベント「レイド：鋼鉄の巨人」開催中！みんなでボスを倒そう！");
    EXPECT_EQ(log->getLabel()->getColor(), engine::Color3B(255, 0, 0));
}

}  // namespace
