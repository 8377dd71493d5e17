// The local server's base endpoints over HTTP with the fixture master
// database: facility reinforcement by the levels passed, item development
// from the four materials, the friend gauge and its present, the own profile's
// gauge, and another player's core collected once a day only.
#include "server/ServerFixture.h"

namespace {

using server_test::Device;
using server_test::Json;
using server_test::JArray;
using server_test::JObject;
using server_test::Result;
using robolane_server::getInt;
using robolane_server::getStr;
using robolane_server::member;

constexpr int64_t kDay = 86400;
constexpr int64_t kStart = 1798761600;  // 2027-01-01 00:00 UTC

// Fixture that talks to the server over HTTP without the game. Each test starts with a fresh
// account on a server whose clock it sets itself, and compares later answers with the login kept
// here.
class BaseServerTest : public server_test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // The base fixture's server is dropped first, since a new one is started below with the
        // fixture master database and accounts that have the tutorial behind them.
        m_server.reset();
        robolane_server::ServerOptions o = options();
        o.masterPath = ROBOLANE_FIXTURE_DB;
        o.tutorialDone = true;
        startServer(o);
        // The clock is set before the sign-up, so the account begins on the day from which the
        // tests count.
        setTime(kStart);
        login = signUp();
    }
    void setTime(int64_t t) {
        client().Post("/__control", "{\"time\":" + std::to_string(t) + "}", "application/json");
    }
    // Looks for the row of currency 2 in the answer's player data. A missing list or row gives −1,
    // so it cannot pass for an empty purse.
    static int64_t gold(const Result& r) {
        const Json& rows = member(r.pd(), "playercurrencies");
        if (rows.is<JArray>())
            for (const auto& c : rows.get<JArray>())
                if (getInt(c, "currency_id") == 2) return getInt(c, "quantity");
        return -1;
    }
    // A material without a row counts as 0 held, unlike gold and level, where a missing row gives
    // −1.
    static int64_t held(const Result& r, int64_t itemId) {
        const Json& rows = member(r.pd(), "playeritems");
        if (rows.is<JArray>())
            for (const auto& c : rows.get<JArray>())
                if (getInt(c, "item_id") == itemId) return getInt(c, "quantity");
        return 0;
    }
    static int64_t level(const Result& r, int64_t factoryId) {
        const Json& rows = member(r.pd(), "playerfactory");
        if (rows.is<JArray>())
            for (const auto& c : rows.get<JArray>())
                if (getInt(c, "factory_id") == factoryId) return getInt(c, "level");
        return -1;
    }
    static std::string idOf(const Result& r) { return getStr(member(r.pd(), "player"), "id"); }
    Result establish(const char* body) { return put("factory/establish", parse(body)); }
    Result develop(const char* body) { return post("factory", parse(body)); }
    // The outcome of parsing is not checked, so the texts passed in have to be well-formed JSON;
    // the refusal bodies are wrong in content only.
    static Json parse(const char* text) {
        Json v;
        robolane_server::parseJson(text, v);
        return v;
    }
    // Answer to the sign-up, used as the starting balance and as the source of the owner's id.
    Result login;
};

TEST_F(BaseServerTest, AReinforcementPaysEveryLevelPassedAndStopsAtTheLastLevel) {
    Result up = establish(R"({"level":5,"factory_id":1})");
    ASSERT_EQ(up.status, 200) << up.body;
    EXPECT_EQ(level(up, 1), 5);
    // From level 1 to 5 the levels 2, 3, 4 and 5 are paid: 20 + 30 + 40 + 50 = 140.
    EXPECT_EQ(gold(up), gold(login) - (20 + 30 + 40 + 50));
    struct Refusal {
        const char* body;
        int64_t errcode;
    };
    const Refusal refusals[] = {
        {R"({"level":5,"factory_id":1})", 1000001},   // not above the current level
        {R"({"level":51,"factory_id":1})", 1000001},  // past the last level
        {R"({"level":2,"factory_id":3})", 1000001},   // no facility to reinforce
        {R"({"level":50,"factory_id":2})", 1002001},  // the gold of 49 levels
        {R"({"factory_id":2})", 1000001},
        {R"({"level":"x","factory_id":2})", 1000001},
    };
    // Facility 1 is already at 5 here, which is why the first body is refused though the same
    // request succeeded above.
    for (const Refusal& r : refusals) EXPECT_EQ(establish(r.body).errcode(), r.errcode) << r.body;
    // Read back through a new login: the refused requests left facility 2 at level 1.
    EXPECT_EQ(level(get("account/login?load=all"), 2), 1);
}

