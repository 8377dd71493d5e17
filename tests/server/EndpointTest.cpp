/*
 * Plays through the game's requests as a client would and checks both the answer and what the
 * server has stored afterwards. Most tests sign up one or more devices, enter a quest, buy or
 * befriend, and then read the result from the player data in the answer or from a later login.
 * Tests that need particular prices, levels or events install a small master database before
 * signing up. A Device carries credentials and a request digest; tests often change the digest so
 * that a later request does not look like the earlier one. Refusals are checked by error code, and
 * often by comparing the holdings before and after.
 */
#include "ServerFixture.h"

using namespace server_test;
using robolane_server::getInt;
using robolane_server::getStr;
using robolane_server::member;

namespace {

// The first story quest of the fixture master data (cost 6; gold, custom parts 4001 and others to drop).
const char* QUEST = R"("questcategory_id":1,"category_type":"Commontag","category_id":1,"quest_level":1,"questgrade_level":1)";

}  // namespace

TEST_F(ServerTest, PartyUpdateIsStoredAndChecked) {
    Json pd = signUp().pd();
    const JArray& cards = member(pd, "playercards").get<JArray>();
    // These are ids of the player's own card rows, not card ids; the deck requests refer to units
    // by row id.
    std::string a = getStr(cards[0], "id"), b = getStr(cards[1], "id");
    Result r = put("deck/organize",
                   parse(R"({"decks":[{"deck_no":"2","playercard_ids":{"1":")" + b + R"(","2":"","3":")" + a +
                         R"(","4":"","5":""}}]})"));
    ASSERT_EQ(r.status, 200) << r.body;
    Result login = get("account/login?load=all");
    const JArray& rows = member(login.pd(), "playerdecks").get<JArray>();
    // Seven decks of five places, in order: deck d, place p is row (d - 1) * 5 + (p - 1). Deck 2,
    // place 1 is therefore row 5, and place 3 is row 7.
    ASSERT_EQ(rows.size(), 35u);
    EXPECT_EQ(getInt(rows[5], "deck_no"), 2);
    EXPECT_EQ(getInt(rows[5], "no"), 1);
    EXPECT_EQ(getStr(rows[5], "playercard_id"), b);
    // An empty string in the request clears the place, and a cleared place is reported as null.
    EXPECT_TRUE(member(rows[6], "playercard_id").is<picojson::null>());
    EXPECT_EQ(getStr(rows[7], "playercard_id"), a);

    // In turn: a deck beyond the seventh, a place beyond the fifth, a unit the player does not
    // hold, and a value that is not a list.
    const char* refused[] = {
        R"({"decks":[{"deck_no":"8","playercard_ids":{}}]})",
        R"({"decks":[{"deck_no":"1","playercard_ids":{"6":""}}]})",
        R"({"decks":[{"deck_no":"1","playercard_ids":{"1":"999999"}}]})",
        R"({"decks":"x"})",
    };
    for (const char* body : refused) EXPECT_NE(put("deck/organize", parse(body)).status, 200) << body;
    // A number beyond the double range is a bad request, not a server fault.
    Json unused;
    EXPECT_FALSE(robolane_server::parseJson(R"({"decks":1e400})", unused));
    // Sent as raw text because the parser has just refused such a number, so no Json value could
    // be built from it.
    Result huge = send("PUT", "deck/organize", R"({"decks":[{"deck_no":1e400,"playercard_ids":{}}]})");
    EXPECT_EQ(huge.status, 400);
    EXPECT_EQ(huge.errcode(), 1000001);
    // One unit may not stand in two places of the same deck.
    std::string dup = R"({"decks":[{"deck_no":"1","playercard_ids":{"1":")" + a + R"(","2":")" + a + R"("}}]})";
    EXPECT_NE(put("deck/organize", parse(dup)).status, 200);
}

TEST_F(ServerTest, QuestEnterThenOutAppliesRewardsAndProgress) {
    useFixtureMaster();
    signUp();
    EXPECT_EQ(put("quest/out", parse(std::string("{") + QUEST + R"(,"victory":"win","things":{},"player_ids":[]})"))
                  .errcode(),
              1026002);  // no quest entered
    EXPECT_EQ(post("quest/enter", parse(R"({"questcategory_id":1,"category_type":"Commontag","category_id":1,"quest_level":3,"questgrade_level":1})"))
                  .errcode(),
              1026002);  // not open yet

    Result enter = post("quest/enter", parse(std::string("{") + QUEST + "}"));
    ASSERT_EQ(enter.status, 200) << enter.body;
    // The quest costs 6 of the 20 action points a new player has.
    EXPECT_EQ(getInt(member(enter.pd(), "playerstatus"), "action_point"), 14);
    EXPECT_EQ(getInt(member(enter.json, "playerqueststory"), "started_count"), 1);
    EXPECT_TRUE(member(member(enter.json, "othersdata"), "players").is<JArray>());
    EXPECT_TRUE(member(enter.pd(), "friends").is<JArray>());

    // What the quest's drop rows give: gold and custom parts 4001 (two held from the start).
    Result out = put("quest/out", parse(std::string("{") + QUEST +
                                        R"(,"victory":"win","things":{"Currency":[{"id":2,"quantity":250}],)"
                                        R"("Item":[{"id":4001,"quantity":2}]},"player_ids":[]})"));
    ASSERT_EQ(out.status, 200) << out.body;
    const Json& pd = out.pd();
    // 10,000 gold from the start plus the 250 reported.
    EXPECT_EQ(currencyOf(pd, 2), 10250);
    EXPECT_EQ(itemOf(pd, 4001), 4);
    EXPECT_EQ(member(pd, "playercards").get<JArray>().size(), 6u);
    EXPECT_EQ(getInt(member(pd, "playerstatus"), "exp"), 60);
    const JArray& progress = member(pd, "playerqueststatuses").get<JArray>();
    // One row, for the quest just won; quests that were not played have none.
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(getInt(progress[0], "quest_level"), 1);
    EXPECT_EQ(getStr(progress[0], "category_type"), "Commontag");
    EXPECT_EQ(getInt(member(out.json, "playerqueststory"), "cleared_count"), 1);
    EXPECT_TRUE(member(out.json, "rewards").is<JObject>());

    // The quest is over: the next story quest is open now.
    Device again;
    // The same player with another digest, so this is a later request and not a second one of the
    // same moment.
    again.hash = robolane_server::sha1Hex("later");
    EXPECT_EQ(post("quest/enter", parse(R"({"questcategory_id":1,"category_type":"Commontag","category_id":1,"quest_level":2,"questgrade_level":1})"), again)
                  .status,
              200);
}

