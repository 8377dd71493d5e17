// The friend cells, lists, menu, greetings and search on their own: texts,
// rows, buttons by list kind, confirmations, the typed code in the query and
// answers whose screen is gone.
#include <gtest/gtest.h>

#include "Data/QuestRescueUserManager.h"
#include "Friend/FriendCase.h"
#include "Friend/FriendCaseListLayer.h"
#include "Friend/FriendGreetingScrollView.h"
#include "Friend/FriendSearchLayer.h"
#include "FriendTestSupport.h"
#include "Misc/DialogLayer/EditBoxDialogLayer.h"
#include "engine/ui/EditBox.h"

namespace {

using friendtest::FriendEnvironment;
using hometest::parse;

constexpr const char* kBase = hometest::HomeEnvironment::kBase;

// Friends, requests both ways and their display data, as "GET friend" answers them.
void holdFriends(int friends, int sent, int received) {
    // Each player adds an entry to four arrays at once. The accounts go straight into others,
    // while the statuses and cards are gathered on their own and put in behind them at the end.
    std::string rows = "[", others = R"({"players":[],"playeraccounts":[)";
    std::string statuses, cards;
    int n = 0;
    // n runs on through all three loops, so the ids follow the order friends, sent, received from
    // 501 up. holdFriends(3, 1, 2) makes friends 501 to 503, a request sent to 504 and requests
    // from 505 and 506; the tests rely on these numbers in names and request bodies.
    auto add = [&](const char* request) {
        ++n;
        std::string id = std::to_string(500 + n);
        if (n > 1) {
            rows += ",";
            others += ",";
            statuses += ",";
            cards += ",";
        }
        // A null request leaves the field out, and that is what makes the row a plain friend.
        rows += R"({"id":"r)" + id + R"(","to_player_id":")" + id + R"(")" +
                (request ? std::string(R"(,"request":")") + request + "\"" : std::string()) + "}";
        others += R"({"player_id":")" + id + R"(","name":"P)" + id + R"(","invitecode":"C)" + id +
                  R"(","last_logined_at":)" + std::to_string(gachatest::kDecember - 7200) + "}";
        statuses += R"({"player_id":")" + id + R"(","playercard_id":"u)" + id + R"("})";
        cards += R"({"id":"u)" + id + R"(","card_id":1011,"level":3,"skill_level":1})";
    };
    for (int i = 0; i < friends; ++i) add(nullptr);
    for (int i = 0; i < sent; ++i) add("send");
    for (int i = 0; i < received; ++i) add("receive");
    rows += "]";
    others += R"(],"playerstatuses":[)" + statuses + R"(],"playercards":[)" + cards + "]}";
    FriendManager::sharedInstance()->addFriendsWithJson(parse(rows));
    FriendManager::sharedInstance()->addFriendsInfoWithJson(parse(others));
}

int casesIn(engine::Node* node) {
    int n = dynamic_cast<FriendCase*>(node) ? 1 : 0;
    for (engine::Node* child : node->getChildren()) n += casesIn(child);
    return n;
}

// Keeps the order in which the buttons are found. The list test compares it exactly, so swapping
// two buttons in a cell fails there.
std::vector<std::string> titles(engine::Node* node) {
    std::vector<engine::ControlButton*> all;
    FriendEnvironment::buttons(node, all);
    std::vector<std::string> out;
    for (auto* b : all) out.push_back(b->getTitleForState(engine::ControlState::NORMAL));
    return out;
}

// Runs the screens on set answers: env.backend holds them and records what was asked for, and
// env.deliver brings them in. The tests call the button handlers directly, then read the top
// dialog and the request count, which shows whether anything was sent.
class FriendScreensTest : public ::testing::Test {
protected:
    engine::Layer* stage() { return env.stage(); }
    FriendEnvironment env;
};

