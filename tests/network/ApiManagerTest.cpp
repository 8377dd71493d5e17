// The API wrappers: exact requests, answers applied to the player stores,
// error texts, maintenance, and malformed answers ending in the error path.
#include "NetworkTestSupport.h"

#include <picojson.h>

#include <functional>

#include "Data/CurrencyManager.h"
#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Data/UnitManager.h"
#include "Network/ApiManager.h"
#include "Network/NetworkTexts.h"
#include "Platform/Utilities.h"
#include "Tutorial/TutorialDirector.h"
#include "engine/base/Values.h"

using namespace nettest;

namespace {

// Target for the wrappers' callbacks. It derives from engine::Ref so that it can be passed as
// target together with a selector, and it only counts: a test reads 1 as "answered once" and 0 as
// "the wrapper never called back".
class Caller : public engine::Ref {
public:
    void done() { ++calls; }
    int calls = 0;
};

ApiManager* api() { return ApiManager::sharedInstance(); }

// Drops the error text that picojson::parse returns, so text that does not parse gives no sign
// here. Pass it fixed, valid literals only.
picojson::value parse(const std::string& text) {
    picojson::value v;
    picojson::parse(v, text);
    return v;
}

}  // namespace

// The API manager and the player stores are singletons that outlive a test, so this fixture
// empties them on both sides. Without that, units or amounts left by one test would change the
// counts and the old values the next one sees.
class ApiManagerTest : public NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        api()->resetForTests();
        caller = new Caller();
        UnitManager::sharedInstance()->removeUnitList();
        // An empty array leaves no currency rows. TearDown has no matching line, so a test that
        // loads its own amounts relies on the next SetUp to drop them.
        CurrencyManager::sharedInstance()->initWithJsonValue(parse("[]"));
    }
    void TearDown() override {
        // Gives back the reference that came from new in SetUp. The pool is emptied further down,
        // after the manager and the unit list were reset and before the base fixture goes, so
        // autoreleased objects of this test do not live on into the next.
        caller->release();
        api()->resetForTests();
        UnitManager::sharedInstance()->removeUnitList();
        engine::AutoreleasePool::getInstance()->clear();
        NetFixture::TearDown();
    }
    engine::SEL_CallFunc done() { return engine::callfunc_selector(&Caller::done); }
    Caller* caller = nullptr;
};

// One row of the request table. The call is stored as a function taking manager, target and
// selector because the rows are built before any fixture exists; the test supplies its own caller
// when it runs the row.
struct RequestCase {
    const char* name;
    std::function<void(ApiManager*, engine::Ref*, engine::SEL_CallFunc)> build;
    const char* method;
    const char* path;
    // The tag is kept apart from the path because the two can differ: the player's own profile is
    // fetched from "player/profile" under the tag "player/invitecode_profile", and the tutorial
    // lottery uses "tutorial/gacha" under "gachashop".
    const char* tag;
    const char* body;
};

// Adds only the parameter interface to the fixture. ::testing::TestWithParam would bring in a
// second ::testing::Test base beside the one NetFixture already provides.
class ApiRequestTest : public ApiManagerTest, public ::testing::WithParamInterface<RequestCase> {};

// Runs one wrapper call per row and compares what left the client with the row. The answer must
// satisfy every wrapper in the table, since the same one is served to each.
TEST_P(ApiRequestTest, SendsMethodPathTagAndBody) {
    const RequestCase& c = GetParam();
    // The smallest answer every endpoint takes: each list it applies is there.
    backend->answer("", "*", 200,
                    R"({"playerdata":{"friends":[],"friend_confirmations":[],"playercards":[],"playercurrencies":[],)"
                    R"("playerfactory":[]},"balance":{"Card":{}},"data":{"playerpresents":[]},"messages":[]})");
    c.build(api(), caller, done());
    // Checked before deliverAll(), while the request is still out, so it shows the tag the wrapper
    // set when sending and not something left after the answer.
    EXPECT_EQ(net()->getSavedTag(), c.tag);
    deliverAll();
    // Stops here unless exactly one request was sent, because the next line indexes the list; a
    // wrapper that sent two would fail too.
    ASSERT_EQ(backend->requestCount(), 1u);
    auto r = backend->requests()[0];
    EXPECT_EQ(r.method, c.method);
    EXPECT_EQ(r.url, std::string("http://game.test/api/") + c.path);
    // Bodies are compared as text, so key order and the kind of each value count: {"level":3} and
    // {"level":"3"} are different results even though both are valid JSON.
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(caller->calls, 1);
}