TEST_F(ServerTest, QuestOutRefusesMalformedReports) {
    useFixtureMaster();
    signUp();
    // The quest is entered once for all the reports below. A refused report must leave it under
    // way, otherwise the defeat at the end would be answered as if no quest had been entered.
    ASSERT_EQ(post("quest/enter", parse(std::string("{") + QUEST + "}")).status, 200);
    // One mistake each: an unknown outcome, a negative quantity, a quantity far too large, an
    // unknown kind of thing, and a player list that is not a list.
    const char* bodies[] = {
        R"("victory":"maybe","things":{},"player_ids":[])",
        R"("victory":"win","things":{"Currency":[{"id":2,"quantity":-5}]},"player_ids":[])",
        R"("victory":"win","things":{"Item":[{"id":1004001,"quantity":1000}]},"player_ids":[])",
        R"("victory":"win","things":{"Gem":[{"id":1,"quantity":1}]},"player_ids":[])",
        R"("victory":"win","things":{},"player_ids":"x")",
    };
    for (const char* b : bodies)
        EXPECT_EQ(put("quest/out", parse(std::string("{") + QUEST + "," + b + "}")).errcode(), 1000001) << b;
    // A defeat ends the quest without rewards.
    Result lose = put("quest/out", parse(std::string("{") + QUEST + R"(,"victory":"lose","things":{},"player_ids":[]})"));
    ASSERT_EQ(lose.status, 200);
    // Progress is recorded for victories, so the quest counts as not cleared.
    EXPECT_TRUE(member(lose.pd(), "playerqueststatuses").get<JArray>().empty());
}

TEST_F(ServerTest, ThingUseSpendsBattleItemsOfTheBattleUnderWay) {
    useFixtureMaster();
    Json pd = signUp().pd();
    std::string cube = itemRowId(pd, 1004001), tornado = itemRowId(pd, 1003001);
    // The ids are item rows of this player; 1003001 and 1004001 are the item ids those rows hold.
    const std::string both = R"({"things":{"Item":[{"id":")" + tornado + R"(","quantity":1,"usetype":0},{"id":")" + cube +
                             R"(","quantity":1,"usetype":0}]}})";
    // No battle under way: nothing to report.
    EXPECT_EQ(put("player/thinguse", parse(both)).errcode(), 1026002);
    ASSERT_EQ(post("quest/enter", parse(std::string("{") + QUEST + "}")).status, 200);
    Device later;
    later.hash = robolane_server::sha1Hex("later");
    Result r = put("player/thinguse", parse(both), later);
    ASSERT_EQ(r.status, 200) << r.body;
    // Three of each are held from the start, and one of each is spent by the single request.
    EXPECT_EQ(itemOf(r.pd(), 1003001), 2);
    EXPECT_EQ(itemOf(r.pd(), 1004001), 2);
    // Each fires once in a battle; more than is held is refused too.
    later.hash = robolane_server::sha1Hex("again");
    // Two cubes are still held, so it is not the stock that is lacking: this battle has already
    // used its one.
    EXPECT_NE(put("player/thinguse", parse(R"({"things":{"Item":[{"id":")" + cube + R"(","quantity":1,"usetype":0}]}})"), later)
                  .status,
              200);
    later.hash = robolane_server::sha1Hex("nine");
    EXPECT_NE(put("player/thinguse", parse(R"({"things":{"Item":[{"id":")" + tornado + R"(","quantity":9,"usetype":0}]}})"), later)
                  .status,
              200);
}

TEST_F(ServerTest, PresentsAreListedReceivedOnce) {
    signUp();
    Result list = get("present?page=1&per=50");
    ASSERT_EQ(list.status, 200);
    const JArray& presents = member(member(list.json, "data"), "playerpresents").get<JArray>();
    ASSERT_EQ(presents.size(), 3u);  // two welcome presents and the login prize
    JArray ids;
    for (const auto& p : presents) {
        EXPECT_TRUE(member(p, "thing_type").is<std::string>());
        // The ids go back exactly as the server sent them, with no assumption about their JSON
        // type.
        ids.push_back(member(p, "id"));
    }
    Result got = put("present/update", Json(JObject{{"playerpresent_ids", Json(ids)}}));
    ASSERT_EQ(got.status, 200) << got.body;
    EXPECT_EQ(currencyOf(got.pd(), 1), 5);
    // The gold present adds 1,000 to the 10,000 from the start. The coins come from presents too:
    // the lottery test below relies on these five.
    EXPECT_EQ(currencyOf(got.pd(), 2), 11000);
    EXPECT_EQ(getInt(member(member(got.json, "balance"), "Currency"), "1"), 5);
    Device later;
    later.hash = robolane_server::sha1Hex("later");
    // A new digest, so the refusal is due to the presents having been received and not to a
    // repeated request.
    EXPECT_EQ(put("present/update", Json(JObject{{"playerpresent_ids", Json(ids)}}), later).errcode(), 1000009);
    EXPECT_TRUE(member(member(get("present").json, "data"), "playerpresents").get<JArray>().empty());
}