TEST_F(FriendScreensTest, TheLastLoginReadsInWholeDaysHoursMinutesOrJustNow) {
    struct Case {
        long ago;
        const char* text;
    };
    // The text takes the largest unit that fits, rounded down: 86399 seconds are one short of a
    // day and read as 23 hours, 3599 as 59 minutes, 864005 as 10 days. Under a minute, and for a
    // login that lies in the future (-500), it is the just-now text.
    for (const Case& c : {Case{86400, "1日前"}, Case{86399, "23時間前"}, Case{3600, "1時間前"}, Case{3599, "59分前"},
                          Case{60, "1分前"}, Case{59, "さっき"}, Case{0, "さっき"}, Case{-500, "さっき"},
                          Case{10 * 86400 + 5, "10日前"}}) {
        SCOPED_TRACE(c.ago);
        EXPECT_EQ(FriendCase::lastLoginText(1000000, 1000000 - c.ago), c.text);
    }
}

TEST_F(FriendScreensTest, ListsHoldTwoCellsARowAndTheButtonsOfTheirKind) {
    // The count is half the cells rounded down, plus one. Three cells fill one row and half of the
    // second; four fill two rows and leave an empty third, and an empty list still has one row.
    EXPECT_EQ(FriendCaseListLayer::rowCount(0), 1u);
    EXPECT_EQ(FriendCaseListLayer::rowCount(3), 2u);
    EXPECT_EQ(FriendCaseListLayer::rowCount(4), 3u);
    holdFriends(3, 1, 2);
    engine::Layer* layer = stage();
    struct Case {
        kFriendCaseList kind;
        int cells;
        std::vector<std::string> buttons;
        const char* firstName;  // friends P501-P503, a request sent to P504, requests from P505 and P506
    };
    // The search kind shows the same three friends as the friend kind, so only the buttons tell
    // the two apart here.
    for (const Case& c : {Case{kFriendCaseListFriend, 3, {"解除", "訪問"}, "P501"},
                          Case{kFriendCaseListRequesting, 1, {"取り消し"}, "P504"},
                          Case{kFriendCaseListAccept, 2, {"拒否", "承認"}, "P505"},
                          Case{kFriendCaseListSearch, 3, {"申請", "訪問"}, "P501"}}) {
        SCOPED_TRACE(c.kind);
        FriendCaseListLayer* list = FriendCaseListLayer::create(c.kind);
        ASSERT_NE(list, nullptr);
        layer->addChild(list);
        env.app->stepFrame();
        EXPECT_EQ(casesIn(list), c.cells);
        // Every row asked for, the empty end row included, builds without reading past the array.
        for (unsigned r = 0; r < FriendCaseListLayer::rowCount(c.cells) + 1; ++r)
            list->tableCellAtIndex(list->getTable(), r);
        FriendCase* first = hometest::findIn<FriendCase>(list);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(titles(first), c.buttons);
        EXPECT_EQ(first->getFriend()->getName(), c.firstName);
        list->removeFromParent();
    }
    // A visitor cell has only the visit button, where the friend cell has it.
    Friend* someone = Friend::createWithJson(parse(R"({"id":"v1","to_player_id":"77"})"));
    // The friend has only its ids, with no name or card data given for 77, so this also checks
    // that a cell builds from a bare row.
    FriendVisitCase* visitor = FriendVisitCase::create(someone, false, true);
    ASSERT_NE(visitor, nullptr);
    auto visit = FriendEnvironment::buttonsTitled(visitor, "訪問");
    ASSERT_EQ(visit.size(), 1u);
    EXPECT_EQ(visit[0]->getPosition(), misc::getScreenXyIgnoredBorder(355, 35));
    EXPECT_TRUE(FriendEnvironment::buttonsTitled(visitor, "解除").empty());
}