// Rows worth knowing before a change: the invite code "ab c&d" must go out as "ab%20c%26d", or the
// & would start a new query parameter. Lottery id -1 switches to the tutorial path with body "{}".
// The friend's name and the notice text never appear in the body. The last lambda turns the name
// field into the test's name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Api, ApiRequestTest,
    ::testing::Values(
        RequestCase{"Stope", [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->putStopeUpdate("1001", t, s); },
                    "PUT", "stope/update", "stope/update", R"({"player_id":"1001"})"},
        RequestCase{"ProfileOwn", [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->getPlayerProfile("", t, s); },
                    "GET", "player/profile", "player/invitecode_profile", ""},
        RequestCase{"ProfileByCode",
                    [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->getPlayerProfile("ab c&d", t, s); },
                    "GET", "player/invitecode_profile?invitecode=ab%20c%26d", "player/invitecode_profile", ""},
        RequestCase{"Gacha", [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->postGachashop(2, 10, t, s); },
                    "POST", "gachashop", "gachashop",
                    R"({"gacha":{"id":"2","quantity":"10","options":{"reason":"gacha:2"}}})"},
        RequestCase{"TutorialGacha", [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->postGachashop(-1, 1, t, s); },
                    "POST", "tutorial/gacha", "gachashop", "{}"},
        RequestCase{"FriendAccept",
                    [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->putFriendUpdate("1002", "ミナ", "さんと友達になりました", true, t, s); },
                    "PUT", "friend/update", "friend/update", R"({"friends":[{"player_id":"1002","request":"ok"}]})"},
        RequestCase{"FriendCancel",
                    [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->putFriendUpdate("1002", "ミナ", "", false, t, s); },
                    "PUT", "friend/update", "friend/update", R"({"friends":[{"player_id":"1002","request":"cancel"}]})"},
        RequestCase{"Friends", [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->getAddFriendsData(t, s); },
                    "GET", "friend", "friend", ""},
        RequestCase{"Visitors", [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->getVisitorLog(t, s); },
                    "GET", "player/visitedlogs?page=1&per=20", "visitedlogs", ""},
        RequestCase{"Presents", [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->getPresent(t, s); },
                    "GET", "present?page=1&per=50", "present", ""},
        RequestCase{"PresentReceive",
                    [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) {
                        // The ids must reach the body in the order they were added, so p1 comes
                        // before p2.
                        engine::Array* ids = engine::Array::create();
                        ids->addObject(engine::String::create("p1"));
                        ids->addObject(engine::String::create("p2"));
                        a->putPresentUpdate(ids, t, s);
                    },
                    "PUT", "present/update", "present/update", R"({"playerpresent_ids":["p1","p2"]})"},
        RequestCase{"Rareshop", [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->postRareshop(5, 1, t, s); },
                    "POST", "rareshop", "rareshop", R"({"rare":{"id":"5","quantity":"1"}})"},
        RequestCase{"Factory", [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->putFactoryEstablish(2, 3, t, s); },
                    "PUT", "factory/establish", "factory/establish", R"({"level":3,"factory_id":2})"},
        RequestCase{"Comment",
                    [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->putPlayerUpdateProfile("よろしく\"!\"", t, s); },
                    "PUT", "player/update_profile", "player/update_profile", R"({"profile":"よろしく\"!\""})"},
        RequestCase{"Name", [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->putPlayerUpdateName("ゼロ", t, s); },
                    "PUT", "player/update_name", "player/update_name", R"({"name":"ゼロ"})"},
        RequestCase{"QuestOut",
                    [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) {
                        // Values keep their kind on the way out: the String "3" arrives quoted as
                        // {"Item":"3"}, while the int arguments arrive bare. The bool true becomes
                        // the word "win".
                        engine::Dictionary* things = engine::Dictionary::create();
                        things->setObject(engine::String::create("3"), "Item");
                        engine::Array* ids = engine::Array::create();
                        ids->addObject(engine::String::create("1003"));
                        a->putQuestOut(1, "story", 2, 3, 1, true, things, ids, t, s);
                    },
                    "PUT", "quest/out", "quest/out",
                    R"({"questcategory_id":1,"category_type":"story","category_id":2,"quest_level":3,"questgrade_level":1,"victory":"win","things":{"Item":"3"},"player_ids":["1003"]})"},
        RequestCase{"Messages", [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->getMessage(t, s); },
                    "GET", "message?page=0&per=100", "message", ""},
        RequestCase{"MessagePost",
                    [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->postMessage("1004", "ありがとう", t, s); },
                    "POST", "message", "message", R"({"to_player_id":"1004","summary":"ありがとう"})"},
        RequestCase{"Tutorial", [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->putTutorialUpdate(3, 2, t, s); },
                    "PUT", "tutorial/update", "tutorial/update", R"({"tutorial_no":"3","progress":"2"})"}),
    [](const ::testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

// Three cards with the same card_id in one draw. The result list groups them by card, giving one
// row with num 3, while the list of what was received keeps one row per copy. The card counts as
// new and still has old values to show.
TEST_F(ApiManagerTest, LotteryOfThreeNewCopiesShowsOldValuesOfAFreshUnit) {
    backend->answer("POST", "*", 200,
                    R"({"playerdata":{"playercards":[{"id":"u1","card_id":1031,"level":1},{"id":"u2","card_id":1031,"level":1},{"id":"u3","card_id":1031,"level":1}],
                       "playercurrencies":[{"id":"c1","currency_id":1,"quantity":0}]},
                       "balance":{"Card":{"1031":3}}})");
    api()->postGachashop(2, 3, caller, done());
    deliverAll();
    // The lists read below are filled on the way to the callback, so nothing further is worth
    // checking if it did not run exactly once.
    ASSERT_EQ(caller->calls, 1);
    EXPECT_EQ(api()->getPostGachashopErrorMessage(), "");
    engine::Array* result = api()->getPostGachashopResultInfo();
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->count(), 1u);
    auto* entry = engine::as<engine::Dictionary>(result->objectAtIndex(0));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(engine::as<engine::Integer>(entry->objectForKey("num"))->getValue(), 3);
    EXPECT_TRUE(engine::as<engine::Bool>(entry->objectForKey("is_new"))->getValue());
    EXPECT_TRUE(engine::as<engine::Bool>(entry->objectForKey("is_show_old"))->getValue());
    // Only the presence of the old maximum level is checked, not its value, so this test does not
    // pin the number.
    EXPECT_NE(entry->objectForKey("old_max_level"), nullptr);
    engine::Array* got = api()->getPostGachashopGetInfo();
    ASSERT_EQ(got->count(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        auto* g = engine::as<engine::Dictionary>(got->objectAtIndex(i));
        // Only the first copy is new: i == 0 expects true, 1 and 2 expect false, because by then
        // the player already owns card 1031.
        EXPECT_EQ(engine::as<engine::Bool>(g->objectForKey("is_new"))->getValue(), i == 0);
    }
    // SetUp emptied the unit list, so a count of 3 means that every copy was stored as its own
    // unit, though the result list shows a single row.
    EXPECT_EQ(UnitManager::sharedInstance()->getUnitCount(), 3);
}

