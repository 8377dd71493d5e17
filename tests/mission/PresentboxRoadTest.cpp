// The present box on the local server: the welcome presents and the day's
// login prizes are listed, receiving all credits them (the receipt lists the
// server's balance), and the reloaded box is empty.
#include <gtest/gtest.h>

#include "Data/CurrencyManager.h"
#include "Data/PresentManager.h"
#include "Home/PresentboxScene.h"
#include "MissionTestSupport.h"

namespace {

using namespace missiontest;

TEST(PresentboxRoadTest, ReceivingEverythingFromTheServerEmptiesTheBox) {
    MissionEnvironment env;
    LocalServer server(env);
    server.logIn();
    env.app->director()->runWithScene(PresentboxScene::create());
    env.app->stepFrame();
    ASSERT_TRUE(server.settle());
    env.app->stepFrame();
    auto* scene = dynamic_cast<PresentboxScene*>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(scene, nullptr);
    PresentboxLayer* box = scene->getLayer();
    ASSERT_NE(box->getList(), nullptr);
    unsigned held = box->getList()->numberOfCellsInTableView(nullptr);
    EXPECT_GE(held, 3u);  // at least the three login prizes
    int coins = CurrencyManager::sharedInstance()->getZeltCoinQuantity();

    box->onPushedReceiveAll();
    ASSERT_TRUE(server.settle());
    env.app->stepFrame();
    bool sent = false;
    for (const std::string& line : server.requests()) sent = sent || line.find("PUT /api/present/update") != std::string::npos;
    EXPECT_TRUE(sent);
    auto* popup = dynamic_cast<PresentboxResultLayer*>(
        engine::Director::getInstance()->getRunningScene()->getChildren().back());
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->getList(), nullptr);
    EXPECT_GT(popup->getList()->numberOfCellsInTableView(nullptr), 0u);
    EXPECT_GT(CurrencyManager::sharedInstance()->getZeltCoinQuantity(), coins);  // the premium card's coin

    popup->close();
    env.app->stepFrame();
    ASSERT_TRUE(server.settle());
    env.app->stepFrame();
    scene = dynamic_cast<PresentboxScene*>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getLayer()->getList(), nullptr);
    EXPECT_TRUE(PresentManager::sharedInstance()->getPresentList().empty());
}

}  // namespace
