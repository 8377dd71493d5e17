/*
 * Checks how an account is created, logged into and kept, by sending HTTP requests to the server
 * that the ServerTest fixture runs and reading its JSON answers. A test usually begins with
 * signUp, which makes the account and hands back the answer of its first login; later requests
 * then act on that account. Answers are judged by HTTP status, by errcode or by the members under
 * pd(). Where a test needs other options, or proof that data was stored, it stops the server and
 * starts it again before going on.
 */
#include "ServerFixture.h"

using namespace server_test;
using robolane_server::getInt;
using robolane_server::getStr;
using robolane_server::member;

namespace {

// A number, an array or null gives false, so a member of the wrong type fails the check just as an
// empty one does.
bool isText(const Json& row, const char* key) { return member(row, key).is<std::string>(); }
// To picojson a whole number and a fraction are both double, while a quoted number is text and
// fails here.
bool isNumber(const Json& row, const char* key) { return member(row, key).is<double>(); }

}  // namespace

// Goes through one full login answer: single objects first, then the lists, then the counts and
// the party layout. The repeated account request and the second login come last because
// logged_count must end at exactly 2.
TEST_F(ServerTest, NewDeviceCreatesAccountAndLoginCarriesEveryPlayerPart) {
    Result login = signUp();
    // ASSERT ends the test here because the reads below need a parsed object; the EXPECT checks
    // let the test run on and report further members.
    ASSERT_TRUE(login.parsed);
    const Json& pd = login.pd();
    ASSERT_TRUE(pd.is<JObject>());

    EXPECT_TRUE(isText(member(pd, "player"), "id"));
    const Json& account = member(pd, "playeraccount");
    for (const char* k : {"last_logined_at", "logged_count"}) EXPECT_TRUE(isNumber(account, k)) << k;
    EXPECT_TRUE(isText(account, "name"));
    EXPECT_TRUE(isText(account, "invitecode"));
    EXPECT_EQ(getStr(account, "invitecode").size(), 8u);

    const Json& status = member(pd, "playerstatus");
    for (const char* k : {"level", "friend_count", "exp", "sp", "action_point", "action_point_limit",
                          "friend_count_limit", "card_count_limit", "item_count_limit", "rune_count_limit",
                          "deck_count_limit", "action_point_recovered_at", "general_life_point"})
        EXPECT_TRUE(isNumber(status, k)) << k;
    EXPECT_TRUE(isText(status, "playercard_id"));
    EXPECT_TRUE(isText(member(pd, "playerprofile"), "profile"));
    EXPECT_TRUE(isNumber(member(pd, "playerpaymentage_limit"), "amount"));
    EXPECT_TRUE(isNumber(member(pd, "playercard"), "card_id"));

    // Every list the client's stores read, with the row members they read.
    struct ListCase { const char* key; std::vector<const char*> texts; std::vector<const char*> numbers; };
    // A case with both member lists empty only demands that the key holds an array. For
    // playerdecks just the two numbers are listed, since playercard_id is null in an unfilled
    // place, as checked further down.
    const ListCase lists[] = {
        {"playercards", {"id"}, {"card_id", "level", "skill_level", "exp", "vigility_count", "created_at", "lock"}},
        {"playercardcollections", {}, {"card_id"}},
        {"playerdecks", {}, {"deck_no", "no"}},
        {"playerrunes", {"id"}, {"rune_id", "level", "power", "power_max", "updated_at"}},
        {"playerpassiveskills", {"id"}, {"passiveskill_id", "level"}},
        {"playercurrencies", {"id"}, {"currency_id", "quantity"}},
        {"playeritems", {"id"}, {"item_id", "quantity"}},
        {"playerfactory", {"id"}, {"factory_id", "level"}},
        {"playertutorials", {}, {"tutorial_no", "progress"}},
        {"playercards_playerrunes", {}, {}},
        {"playercards_playerpassiveskills", {}, {}},
        {"playerqueststatuses", {}, {}},
        {"friends", {}, {}},
        {"friend_confirmations", {}, {}},
    };
    for (const auto& c : lists) {
        const Json& list = member(pd, c.key);
        ASSERT_TRUE(list.is<JArray>()) << c.key;
        // An empty list passes without a single row check, so the lists whose rows matter get
        // their sizes checked below.
        for (const auto& row : list.get<JArray>()) {
            for (const char* t : c.texts) EXPECT_TRUE(isText(row, t)) << c.key << "." << t;
            for (const char* n : c.numbers) EXPECT_TRUE(isNumber(row, n)) << c.key << "." << n;
        }
    }
    // The five starting units (a full first party) and the one at its maximum level for customisation.
    EXPECT_EQ(member(pd, "playercards").get<JArray>().size(), 6u);
    // Rows run party by party, so place p of party n is at index (n - 1) * 5 + (p - 1). Index 4 is
    // the last place of party 1 and index 5 the first place of party 2.
    EXPECT_EQ(member(pd, "playerdecks").get<JArray>().size(), 35u);  // seven parties of five
    EXPECT_EQ(member(pd, "playercurrencies").get<JArray>().size(), 5u);
    // The leader is one of the units and sits in party 1.
    std::string leader = getStr(status, "playercard_id");
    EXPECT_EQ(getStr(member(pd, "playerdecks").get<JArray>()[0], "playercard_id"), leader);
    EXPECT_TRUE(member(member(pd, "playerdecks").get<JArray>()[4], "playercard_id").is<std::string>());
    // Party 2 starts empty, and an empty place is sent as null rather than as an empty text.
    EXPECT_TRUE(member(member(pd, "playerdecks").get<JArray>()[5], "playercard_id").is<picojson::null>());

    EXPECT_TRUE(member(login.json, "publicswitches").is<JArray>());
    const Json& logindata = member(login.json, "logindata");
    ASSERT_TRUE(logindata.is<JObject>());
    EXPECT_TRUE(member(logindata, "loginprize").is<JArray>());  // first login of the day

    // Creating the account again with the same password is harmless; the player stays the same.
    Result again = post("account", Json(JObject()));
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(getStr(member(again.pd(), "player"), "id"), getStr(member(pd, "player"), "id"));

    // The second login of the day brings no new login prize, and counts the login.
    Result second = get("account/login?load=all");
    // A repeated login leaves loginprize as something other than an array, which is how the two
    // logins of a day are told apart.
    EXPECT_FALSE(member(member(second.json, "logindata"), "loginprize").is<JArray>());
    // The login inside signUp was the first and this is the second; the account request between
    // them must not count, or the value would be 3.
    EXPECT_EQ(getInt(member(second.pd(), "playeraccount"), "logged_count"), 2);
}

