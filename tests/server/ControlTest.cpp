/*
 * Exercises the switches that a test sets through the control request: failures, delays, holds,
 * damaged answers and maintenance, along with the state that /__control reports. A test signs a
 * player up, arms a switch with a JSON body, sends ordinary requests and then checks that the
 * server has gone back to normal. Switches with a count are used up by the requests they hit, so
 * the number and order of requests after arming one matter. The last test covers how the server
 * treats requests that look the same.
 */
#include <thread>

#include "ServerFixture.h"

using namespace server_test;
using robolane_server::getInt;
using robolane_server::getStr;
using robolane_server::member;

TEST_F(ServerTest, FailSwitchAnswersTheGivenErrorThenRecovers) {
    signUp();
    ASSERT_EQ(control(R"({"fail":{"count":2,"errcode":1026002,"errmsg":"だめです"}})").status, 200);
    // Both armed failures have to be used up here, otherwise the request after the loop would
    // still fail.
    for (int i = 0; i < 2; ++i) {
        Result r = get("friend");
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.errcode(), 1026002);
        EXPECT_EQ(getStr(r.json, "errmsg"), "だめです");
    }
    EXPECT_EQ(get("friend").status, 200);

    // An HTTP status alone comes with a body that is not JSON.
    ASSERT_EQ(control(R"({"fail":{"status":503}})").status, 200);
    Result r = get("friend");
    // No count was given, and a single answer is affected: the same request succeeds right after.
    EXPECT_EQ(r.status, 503);
    EXPECT_FALSE(r.parsed);
    EXPECT_EQ(get("friend").status, 200);

    // A path filter leaves other requests alone.
    ASSERT_EQ(control(R"({"fail":{"count":1,"status":500,"path":"present"}})").status, 200);
    // A request the filter does not match must not use up the count either, or the present request
    // below would succeed at once. The filter matches although that request carries a query
    // string.
    EXPECT_EQ(get("friend").status, 200);
    EXPECT_EQ(get("present?page=1&per=50").status, 500);
    EXPECT_EQ(get("present?page=1&per=50").status, 200);
}

TEST_F(ServerTest, FailedRequestChangesNothing) {
    signUp();
    ASSERT_EQ(control(R"({"fail":{"errcode":1000001}})").status, 200);
    EXPECT_EQ(put("player/update_name", parse(R"({"name":"X"})")).errcode(), 1000001);
    // Reads the name back with a separate login: a new player's name is empty, so anything else
    // would mean the refused rename was carried out.
    EXPECT_EQ(getStr(member(get("account/login?load=all").pd(), "playeraccount"), "name"), "");
}

TEST_F(ServerTest, DelaySwitchHoldsTheAnswer) {
    signUp();
    ASSERT_EQ(control(R"({"delay":{"ms":5000,"count":1}})").status, 200);
    auto c = client();
    // 300,000 microseconds, or 0.3 seconds, against a delay of 5 seconds: the client gives up long
    // before the answer is due.
    c.set_read_timeout(0, 300 * 1000);
    auto r = c.Get("/api/friend", httplib::Headers{{"COOKIE", Device().cookie()}});
    EXPECT_FALSE(r);  // no answer within the client's time limit
    EXPECT_EQ(get("friend").status, 200);  // the count is used up
}

TEST_F(ServerTest, HoldSwitchKeepsARequestOutUntilReleased) {
    signUp();
    // Held before it is carried out: nothing of it has happened until the release.
    ASSERT_EQ(control(R"({"hold":{"path":"player/update_name"}})").status, 200);
    Result held;
    // The call blocks until the release, so it needs a thread of its own. It writes held, which
    // may not be read before the join.
    std::thread out([&] { held = put("player/update_name", parse(R"({"name":"保留"})")); });
    // Without this wait the checks below could run before the request has reached the server, and
    // would pass for the wrong reason.
    ASSERT_TRUE(m_server->waitUntilHeld(1, 60000));
    EXPECT_EQ(getInt(raw("/__control").json, "held"), 1);
    EXPECT_EQ(get("friend").status, 200);  // other requests are answered meanwhile
    EXPECT_EQ(getStr(member(get("account/login?load=all").pd(), "playeraccount"), "name"), "");
    // The release has to come before the join, which would otherwise wait for a request that is
    // still held.
    ASSERT_EQ(control(R"({"release":true})").status, 200);
    out.join();
    EXPECT_EQ(held.status, 200);
    EXPECT_EQ(m_server->heldCount(), 0);
    EXPECT_EQ(getStr(member(get("account/login?load=all").pd(), "playeraccount"), "name"), "保留");
}

