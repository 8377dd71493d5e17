/*
 * Checks the friend store, the visitor list and the rescue candidates, which build their entries
 * by joining rows about other players. Accounts and statuses are found by player id, and the unit
 * through the key in the status. The managers are shared objects, so within a test each step sees
 * what the one before it left. The two joins differ: the friend store drops a player without an
 * account row and takes the first of two such rows, while the rescue list keeps the player and
 * takes the last. Splitting the candidates by friendship reads the friend store, which must be
 * filled beforehand.
 */
#include <string>

#include <gtest/gtest.h>

#include "Data/FriendManager.h"
#include "Data/QuestRescueUser.h"
#include "Data/QuestRescueUserManager.h"
#include "PlayerTestSupport.h"

using player_test::json;
using player_test::PlayerTest;

namespace {

// Lists the entries by key in their order. A friend is shown by the other player's id, or by its
// own id where that is empty, as it is for a friend made from a rescue user.
std::string ids(engine::Array* list) {
    std::string out;
    for (engine::Ref* o : *list) {
        if (!out.empty()) out += ",";
        if (auto* f = engine::as<Friend>(o)) out += f->getToPlayerId().empty() ? f->getId() : f->getToPlayerId();
        if (auto* u = engine::as<QuestRescueUser>(o)) out += u->getPlayerId();
    }
    return out;
}

// Each player covers one state of the join: p1 has all its rows and two accounts, p2 has a status
// that names a unit not in the list, and p3 has neither account nor status.
const char* const kOthers = R"({
  "players": [{"id": "p1"}, {"id": "p2"}, {"id": "p3"}],
  "playeraccounts": [
    {"player_id": "p1", "name": "一号", "invitecode": "INV1", "last_logined_at": 1700000001},
    {"player_id": "p2", "name": "二号", "invitecode": "INV2", "last_logined_at": 1700000002},
    {"player_id": "p1", "name": "重複", "invitecode": "DUP", "last_logined_at": 1}
  ],
  "playerstatuses": [
    {"player_id": "p1", "playercard_id": "c1", "friend_count": 4},
    {"player_id": "p2", "playercard_id": "missing", "friend_count": 2}
  ],
  "playercards": [{"id": "c1", "card_id": 5001, "level": 33, "skill_level": 4}]
})";

}  // namespace

TEST_F(PlayerTest, FriendRowsGiveTheirStatus) {
    // Only the texts send and receive change the status. A missing request, an unknown text and a
    // value that is no text all count as a friend.
    struct Case {
        const char* row;
        FriendStatus status;
    } cases[] = {
        {R"({"id": "f", "to_player_id": "p"})", kFriendStatusFriend},
        {R"({"id": "f", "to_player_id": "p", "request": "send"})", kFriendStatusRequestSent},
        {R"({"id": "f", "to_player_id": "p", "request": "receive"})", kFriendStatusRequestReceived},
        {R"({"id": "f", "to_player_id": "p", "request": "other"})", kFriendStatusFriend},
        {R"({"id": "f", "to_player_id": "p", "request": 2})", kFriendStatusFriend},
    };
    for (const Case& c : cases) {
        Friend* f = Friend::createWithJson(json(c.row));
        EXPECT_EQ(f->getFriendStatus(), c.status) << c.row;
        // The row brings only keys and the request; until the details are joined, the name is this
        // placeholder and both levels are 1.
        EXPECT_EQ(f->getName(), "名前を取得できません");
        EXPECT_EQ(f->getLevel(), 1);
        EXPECT_EQ(f->getSkillLevel(), 1);
        EXPECT_EQ(f->getCardId(), 0);
        EXPECT_EQ(f->getId(), "f");
        EXPECT_EQ(f->getToPlayerId(), "p");
    }
}