// Both calls fail and both still reach the callback. The screen tells them apart by the
// network-error flag: false when the server answered with a readable refusal, true when the body
// could not be read as an answer.
TEST_F(ApiManagerTest, LotteryErrorsTellRefusalFromNoAnswer) {
    // The final 1 limits this rule to one request. Without it the rule would still match the
    // second post and the 502 would never be served.
    backend->answer("POST", "*", 400, R"({"errcode":1002001,"errmsg":"コインが足りません"})", 1);
    api()->postGachashop(1, 1, caller, done());
    deliverAll();
    EXPECT_EQ(api()->getPostGachashopErrorMessage(), "コインが足りません");
    EXPECT_FALSE(api()->getPostGachashopIsNetworkError());
    backend->answer("POST", "*", 502, "<html>bad gateway</html>");
    api()->postGachashop(1, 1, caller, done());
    deliverAll();
    EXPECT_EQ(api()->getPostGachashopErrorMessage(), JP::TXT_CONST_NETWORK_SERVERERROR_FALLBACK);
    EXPECT_TRUE(api()->getPostGachashopIsNetworkError());
    EXPECT_EQ(caller->calls, 2);
    // After a failure the result list is empty but not null, so code that loops over it needs no
    // extra check.
    EXPECT_EQ(api()->getPostGachashopResultInfo()->count(), 0u);
}

// One row of the error table. Each wrapper keeps its text behind its own getter, hence the
// function in error; expected is a std::string, not a char pointer, because some rows join several
// parts.
struct ErrorTextCase {
    const char* name;
    std::function<void(ApiManager*, engine::Ref*, engine::SEL_CallFunc)> build;
    long status;
    const char* body;
    std::function<std::string(ApiManager*)> error;
    std::string expected;
};

class ApiErrorTextTest : public ApiManagerTest, public ::testing::WithParamInterface<ErrorTextCase> {};