TEST_F(ServerTest, MalformedSwitchDamagesTheNextAnswers) {
    signUp();
    struct Case {
        const char* kind;
        std::function<void(const Result&)> check;
    };
    const Case cases[] = {
        {"truncated", [](const Result& r) { EXPECT_FALSE(r.parsed); EXPECT_FALSE(r.body.empty()); }},
        {"empty", [](const Result& r) { EXPECT_TRUE(r.body.empty()); }},
        {"not_json", [](const Result& r) { EXPECT_FALSE(r.parsed); }},
        {"missing_members", [](const Result& r) { EXPECT_EQ(r.body, "{}"); }},
        {"wrong_types",
         [](const Result& r) {
             // The types are swapped in both directions: the player id is normally a string and
             // comes as a number, card_id is normally a number and comes as a string.
             EXPECT_TRUE(member(member(r.pd(), "player"), "id").is<double>());
             const Json& cards = member(r.pd(), "playercards");
             // Leaves the check early if there is no array, so that the element access below is
             // not reached.
             ASSERT_TRUE(cards.is<JArray>());
             EXPECT_TRUE(member(cards.get<JArray>()[0], "card_id").is<std::string>());
         }},
        {"wrong_containers",
         [](const Result& r) {
             EXPECT_TRUE(member(r.pd(), "playercards").is<JObject>());
             EXPECT_TRUE(member(r.pd(), "playerstatus").is<JArray>());
         }},
        {"null_members",
         [](const Result& r) {
             EXPECT_TRUE(member(r.pd(), "playercards").is<picojson::null>());
             EXPECT_TRUE(member(r.json, "logindata").is<picojson::null>());
         }},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(control(std::string(R"({"malformed":{"count":1,"kind":")") + c.kind + "\"}}").status, 200);
        Result r = get("account/login?load=all");
        // The HTTP status stays 200 in all these cases; the damage is confined to the body.
        EXPECT_EQ(r.status, 200) << c.kind;
        c.check(r);
        // Also makes sure that nothing is left armed when the next round starts.
        EXPECT_TRUE(get("account/login?load=all").parsed) << c.kind << " lasts one answer";
    }
    EXPECT_EQ(control(R"({"malformed":{"kind":"bogus"}})").status, 400);
}

TEST_F(ServerTest, MaintenanceSwitch) {
    signUp();
    ASSERT_EQ(control(R"({"maintenance":{"on":true,"errmsg":"メンテナンス中"}})").status, 200);
    // The version document is refused as well as the player requests. Control requests are still
    // answered, which is what lets the test end the maintenance.
    for (const char* path : {"account/login?load=all", "friend", "version/v0.0.1/android.json"}) {
        Result r = get(path);
        EXPECT_EQ(r.status, 503) << path;
        EXPECT_EQ(r.errcode(), 1000019) << path;
        EXPECT_EQ(getStr(r.json, "errmsg"), "メンテナンス中");
    }
    ASSERT_EQ(control(R"({"maintenance":false})").status, 200);
    EXPECT_EQ(get("friend").status, 200);
}

TEST_F(ServerTest, ControlStateListsRequestsWithoutSecrets) {
    Device d;
    Json pd = signUp(d).pd();
    std::string code = getStr(member(pd, "playeraccount"), "invitecode");
    ASSERT_FALSE(code.empty());
    get("player/invitecode_profile?invitecode=" + code, d);
    get("account/login", d);
    Result state = raw("/__control");
    ASSERT_TRUE(state.parsed);
    const JArray& log = member(state.json, "requests").get<JArray>();
    // At least the sign-up, the profile request and the login.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(getStr(log.back(), "path"), "/api/account/login");
    EXPECT_EQ(getStr(log.back(), "hash"), d.hash);
    // The password and session belong to the device's credentials and the invite code was part of
    // a query string, so none of them may turn up anywhere in the state, whatever the member.
    EXPECT_EQ(state.body.find(d.password), std::string::npos);
    EXPECT_EQ(state.body.find(d.session), std::string::npos);
    EXPECT_EQ(state.body.find(code), std::string::npos);
    EXPECT_EQ(control("{\"nonsense\":1}").status, 400);
    EXPECT_EQ(control("not json").status, 400);
}

TEST_F(ServerTest, AlikeRequestsInOneSecondAreEachCarriedOut) {
    useFixtureMaster();
    signUp();
    Json login = get("account/login?load=all").json;
    std::string cube;
    for (const auto& it : member(member(login, "playerdata"), "playeritems").get<JArray>())
        if (getInt(it, "item_id") == 1004001) cube = getStr(it, "id");
    Json quest = parse(R"({"questcategory_id":1,"category_type":"Commontag","category_id":1,"quest_level":1,"questgrade_level":1})");
    Json body = parse(R"({"things":{"Item":[{"id":")" + cube + R"(","quantity":1,"usetype":0}]}})");
    // Gives 0 when the row is not listed, so the last check holds whether a used-up item stays
    // with quantity 0 or disappears. The cast keeps both return types of the lambda the same.
    auto quantity = [&](const Result& r) {
        for (const auto& it : member(r.pd(), "playeritems").get<JArray>())
            if (getStr(it, "id") == cube) return getInt(it, "quantity");
        return int64_t(0);
    };
    // The client never sends a request twice: the same body with the same
    // digest (the same second) is a second use (here in a battle of its own each time).
    Device d;
    ASSERT_EQ(post("quest/enter", quest, d).status, 200);
    // Three cubes are held from the start, so the uses leave 2, 1 and 0. If the server took the
    // second request for a repeat of the first, the quantity would stay at 2.
    EXPECT_EQ(quantity(put("player/thinguse", body, d)), 2);
    ASSERT_EQ(post("quest/enter", quest, d).status, 200);
    EXPECT_EQ(quantity(put("player/thinguse", body, d)), 1);
    d.hash = robolane_server::sha1Hex("2026/12/26  0:00:02");
    ASSERT_EQ(post("quest/enter", quest, d).status, 200);
    EXPECT_EQ(quantity(put("player/thinguse", body, d)), 0);
}