TEST_F(ServerTest, LotteryIsDeterministicForTheSeedAndSpendsCoins) {
    // Signs up, receives the presents and then draws, in that order: a new player has no coins
    // until the presents are in.
    auto drawOnce = [&](const std::string& device) {
        Device d = Device::named(device);
        signUp(d);
        Result list = get("present", d);
        JArray ids;
        for (const auto& p : member(member(list.json, "data"), "playerpresents").get<JArray>()) ids.push_back(member(p, "id"));
        put("present/update", Json(JObject{{"playerpresent_ids", Json(ids)}}), d);
        return post("gachashop", parse(R"({"gacha":{"id":"2","quantity":"1","options":{"reason":"gacha:2"}}})"), d);
    };
    Result first = drawOnce("device-a");
    ASSERT_EQ(first.status, 200) << first.body;
    // The draw takes all five coins, which is why a second one is refused below.
    EXPECT_EQ(currencyOf(first.pd(), 1), 0);
    const Json& drawn = member(member(first.json, "balance"), "Card");
    ASSERT_TRUE(drawn.is<JObject>());
    ASSERT_EQ(drawn.get<JObject>().size(), 1u);
    // The balance maps card ids to quantities, so the key of its single entry names the card
    // drawn.
    std::string card = drawn.get<JObject>().begin()->first;

    // Not enough coins for a second draw.
    Device a = Device::named("device-a");
    a.hash = robolane_server::sha1Hex("later");
    EXPECT_EQ(post("gachashop", parse(R"({"gacha":{"id":"2","quantity":"1","options":{}}})"), a).errcode(), 1002001);

    // The same seed and history give the same draw on a fresh server.
    m_server.reset();
    // The server has to be stopped first, as it keeps the database open. The -wal and -shm files
    // belong to the same database and must go with it, or the new server would not start from an
    // empty state.
    std::filesystem::remove(m_dir / "state.db");
    std::filesystem::remove(m_dir / "state.db-wal");
    std::filesystem::remove(m_dir / "state.db-shm");
    startServer();
    // The same device name and the same steps as before, so the history leading up to the draw is
    // the same too.
    Result second = drawOnce("device-a");
    ASSERT_EQ(second.status, 200);
    EXPECT_EQ(member(member(second.json, "balance"), "Card").get<JObject>().begin()->first, card);
}