TEST_F(FriendScreensTest, ConfirmationsSendTheUpdateOnlyWhenAgreed) {
    env.backend->answer("PUT", std::string(kBase) + "/api/friend/update", 200, R"({"playerdata":{}})");
    holdFriends(1, 0, 1);
    engine::Layer* layer = stage();
    FriendCaseListLayer* list = FriendCaseListLayer::create(kFriendCaseListAccept);
    layer->addChild(list);
    env.app->stepFrame();
    auto* cell = hometest::findIn<FriendAcceptCase>(list);
    ASSERT_NE(cell, nullptr);
    size_t before = env.backend->requestCount();
    cell->onPushedAccept(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(env.topDialogText(), "本当に承認しますか?");
    env.topDialog()->onDisagreeButtonClick();
    env.app->stepFrame();
    EXPECT_EQ(env.backend->requestCount(), before);

    cell->onPushedAccept(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    ASSERT_TRUE(env.pressDialog());
    env.deliver();
    auto requests = env.backend->requests();
    ASSERT_GT(requests.size(), before);
    EXPECT_EQ(requests.back().method, "PUT");
    // Parsed and written out again, so spacing in the sent body makes no difference.
    EXPECT_EQ(parse(requests.back().body).serialize(), R"({"friends":[{"player_id":"502","request":"ok"}]})");
    EXPECT_EQ(env.topDialogText(), "P502さんの\nフレンド申請を承認しました");
    // Its button rebuilds the friend menu.
    ASSERT_TRUE(env.pressDialog());
    EXPECT_TRUE(env.nextName() == "FriendMenuScene" || dynamic_cast<FriendMenuScene*>(env.running()));
}

TEST_F(FriendScreensTest, TheSearchSendsTheTypedCodeEncodedAndRefusesAnEmptyOne) {
    env.backend->answer("GET", std::string(kBase) + "/api/player/invitecode_profile*", 400,
                        R"({"errcode":1018003,"errmsg":"x"})");
    engine::Layer* layer = stage();
    FriendSearchLayer* search = FriendSearchLayer::create(FriendSearchLayer::kCreateStateSearch);
    ASSERT_NE(search, nullptr);
    layer->addChild(search);
    ASSERT_NE(search->getEditBox(), nullptr);
    EXPECT_EQ(search->getEditBox()->getMaxLength(), 24);
    size_t before = env.backend->requestCount();
    search->onSearchClick(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(env.topDialogText(), "フレンドコードを入力してください");
    EXPECT_EQ(env.backend->requestCount(), before);
    env.pressDialog();

    // These characters would break a query sent as they are: & would start another parameter and #
    // would end the query. They have to go out as %26 and %23, and = as %3d.
    search->getEditBox()->setText("a&b=c#");
    search->onSearchClick(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.deliver();
    auto requests = env.backend->requests();
    ASSERT_GT(requests.size(), before);
    EXPECT_EQ(requests.back().url, std::string(kBase) + "/api/player/invitecode_profile?invitecode=a%26b%3dc%23");
    EXPECT_EQ(env.topDialogText(),
              "フレンドが見つかりませんでした。\n入力したフレンドコードが正しいかどうか確認してください\n");
    // The popup stays for another try.
    EXPECT_NE(search->getParent(), nullptr);
}

TEST_F(FriendScreensTest, AnAnswerWhoseScreenIsGoneIsDropped) {
    env.backend->answer("GET", std::string(kBase) + "/api/player/invitecode_profile*", 400,
                        R"({"errcode":1018003,"errmsg":"x"})");
    engine::Layer* layer = stage();
    FriendSearchLayer* search = FriendSearchLayer::create(FriendSearchLayer::kCreateStateSearch);
    layer->addChild(search);
    search->getEditBox()->setText("ABCDEFGH");
    search->onSearchClick(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    // The popup closes before the answer arrives.
    engine::WeakRef<FriendSearchLayer> gone(search);
    // Leaving the stage is not enough to free the popup while the autorelease pool still holds a
    // reference, so the pool is cleared as well. The weak reference does not keep it alive, and
    // the assert on it makes sure the answer meets a popup that is really gone.
    search->removeFromParent();
    engine::AutoreleasePool::getInstance()->clear();
    ASSERT_EQ(gone.get(), nullptr);
    env.deliver();
    // The same error answer opens a dialog while the popup lives; here none may appear.
    EXPECT_EQ(env.topDialog(), nullptr) << env.topDialogText();
}

TEST_F(FriendScreensTest, GreetingsListNewestFirstMirrorOwnAndReplyToTheSender) {
    env.backend->answer("POST", std::string(kBase) + "/api/message", 200, R"({"result":"ok"})");
    Player::sharedInstance()->initWithJson(parse(R"({"player":{"id":"900"}})"));
    engine::Ref* made = engine::Ref::createWithJsonValue(parse(
        R"([{"from_player_id":"501","summary":"やあ","created_at":"200","name":"P501","leader_card_id":"1011"},)"
        R"({"from_player_id":"900","summary":"どうも","created_at":"300","name":"me","leader_card_id":"1001"},)"
        R"({"from_player_id":"502","summary":"古い","created_at":"100","name":"P502","leader_card_id":"0"}])"));
    auto* messages = dynamic_cast<engine::Array*>(made);
    ASSERT_NE(messages, nullptr);
    engine::Layer* layer = stage();
    FriendGreetingScrollView* view = FriendGreetingScrollView::create(messages);
    // The view goes on using the messages after this release, so it has to hold a reference of its
    // own.
    made->release();
    ASSERT_NE(view, nullptr);
    layer->addChild(view);
    env.app->stepFrame();
    ASSERT_EQ(view->numberOfCellsInTableView(view->getTable()), 3u);
    std::vector<std::string> order;
    for (unsigned i = 0; i < 3; ++i)
        order.push_back(dynamic_cast<engine::Dictionary*>(view->getMessages()->objectAtIndex(i))->valueForKey("summary")->getString());
    // The array is kept by rising created_at: the messages come as 200, 300, 100 and end up as
    // 100, 200, 300. Index 1 is therefore P501's message and index 2 the player's own, which the
    // button checks rely on.
    EXPECT_EQ(order, (std::vector<std::string>{"古い", "やあ", "どうも"}));
    // The player's own message has no reply button; the others have one.
    EXPECT_TRUE(FriendEnvironment::buttonsTitled(view->tableCellAtIndex(view->getTable(), 2), "返信する").empty());
    auto reply = FriendEnvironment::buttonsTitled(view->tableCellAtIndex(view->getTable(), 1), "返信する");
    ASSERT_EQ(reply.size(), 1u);

    // Of the row, only the pressed button is handed over, so the view has to work out from it
    // which message is meant; 501 in the sent body shows that it found row 1.
    view->onPushedReply(reply[0], engine::ControlEvent::TOUCH_UP_INSIDE);
    auto* dialog = dynamic_cast<EditBoxDialogLayer*>(env.topDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getEditBox()->getMaxLength(), 45);
    std::string full(45, 'x');
    // 46 characters go in and 45 stay: the limit holds for setText too, and the cut text is what
    // gets sent.
    dialog->getEditBox()->setText(full + "y");
    EXPECT_EQ(dialog->getEditBox()->getText(), full);
    dialog->onAgreeButtonClick();
    env.deliver();
    auto requests = env.backend->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(parse(requests.back().body).serialize(), parse(R"({"to_player_id":"501","summary":")" + full + "\"}").serialize());
    EXPECT_EQ(env.topDialogText(), "返信しました");
    env.pressDialog();
    EXPECT_TRUE(env.nextName() == "FriendMenuScene" || dynamic_cast<FriendMenuScene*>(env.running()));
    // The held messages are dropped after a reply, so the reopened menu has to ask for them again.
    EXPECT_EQ(ApiManager::sharedInstance()->getGetMessageResult(), nullptr);
}

TEST_F(FriendScreensTest, AnEmptyGreetingSendsNothing) {
    engine::Layer* layer = stage();
    Friend* rescuer = Friend::createWithJson(parse(R"({"id":"r1","to_player_id":"77"})"));
    FriendRescueCase* cell = FriendRescueCase::create(rescuer, "77");
    layer->addChild(cell);
    size_t before = env.backend->requestCount();
    cell->onPushedSendMessage(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    auto* dialog = dynamic_cast<EditBoxDialogLayer*>(env.topDialog());
    ASSERT_NE(dialog, nullptr);
    // A greeting from a rescuer cell has a shorter limit than a reply, 30 against 45.
    EXPECT_EQ(dialog->getEditBox()->getMaxLength(), 30);
    // Agreeing with an empty box closes the dialog without a request or a notice. env.deliver runs
    // before the checks so that the outcome of a request, had one been made, would show.
    dialog->onAgreeButtonClick();
    env.deliver();
    EXPECT_EQ(env.backend->requestCount(), before);
    EXPECT_EQ(env.topDialog(), nullptr);
}

}  // namespace