TEST_P(ApiErrorTextTest, ErrorTextFollowsTheCode) {
    const ErrorTextCase& c = GetParam();
    // The empty method and "*" match whatever the wrapper sends, so a row needs to state only the
    // status and the body.
    backend->answer("", "*", c.status, c.body);
    c.build(api(), caller, done());
    deliverAll();
    EXPECT_EQ(caller->calls, 1);
    EXPECT_EQ(c.error(api()), c.expected);
}

// The rows cover three ways to a text. A code the client knows replaces the server's words:
// 1011001 shows the cooldown text, not "x". Code 1000025 passes the server's errmsg through. An
// answer that cannot be read leaves the client's own failure text, even with status 200, as the
// "{truncated" row shows. The profile row joins text and code with "|" so that one comparison
// covers both getters.
INSTANTIATE_TEST_SUITE_P(
    Api, ApiErrorTextTest,
    ::testing::Values(
        ErrorTextCase{"NoPresent", [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->putPresentUpdate(nullptr, t, s); },
                      400, R"({"errcode":1000009,"errmsg":"x"})",
                      [](ApiManager* a) { return a->getPutPresentUpdateErrorMessage(); }, "プレゼントがありません"},
        ErrorTextCase{"StopeCooldown", [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->putStopeUpdate("1", t, s); },
                      400, R"({"errcode":1011001,"errmsg":"x"})",
                      [](ApiManager* a) { return a->getPutStopeUpdateErrorMessage(); }, JP::TXT_API_STOPE_COOLDOWN},
        ErrorTextCase{"StopeNoAnswerKeepsPreset",
                      [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->putStopeUpdate("1", t, s); }, 200,
                      "{truncated", [](ApiManager* a) { return a->getPutStopeUpdateErrorMessage(); },
                      JP::TXT_CONST_NETWORK_FAILED},
        ErrorTextCase{"FriendNotFound", [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->getPlayerProfile("X", t, s); },
                      400, R"({"errcode":1018003,"errmsg":"x"})",
                      [](ApiManager* a) { return a->getGetPlayerProfileErrorMessage() + "|" + std::to_string(a->getPlayerProfileErrorCode()); },
                      std::string(JP::TXT_API_FRIEND_NOT_FOUND) + "|1018003"},
        ErrorTextCase{"AlreadyFriend",
                      [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->putFriendUpdate("2", "A", "b", true, t, s); },
                      400, R"({"errcode":1009001,"errmsg":"x"})",
                      [](ApiManager* a) { return a->getPutFriendUpdateResponse(); }, JP::TXT_API_ALREADY_FRIEND},
        ErrorTextCase{"NameTooLong", [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->putPlayerUpdateName("n", t, s); },
                      400, R"({"errcode":1000025,"errmsg":"名前が長すぎます"})",
                      [](ApiManager* a) { return a->getPutPlayerUpdateNameErrorMessage(); }, "名前が長すぎます"},
        ErrorTextCase{"NameNoAnswer", [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) { a->putPlayerUpdateName("n", t, s); },
                      404, "", [](ApiManager* a) { return a->getPutPlayerUpdateNameErrorMessage(); },
                      std::string(JP::TXT_CONST_NETWORK_FAILED) + "\n"},
        ErrorTextCase{"QuestOutServerError", [](ApiManager* a, engine::Ref* t, engine::SEL_CallFunc s) {
                          // Both collections are null here, so the wrapper has to build its body
                          // without things or player ids.
                          a->putQuestOut(1, "story", 1, 1, 1, false, nullptr, nullptr, t, s); },
                      503, "<html/>", [](ApiManager* a) { return a->getPutQuestOutErrorMessage(); },
                      JP::TXT_CONST_NETWORK_SERVERERROR_FALLBACK}),
    [](const ::testing::TestParamInfo<ErrorTextCase>& info) { return std::string(info.param.name); });

// The summary compares amounts before and after the answer. Currency 1 stays at 5 and is left out;
// currency 2 goes from 100 to 700 and gets a line. The old amounts must therefore be noted before
// the answer is applied to the store.
TEST_F(ApiManagerTest, PowerCoreSummaryListsOnlyWhatGrew) {
    // Replaces the empty list from SetUp, since the summary needs a "before" amount for each
    // currency.
    CurrencyManager::sharedInstance()->initWithJsonValue(
        parse(R"([{"id":"a","currency_id":1,"quantity":5},{"id":"b","currency_id":2,"quantity":100}])"));
    backend->answer("PUT", "*", 200,
                    R"({"playerdata":{"playercurrencies":[{"id":"a","currency_id":1,"quantity":5},{"id":"b","currency_id":2,"quantity":700}]}})");
    api()->putStopeUpdate("1001", caller, done());
    deliverAll();
    EXPECT_EQ(api()->getPutStopeUpdateErrorMessage(), "");
    EXPECT_EQ(api()->getPutStopeUpdateResult(),
              "オルビコアを活性化させました!\n獲得した通貨:\nゼルトゴールド: 100 -> 700\n");
}