TEST_F(ServerTest, FriendRequestAcceptAndRescueCandidates) {
    useFixtureMaster();
    Device a = Device::named("device-a"), b = Device::named("device-b");
    std::string idA = getStr(member(signUp(a).pd(), "player"), "id");
    std::string idB = getStr(member(signUp(b).pd(), "player"), "id");

    Result req = put("friend/update", parse(R"({"friends":[{"player_id":")" + idB + R"(","request":"ok"}]})"), a);
    ASSERT_EQ(req.status, 200) << req.body;
    const JArray& sent = member(req.pd(), "friend_confirmations").get<JArray>();
    ASSERT_EQ(sent.size(), 1u);
    // The same request is stored from two points of view: the sender's list says send, the other
    // player's list below says receive.
    EXPECT_EQ(getStr(sent[0], "request"), "send");
    a.hash = robolane_server::sha1Hex("a2");
    // Asking again while the first request is still open has an error code of its own.
    EXPECT_EQ(put("friend/update", parse(R"({"friends":[{"player_id":")" + idB + R"(","request":"ok"}]})"), a).errcode(),
              1009008);

    Result seen = get("friend", b);
    const JArray& received = member(seen.pd(), "friend_confirmations").get<JArray>();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(getStr(received[0], "request"), "receive");
    // In the receiver's list, to_player_id names the other side, which here is the sender.
    EXPECT_EQ(getStr(received[0], "to_player_id"), idA);
    const JArray& accounts = member(member(seen.json, "othersdata"), "playeraccounts").get<JArray>();
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(getStr(accounts[0], "player_id"), idA);

    // Accepting has no verb of its own: ok sent to someone who has already asked turns the request
    // into a friendship.
    Result accept = put("friend/update", parse(R"({"friends":[{"player_id":")" + idA + R"(","request":"ok"}]})"), b);
    ASSERT_EQ(accept.status, 200);
    EXPECT_EQ(member(accept.pd(), "friends").get<JArray>().size(), 1u);
    b.hash = robolane_server::sha1Hex("b2");
    // Now that they are friends, the same ok is refused with another code than an open request
    // gave.
    EXPECT_EQ(put("friend/update", parse(R"({"friends":[{"player_id":")" + idA + R"(","request":"ok"}]})"), b).errcode(),
              1009001);
    EXPECT_EQ(put("friend/update", parse(R"({"friends":[{"player_id":"424242","request":"ok"}]})"), b).errcode(), 1018003);

    // A third player; the quest's rescue candidates list the friend first.
    Device c = Device::named("device-c");
    signUp(c);
    // The third player has no friends. Two real players and 18 rescuers from the server make up
    // the 20.
    Result enter = post("quest/enter", parse(std::string("{") + QUEST + "}"), c);
    const JArray& players = member(member(enter.json, "othersdata"), "players").get<JArray>();
    // The two other players, and rescuers the server keeps up to twenty.
    EXPECT_EQ(players.size(), 20u);
    Result enterA = post("quest/enter", parse(std::string("{") + QUEST + "}"), a);
    const JArray& playersA = member(member(enterA.json, "othersdata"), "players").get<JArray>();
    ASSERT_GE(playersA.size(), 1u);
    // Device-c is also a candidate by now, so the first place shows that friends are sorted ahead
    // of strangers.
    EXPECT_EQ(getStr(playersA[0], "id"), idB);
    EXPECT_EQ(getStr(member(enterA.pd(), "friends").get<JArray>()[0], "to_player_id"), idB);

    // The rescuer hears of the help at the next login.
    put("player/update_name", parse(R"({"name":"エー"})"), a);
    // Naming a player in player_ids is what credits the help. The name was set beforehand because
    // the bonus shows it to the rescuer.
    ASSERT_EQ(put("quest/out", parse(std::string("{") + QUEST + R"(,"victory":"win","things":{},"player_ids":[")" + idB + R"("]})"), a).status, 200);
    Result loginB = get("account/login?load=all", b);
    const Json& bonus = member(member(loginB.json, "logindata"), "questrescuebonus");
    EXPECT_EQ(getStr(bonus, "sender_playeracount_name"), "エー");
    EXPECT_EQ(getInt(member(bonus, "quantities"), "friend"), 1);
    // The bonus the popup announces was credited already: 100 gold for a friend's rescue.
    EXPECT_EQ(currencyOf(loginB.pd(), 2), 10100);

    // Cancelling ends the friendship on both sides.
    ASSERT_EQ(put("friend/update", parse(R"({"friends":[{"player_id":")" + idB + R"(","request":"cancel"}]})"), a).status, 200);
    // Checked from the other side: the cancellation came from device-a alone.
    EXPECT_TRUE(member(get("friend", b).pd(), "friends").get<JArray>().empty());
}

TEST_F(ServerTest, ProfilesMessagesVisitsAndTheBase) {
    Device a = Device::named("device-a"), b = Device::named("device-b");
    signUp(a);
    Json pdB = signUp(b).pd();
    std::string idB = getStr(member(pdB, "player"), "id");
    std::string code = getStr(member(pdB, "playeraccount"), "invitecode");

    Result prof = get("player/invitecode_profile?invitecode=" + code, a);
    ASSERT_EQ(prof.status, 200);
    // The invite code stands in for the player id, which the requesting device does not know
    // beforehand.
    EXPECT_EQ(getStr(member(prof.json, "player"), "id"), idB);  // read whole by the client's player model
    EXPECT_TRUE(member(prof.json, "playerstatus").is<JObject>());
    EXPECT_EQ(get("player/invitecode_profile?invitecode=NOPE", a).errcode(), 1018003);
    EXPECT_EQ(get("player/profile", a).status, 200);

    ASSERT_EQ(post("message", parse(R"({"to_player_id":")" + idB + R"(","summary":"ありがとう"})"), a).status, 200);
    Result msgs = get("message?page=0&per=100", b);
    const JArray& list = member(msgs.json, "messages").get<JArray>();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(getStr(list[0], "summary"), "ありがとう");
    // The sender's account comes along with the message, so the client can show who wrote it
    // without a second request.
    EXPECT_EQ(member(member(msgs.json, "othersdata"), "playeraccounts").get<JArray>().size(), 1u);

    // Own power core: gold, material and an energy cube; a second activation is too soon.
    Result core = put("stope/update", parse(R"({"player_id":")" + idB + R"("})"), b);
    ASSERT_EQ(core.status, 200) << core.body;
    // 10,000 gold from the start plus 600 from the core.
    EXPECT_EQ(currencyOf(core.pd(), 2), 10600);
    EXPECT_EQ(getInt(member(member(core.json, "balance"), "Item"), "1004001"), 1);
    b.hash = robolane_server::sha1Hex("b2");
    // The digest has been changed, so this is refused for coming too soon and not for being a
    // repeat.
    EXPECT_EQ(put("stope/update", parse(R"({"player_id":")" + idB + R"("})"), b).errcode(), 1011001);
    // A visitor's activation is logged for the owner.
    ASSERT_EQ(put("stope/update", parse(R"({"player_id":")" + idB + R"("})"), a).status, 200);
    // The activation just before was sent by device-a with device-b's player id, which makes it a
    // visit.
    Result visits = get("player/visitedlogs?page=1&per=20", b);
    EXPECT_EQ(member(visits.pd(), "othervisitedlogs").get<JArray>().size(), 1u);
    // Page numbers whose offset would not fit 64 bits give empty pages; a page
    // before the first reads the first.
    struct PageCase {
        const char* path;
        // Chooses where the list is read: messages stand at the top level of the answer, visits
        // inside the player data.
        bool messages;
        size_t entries;
    } pages[] = {
        {"player/visitedlogs?page=999999999999999999&per=200", false, 0},
        {"message?page=999999999999999999&per=200", true, 0},
        {"message?page=-999999999999999999", true, 1},
    };
    // The first page number times 200 is about 2 * 10^20, far above the 64-bit limit of about 9.2
    // * 10^18, so a plain multiplication for the offset would overflow.
    for (const PageCase& c : pages) {
        Result far = get(c.path, b);
        ASSERT_EQ(far.status, 200) << c.path;
        const Json& list = c.messages ? member(far.json, "messages") : member(far.pd(), "othervisitedlogs");
        ASSERT_TRUE(list.is<JArray>()) << c.path;
        EXPECT_EQ(list.get<JArray>().size(), c.entries) << c.path;
    }

    // Facilities: a higher level, paid in gold; none beyond the last level.
    Result fac = put("factory/establish", parse(R"({"level":2,"factory_id":1})"), b);
    ASSERT_EQ(fac.status, 200) << fac.body;
    // Counted from 10,600: the visitor's activation gave the owner no gold.
    EXPECT_EQ(currencyOf(fac.pd(), 2), 10600 - 2000);
    // The last level is below 11. The refusal is a bad request and not a lack of gold.
    EXPECT_EQ(put("factory/establish", parse(R"({"level":11,"factory_id":1})"), b).errcode(), 1000001);

    Result tut = put("tutorial/update", parse(R"({"tutorial_no":"1","progress":"8"})"), b);
    ASSERT_EQ(tut.status, 200);
    // Both numbers were sent as strings and are read back as numbers.
    EXPECT_EQ(getInt(member(tut.pd(), "playertutorials").get<JArray>()[0], "progress"), 8);
}

