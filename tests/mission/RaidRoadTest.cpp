// The raid on the local server: the home's raid banner asks for the raid
// information (the player's and everyone's points after a won raid), its
// boss button asks for the raid bosses.
#include <gtest/gtest.h>

#include "Data/Player.h"
#include "Home/MypageScene.h"
#include "MissionTestSupport.h"
#include "Mission/RaidInformationLayer.h"
#include "Title/StandInLayer.h"

namespace {

using namespace missiontest;

template <class T>
T* findIn(engine::Node* node) {
    if (!node) return nullptr;
    if (auto* t = dynamic_cast<T*>(node)) return t;
    for (engine::Node* child : node->getChildren())
        if (T* found = findIn<T>(child)) return found;
    return nullptr;
}

TEST(RaidRoadTest, TheRaidBannerShowsTheServersPointsAndLeadsToTheBosses) {
    MissionEnvironment env;
    LocalServer server(env);
    server.logIn([](picojson::object& doc) {
        picojson::object points;
        points["2"] = picojson::value(450.0);
        doc["raidpoints"] = picojson::value(points);
    });
    engine::UserDefault::getInstance()->setIntegerForKey(MypageLayer::kLoggedCountKey,
                                                         Player::sharedInstance()->getLoggedCount());
    env.app->director()->runWithScene(MypageScene::create());
    env.app->stepFrame();
    ASSERT_TRUE(server.settle());
    auto* home = dynamic_cast<MypageScene*>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(home->getLayer()->getBannerTarget().move, 5);
    home->getLayer()->onBigBanner(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    ASSERT_TRUE(server.settle());
    env.app->stepFrame();
    RaidInformationLayer* info = findIn<RaidInformationLayer>(home);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getPoint(), 450);
    EXPECT_EQ(info->getTotalPoint(), 450);
    EXPECT_EQ(info->getPersonal().toNext, 150);  // the 600-point prize

    info->onRaidBossBattle(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    ASSERT_TRUE(server.settle());
    env.app->stepFrame();
    EXPECT_TRUE(server.dialogs.empty());
    EXPECT_EQ(StandInLayer::screenName(engine::Director::getInstance()->getRunningScene()), "RaidEventsMissionScene");
}

}  // namespace