// An empty list is a normal answer and must be told apart from no result at all: the getter gives
// an array of length 0, not null.
TEST_F(ApiManagerTest, EmptyMessageListIsAnEmptyRetainedArray) {
    backend->answer("GET", "*", 200, R"({"messages":[],"othersdata":{}})");
    api()->getMessage(caller, done());
    deliverAll();
    ASSERT_NE(api()->getGetMessageResult(), nullptr);
    EXPECT_EQ(api()->getGetMessageResult()->count(), 0u);
    // Emptying the pool plays the end of a frame. An array held by nothing but the pool would be
    // destroyed here, and the two checks below would read freed memory; they hold only if the
    // manager keeps its own reference.
    engine::AutoreleasePool::getInstance()->clear();
    ASSERT_NE(api()->getGetMessageResult(), nullptr);
    EXPECT_EQ(api()->getGetMessageResult()->count(), 0u);
}

// Follows the join that fills a row. Sender 1005 leads to the account with name カイ; the same id
// leads to a status whose playercard_id is c9; card c9 has card_id 1021, which becomes
// leader_card_id. A break in the id chain would leave the card unset.
TEST_F(ApiManagerTest, MessagesGetSenderNameAndLeaderCard) {
    backend->answer("GET", "*", 200,
                    R"({"messages":[{"id":"m1","from_player_id":"1005","summary":"hi"}],
                       "othersdata":{"playeraccounts":[{"player_id":"1005","name":"カイ"}],
                                     "playerstatuses":[{"player_id":"1005","playercard_id":"c9"}],
                                     "playercards":[{"id":"c9","card_id":1021}]}})");
    api()->getMessage(caller, done());
    deliverAll();
    ASSERT_EQ(api()->getGetMessageResult()->count(), 1u);
    auto* m = engine::as<engine::Dictionary>(api()->getGetMessageResult()->objectAtIndex(0));
    EXPECT_EQ(m->valueForKey("name")->getString(), "カイ");
    // The answer holds 1021 as a number, but valueForKey() hands out a String, so the comparison
    // is with text.
    EXPECT_EQ(m->valueForKey("leader_card_id")->getString(), "1021");
    EXPECT_EQ(m->valueForKey("summary")->getString(), "hi");
}

// The rows are read from the answer's text by the engine's reader: the same
// values the answer's tree gives, whatever the rows hold.
TEST_F(ApiManagerTest, MessageRowsHoldTheValuesOfTheAnswersTree) {
    const std::string text = R"({"messages":[
        {"id":"m1","from_player_id":"1005","summary":"a \"quoted\" line\nand \u30ab\u30a4","n":12,"f":0.5,"big":2147483647,
         "ok":true,"no":false,"none":null,"list":[1,"two",{"three":3}],"nested":{"a":{"b":[]}},"n":13},
        {"id":"m2","from_player_id":"1005","summary":""}],
        "othersdata":{"playeraccounts":[{"player_id":"1005","name":"カイ"}]}})";
    backend->answer("GET", "*", 200, text);
    api()->getMessage(caller, done());
    deliverAll();
    picojson::value tree;
    // Builds the reference tree from the same text, independent of the wrapper, so both sides
    // start from identical input.
    ASSERT_TRUE(Utilities::readIntoJSON(text, tree));
    const picojson::array& rows = tree.get<picojson::object>().at("messages").get<picojson::array>();
    ASSERT_NE(api()->getGetMessageResult(), nullptr);
    ASSERT_EQ(api()->getGetMessageResult()->count(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // The object comes back owned by this loop, which is why it is released at the end of each
        // round.
        engine::Ref* expected = engine::Ref::createWithJsonValue(rows[i]);
        auto* want = engine::as<engine::Dictionary>(expected);
        ASSERT_NE(want, nullptr);
        // The wrapper adds these two keys, so the expected row needs them as well. The answer has
        // an account for 1005 but no status, so the name is found and the leader card falls back
        // to "0".
        want->setObject(engine::String::create("カイ"), "name");
        want->setObject(engine::String::create("0"), "leader_card_id");
        auto* got = engine::as<engine::Dictionary>(api()->getGetMessageResult()->objectAtIndex(i));
        ASSERT_NE(got, nullptr);
        // Compares the printed form of both dictionaries, which covers nested lists and objects in
        // one step and shows the differing text when it fails.
        EXPECT_EQ(Utilities::outputDictionary(got), Utilities::outputDictionary(want));
        expected->release();
    }
}