TEST_F(ServerTest, CoinOrderFormsNeedTheSendersCredentialsAndKeepNoUnsignedReceipt) {
    std::string id = getStr(member(signUp().pd(), "player"), "id");
    Device other = Device::named("device-other");
    std::string otherId = getStr(member(signUp(other).pd(), "player"), "id");
    const char* type = "application/x-www-form-urlencoded; charset=utf-8";
    // The receipt is percent-encoded, as it contains characters with a meaning in forms: decoded
    // it reads abc, a plus sign, a slash and an equals sign.
    const std::string form = "struserid=" + id + "&v=100&receipt=abc%2B%2F%3D&price=120&priceLocale=JPY";
    // A text that is no store receipt: acknowledged, nothing kept.
    httplib::Headers mine{{"COOKIE", Device().cookie()}};
    auto r = client().Post("/zv/Coin/OrderI", mine, form, type);
    // Tests that there is an answer at all before its status is read through the pointer.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(getInt(raw("/__control").json, "receipts"), 0);
    // No credentials, another player's credentials, or a player that does not exist: refused.
    auto none = client().Post("/zv/Coin/OrderI", form, type);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 401);
    httplib::Headers theirs{{"COOKIE", other.cookie()}};
    auto foreign = client().Post("/zv/Coin/OrderI", theirs, form, type);
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 401);
    // Confirms that the two devices are different players, without which the refusal of the
    // foreign credentials would show nothing.
    EXPECT_NE(otherId, id);
    auto bad = client().Post("/zv/Coin/OrderI", mine, "struserid=999&receipt=x", type);
    ASSERT_TRUE(bad);
    EXPECT_NE(bad->status, 200);
    // Counted again after the refused forms: none of them may have left a receipt either.
    EXPECT_EQ(getInt(raw("/__control").json, "receipts"), 0);
}

#include <sqlite3.h>

TEST_F(ServerTest, MasterDatabaseGivesQuestCostsLotteriesAndArticles) {
    // A small master database with the tables the server reads.
    useMasterOf(
        "CREATE TABLE quests (id INTEGER PRIMARY KEY, questcategory_id INTEGER, category_type TEXT, category_id INTEGER,"
        " area_no INTEGER, stage_no INTEGER, quest_no INTEGER, quest_level INTEGER, wave INTEGER, cost INTEGER);"
        "INSERT INTO quests VALUES (1, 1, 'Commontag', 1, 1, 1, 1, 1, 3, 6);"
        "CREATE TABLE gachacosts (id INTEGER PRIMARY KEY, gacha_id INTEGER, thing_type TEXT, thing_id INTEGER,"
        " cost INTEGER, quantity INTEGER);"
        "INSERT INTO gachacosts VALUES (1, 9, 'Status', 3, 200, 1), (2, 9, 'Status', 3, 1000, 10);"
        "CREATE TABLE gachas_things (id INTEGER PRIMARY KEY, gacha_id INTEGER, thing_type TEXT, thing_id INTEGER,"
        " gachararity_id INTEGER);"
        "INSERT INTO gachas_things VALUES (1, 9, 'Card', 1111, 1);"
        "CREATE TABLE rareshoparticles (id INTEGER PRIMARY KEY, rareshop_id INTEGER, name TEXT, price INTEGER,"
        " started_at TEXT, ended_at TEXT);"
        "INSERT INTO rareshoparticles VALUES (7, 1, 'x', 0, NULL, NULL);"
        "CREATE TABLE rareshoparticlethings (id INTEGER PRIMARY KEY, rareshoparticle_id INTEGER, thing_type TEXT,"
        " thing_id INTEGER, quantity INTEGER);"
        "INSERT INTO rareshoparticlethings VALUES (1, 7, 'Item', 4001, 5), (2, 7, 'Rune', 2001, 1);");
    // Comes after the master database is in place, so the player is created with those tables in
    // use.
    signUp();

    Result enter = post("quest/enter", parse(R"({"questcategory_id":1,"category_type":"Commontag","category_id":1,"quest_level":1,"questgrade_level":1})"));
    ASSERT_EQ(enter.status, 200) << enter.body;
    EXPECT_EQ(getInt(member(enter.pd(), "playerstatus"), "action_point"), 14);

    Result draw = post("gachashop", parse(R"({"gacha":{"id":"9","quantity":"10","options":{"reason":"gacha:9"}}})"));
    ASSERT_EQ(draw.status, 200) << draw.body;
    // The lottery offers a single card, so ten draws can give nothing else and the result does not
    // depend on the seed.
    EXPECT_EQ(getInt(member(member(draw.json, "balance"), "Card"), "1111"), 10);
    // Ten copies of one new card: one unit, ranked up to the limit, and further units after that.
    int64_t units = 0;
    for (const auto& c : member(draw.pd(), "playercards").get<JArray>())
        if (getInt(c, "card_id") == 1111) ++units;
    EXPECT_EQ(units, 2);  // 1 + 5 rank-ups, then a second unit + 3 rank-ups
    Device again;
    again.hash = robolane_server::sha1Hex("later");
    // Ten draws have cost 1,000 and a single one costs 200; what is left of the balance does not
    // cover it.
    EXPECT_EQ(post("gachashop", parse(R"({"gacha":{"id":"9","quantity":"1","options":{}}})"), again).errcode(), 1002001);

    Result rare = post("rareshop", parse(R"({"rare":{"id":"7","quantity":"2"}})"));
    ASSERT_EQ(rare.status, 200) << rare.body;
    // Two purchases of five parts each, plus the two held: 2 * 5 + 2 = 12. The article's price is
    // 0, so no balance stands in the way.
    EXPECT_EQ(itemOf(rare.pd(), 4001), 12);  // two custom parts held from the start
    EXPECT_EQ(getInt(member(member(rare.json, "balance"), "Rune"), "2001"), 2);
}

