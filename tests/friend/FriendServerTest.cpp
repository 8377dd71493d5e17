// The friend screens against the local game server: two devices on one server
// become friends by invite code and greet each other through the screens, the
// menu shows the server's lists, and the server keeps its own checks.
#include <gtest/gtest.h>

#include "Data/QuestRescueUser.h"
#include "Friend/FriendCase.h"
#include "Friend/FriendCaseListLayer.h"
#include "Friend/FriendGreetingScrollView.h"
#include "Friend/FriendSearchLayer.h"
#include "FriendTestSupport.h"
#include "Misc/DialogLayer/EditBoxDialogLayer.h"
#include "engine/platform/UserDefault.h"
#include "engine/ui/EditBox.h"

namespace {

using friendtest::FriendEnvironment;
using hometest::parse;

class FriendServerTest : public ::testing::Test {
protected:
    // Opens the friend menu and waits for both of its requests.
    FriendMenuLayer* openMenu() {
        FriendMenuScene* scene = FriendMenuScene::create();
        env.run(scene);
        EXPECT_TRUE(env.answered());
        EXPECT_TRUE(env.answered());
        return scene->getLayer();
    }
    template <class T>
    T* cellOf(FriendMenuLayer* menu) {
        return hometest::findIn<T>(menu->getBody());
    }
    bool waitFor(const std::function<bool()>& done) { return env.runUntil(done); }
    FriendEnvironment env;
};

TEST_F(FriendServerTest, TwoPlayersBecomeFriendsByInviteCodeAndGreetEachOther) {
    env.startFriendServer();
    env.signUp("device-a");
    std::string idA = Player::sharedInstance()->getUserId();
    std::string codeA = Player::sharedInstance()->getInvitecode();
    ASSERT_FALSE(codeA.empty());
    env.signUp("device-b");
    std::string idB = Player::sharedInstance()->getUserId();

    // B looks A up by A's code from the menu's search popup and is led to A's base.
    FriendMenuLayer* menu = openMenu();
    menu->onPushedSearch(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    auto* search = dynamic_cast<FriendSearchLayer*>(menu->getBody());
    ASSERT_NE(search, nullptr);
    search->getEditBox()->setText(codeA);
    search->onSearchClick(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    ASSERT_TRUE(env.answered());
    PlayerModel* found = ApiManager::sharedInstance()->getGetPlayerProfileResponse();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getUserId(), idA);
    // The visited base sends the friend request of the found player.
    ApiManager::sharedInstance()->putFriendUpdate(found->getUserId(), found->getName(), "", true, nullptr, nullptr);
    ASSERT_TRUE(env.answered());

    // A sees the request waiting for approval and accepts it.
    env.useDevice("device-a");
    env.logIn();
    FriendMenuLayer::m_cachedLastTouchedIcon = FriendMenuLayer::kTagAccept;
    menu = openMenu();
    EXPECT_EQ(menu->getShownTag(), FriendMenuLayer::kTagAccept);
    auto* accept = cellOf<FriendAcceptCase>(menu);
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(accept->getFriend()->getToPlayerId(), idB);
    accept->onPushedAccept(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    ASSERT_TRUE(env.pressDialog());
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(env.topDialogText(), accept->getFriend()->getName() + "さんの\nフレンド申請を承認しました");
    ASSERT_TRUE(env.pressDialog());
    env.app->stepFrame();
    auto* rebuilt = dynamic_cast<FriendMenuScene*>(env.running());
    ASSERT_NE(rebuilt, nullptr);
    ASSERT_TRUE(env.answered());
    ASSERT_TRUE(env.answered());
    // The menu reopens on the approval tab, now empty; the friends tab holds B.
    EXPECT_EQ(hometest::findIn<FriendAcceptCase>(rebuilt->getLayer()->getBody()), nullptr);
    rebuilt->getLayer()->onTouchedIcon(FriendMenuLayer::kTagFriends);
    auto* friendCell = cellOf<FriendVisitCase>(rebuilt->getLayer());
    ASSERT_NE(friendCell, nullptr);
    EXPECT_EQ(friendCell->getFriend()->getToPlayerId(), idB);
    EXPECT_TRUE(growthtest::showsText(rebuilt->getLayer()->getWindow(), "フレンド数: 1/20"));

    // A greets B from a rescuer cell.
    Friend* b = Friend::createWithJson(parse(R"({"id":"x","to_player_id":")" + idB + R"("})"));
    FriendRescueCase* greet = FriendRescueCase::create(b, idB);
    rebuilt->addChild(greet);
    greet->onPushedSendMessage(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    auto* box = dynamic_cast<EditBoxDialogLayer*>(env.topDialog());
    ASSERT_NE(box, nullptr);
    box->getEditBox()->setText("こんにちは\"\\");
    box->onAgreeButtonClick();
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(env.topDialogText(), "メッセージを送信しました");
    env.pressDialog();

    // B reads it in the greetings tab and replies.
    env.useDevice("device-b");
    env.logIn();
    FriendMenuLayer::m_cachedLastTouchedIcon = FriendMenuLayer::kTagGreetings;
    menu = openMenu();
    ASSERT_TRUE(env.answered());  // the messages
    auto* greetings = dynamic_cast<FriendGreetingScrollView*>(menu->getBody());
    ASSERT_NE(greetings, nullptr);
    ASSERT_EQ(greetings->getMessages()->count(), 1u);
    auto* message = dynamic_cast<engine::Dictionary*>(greetings->getMessages()->objectAtIndex(0));
    EXPECT_EQ(message->valueForKey("summary")->getString(), "こんにちは\"\\");
    EXPECT_EQ(message->valueForKey("from_player_id")->getString(), idA);
    auto reply = FriendEnvironment::buttonsTitled(greetings->tableCellAtIndex(greetings->getTable(), 0), "返信する");
    ASSERT_EQ(reply.size(), 1u);
    greetings->onPushedReply(reply[0], engine::ControlEvent::TOUCH_UP_INSIDE);
    box = dynamic_cast<EditBoxDialogLayer*>(env.topDialog());
    ASSERT_NE(box, nullptr);
    box->getEditBox()->setText("よろしく");
    box->onAgreeButtonClick();
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(env.topDialogText(), "返信しました");
    env.pressDialog();
    env.app->stepFrame();
    // The rebuilt menu asks for the messages again: both sides of the exchange, B's own mirrored.
    auto* again = dynamic_cast<FriendMenuScene*>(env.running());
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(env.answered());
    ASSERT_TRUE(env.answered());
    ASSERT_TRUE(env.answered());
    greetings = dynamic_cast<FriendGreetingScrollView*>(again->getLayer()->getBody());
    ASSERT_NE(greetings, nullptr);
    ASSERT_EQ(greetings->getMessages()->count(), 2u);
    // Both were sent at the server's one fixed time: find B's own by its sender.
    for (unsigned i = 0; i < 2; ++i) {
        auto* m = dynamic_cast<engine::Dictionary*>(greetings->getMessages()->objectAtIndex(i));
        bool own = m->valueForKey("from_player_id")->getString() == idB;
        EXPECT_EQ(own, m->valueForKey("summary")->getString() == "よろしく");
        EXPECT_EQ(own, FriendEnvironment::buttonsTitled(greetings->tableCellAtIndex(greetings->getTable(), i), "返信する").empty());
    }
}

TEST_F(FriendServerTest, TheMenuCountsAndOpensOnTheFixturePlayers) {
    env.startFriendServer(true);
    env.signUp("device-a");
    FriendMenuLayer* menu = openMenu();
    // The settings the home's new mark compares.
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey(FriendMenuLayer::kLastMessageTimeKey), 1);
    EXPECT_EQ(menu->getTabs().size(), 5u);
    EXPECT_EQ(menu->getShownTag(), FriendMenuLayer::kTagFriends);
    EXPECT_TRUE(growthtest::showsText(menu->getWindow(), "フレンド数: 0/20"));
    // One fixture player asks to be friends; another greets.
    menu->onTouchedIcon(FriendMenuLayer::kTagAccept);
    auto* accept = cellOf<FriendAcceptCase>(menu);
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(accept->getFriend()->getName(), "ミナト");
    menu->onTouchedIcon(FriendMenuLayer::kTagGreetings);
    ASSERT_TRUE(env.answered());
    auto* greetings = dynamic_cast<FriendGreetingScrollView*>(menu->getBody());
    ASSERT_NE(greetings, nullptr);
    EXPECT_EQ(greetings->getMessages()->count(), 1u);
    // The server's visit pick is another player; a search or a visit reopens the menu on the friends tab.
    menu->onPushedVisit(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_TRUE(waitFor([] { return NetworkManager::sharedInstance()->isRequest(); }));
    ASSERT_TRUE(env.answered());
    PlayerModel* picked = ApiManager::sharedInstance()->getGetPlayerProfileResponse();
    ASSERT_NE(picked, nullptr);
    EXPECT_NE(picked->getUserId(), Player::sharedInstance()->getUserId());
    EXPECT_EQ(FriendMenuLayer::m_cachedLastTouchedIcon, FriendMenuLayer::kTagFriends);
    EXPECT_TRUE(waitFor([&] { return env.nextName() == "AnotherBaseScene" || env.runningName() == "AnotherBaseScene"; }));
}

}  // namespace
