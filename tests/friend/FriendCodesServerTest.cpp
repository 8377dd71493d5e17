// The local server's codes and transfer, over HTTP as the game sends them:
// invite codes (once per account, not one's own, inside the window), serial
// codes (each taken once), the transfer password (a rule, a digest, a limit
// of wrong tries) and the move of an account to a new device.
#include <gtest/gtest.h>

#include "server/ServerFixture.h"

namespace {

using namespace server_test;
using robolane_server::getStr;
using robolane_server::member;

// 2026-12-26 12:00 and 2026-07-15 12:00 in Japan.
constexpr long long kWinter = 1798254000;
constexpr long long kSummer = 1784084400;

// Each test starts its own server, with the fixture players and the winter time, and plays several
// devices against it. signUp makes the account of a device; later answers are judged by their
// errcode or, for the transfer calls, by the move object.
class FriendCodesServerTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        robolane_server::ServerOptions o = options();
        o.masterPath = std::string(ROBOLANE_BINARY_DIR) + "/content/Db/gamedata.db";
        o.fixturePlayers = true;
        startServer(o);
        setTime(kWinter);
    }
    void setTime(long long t) { control("{\"time\":" + std::to_string(t) + "}"); }
    static std::string codeOf(const Result& login) { return getStr(member(login.pd(), "playeraccount"), "invitecode"); }
    static std::string idOf(const Result& login) { return getStr(member(login.pd(), "player"), "id"); }
    int presents(const Device& d) {
        Result r = get("present?page=1&per=200", d);
        return static_cast<int>(member(member(r.json, "data"), "playerpresents").get<JArray>().size());
    }
    static Json move(const Result& r) { return member(member(r.json, "data"), "move"); }
    // True only for the JSON boolean true. A result of another type counts as not moved and is not
    // read as a bool, and m is kept in a local so that v can refer into it.
    static bool moved(const Result& r) {
        Json m = move(r);
        const Json& v = member(m, "result");
        return v.is<bool>() && v.get<bool>();
    }
};

TEST_F(FriendCodesServerTest, AnInviteCodeIsTakenOncePerAccountInsideItsWindow) {
    Device a = Device::named("device-a"), b = Device::named("device-b"), c = Device::named("device-c");
    std::string codeA = codeOf(signUp(a));
    std::string codeB = codeOf(signUp(b));
    signUp(c);
    // Read before a code is entered, as the account may already hold presents; the later check
    // compares the difference.
    int before = presents(a);
    struct Case {
        const Device* who;
        std::string code;
        int64_t errcode;
    };
    // The cases build on each other, so their order matters. B's own code, an unknown one and an
    // empty one are refused alike and do not use up B's single entry, as A's code is still
    // accepted next. B's second entry gives 1031002, while C can enter the same code: the limit
    // lies on the account that enters it, not on the code.
    for (const Case& k : {Case{&b, codeB, 1031001}, Case{&b, "NOSUCHCD", 1031001}, Case{&b, "", 1031001},
                          Case{&b, codeA, 0}, Case{&b, codeA, 1031002}, Case{&c, codeA, 0}}) {
        SCOPED_TRACE(k.who->uuid + " " + k.code);
        Result r = post("invitecode/create", parse(R"({"invitecode":")" + k.code + "\"}"), *k.who);
        EXPECT_EQ(r.errcode(), k.errcode) << r.body;
        EXPECT_EQ(r.status == 200, k.errcode == 0);
    }
    // Each accepted code gave the inviter a present.
    EXPECT_EQ(presents(a), before + 2);
    setTime(kSummer);
    // A new account that has entered no code, so 1031003 can come only from the date and not from
    // an earlier entry.
    Device d = Device::named("device-d");
    signUp(d);
    EXPECT_EQ(post("invitecode/create", parse(R"({"invitecode":")" + codeA + "\"}"), d).errcode(), 1031003);
}

TEST_F(FriendCodesServerTest, ASerialCodeIsTakenOnceAndOnlyForItsOpenCampaign) {
    Device a = Device::named("device-a"), b = Device::named("device-b");
    signUp(a);
    signUp(b);
    struct Case {
        const Device* who;
        const char* body;
        int64_t errcode;
    };
    // The order matters here too. AAAA sent for event 2 is refused like an unknown code and stays
    // free, as A takes it for event 1 right after. B then gets 1031002 for it, so a code taken by
    // one account is closed to another. BBBB is already taken when it is sent for event 3, yet the
    // answer is 1031003 and not 1031002: the event is judged before the code.
    for (const Case& k : {Case{&a, R"({"event_id":"1","serialcode":"WRONGCODE0000000"})", 1031001},
                          Case{&a, R"({"event_id":"2","serialcode":"ROBOLANE2026AAAA"})", 1031001},
                          Case{&a, R"({"event_id":"1","serialcode":"ROBOLANE2026AAAA"})", 0},
                          Case{&b, R"({"event_id":"1","serialcode":"ROBOLANE2026AAAA"})", 1031002},
                          Case{&b, R"({"event_id":"1","serialcode":"ROBOLANE2026BBBB"})", 0},
                          Case{&b, R"({"event_id":"3","serialcode":"ROBOLANE2026BBBB"})", 1031003},
                          Case{&b, R"({"serialcode":"x"})", 1000001}}) {
        SCOPED_TRACE(k.body);
        Result r = post("serialcode/create", parse(k.body), *k.who);
        EXPECT_EQ(r.errcode(), k.errcode) << r.body;
    }
}