TEST_F(PlayerTest, FriendDetailsAreJoinedByPlayerId) {
    FriendManager* fm = FriendManager::sharedInstance();
    // There is nobody to join details to, so the call reports false although the rows themselves
    // are complete.
    EXPECT_FALSE(fm->addFriendsInfoWithJson(json(kOthers)));  // empty store
    fm->addFriendsWithJson(json(R"([{"id": "r1", "to_player_id": "p1"}, {"id": "r2", "to_player_id": "p2"},
                                    {"id": "r3", "to_player_id": "p9"}, {"id": "dup", "to_player_id": "p1"}])"));
    fm->addFriendsWithJson(json(R"([{"id": "r4", "to_player_id": "p3", "request": "receive"}])"));
    // Five rows over two calls give four friends: the second call adds to the store, and the
    // second row for p1 does not replace r1.
    EXPECT_EQ(fm->getFriendList().size(), 4u);
    EXPECT_EQ(fm->getFriendInfo("p1")->getId(), "r1");
    EXPECT_TRUE(fm->addFriendsInfoWithJson(json(kOthers)));
    // p9 and p3 have no account row: dropped.
    EXPECT_EQ(ids(fm->getFriendListAsCcarray(kFriendStatusFriend)), "p1,p2");
    EXPECT_EQ(fm->getFriendInfo("p9"), nullptr);
    EXPECT_EQ(fm->getFriendInfo("p3"), nullptr);
    Friend* p1 = fm->getFriendInfo("p1");
    EXPECT_EQ(p1->getName(), "一号");  // the first account row of a key
    EXPECT_EQ(p1->getInviteCode(), "INV1");
    EXPECT_EQ(p1->getLast_logined_at(), 1700000001);
    EXPECT_EQ(p1->getCardId(), 5001);
    EXPECT_EQ(p1->getLevel(), 33);
    EXPECT_EQ(p1->getSkillLevel(), 4);
    // p2's status names no unit row: the unit parts stay at their defaults.
    Friend* p2 = fm->getFriendInfo("p2");
    EXPECT_EQ(p2->getName(), "二号");
    EXPECT_EQ(p2->getCardId(), 0);
    EXPECT_EQ(p2->getLevel(), 1);
    // No account rows at all: the store is emptied.
    EXPECT_FALSE(fm->addFriendsInfoWithJson(json(R"({"playeraccounts": []})")));
    EXPECT_TRUE(fm->getFriendList().empty());
    // Puts a friend back first; on a store that is already empty, the null case below would show
    // nothing.
    fm->addFriendsWithJson(json(R"([{"id": "r1", "to_player_id": "p1"}])"));
    EXPECT_FALSE(fm->addFriendsInfoWithJson(json("null")));
    EXPECT_TRUE(fm->getFriendList().empty());
}

TEST_F(PlayerTest, FriendListsByStatusInKeyOrder) {
    FriendManager* fm = FriendManager::sharedInstance();
    fm->addFriendsWithJson(json(R"([{"id": "a", "to_player_id": "9"}, {"id": "b", "to_player_id": "10"},
                                    {"id": "c", "to_player_id": "11", "request": "send"}, 5, "x"])"));
    // The keys are ordered as text, so 10 comes before 9. The entries 5 and x of the list are no
    // objects and are skipped.
    EXPECT_EQ(ids(fm->getFriendListAsCcarray(kFriendStatusFriend)), "10,9");
    EXPECT_EQ(ids(fm->getFriendListAsCcarray(kFriendStatusRequestSent)), "11");
    EXPECT_EQ(ids(fm->getFriendListAsCcarray(kFriendStatusRequestReceived)), "");
    fm->removeFriend("10");
    // Removing a key that is not held changes nothing.
    fm->removeFriend("nobody");
    EXPECT_EQ(ids(fm->getFriendListAsCcarray(kFriendStatusFriend)), "9");
}

TEST_F(PlayerTest, VisitorsAreRebuiltFromTheVisitLog) {
    FriendManager* fm = FriendManager::sharedInstance();
    // The visit log is keyed by the id of the visit. Four rows leave two visitors: p7 has no
    // account row, and the second v2 does not replace the first.
    std::string answer = std::string(R"({"playerdata": {"othervisitedlogs": [
        {"id": "v2", "player_id": "me", "to_player_id": "p1"},
        {"id": "v1", "player_id": "me", "to_player_id": "p2"},
        {"id": "v3", "player_id": "me", "to_player_id": "p7"},
        {"id": "v2", "player_id": "me", "to_player_id": "p2"}]},
      "othersdata": )") + kOthers + "}";
    EXPECT_TRUE(fm->updateVisitorList(json(answer)));
    engine::Array* visitors = fm->getVisitorListAsCcarray();
    ASSERT_EQ(visitors->count(), 2u);
    EXPECT_EQ(engine::as<Friend>(visitors->objectAtIndex(0))->getId(), "v1");
    // v2 comes after v1 by key, not by its place in the log, and still carries the name of p1 from
    // its first row.
    EXPECT_EQ(engine::as<Friend>(visitors->objectAtIndex(1))->getName(), "一号");
    // An empty log clears the visitors of the answer before, so the list shows the latest log and
    // does not add up.
    EXPECT_FALSE(fm->updateVisitorList(json(R"({"playerdata": {"othervisitedlogs": []}})")));
    EXPECT_EQ(fm->getVisitorListAsCcarray()->count(), 0u);
    // A visit whose player cannot be looked up, as the answer has no othersdata, gives no visitor
    // and the result false.
    EXPECT_FALSE(fm->updateVisitorList(json(R"({"playerdata": {"othervisitedlogs": [{"id": "v", "to_player_id": "p1"}]}})")));
    EXPECT_TRUE(fm->getVisitorList().empty());
    EXPECT_FALSE(fm->updateVisitorList(json("[]")));
}

