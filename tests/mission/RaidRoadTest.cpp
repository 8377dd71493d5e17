// The raid on the local server: the home's raid banner asks for the raid
// information (the player's and everyone's points), its boss button for the
// raid bosses; a boss opens the raid preparation, whose start enters the raid
// with the pass and loads the battle without its plate, and whose back asks
// for the bosses again.
#include <gtest/gtest.h>

#include "Battle/MissionReturnManager.h"
#include "Data/Player.h"
#include "Data/QuestStatusManager.h"
#include "Home/MypageScene.h"
#include "Misc/LoadingScene.h"
#include "MissionTestSupport.h"
#include "Mission/RaidEventsMissionScene.h"
#include "Mission/RaidInformationLayer.h"
#include "Mission/RaidReadyToMissionScene.h"
#include "Misc/TableViewCell.h"
#include "Misc/ZVLabel.h"
#include "engine/base/Clock.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelBMFont.h"
#include "engine/ui/TableView.h"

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

template <class T>
T* running() {
    return dynamic_cast<T*>(engine::Director::getInstance()->getRunningScene());
}

class RaidRoadTest : public ::testing::Test {
protected:
    void TearDown() override {
        RaidReadyToMissionScene::clearCache();
        MissionReturnManager::sharedManager()->resetForTest();
    }
    void settle(LocalServer& server) {
        ASSERT_TRUE(server.settle());
        env.app->stepFrame();
    }
    int count(LocalServer& server, const std::string& what) {
        int n = 0;
        for (const std::string& line : server.requests()) n += line.find(what) != std::string::npos;
        return n;
    }
    MissionEnvironment env;
};

TEST_F(RaidRoadTest, FromTheRaidBannerToTheRaidBattleAndBack) {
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
    settle(server);
    auto* home = running<MypageScene>();
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(home->getLayer()->getBannerTarget().move, 5);
    home->getLayer()->onBigBanner(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    settle(server);
    RaidInformationLayer* info = findIn<RaidInformationLayer>(home);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getPoint(), 450);
    EXPECT_EQ(info->getTotalPoint(), 450);
    EXPECT_EQ(info->getPersonal().toNext, 150);  // the 600-point prize

    // The boss list: the boss the player has just found, an hour left.
    info->onRaidBossBattle(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    settle(server);
    EXPECT_TRUE(server.dialogs.empty());
    auto* list = running<RaidEventsMissionScene>();
    ASSERT_NE(list, nullptr);
    RaidEventsMissionLayer* bosses = list->getLayer();
    EXPECT_EQ(bosses->getAreaName(), "レイド：鋼鉄の巨人");
    EXPECT_EQ(bosses->getStageName(), "鋼鉄の巨人");
    ASSERT_EQ(bosses->getController()->numberOfCellsInTableView(bosses->getTableView()), 1u);
    std::string pass = bosses->getController()->passIdAt(0);
    EXPECT_EQ(pass.size(), 24u);
    EXPECT_EQ(bosses->getController()->eventIdAt(0), 2);
    engine::TableViewCell* cell = bosses->getTableView()->cellAtIndex(0);
    ASSERT_NE(cell, nullptr);
    auto* row = dynamic_cast<TableViewCell*>(cell);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->getLabel()->getString(), "鋼鉄の巨人 討伐戦");

    // A tap opens the raid preparation of that pass.
    bosses->getController()->tableCellTouched(bosses->getTableView(), cell);
    env.app->stepFrame();
    auto* prep = running<RaidReadyToMissionScene>();
    ASSERT_NE(prep, nullptr);
    RaidReadyToMissionLayer* raid = prep->getLayer();
    EXPECT_EQ(raid->getRaidPassId(), pass);
    EXPECT_EQ(QuestStatusManager::sharedInstance()->getSelectQuestRaidPass(), pass);
    EXPECT_EQ(raid->getQuestCategoryId(), 6);
    EXPECT_EQ(raid->getWindow()->getChildByTag(1), nullptr) << "no difficulty cells";
    EXPECT_EQ(TutorialLayer::getRegisteredNode("ReadyToMission_Start"), nullptr);

    // Back: a fresh boss list.
    raid->onPushedHeaderBack();
    settle(server);
    EXPECT_EQ(count(server, "GET /api/raid/raidbosses"), 2);
    ASSERT_NE(running<RaidEventsMissionScene>(), nullptr);
    ASSERT_EQ(running<RaidEventsMissionScene>()->getLayer()->getController()->passIdAt(0), pass) << "the same boss";

    // Coming back with no pass id (from party editing) keeps the stored one; start enters the raid.
    env.app->director()->replaceScene(RaidReadyToMissionScene::create(nullptr, 6, 2, 1, 1, 1, ""));
    env.app->runFrames(40);
    raid = running<RaidReadyToMissionScene>()->getLayer();
    EXPECT_EQ(raid->getRaidPassId(), pass);
    raid->onPushedStartMission(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    settle(server);
    EXPECT_TRUE(server.dialogs.empty());
    EXPECT_EQ(count(server, "POST /api/quest/enter"), 1);
    auto* loading = running<LoadingScene>();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->getLoadingLayer()->getNextScene(), kNextSceneBattleNoPlate);
    EXPECT_EQ(MissionReturnManager::sharedManager()->selectDifficulity, 1);
}

// The boss's minutes come from the server's clock: a device clock two hours off either way still shows the
// full hour of a boss just found (the pass's created_ts is the server's).
TEST_F(RaidRoadTest, TheBossMinutesCountOnTheServersClock) {
    LocalServer server(env);
    server.logIn();
    struct Case {
        long long deviceOffset;  // seconds the device clock is off
    };
    const Case cases[] = {{0}, {7200}, {-7200}};
    for (const Case& c : cases) {
        engine::ManualClock clock;
        clock.set(std::time(nullptr) + static_cast<std::time_t>(c.deviceOffset));
        engine::Clock::setCurrent(&clock);
        engine::UserDefault::getInstance()->setIntegerForKey(MypageLayer::kLoggedCountKey,
                                                             Player::sharedInstance()->getLoggedCount());
        env.app->director()->runWithScene(MypageScene::create());
        env.app->stepFrame();
        settle(server);
        ASSERT_NE(running<MypageScene>(), nullptr);
        running<MypageScene>()->getLayer()->onRaidInformation();
        settle(server);
        RaidInformationLayer* info = findIn<RaidInformationLayer>(engine::Director::getInstance()->getRunningScene());
        ASSERT_NE(info, nullptr);
        info->onRaidBossBattle(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
        settle(server);
        auto* list = running<RaidEventsMissionScene>();
        ASSERT_NE(list, nullptr);
        engine::TableViewCell* cell = list->getLayer()->getTableView()->cellAtIndex(0);
        ASSERT_NE(cell, nullptr);
        engine::Node* parts = cell->getChildByTag(RaidEventsTVC::kCellPartsTag);
        ASSERT_NE(parts, nullptr);
        auto* minutes = dynamic_cast<engine::LabelBMFont*>(parts->getChildByTag(1));
        ASSERT_NE(minutes, nullptr);
        std::string shown = minutes->getString();
        EXPECT_TRUE(shown == "60" || shown == "59") << c.deviceOffset << ": " << shown;
        engine::Clock::setCurrent(nullptr);
    }
}

}  // namespace