// A null target and selector mean that nobody wants to be told. The answer must still be applied
// to the player, and the level of 7 shows that it was.
TEST_F(ApiManagerTest, TutorialUpdateWithoutTargetChangesThePlayerOnly) {
    backend->answer("PUT", "*", 200, R"({"playerdata":{"playerstatus":{"level":7}}})");
    api()->putTutorialUpdate(1, 1, nullptr, nullptr);
    deliverAll();
    EXPECT_EQ(api()->getPutTutorialUpdateErrorMessage(), "");
    EXPECT_EQ(Player::sharedInstance()->getLevel(), 7);
}

// The tutorial's progress, reported while another request is out, waits for
// it and reaches the server in order (scene, then tips); a report without
// any answer is sent again.
TEST_F(ApiManagerTest, TutorialProgressMadeWhileARequestIsOutArrivesInOrder) {
    backend->answer("GET", "http://game.test/api/present?page=1&per=50", 200, "{}");
    // Takes the first tutorial PUT only and leaves it without an answer; later ones fall through
    // to the next rule and get "{}".
    backend->noAnswer("PUT", "http://game.test/api/tutorial/update", true, 1);
    backend->answer("PUT", "http://game.test/api/tutorial/update", 200, "{}");
    // Sent straight through the network layer with the fixture's receiver, so that a request is
    // already out when the director reports its progress.
    net()->NetworkRequestGet("http://game.test/api/present?page=1&per=50", "present", receiver, answerSel());
    TutorialDirector* director = TutorialDirector::sharedInstance();
    // The two numbers become two reports: 9 goes out as tutorial_no "1" and 3 as tutorial_no "2".
    director->setProgress(9, 3);
    director->sendProgressToServer();
    deliverAll();
    auto reqs = backend->requests();
    // Four requests: the present list, the scene report that gets no answer, the tips report, and
    // the scene report again. The repeated report goes behind the one already waiting, not in
    // front of it.
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_EQ(receiver->calls, 1);
    EXPECT_EQ(reqs[1].body, R"({"tutorial_no":"1","progress":"9"})");  // no answer: sent again
    EXPECT_EQ(reqs[2].body, R"({"tutorial_no":"2","progress":"3"})");
    EXPECT_EQ(reqs[3].body, R"({"tutorial_no":"1","progress":"9"})");
    // The director is a singleton that SetUp and TearDown of ApiManagerTest do not touch, so the
    // test puts its progress back itself.
    director->setProgress(0, 0);
}

// Maintenance (code 1000019) is handled ahead of the wrapper: the waiting screen is not called,
// and the player gets one dialog of the reload kind carrying the server's own text.
TEST_F(ApiManagerTest, MaintenanceCallsNobody) {
    backend->answer("", "*", 503, R"({"errcode":1000019,"errmsg":"メンテナンス中"})");
    api()->postRareshop(1, 1, caller, done());
    deliverAll();
    EXPECT_EQ(caller->calls, 0);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, NetworkDialog::kReloadNews);
    EXPECT_EQ(dialogs[0].text, "メンテナンス中");
}

// Unlike the stope call, which runs its callback with a preset text when the body cannot be read,
// the present list is dropped without a callback and the network dialog takes over.
TEST_F(ApiManagerTest, UnreadablePresentListCancelsAndShowsTheTransportDialog) {
    backend->answer("GET", "*", 200, "<html>proxy</html>");
    api()->getPresent(caller, done());
    deliverAll();
    EXPECT_EQ(caller->calls, 0);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, JP::TXT_CONST_NETWORK_FAILED);
    // The cancelled call must also free the network manager, or it would go on counting a request
    // as running.
    EXPECT_FALSE(net()->isRequest());
}