TEST_F(ServerTest, PartialLoadAnswersOnlyTheNamedParts) {
    signUp();
    Result r = get("account/login?load=playercardcollections");
    ASSERT_EQ(r.status, 200);
    EXPECT_TRUE(member(r.pd(), "playercardcollections").is<JArray>());
    EXPECT_FALSE(member(r.pd(), "playercards").is<JArray>());
}

// Each case spoils one part of an otherwise good cookie, so a refusal can be put down to that
// part. Requests with the good device close the test and show that the account still works.
TEST_F(ServerTest, EnvelopeThatDoesNotCheckOutIsRefused) {
    signUp();
    Device good;
    struct Case { const char* name; std::string cookie; int64_t errcode; };
    // Swaps the value of one cookie field: "x=1;hash=aa;y=2" with hash set to abc123 becomes
    // "x=1;hash=abc123;y=2". The field must be present and followed by a semicolon, otherwise a
    // find gives npos and substr throws.
    auto with = [&](const std::string& field, const std::string& value) {
        std::string c = good.cookie();
        size_t at = c.find(field + "=");
        size_t end = c.find(';', at);
        return c.substr(0, at) + field + "=" + value + c.substr(end);
    };
    // The two digest cases differ on purpose: one has the wrong length, the other has the 40
    // characters of a SHA-1 in hex but letters outside the hex range.
    const Case cases[] = {
        {"no cookie", "", 1010001},
        {"no session", with("_zvtd", ""), 1010001},
        {"no account", with("account_uuid", ""), 1010001},
        {"no password", with("account_password", ""), 1010001},
        {"wrong password", with("account_password", robolane_server::sha1Hex("someone else")), 1010001},
        {"short digest", with("hash", "abc123"), 1010001},
        {"digest not hex", with("hash", std::string(40, 'z')), 1010001},
        {"unknown device on another endpoint", with("account_uuid", "unknown-device"), 1010001},
    };
    for (const auto& c : cases) {
        httplib::Headers h;
        // Without a cookie text the header is left out entirely, which is why these requests go
        // through the raw client.
        if (!c.cookie.empty()) h.emplace("COOKIE", c.cookie);
        auto r = toResult(client().Get("/api/friend", h));
        EXPECT_EQ(r.errcode(), c.errcode) << c.name;
        EXPECT_EQ(r.status, 401) << c.name;
    }
    // Login from an unknown device answers the no-account code.
    auto r = toResult(client().Get("/api/account/login?load=all", httplib::Headers{{"COOKIE", with("account_uuid", "new")}}));
    // On friend an unknown device got 1010001; login has its own code for it, so the two cases can
    // be told apart.
    EXPECT_EQ(r.errcode(), 1004001);

    // Bodies: a JSON endpoint refuses another content type and a body that is not a JSON object.
    EXPECT_EQ(send("PUT", "player/update_name", "{\"name\":\"A\"}", good, "text/plain").errcode(), 1000001);
    EXPECT_EQ(send("PUT", "player/update_name", "{\"name\":", good).errcode(), 1000001);
    EXPECT_EQ(send("PUT", "player/update_name", "[1]", good).errcode(), 1000001);
    // The body is the one refused above as text/plain, so its content type alone made the
    // difference.
    EXPECT_EQ(send("PUT", "player/update_name", "{\"name\":\"A\"}", good).status, 200);
}