TEST_F(BaseServerTest, ADevelopmentTakesTheMaterialsPutInAndGivesOneWeaponOrChip) {
    // The maker's capacity is 200 for a material at level 1, so 100 fits. Materials given as 0 are
    // allowed beside others that are put in, and their stock stays as it was.
    Result made = develop(R"({"itemparts":{"1006001":100,"1006002":10,"1006003":0,"1006004":0}})");
    ASSERT_EQ(made.status, 200) << made.body;
    EXPECT_EQ(held(made, 1006001), 400);
    EXPECT_EQ(held(made, 1006002), 290);
    EXPECT_EQ(held(made, 1006003), 150);
    const Json& balance = member(made.json, "balance");
    // The product may be of either kind, so the entries of both are added up and the sum must be
    // one; a kind that is absent from the balance adds nothing.
    size_t things = 0;
    for (const char* kind : {"Passiveskill", "Rune"})
        if (member(balance, kind).is<JObject>()) things += member(balance, kind).get<JObject>().size();
    EXPECT_EQ(things, 1u);
    EXPECT_GE(getInt(member(made.json, "data"), "gachararity_id"), 1);

    const char* refusals[] = {
        R"({"itemparts":{"1006001":5}})",              // below the minimum of 10
        R"({"itemparts":{"1006001":250}})",            // over the maker's capacity (200 at level 1)
        R"({"itemparts":{"1006004":10}})",             // 5 held
        R"({"itemparts":{"1006005":10}})",             // not a material
        R"({"itemparts":{"abc":10}})",
        R"({"itemparts":{"1006001":-10}})",
        R"({"itemparts":{"1006001":0,"1006002":0}})",  // nothing put in
        R"({"itemparts":[10]})",
        R"({})",
    };
    for (const char* body : refusals) EXPECT_NE(develop(body).status, 200) << body;
    // Still 500 − 100 = 400 after every refusal: a refused development takes no materials.
    EXPECT_EQ(held(get("account/login?load=all"), 1006001), 400);
}

TEST_F(BaseServerTest, VisitorsFillTheFriendGaugeWhosePresentEmptiesIt) {
    std::string owner = idOf(login);
    // Asks for the owner's profile anew on each call, so it shows the server's present state; a
    // missing gauge gives −1 instead of looking like an empty one.
    auto gauge = [&]() {
        Result own = get("player/profile?player_id=" + owner);
        return getInt(member(own.json, "playerfriendgauge"), "friendgauge_point", -1);
    };
    EXPECT_EQ(gauge(), 50);
    EXPECT_EQ(post("friendgauge", Json(JObject{})).errcode(), 1000001) << "not full yet";

    Device visitor = Device::named("visitor");
    signUp(visitor);
    // Another player's profile does not carry the gauge.
    Result theirs = get("player/profile?player_id=" + owner, visitor);
    EXPECT_TRUE(member(theirs.json, "playerfriendgauge").is<picojson::null>());
    Json collect(JObject{{"player_id", Json(owner)}});
    // Five days with one accepted collection each raise the gauge from 50 to 100, ten points at a
    // time. The second try on the same day runs before the clock moves on, so it has to be
    // refused.
    for (int day = 0; day < 5; ++day) {
        setTime(kStart + day * kDay);
        ASSERT_EQ(put("stope/update", collect, visitor).status, 200) << "day " << day;
        EXPECT_EQ(put("stope/update", collect, visitor).errcode(), 1011001) << "once a day, day " << day;
    }
    // An id that belongs to no player gets an error code of its own, different from the one for
    // collecting twice.
    EXPECT_EQ(put("stope/update", Json(JObject{{"player_id", Json("999999")}}), visitor).errcode(), 1018003);
    EXPECT_EQ(gauge(), 100);
    Result present = post("friendgauge", Json(JObject{}));
    ASSERT_EQ(present.status, 200) << present.body;
    EXPECT_EQ(gauge(), 0);
    // Taking the present has emptied the gauge, so a second request is refused like the one made
    // before it was full.
    EXPECT_EQ(post("friendgauge", Json(JObject{})).errcode(), 1000001);
    // The present waits in the box.
    Result box = get("present?page=1&per=50");
    // The box may hold other presents too, so the list is searched for the summary and no position
    // is assumed.
    bool found = false;
    for (const auto& p : member(member(box.json, "data"), "playerpresents").get<JArray>())
        if (getStr(p, "summary") == "フレンドゲージのプレゼント") found = true;
    EXPECT_TRUE(found);
}

}  // namespace