// Answers with missing members or members of the wrong kinds never crash a wrapper.
TEST_F(ApiManagerTest, MalformedAnswersEndCleanly) {
    // Every body but the two bare ones puts a wrong kind where a wrapper looks: an object for a
    // list, text for a count, null or a number among the rows. The value 1e300 is a number but
    // fits no integer type, and converting it unchecked is undefined in C++, so the code needs a
    // range check first.
    const char* bodies[] = {
        "{}",
        "[]",
        R"({"playerdata":[]})",
        R"({"playerdata":{"playercards":{},"playercurrencies":"x","playeritems":5,"playerfactory":[1,2],
            "playerqueststatuses":{"a":1},"player":[],"playerstatus":"7"},
           "balance":{"Card":{"1031":"three","x":null},"Item":[]},"messages":{"a":1},"othersdata":[],
           "friends":{},"data":{"playerpresents":"none"}})",
        R"({"playerdata":{"playercards":[null,1,"x",{"card_id":"1031","id":5}]},"balance":{"Card":[]},
           "messages":[null,{"from_player_id":{}}],"othersdata":{"playeraccounts":{},"playercards":[1]}})",
        R"({"errcode":"1000019","errmsg":{}})",
        R"({"errcode":1e300,"errmsg":"big"})",
    };
    using Build = std::function<void(engine::Ref*, engine::SEL_CallFunc)>;
    std::vector<Build> builders = {
        [](engine::Ref* t, engine::SEL_CallFunc s) { api()->putStopeUpdate("1", t, s); },
        [](engine::Ref* t, engine::SEL_CallFunc s) { api()->getPlayerProfile("", t, s); },
        [](engine::Ref* t, engine::SEL_CallFunc s) { api()->postGachashop(1, 1, t, s); },
        [](engine::Ref* t, engine::SEL_CallFunc s) { api()->putFriendUpdate("1", "a", "b", true, t, s); },
        [](engine::Ref* t, engine::SEL_CallFunc s) { api()->getAddFriendsData(t, s); },
        [](engine::Ref* t, engine::SEL_CallFunc s) { api()->getVisitorLog(t, s); },
        [](engine::Ref* t, engine::SEL_CallFunc s) { api()->getPresent(t, s); },
        [](engine::Ref* t, engine::SEL_CallFunc s) { api()->putPresentUpdate(nullptr, t, s); },
        [](engine::Ref* t, engine::SEL_CallFunc s) { api()->postRareshop(1, 1, t, s); },
        [](engine::Ref* t, engine::SEL_CallFunc s) { api()->putFactoryEstablish(1, 2, t, s); },
        [](engine::Ref* t, engine::SEL_CallFunc s) { api()->putPlayerUpdateProfile("p", t, s); },
        [](engine::Ref* t, engine::SEL_CallFunc s) { api()->putPlayerUpdateName("n", t, s); },
        [](engine::Ref* t, engine::SEL_CallFunc s) { api()->putQuestOut(1, "s", 1, 1, 1, true, nullptr, nullptr, t, s); },
        [](engine::Ref* t, engine::SEL_CallFunc s) { api()->getMessage(t, s); },
        [](engine::Ref* t, engine::SEL_CallFunc s) { api()->postMessage("1", "m", t, s); },
        [](engine::Ref* t, engine::SEL_CallFunc s) { api()->putTutorialUpdate(1, 1, t, s); },
    };
    // Seven bodies, two statuses and sixteen calls give 224 rounds. Status 200 sends a body down
    // the success path and 400 down the refusal path, so each wrapper meets each body on both.
    for (const char* body : bodies) {
        for (long status : {200L, 400L}) {
            for (std::size_t i = 0; i < builders.size(); ++i) {
                // The old rule goes first so that only this round's body can be served, and the
                // network state is reset so that an error left by one round cannot hold back the
                // next.
                backend->clearRules();
                backend->answer("", "*", status, body);
                net()->resetState();
                builders[i](caller, done());
                deliverAll();
                // Whether the callback ran is left open, since some wrappers end in a dialog
                // instead. What must hold in each round is that no request stays open; the printed
                // index points into builders.
                EXPECT_FALSE(net()->isRequest()) << i << " " << body;
            }
        }
    }
}