// The player climbs no higher than the top row of the level table, with no experience past it; a
// grant that would carry a holding past the largest count the game reads is refused and keeps nothing.
TEST_F(ServerTest, LevelsStopAtTheTableTopAndHoldingsAtTheLargestCount) {
    // The quantities are chosen to lie close to the limit of 2,147,483,647: one purchase of
    // article 7 still fits on top of the two parts held, a second one does not.
    useMasterOf(
        "CREATE TABLE quests (id INTEGER PRIMARY KEY, questcategory_id INTEGER, category_type TEXT, category_id INTEGER,"
        " area_no INTEGER, stage_no INTEGER, quest_no INTEGER, quest_level INTEGER, wave INTEGER, cost INTEGER);"
        "INSERT INTO quests VALUES (1, 1, 'Commontag', 1, 1, 1, 1, 1, 3, 6);"
        "CREATE TABLE levels (id INTEGER PRIMARY KEY, level INTEGER, exp INTEGER, exp_sum INTEGER);"
        "INSERT INTO levels VALUES (1, 1, 0, 0), (2, 2, 50, 50), (3, 3, 100, 150);"
        "CREATE TABLE rareshoparticles (id INTEGER PRIMARY KEY, rareshop_id INTEGER, name TEXT, price INTEGER,"
        " started_at TEXT, ended_at TEXT);"
        "INSERT INTO rareshoparticles VALUES (7, 1, 'x', 0, NULL, NULL), (8, 1, 'y', 0, NULL, NULL);"
        "CREATE TABLE rareshoparticlethings (id INTEGER PRIMARY KEY, rareshoparticle_id INTEGER, thing_type TEXT,"
        " thing_id INTEGER, quantity INTEGER);"
        "INSERT INTO rareshoparticlethings VALUES (1, 7, 'Item', 4001, 2147483600), (2, 8, 'Currency', 2, 2147483000);");
    signUp();

    // Each win of the cost-6 quest brings 60 experience: level 2 at 50, the top level 3 at 150.
    const std::string quest = std::string("{") + QUEST + "}";
    const std::string win = std::string("{") + QUEST + R"(,"victory":"win","things":{},"player_ids":[]})";
    // Level and total experience after each win. The third win would give 180 but is cut to 150,
    // where the table ends, and the fourth adds nothing.
    const int64_t expected[][2] = {{2, 60}, {2, 120}, {3, 150}, {3, 150}};
    int n = 0;
    for (const auto& e : expected) {
        Device d;
        // Each round gets its own digest, shared by its enter, its report and its login.
        d.hash = robolane_server::sha1Hex("win-" + std::to_string(n++));
        ASSERT_EQ(send("POST", "quest/enter", quest, d).status, 200);
        Result out = send("PUT", "quest/out", win, d);
        ASSERT_EQ(out.status, 200) << out.body;
        // Read through a new login, so the stored values are checked and not just those in the
        // quest's answer.
        Result login = get("account/login?load=playerstatus", d);
        EXPECT_EQ(getInt(member(login.pd(), "playerstatus"), "level"), e[0]) << n;
        EXPECT_EQ(getInt(member(login.pd(), "playerstatus"), "exp"), e[1]) << n;
    }

    // Returns the two lists as text, so that comparing two calls covers every row and member at
    // once. The tag becomes the digest of the request.
    auto holdingsNow = [this](const std::string& tag) {
        Device d;
        d.hash = robolane_server::sha1Hex(tag);
        return get("account/login?load=playercurrencies,playeritems", d).pd().serialize();
    };
    Result first = post("rareshop", parse(R"({"rare":{"id":"7","quantity":"1"}})"));
    ASSERT_EQ(first.status, 200) << first.body;
    EXPECT_EQ(itemOf(first.pd(), 4001), 2147483602);  // two custom parts held from the start
    const std::string before = holdingsNow("before");
    struct Case {
        const char* what;
        // The first case adds 2,147,483,600 to a stack that is already nearly full. The second
        // asks for 2 * 2,147,483,000 = 4,294,966,000 gold, which passes the limit before the gold
        // already held is added.
        std::string body;
    } const over[] = {{"a stack past the largest count", R"({"rare":{"id":"7","quantity":"1"}})"},
                      {"gold past the largest count", R"({"rare":{"id":"8","quantity":"2"}})"}};
    for (const Case& c : over) {
        Device d;
        d.hash = robolane_server::sha1Hex(c.what);
        Result r = send("POST", "rareshop", c.body, d);
        EXPECT_EQ(r.errcode(), 1005001) << c.what << ": " << r.body;
        // Both the parts and the gold are compared, so a grant that was applied in part before the
        // refusal would be noticed.
        EXPECT_EQ(holdingsNow(std::string("after ") + c.what), before) << c.what;
    }
}