TEST_F(FriendCodesServerTest, TheTransferPasswordFollowsItsRuleAndLocksAfterWrongTries) {
    Device old = Device::named("device-old"), fresh = Device::named("device-new");
    Result login = signUp(old);
    std::string code = codeOf(login);
    struct Case {
        const char* passcode;
        const char* confirm;
        bool ok;
    };
    // One flaw a row: empty, 5 characters, 11 characters, a space inside, a confirm that differs.
    // The last row has 6 characters and sets the password that the following steps use.
    for (const Case& k : {Case{"", "", false}, Case{"abc12", "abc12", false}, Case{"abcdefghijk", "abcdefghijk", false},
                          Case{"abc 123", "abc 123", false}, Case{"abc123", "abc124", false}, Case{"abc123", "abc123", true}}) {
        SCOPED_TRACE(k.passcode);
        Result r = post("player/update_movepasscode",
                        parse(std::string(R"({"passcode":")") + k.passcode + R"(","confirm":")" + k.confirm + "\"}"), old);
        EXPECT_EQ(moved(r), k.ok) << r.body;
        if (!k.ok) EXPECT_FALSE(getStr(move(r), "message").empty()) << r.body;
    }
    // The state file keeps no password in the clear.
    std::ifstream state(m_dir / "state.db", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(state)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("abc123"), std::string::npos);

    // The account is named by the old device's invite code and the request comes from the new
    // device, so just the password changes between tries.
    auto tryMove = [&](const std::string& passcode) {
        return post("player/move_data", parse(R"({"passcode":")" + passcode + R"(","invitecode":")" + code + "\"}"), fresh);
    };
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(moved(tryMove("wrong" + std::to_string(i))));
    // Five wrong tries lock the code: the right password no longer moves the account.
    Result locked = tryMove("abc123");
    EXPECT_FALSE(moved(locked));
    // The message has to name the limit, which tells a locked code from one more wrong password.
    EXPECT_NE(getStr(move(locked), "message").find("上限"), std::string::npos);
    // A new password from the old device opens it again.
    ASSERT_TRUE(moved(post("player/update_movepasscode", parse(R"({"passcode":"zz9988","confirm":"zz9988"})"), old)));
    // The right password with an unknown code moves nothing, and it leaves the password good for
    // the real move after it.
    EXPECT_FALSE(moved(post("player/move_data", parse(R"({"passcode":"zz9988","invitecode":"NOSUCH"})"), fresh)));
    Result ok = tryMove("zz9988");
    ASSERT_TRUE(moved(ok)) << ok.body;
    Json okMove = move(ok);
    EXPECT_EQ(getStr(member(okMove, "player_account"), "invitecode"), code);

    // The account is the new device's now; the old device has none, and the password is used up.
    Result newLogin = get("account/login?load=all", fresh);
    ASSERT_EQ(newLogin.status, 200);
    EXPECT_EQ(idOf(newLogin), idOf(login));
    EXPECT_EQ(get("account/login?load=all", old).errcode(), 1004001);
    EXPECT_FALSE(moved(tryMove("zz9988")));
}

TEST_F(FriendCodesServerTest, FixturePlayersAcceptRequestsAndAreVisited) {
    Device a = Device::named("device-a");
    Result login = signUp(a);
    // One asks to be friends, one greets.
    EXPECT_EQ(member(login.pd(), "friend_confirmations").get<JArray>().size(), 1u);
    EXPECT_EQ(member(get("message?page=0&per=100", a).json, "messages").get<JArray>().size(), 1u);
    // friend/update takes a player id and not an invite code, so the profile is asked for first to
    // turn FIXT0003 into an id.
    Result fixture = get("player/invitecode_profile?invitecode=FIXT0003", a);
    ASSERT_EQ(fixture.status, 200);
    std::string id = getStr(member(fixture.json, "player"), "id");
    ASSERT_EQ(put("friend/update", parse(R"({"friends":[{"player_id":")" + id + R"(","request":"ok"}]})"), a).status, 200);
    // Read in a new request, so the friendship has to be in what the server holds and not just in
    // the answer to the update.
    Result friends = get("friend", a);
    bool found = false;
    for (const auto& f : member(friends.pd(), "friends").get<JArray>()) found = found || getStr(f, "to_player_id") == id;
    EXPECT_TRUE(found);
    // The server's visit pick is someone else.
    Result pick = get("player/profile", a);
    ASSERT_EQ(pick.status, 200);
    EXPECT_NE(getStr(member(pick.json, "player"), "id"), idOf(login));
    // Fixture accounts cannot be moved to a device.
    EXPECT_FALSE(moved(post("player/move_data", parse(R"({"passcode":"","invitecode":"FIXT0001"})"), a)));
}

}  // namespace