// A refusal (an HTTP error status) whose JSON body has no usable "errmsg" still
// leaves an error text, so no caller takes it for success.
TEST_F(ApiManagerTest, RefusalWithoutMessageIsNeverSuccess) {
    using Build = std::function<void(engine::Ref*, engine::SEL_CallFunc)>;
    using Error = std::function<std::string()>;
    // Pairs each call with the getter that belongs to it. A new wrapper needs its pair here,
    // because a wrong getter would read the text of some other call.
    const std::vector<std::pair<Build, Error>> endpoints = {
        {[](engine::Ref* t, engine::SEL_CallFunc s) { api()->putStopeUpdate("1", t, s); },
         [] { return api()->getPutStopeUpdateErrorMessage(); }},
        {[](engine::Ref* t, engine::SEL_CallFunc s) { api()->getPlayerProfile("", t, s); },
         [] { return api()->getGetPlayerProfileErrorMessage(); }},
        {[](engine::Ref* t, engine::SEL_CallFunc s) { api()->postGachashop(1, 1, t, s); },
         [] { return api()->getPostGachashopErrorMessage(); }},
        {[](engine::Ref* t, engine::SEL_CallFunc s) { api()->putFriendUpdate("1", "", "", true, t, s); },
         [] { return api()->getPutFriendUpdateResponse(); }},
        {[](engine::Ref* t, engine::SEL_CallFunc s) { api()->getAddFriendsData(t, s); },
         [] { return api()->getGetFriendsDataErrorMessage(); }},
        {[](engine::Ref* t, engine::SEL_CallFunc s) { api()->getVisitorLog(t, s); },
         [] { return api()->getGetVsitorLogErrorMessage(); }},
        {[](engine::Ref* t, engine::SEL_CallFunc s) { api()->getPresent(t, s); },
         [] { return api()->getGetPresentErrorMessage(); }},
        {[](engine::Ref* t, engine::SEL_CallFunc s) { api()->putPresentUpdate(nullptr, t, s); },
         [] { return api()->getPutPresentUpdateErrorMessage(); }},
        {[](engine::Ref* t, engine::SEL_CallFunc s) { api()->postRareshop(1, 1, t, s); },
         [] { return api()->getPostRareshopErrorMessage(); }},
        {[](engine::Ref* t, engine::SEL_CallFunc s) { api()->putFactoryEstablish(1, 2, t, s); },
         [] { return api()->getPutFactoryEstablishErrorMessage(); }},
        {[](engine::Ref* t, engine::SEL_CallFunc s) { api()->putPlayerUpdateProfile("p", t, s); },
         [] { return api()->getPutPlayerUpdateProfileErrorMessage(); }},
        {[](engine::Ref* t, engine::SEL_CallFunc s) { api()->putPlayerUpdateName("n", t, s); },
         [] { return api()->getPutPlayerUpdateNameErrorMessage(); }},
        {[](engine::Ref* t, engine::SEL_CallFunc s) { api()->putQuestOut(1, "s", 1, 1, 1, true, nullptr, nullptr, t, s); },
         [] { return api()->getPutQuestOutErrorMessage(); }},
        {[](engine::Ref* t, engine::SEL_CallFunc s) { api()->getMessage(t, s); },
         [] { return api()->getGetMessageErrorMessage(); }},
        {[](engine::Ref* t, engine::SEL_CallFunc s) { api()->postMessage("1", "m", t, s); },
         [] { return api()->getPostMessageErrorMessage(); }},
        {[](engine::Ref* t, engine::SEL_CallFunc s) { api()->putTutorialUpdate(1, 1, t, s); },
         [] { return api()->getPutTutorialUpdateErrorMessage(); }},
    };
    // The five ways to have no usable message: the key missing, empty, or a number, and a body
    // that is a list or a bare string and so has no keys at all.
    const char* bodies[] = {R"({"errcode":1002001})", R"({"errcode":1002001,"errmsg":""})",
                            R"({"errcode":1002001,"errmsg":7})", "[]", R"("refused")"};
    for (const char* body : bodies) {
        for (std::size_t i = 0; i < endpoints.size(); ++i) {
            backend->clearRules();
            backend->answer("", "*", 500, body);
            net()->resetState();
            // Dialogs and calls are counted per round, because the check below uses calls == 0 to
            // decide which of the two outcomes to expect.
            dialogs.clear();
            caller->calls = 0;
            endpoints[i].first(caller, done());
            deliverAll();
            // A wrapper may end in either of two ways. With no callback, exactly one dialog must
            // have told the player; with a callback, the error text must not be empty, since an
            // empty text is what callers read as success.
            if (caller->calls == 0) {
                EXPECT_EQ(dialogs.size(), 1u) << i << " " << body;  // the transport's dialog instead
            } else {
                EXPECT_NE(endpoints[i].second(), "") << i << " " << body;
            }
        }
    }
}

// A callback that releases its own screen finishes without touching freed memory.
TEST_F(ApiManagerTest, CallbackMayReleaseItsTarget) {
    // Acts like a screen that closes itself from its own callback. The ++calls after release()
    // writes to a member, so it is valid only while whoever runs the callback holds a reference of
    // its own.
    struct Closer : engine::Ref {
        void done() {
            release();  // the screen's last reference goes
            ++calls;    // and the handler still finishes its work
        }
        int calls = 0;
    };
    // The only reference of this test is the one from new, and done() gives it away. The pointer
    // must therefore not be used after deliverAll(), which is why the check below asks the manager
    // and not closer.
    auto* closer = new Closer();
    backend->answer("GET", "*", 200, R"({"messages":[]})");
    api()->getMessage(closer, engine::callfunc_selector(&Closer::done));
    deliverAll();
    EXPECT_EQ(api()->getGetMessageErrorMessage(), "");
}
