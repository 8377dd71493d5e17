// The friend menu drawn with OpenGL ES offscreen from the placeholder content
// pack: the friends list with four friends and the search popup, kept as PNG
// files to look at.
#include <gtest/gtest.h>

#include "support/AnswerWait.h"
#include "support/OffscreenScreenTest.h"

#include "Friend/FriendMenuScene.h"
#include "FriendTestSupport.h"

namespace {

using friendtest::FriendEnvironment;

constexpr const char* kFriends =
    R"({"playerdata":{"friends":[{"id":"1","to_player_id":"501"},{"id":"2","to_player_id":"502"},)"
    R"({"id":"3","to_player_id":"503"},{"id":"4","to_player_id":"504"}],"friend_confirmations":[]},)"
    R"("othersdata":{"players":[],"playeraccounts":[)"
    R"({"player_id":"501","name":"ミナト","invitecode":"A1","last_logined_at":1798250400},)"
    R"({"player_id":"502","name":"アオイ","invitecode":"A2","last_logined_at":1798253000},)"
    R"({"player_id":"503","name":"レン","invitecode":"A3","last_logined_at":1798000000},)"
    R"({"player_id":"504","name":"ソラ","invitecode":"A4","last_logined_at":1798254000}],)"
    R"("playerstatuses":[{"player_id":"501","playercard_id":"u1"},{"player_id":"502","playercard_id":"u2"},)"
    R"({"player_id":"503","playercard_id":"u3"},{"player_id":"504","playercard_id":"u4"}],)"
    R"("playercards":[{"id":"u1","card_id":1011,"level":3,"skill_level":1},{"id":"u2","card_id":1021,"level":3,"skill_level":1},)"
    R"({"id":"u3","card_id":1031,"level":3,"skill_level":1},{"id":"u4","card_id":1041,"level":3,"skill_level":1}]}})";

class FriendOffscreenTest : public testsupport::OffscreenScreenTest {
protected:
    FriendOffscreenTest() : OffscreenScreenTest("friend-test-files") {}
    void SetUp() override {
        if (!openOffscreen()) return;
        std::string base = hometest::HomeEnvironment::kBase;
        env.backend->answer("GET", base + "/api/friend", 200, kFriends);
        env.backend->answer("GET", base + "/api/player/visitedlogs*", 200, R"({"playerdata":{"othervisitedlogs":[]}})");
        Player::sharedInstance()->setFriendCountLimit(20);
    }
    // Each frame comes once the answers on their way have arrived, so what the
    // screen shows after `n` frames does not depend on the worker's speed.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            testsupport::waitForAnswers();
            app->runFrames(1);
        }
    }
    FriendEnvironment env{false};
};

TEST_F(FriendOffscreenTest, TheFriendListAndTheSearchPopup) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    FriendMenuScene* scene = FriendMenuScene::create();
    engine::Director::getInstance()->runWithScene(scene);
    frames(40);
    ASSERT_EQ(scene->getLayer()->getShownTag(), FriendMenuLayer::kTagFriends);
    std::vector<unsigned char> shot = capture("friend-list.png");
    // The cells are drawn in the window: the first cell's panel differs from the window around it.
    EXPECT_NE(brightness(shot, 200, 420), brightness(shot, 470, 200));
    scene->getLayer()->onPushedSearch(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    frames(5);
    capture("friend-search.png");
}

}  // namespace