// No list the game reads grows past what the game takes in one answer: bought places stop at 5,000
// units and 500 friends, weapons at 5,000. Refused requests keep nothing, the coin included.
TEST_F(ServerTest, HoldingListsStopAtTheLengthTheGameReads) {
    // The article is free and gives one weapon, so the weapon limit can be tested without spending
    // anything.
    useMasterOf(
        "CREATE TABLE rareshoparticles (id INTEGER PRIMARY KEY, rareshop_id INTEGER, name TEXT, price INTEGER,"
        " started_at TEXT, ended_at TEXT);"
        "INSERT INTO rareshoparticles VALUES (9, 1, 'w', 0, NULL, NULL);"
        "CREATE TABLE rareshoparticlethings (id INTEGER PRIMARY KEY, rareshoparticle_id INTEGER, thing_type TEXT,"
        " thing_id INTEGER, quantity INTEGER);"
        "INSERT INTO rareshoparticlethings VALUES (1, 9, 'Passiveskill', 3001, 1);");
    Json pd = signUp().pd();
    // Two ways to the same coins: the index for the edit of the stored document, the row id for
    // the requests. Using the index there relies on the answer listing the currencies in stored
    // order.
    int coinRow = -1;
    std::string coinId;
    const JArray& currencies = member(pd, "playercurrencies").get<JArray>();
    for (size_t i = 0; i < currencies.size(); ++i)
        if (getInt(currencies[i], "currency_id") == 1) {
            coinRow = static_cast<int>(i);
            coinId = getStr(currencies[i], "id");
        }
    ASSERT_GE(coinRow, 0);
    // The player has bought places up to 4,995 units and 500 friends, holds 4,999 weapons and 10 coins.
    m_server.reset();
    // The state is edited directly, as buying thousands of places and weapons through requests
    // would take far too long. The server is stopped meanwhile and reads the changed document when
    // it starts again.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_dir / "state.db").string().c_str(), &db), SQLITE_OK);
    // The recursive query counts k from 1 to 4,999 and turns each number into a weapon with the id
    // w1, w2 and so on. There is no WHERE clause: the one player signed up is the only row.
    const std::string edit =
        "UPDATE players SET doc = json_set(doc, '$.status.card_count_limit', 4995, '$.status.friend_count_limit', 500,"
        " '$.currencies[" + std::to_string(coinRow) + "].quantity', 10, '$.passiveskills',"
        " (WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 4999)"
        "  SELECT json_group_array(json_object('id', 'w' || k, 'passiveskill_id', 3001, 'level', 1, 'created_at', 0))"
        "  FROM n))";
    ASSERT_EQ(sqlite3_exec(db, edit.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    startServer();

    // One coin buys places, and usetype says which kind: 3 for units, 2 for friends, as the cases
    // below use them.
    auto places = [&](int usetype) {
        return R"({"things":{"Currency":[{"id":")" + coinId + R"(","quantity":1,"usetype":)" + std::to_string(usetype) +
               "}]}}";
    };
    // Returns the holdings twice: as text for comparing before and after, and as Json for reading
    // single values.
    auto holdingsNow = [this](const std::string& tag) {
        Device d;
        d.hash = robolane_server::sha1Hex(tag);
        Result r = get("account/login?load=playercurrencies,playerstatus,playerpassiveskills", d);
        return std::make_pair(r.pd().serialize(), r.pd());
    };
    int n = 0;
    // Counts up on each call, so no two requests of this test share a digest.
    auto next = [&n] {
        Device d;
        d.hash = robolane_server::sha1Hex("request-" + std::to_string(n++));
        return d;
    };
    // The last places that fit, and the last weapon.
    ASSERT_EQ(send("PUT", "player/thinguse", places(3), next()).status, 200);
    ASSERT_EQ(send("POST", "rareshop", R"({"rare":{"id":"9","quantity":"1"}})", next()).status, 200);
    const auto before = holdingsNow("before");
    // The one purchase adds five places, 4,995 + 5, and lands exactly on the limit: reaching it is
    // allowed, passing it is not.
    EXPECT_EQ(getInt(member(before.second, "playerstatus"), "card_count_limit"), 5000);
    EXPECT_EQ(member(before.second, "playerpassiveskills").get<JArray>().size(), 5000u);
    // One of the ten coins went on the places; the weapon cost nothing.
    EXPECT_EQ(currencyOf(before.second, 1), 9);
    const struct {
        const char* what;
        const char* method;
        const char* path;
        // The friend places were at 500 from the edit on, so that case needs no purchase before
        // it.
        std::string body;
    } over[] = {{"unit places past 5,000", "PUT", "player/thinguse", places(3)},
                {"friend places past 500", "PUT", "player/thinguse", places(2)},
                {"a weapon past 5,000", "POST", "rareshop", R"({"rare":{"id":"9","quantity":"1"}})"}};
    for (const auto& c : over) {
        Result r = send(c.method, c.path, c.body, next());
        EXPECT_EQ(r.errcode(), 1005001) << c.what << ": " << r.body;
        // The coins are part of the text compared, so a refused purchase that still took its coin
        // would fail here.
        EXPECT_EQ(holdingsNow(std::string("after ") + c.what).first, before.first) << c.what;
    }
}

TEST_F(ServerTest, RaidBossPassesAreFoundHeldForAnHourAndNeededForTheRaid) {
    useMasterOf(
        "CREATE TABLE quests (id INTEGER PRIMARY KEY, questcategory_id INTEGER, category_type TEXT, category_id INTEGER,"
        " area_no INTEGER, stage_no INTEGER, quest_no INTEGER, quest_level INTEGER, wave INTEGER, cost INTEGER);"
        "INSERT INTO quests VALUES (30, 6, 'Event', 2, 1, 1, 1, 1, 1, 20);"
        "CREATE TABLE events (id INTEGER PRIMARY KEY, name TEXT, started_at TEXT, ended_at TEXT);"
        // Event 1 has no raid quest; event 2 runs until 2030 (Japan time).
        "INSERT INTO events VALUES (1, 'a', NULL, NULL), (2, 'b', '2020-01-01 00:00:00', '2030-01-01 00:00:00');");
    const int64_t t0 = 1800000000;  // 2027
    // Sets the server's clock before the sign-up, so the player and the pass both date from a
    // known moment and nothing depends on the day the test is run.
    ASSERT_EQ(control(R"({"time":1800000000})").status, 200);
    signUp();
    // The closing brace is left off, so that each request can add a pass id or end the object as
    // it is.
    const char* raid = R"({"questcategory_id":6,"category_type":"Event","category_id":2,"quest_level":1,"questgrade_level":1)";

    Result first = get("raid/raidbosses");
    ASSERT_EQ(first.status, 200) << first.body;
    const JArray& rows = member(first.json, "raid").get<JArray>();
    // One row although the table has two events: an event without a raid quest gives no boss.
    ASSERT_EQ(rows.size(), 1u);
    const Json& pass = member(rows[0], "raidbosspass");
    // Ids are nested objects with a $oid member holding 24 characters, and the plain string inside
    // is what the quest request expects.
    std::string id = getStr(member(pass, "_id"), "$oid");
    EXPECT_EQ(id.size(), 24u);
    EXPECT_EQ(getInt(pass, "event_id"), 2);
    EXPECT_EQ(getInt(pass, "created_ts"), t0);
    EXPECT_TRUE(member(member(member(rows[0], "raidboss"), "player_id"), "$oid").is<std::string>());
    EXPECT_TRUE(member(member(rows[0], "raidboss"), "player_name").is<std::string>());
    // Asked again within the hour: the same pass, no second one.
    Result again = get("raid/raidbosses");
    // The clock has not moved since the first request, so the pass is still running. A server that
    // added a boss per request would list two.
    ASSERT_EQ(member(again.json, "raid").get<JArray>().size(), 1u);

    // The raid needs a live pass of its event.
    EXPECT_EQ(post("quest/enter", parse(std::string(raid) + "}")).errcode(), 1026002);
    EXPECT_EQ(post("quest/enter", parse(std::string(raid) + R"(,"raidbosspass_id":"000000000000000000000000"})")).errcode(),
              1026002);
    // Apart from the pass id this is the request that was refused above. Its cost of 20 takes all
    // the action points a new player has, so it also needs the player to have spent none before.
    Result enter = post("quest/enter", parse(std::string(raid) + R"(,"raidbosspass_id":")" + id + "\"}"));
    ASSERT_EQ(enter.status, 200) << enter.body;

    // An hour later the pass is gone and a new boss is found.
    ASSERT_EQ(control(R"({"time":1800003600})").status, 200);
    // The clock stands exactly 3,600 seconds after created_ts, so a pass is already over at the
    // full hour and not just after it.
    EXPECT_EQ(post("quest/enter", parse(std::string(raid) + R"(,"raidbosspass_id":")" + id + "\"}")).errcode(), 1026002);
    Result later = get("raid/raidbosses");
    const JArray& now = member(later.json, "raid").get<JArray>();
    ASSERT_EQ(now.size(), 1u);
    // A new id, so the old pass was replaced and not extended.
    EXPECT_NE(getStr(member(member(now[0], "raidbosspass"), "_id"), "$oid"), id);

    // After the event's end no boss is found.
    ASSERT_EQ(control(R"({"time":1900000000})").status, 200);
    // The time set is in March 2030, past the event's end on the first of January, so the list is
    // empty but still a list.
    EXPECT_TRUE(member(get("raid/raidbosses").json, "raid").get<JArray>().empty());
}
