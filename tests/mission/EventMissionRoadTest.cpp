// The event mission list on the local server: the area map's event door
// leads to the event's stage list, a row to its preparation, and the way
// back of each to the map.
#include <gtest/gtest.h>

#include "Home/SelectAreaScene.h"
#include "MissionTestSupport.h"
#include "Mission/ReadyToMissionScene.h"
#include "Mission/SpecialEventsMissionScene.h"
#include "engine/ui/TableView.h"

namespace {

using namespace missiontest;

template <class T>
T* running() {
    return dynamic_cast<T*>(engine::Director::getInstance()->getRunningScene());
}

class EventMissionRoadTest : public ::testing::Test {
protected:
    void TearDown() override {
        SpecialEventsMissionScene::clearCache();
        ReadyToMissionScene::clearCache();
    }
    void settle(LocalServer& server) {
        ASSERT_TRUE(server.settle());
        env.app->stepFrame();
    }
    MissionEnvironment env;
};

TEST_F(EventMissionRoadTest, TheEventDoorOpensTheEventsStageListAndItsPreparation) {
    LocalServer server(env);
    server.logIn();
    env.app->director()->runWithScene(SelectAreaScene::create(1));
    env.app->stepFrame();
    settle(server);
    running<SelectAreaScene>()->getLayer()->onPushedSpecialEvents(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    settle(server);
    env.app->stepFrame();
    auto* list = running<SpecialEventsMissionScene>();
    ASSERT_NE(list, nullptr);
    SpecialEventsMissionLayer* layer = list->getLayer();
    // No progress in the event yet: only its first quest; the fixture's banner names no event picture.
    ASSERT_EQ(layer->getController()->listedQuestNumbers(), std::vector<int>({1}));
    EXPECT_EQ(layer->getPicture(), "dlc/mypage/banner_main.png");
    EXPECT_EQ(layer->getClearRate(), 0);
    env.app->runFrames(40);
    engine::TableViewCell* cell = layer->getTableView()->cellAtIndex(0);
    ASSERT_NE(cell, nullptr);
    layer->getController()->tableCellTouched(layer->getTableView(), cell);
    env.app->stepFrame();
    auto* prep = running<ReadyToMissionScene>();
    ASSERT_NE(prep, nullptr);
    EXPECT_EQ(prep->getLayer()->getQuestCategoryId(), 2);
    EXPECT_EQ(prep->getLayer()->getQuestNo(), 1);
    // Its way back is the event list, whose way back is the map.
    env.app->runFrames(40);
    prep->getLayer()->onPushedHeaderBack();
    env.app->stepFrame();
    ASSERT_NE(running<SpecialEventsMissionScene>(), nullptr);
    env.app->backKey();
    env.app->runFrames(2);
    EXPECT_NE(running<SelectAreaScene>(), nullptr);
}

TEST_F(EventMissionRoadTest, ProgressInTheEventListsTheNextQuest) {
    LocalServer server(env);
    server.logIn([](picojson::object& doc) {
        picojson::object status;
        status["questcategory_id"] = picojson::value(2.0);
        status["category_type"] = picojson::value("Event");
        status["category_id"] = picojson::value(1.0);
        status["quest_level"] = picojson::value(1.0);
        doc["queststatuses"] = picojson::value(picojson::array{picojson::value(status)});
    });
    env.app->director()->runWithScene(SpecialEventsMissionScene::create(nullptr, 2, 1, 1, 1));
    env.app->stepFrame();
    auto* list = running<SpecialEventsMissionScene>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getLayer()->getController()->listedQuestNumbers(), std::vector<int>({1, 2}));
}

}  // namespace