TEST_F(PlayerTest, RescueCandidatesPutFriendsFirst) {
    QuestRescueUserManager* r = QuestRescueUserManager::sharedInstance();
    struct Case {
        const char* friends;
        const char* players;
        const char* expected;
        const char* isFriend;
    } cases[] = {
        {R"([{"to_player_id": "a"}, {"to_player_id": "b"}])", R"([{"id": "a"}, {"id": "x"}, {"id": "b"}])", "a,b,x",
         "110"},
        {R"([{"to_player_id": "a"}, {"to_player_id": "b"}])", R"([{"id": "b"}])", "b", "1"},
        {"[]", R"([{"id": "x"}, {"id": "y"}])", "x,y", "00"},
        {"null", R"([{"id": "x"}, "junk"])", "x", "0"},
    };
    for (const Case& c : cases) {
        std::string others = std::string(R"({"players": )") + c.players + "}";
        EXPECT_TRUE(r->initWithJsonValue(json(c.friends), json(others)));
        EXPECT_EQ(ids(r->getQuestRescueUsers()), c.expected) << c.players;
        // One digit per candidate in list order, so 110 says that the first two are friends and
        // the third is not.
        std::string flags;
        for (engine::Ref* o : *r->getQuestRescueUsers()) flags += engine::as<QuestRescueUser>(o)->getIsFriend() ? "1" : "0";
        EXPECT_EQ(flags, c.isFriend) << c.players;
    }
    // Other players given as a number still count as success, and the result is an empty list, not
    // the candidates of the case before.
    EXPECT_TRUE(r->initWithJsonValue(json("[]"), json("5")));
    EXPECT_EQ(r->getQuestRescueUsers()->count(), 0u);
}

TEST_F(PlayerTest, RescueCandidatesCarryTheirLeaderAndSplitByFriendship) {
    QuestRescueUserManager* r = QuestRescueUserManager::sharedInstance();
    r->initWithJsonValue(json(R"([{"to_player_id": "p2"}])"), json(kOthers));
    engine::Array* users = r->getQuestRescueUsers();
    // Later lines take p1 and p3 by their places 1 and 2, so this order has to hold before they go
    // on.
    ASSERT_EQ(ids(users), "p2,p1,p3");
    auto* p1 = engine::as<QuestRescueUser>(users->objectAtIndex(1));
    EXPECT_EQ(p1->getName(), "重複");  // the last account row of a key
    EXPECT_EQ(p1->getLastLoginedAt(), 1);
    EXPECT_EQ(p1->getPlayerCardId(), "c1");
    EXPECT_EQ(p1->getFriendCount(), 4);
    EXPECT_EQ(p1->getCardId(), 5001);
    EXPECT_EQ(p1->getCardLevel(), 33);
    EXPECT_EQ(p1->getSkillLevel(), 4);
    EXPECT_FALSE(p1->getIsSally());
    auto* p3 = engine::as<QuestRescueUser>(users->objectAtIndex(2));
    // p3 has only a player row and still is a candidate, with an empty name and unit 0.
    EXPECT_EQ(p3->getName(), "");
    EXPECT_EQ(p3->getCardId(), 0);

    // Friendship for the split comes from the friend store: p1 a friend, p2
    // only asked by the player.
    FriendManager::sharedInstance()->addFriendsWithJson(
        json(R"([{"id": "1", "to_player_id": "p1"}, {"id": "2", "to_player_id": "p2", "request": "send"}])"));
    // p2 heads the candidates because the list passed to initWithJsonValue named it, yet here it
    // counts as no friend: the store holds only a request sent to it.
    EXPECT_EQ(ids(r->getQuestRescueFriend()), "p1");
    EXPECT_EQ(ids(r->getQuestRescueNotFriend()), "p2,p3");
    EXPECT_EQ(ids(r->getQuestRescuedUsers()), "");
    // Marks the candidate through the pointer taken from the list. The manager's own lists see the
    // mark, so they share these objects and hold no copies.
    p1->setIsSally(true);
    engine::as<QuestRescueUser>(users->objectAtIndex(2))->setIsSally(true);
    EXPECT_EQ(ids(r->getQuestRescuedUsers()), "p1,p3");
    EXPECT_EQ(ids(r->getQuestRescuedFriend()), "p1");
    EXPECT_EQ(ids(r->getQuestRescuedNotFriend()), "p3");

    Friend* f = Friend::createWithRescueUser(p1);
    // The player's id becomes the friend's own id and the other id stays empty, the reverse of a
    // friend read from a row. Name and level are carried over, and the invite code, which a
    // candidate does not bring, is empty.
    EXPECT_EQ(f->getId(), "p1");
    EXPECT_EQ(f->getToPlayerId(), "");
    EXPECT_EQ(f->getName(), "重複");
    EXPECT_EQ(f->getLevel(), 33);
    EXPECT_EQ(f->getFriendStatus(), kFriendStatusFriend);
    EXPECT_EQ(f->getInviteCode(), "");
}