// The device name contains a semicolon and an equals sign, both of which have a meaning in a
// cookie, so it can only travel encoded.
TEST_F(ServerTest, CookieValuesAreUrlDecoded) {
    Device d = Device::named("dev;with=odd chars");
    Device encoded = d;
    encoded.uuid = robolane_server::urlEncode(d.uuid);
    // The first digest character is written as an escape. Once decoded, the value equals the
    // digest that d receives on the next line.
    encoded.hash = "%" + std::string("61") + d.hash.substr(1);  // "%61" is "a"
    d.hash = "a" + d.hash.substr(1);
    signUp(encoded);
    // The same account is reached with the plain digest as well.
    Device plainDigest = encoded;
    // Only the digest changes to its plain form; the device name stays encoded, so the account is
    // still found.
    plainDigest.hash = d.hash;
    EXPECT_EQ(get("friend", plainDigest).status, 200);
}

TEST_F(ServerTest, StateSurvivesRestartFromTheSameFile) {
    Result first = signUp();
    std::string pid = getStr(member(first.pd(), "player"), "id");
    // The name is changed before the restart so that the login afterwards must read a stored
    // change, not only the data of a new account.
    ASSERT_EQ(put("player/update_name", parse(R"({"name":"テスト隊長"})")).status, 200);
    restartServer();
    Result login = get("account/login?load=all");
    ASSERT_EQ(login.status, 200) << login.body;
    EXPECT_EQ(getStr(member(login.pd(), "player"), "id"), pid);
    EXPECT_EQ(getStr(member(login.pd(), "playeraccount"), "name"), "テスト隊長");
    EXPECT_EQ(member(login.pd(), "playercards").get<JArray>().size(), 6u);
    // A second device gets the next player id, not a reused one.
    Result other = signUp(Device::named("device-0002"));
    EXPECT_NE(getStr(member(other.pd(), "player"), "id"), pid);
}

TEST_F(ServerTest, NameAndProfileChecks) {
    signUp();
    struct Case { const char* body; int64_t errcode; };
    // The limit is tested from both sides: eleven characters are refused with 1000025 and ten are
    // accepted. A name of the wrong JSON type gets 1000001, the code that malformed bodies get
    // too.
    const Case cases[] = {
        {R"({"name":""})", 1000007},
        {R"({"name":"a\u0001b"})", 1000007},
        {R"({"name":"あいうえおかきくけこさ"})", 1000025},
        {R"({"name":12})", 1000001},
        {R"({"name":"あいうえおかきくけこ"})", 0},
    };
    for (const auto& c : cases) {
        Result r = put("player/update_name", parse(c.body));
        EXPECT_EQ(r.errcode(), c.errcode) << c.body;
        if (c.errcode == 0) {
            EXPECT_EQ(getStr(member(r.pd(), "playeraccount"), "name"), "あいうえおかきくけこ");
        }
    }
    Result p = put("player/update_profile", parse(R"({"profile":"よろしく"})"));
    EXPECT_EQ(getStr(member(p.pd(), "playerprofile"), "profile"), "よろしく");
}

TEST_F(ServerTest, NewAccountsCanStartWithTheTutorialFinished) {
    // Gives -1 when the tutorial has no row, so a missing row is not mistaken for progress 0.
    auto progressOf = [](const Result& r, int tutorialNo) -> long {
        for (const Json& row : member(r.pd(), "playertutorials").get<JArray>())
            if (getInt(row, "tutorial_no") == tutorialNo) return getInt(row, "progress");
        return -1;
    };
    Result plain = signUp();
    EXPECT_EQ(progressOf(plain, 1), 0);
    EXPECT_EQ(progressOf(plain, 2), 0);
    // The tutorial's name input gives the name.
    EXPECT_EQ(getStr(member(plain.pd(), "playeraccount"), "name"), "");

    // The running server is shut down before another one is started with the changed options.
    m_server.reset();
    robolane_server::ServerOptions o = options();
    o.tutorialDone = true;
    startServer(o);
    // A new device is needed, because the option shows in accounts created while it is set.
    Result done = signUp(Device::named("device-0003"));
    EXPECT_EQ(progressOf(done, 1), 10);
    EXPECT_EQ(progressOf(done, 2), 2047);
    // Past the name input too: the header shows a name, not the log-in request.
    EXPECT_EQ(getStr(member(done.pd(), "playeraccount"), "name"), "パイロット");
}
