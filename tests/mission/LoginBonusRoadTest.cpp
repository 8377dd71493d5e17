// The login bonus from the local server's own login answer: the first login
// of a day grants the fixture's three cards, the home opens the login bonus,
// six taps lead back home, and the prizes wait in the present box.
#include <gtest/gtest.h>

#include "Data/Player.h"
#include "Data/PresentManager.h"
#include "Home/LoginBonusScene.h"
#include "Home/MypageScene.h"
#include "MissionTestSupport.h"

namespace {

using namespace missiontest;

TEST(LoginBonusRoadTest, TheServersFirstLoginOfTheDayShowsItsCardsThenHome) {
    MissionEnvironment env;
    LocalServer server(env);
    engine::UserDefault::getInstance()->setIntegerForKey("loggedCount", 0);
    server.logIn();
    ASSERT_NE(Player::sharedInstance()->getLoginInfo(), nullptr);
    ASSERT_EQ(Player::sharedInstance()->getLoginInfo()->count(), 3u);  // beginner, everyday, premium

    env.app->director()->runWithScene(MypageScene::create());
    env.app->stepFrame();
    ASSERT_TRUE(server.settle());
    env.app->stepFrame();
    auto* bonus = dynamic_cast<LoginBonusScene*>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(bonus, nullptr);
    LoginBonusLayer* layer = bonus->getLayer();
    EXPECT_EQ(layer->getCurrentDay(), 1);
    EXPECT_NE(layer->getCard(LoginBonusLayer::kTypeBeginner), nullptr);
    int taps = 0;
    while (taps < 10 && dynamic_cast<LoginBonusScene*>(engine::Director::getInstance()->getRunningScene())) {
        env.app->tap(misc::getScreenXY(480, 320));
        env.app->runFrames(2);
        ++taps;
    }
    EXPECT_EQ(taps, 6);
    EXPECT_NE(dynamic_cast<MypageScene*>(engine::Director::getInstance()->getRunningScene()), nullptr);
    ASSERT_TRUE(server.settle());
    // The home asked for the present box: the day's three prizes are in it (with the welcome presents).
    int loginPresents = 0;
    for (const auto& p : PresentManager::sharedInstance()->getPresentList())
        if (p.second->getSummary() == "ログインボーナス") ++loginPresents;
    EXPECT_EQ(loginPresents, 3);
}

}  // namespace
