// The server decides: repeated reports answered from their first result,
// tutorial gifts only at their step, rewards bounded by the master data,
// and forged or out-of-order requests refused with nothing kept.
#include "QuestRules.h"
#include "ServerFixture.h"

#include <sqlite3.h>

using namespace server_test;
using robolane_server::getInt;
using robolane_server::getStr;
using robolane_server::member;

namespace {

// The first story quest of the fixture master data.
const char* FIRST_QUEST =
    R"("questcategory_id":1,"category_type":"Commontag","category_id":1,"quest_level":1,"questgrade_level":1)";

// The same default device with another digest, made from the tag. Equal tags give equal digests,
// so a test uses a new tag for each request that must count as a new one.
Device laterDevice(const std::string& tag) {
    Device d;
    d.hash = robolane_server::sha1Hex(tag);
    return d;
}

}  // namespace

// A quest result is sent twice with different contents. Only the first may be granted, and its
// answer is kept until the next quest entry is made.
TEST_F(ServerTest, AResultReportedAgainIsAnsweredWithTheFirstResult) {
    useFixtureMaster();
    signUp();
    ASSERT_EQ(post("quest/enter", parse(std::string("{") + FIRST_QUEST + "}")).status, 200);
    // FIRST_QUEST holds the members without braces, so that a report can add its own members to
    // the same quest key.
    const std::string report =
        std::string("{") + FIRST_QUEST + R"(,"victory":"win","things":{"Currency":[{"id":2,"quantity":150}]},"player_ids":[]})";
    Result first = put("quest/out", parse(report));
    ASSERT_EQ(first.status, 200) << first.body;
    // The account starts with 10000 of currency 2, and the reported 150 makes 10150.
    EXPECT_EQ(currencyOf(first.pd(), 2), 10150);

    // The game was killed while the answer was on the way: the resumed battle reports the entry again,
    // with whatever it collected the second time.
    const std::string again =
        std::string("{") + FIRST_QUEST + R"(,"victory":"win","things":{"Currency":[{"id":2,"quantity":300}]},"player_ids":[]})";
    Result second = put("quest/out", parse(again), laterDevice("resumed"));
    ASSERT_EQ(second.status, 200) << second.body;
    // The whole answer is compared as text. Granting the second report would give 10450, and
    // putting it in place of the first would give 10300; neither may show up.
    EXPECT_EQ(second.json.serialize(), first.json.serialize());
    // A fresh login proves that the stored amount is unchanged too, and not just the repeated
    // answer.
    Result login = get("account/login?load=all", laterDevice("login"));
    EXPECT_EQ(currencyOf(login.pd(), 2), 10150);
    const JArray& statuses = member(login.pd(), "playerqueststatuses").get<JArray>();
    // The repeated report must not leave a second status row for the quest.
    ASSERT_EQ(statuses.size(), 1u);

    // Another quest's report is still refused, and so is the old one once a new entry is made.
    EXPECT_EQ(put("quest/out", parse(R"({"questcategory_id":1,"category_type":"Commontag","category_id":1,"quest_level":2,)"
                                     R"("questgrade_level":1,"victory":"win","things":{},"player_ids":[]})"),
                  laterDevice("other"))
                  .errcode(),
              1026002);
    // Level 2 can be entered only because the first report won level 1. This entry also replaces
    // the kept result.
    ASSERT_EQ(post("quest/enter", parse(R"({"questcategory_id":1,"category_type":"Commontag","category_id":1,"quest_level":2,)"
                                        R"("questgrade_level":1})"),
                   laterDevice("next"))
                  .status,
              200);
    // The very text that was answered twice with 200 is now refused, because level 2 is the quest
    // under way.
    EXPECT_EQ(put("quest/out", parse(report), laterDevice("stale")).errcode(), 1026002);
}

// The draw is asked for twice with different digests, so the repetition has to be recognised by
// the tutorial's state and not by the request being identical.
TEST_F(ServerTest, TheTutorialDrawIsMadeOnceAndAnsweredAgainWithItsResult) {
    useFixtureMaster();
    Json start = signUp().pd();
    Result draw = post("tutorial/gacha", Json(JObject()));
    ASSERT_EQ(draw.status, 200) << draw.body;
    // The balance lists what was gained by card id, so one entry stands for one kind of unit.
    ASSERT_EQ(member(member(draw.json, "balance"), "Card").get<JObject>().size(), 1u);
    const std::string units = member(draw.pd(), "playercards").serialize();
    // Makes sure that the draw changed the list at all; otherwise the comparisons below would pass
    // with nothing drawn.
    EXPECT_NE(units, member(start, "playercards").serialize());

    // Asked again a moment later (another digest): the same answer, no second unit.
    Result again = post("tutorial/gacha", Json(JObject()), laterDevice("retry"));
    ASSERT_EQ(again.status, 200) << again.body;
    // The balance is part of the comparison, so the second answer shows the same gain again
    // although nothing more is added.
    EXPECT_EQ(again.json.serialize(), draw.json.serialize());
    EXPECT_EQ(member(get("account/login?load=all", laterDevice("login")).pd(), "playercards").serialize(), units);
}

// Tries both gifts on three accounts: one moved past their steps, one still at the start and one
// created with the tutorial finished. The middle one shows that the refusals come from the
// progress and not from the requests.
TEST_F(ServerTest, TutorialGiftsAreHandedOutOnlyAtTheirSteps) {
    useFixtureMaster();
    // A new account past the first-unit step and past the draw's steps.
    Device d = Device::named("device-steps");
    // A copy is kept because the login result is a temporary, and the unit list is compared with
    // it after several more requests.
    Json pd = signUp(d).pd();
    // Progress 5 is already too late for the first unit; the update to 7 below is what closes the
    // draw.
    ASSERT_EQ(put("tutorial/update", parse(R"({"tutorial_no":"1","progress":"5"})"), d).status, 200);
    d.hash = robolane_server::sha1Hex("card");
    EXPECT_EQ(post("tutorial/card", parse(R"({"card_id":1})"), d).errcode(), 1020001);
    d.hash = robolane_server::sha1Hex("progress");
    ASSERT_EQ(put("tutorial/update", parse(R"({"tutorial_no":"1","progress":"7"})"), d).status, 200);
    d.hash = robolane_server::sha1Hex("draw");
    // Only success is ruled out here; no particular error code is fixed for a late draw.
    EXPECT_NE(post("tutorial/gacha", Json(JObject()), d).status, 200);
    d.hash = robolane_server::sha1Hex("login");
    // Full unit lists are compared, so an added unit would be noticed, and so would a changed rank
    // or level.
    EXPECT_EQ(member(get("account/login?load=all", d).pd(), "playercards").serialize(),
              member(pd, "playercards").serialize());

    // At their steps both are handed out.
    Device fresh = Device::named("device-fresh");
    signUp(fresh);
    fresh.hash = robolane_server::sha1Hex("card");
    // No progress is reported for this account, so it is still where signUp left it; the card
    // comes first, then the draw.
    EXPECT_EQ(post("tutorial/card", parse(R"({"card_id":1})"), fresh).status, 200);
    fresh.hash = robolane_server::sha1Hex("draw");
    EXPECT_EQ(post("tutorial/gacha", Json(JObject()), fresh).status, 200);

    // An account made with the tutorial finished gets neither gift.
    useFixtureMaster(true);
    Device done = Device::named("device-done");
    // The units are noted straight after signing up, as the base for proving that neither refused
    // gift arrived.
    Json finished = signUp(done).pd();
    done.hash = robolane_server::sha1Hex("draw");
    EXPECT_NE(post("tutorial/gacha", Json(JObject()), done).status, 200);
    done.hash = robolane_server::sha1Hex("card");
    EXPECT_EQ(post("tutorial/card", parse(R"({"card_id":1})"), done).errcode(), 1020001);
    done.hash = robolane_server::sha1Hex("login");
    EXPECT_EQ(member(get("account/login?load=all", done).pd(), "playercards").serialize(),
              member(finished, "playercards").serialize());
}

namespace {

// Master queries of the tests over an open database, as the server reads it.
robolane_server::MasterQuery fixtureQuery(sqlite3* db) {
    // The returned function holds the raw pointer, so it may only be called while the connection
    // is open.
    return [db](const char* sql, const std::vector<Json>& params) {
        std::vector<robolane_server::MasterRow> rows;
        sqlite3_stmt* st = nullptr;
        // If the statement cannot be prepared, the result is an empty list, the same as for a
        // query without matches.
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            for (size_t i = 0; i < params.size(); ++i) {
                // SQLite counts parameters from 1, the vector from 0.
                int k = static_cast<int>(i + 1);
                // Text is bound as a copy. Everything else is read as a double and cut to a whole
                // number, so a parameter must be a string or a number.
                if (params[i].is<std::string>())
                    sqlite3_bind_text(st, k, params[i].get<std::string>().c_str(), -1, SQLITE_TRANSIENT);
                else
                    sqlite3_bind_int64(st, k, static_cast<int64_t>(params[i].get<double>()));
            }
            while (sqlite3_step(st) == SQLITE_ROW) {
                robolane_server::MasterRow r;
                for (int c = 0; c < sqlite3_column_count(st); ++c) {
                    // Every column is fetched as text whatever its type, and a NULL becomes an
                    // empty string, so the two look the same to the caller.
                    const unsigned char* t = sqlite3_column_text(st, c);
                    r.push_back(t ? reinterpret_cast<const char*>(t) : "");
                }
                rows.push_back(r);
            }
        }
        // Also reached after a failed prepare, when st is still null; finalizing a null statement
        // does nothing.
        sqlite3_finalize(st);
        return rows;
    };
}

// 2026-12-27 12:00 in Japan, a Sunday.
const int64_t kSunday = 1798340400;

// One request that must be turned down, with the code expected for it; what only serves to name
// the case in a failure message.
struct Forged {
    const char* what;
    const char* path;  // "quest/enter" (POST) or "quest/out" (PUT)
    std::string body;
    int64_t errcode;
};

// Puts braces around the quest members and adds a comma only if there is more to add: key "a":1
// alone gives {"a":1}, and with rest "b":2 it gives {"a":1,"b":2}.
std::string questBody(const char* key, const std::string& rest = std::string()) {
    return std::string("{") + key + (rest.empty() ? "" : "," + rest) + "}";
}

}  // namespace

// First come entries and a report that no open quest allows, then reports of an open quest that
// claim too much. After each refusal the holdings must equal the snapshot taken before its group,
// and each group is followed by a request that succeeds.
TEST_F(ServerTest, ForgedAndOutOfOrderQuestRequestsAreRefusedAndKeepNothing) {
    useFixtureMaster();
    // The clock is set because one case depends on the weekday: the server must take this day for
    // a Sunday whenever the test runs.
    ASSERT_EQ(control(R"({"time":1798340400})").status, 200);
    std::string me = getStr(member(signUp().pd(), "player"), "id");
    // The player's holdings, progress and action points as the login reads them (without counting a login).
    auto holdingsNow = [this](const std::string& tag) {
        Result r = get("account/login?load=playercurrencies,playeritems,playercards,playerpassiveskills,playerrunes,"
                       "playerstatus,playerqueststatuses",
                       laterDevice(tag));
        EXPECT_EQ(r.status, 200) << r.body;
        // The parts are turned into text, so that a difference in any of the seven loaded parts
        // fails the comparison.
        return r.pd().serialize();
    };

    // Differs from the Sunday quest only in category_id, so the day alone decides between refusal
    // and entry.
    const char* tuesday = R"("questcategory_id":3,"category_type":"Commontag","category_id":3,"quest_level":1,"questgrade_level":1)";
    const char* sunday = R"("questcategory_id":3,"category_type":"Commontag","category_id":1,"quest_level":1,"questgrade_level":1)";
    const std::vector<Forged> entries = {
        {"a quest no master table has", "quest/enter",
         R"({"questcategory_id":3,"category_type":"Weekday","category_id":99,"quest_level":777,"questgrade_level":1})",
         1026002},
        {"another day's quest", "quest/enter", questBody(tuesday), 1026002},
        {"a story quest of a category type the master data lacks", "quest/enter",
         R"({"questcategory_id":1,"category_type":"Bogus","category_id":1,"quest_level":1,"questgrade_level":1})",
         1026002},
        {"a story quest out of order", "quest/enter",
         R"({"questcategory_id":1,"category_type":"Commontag","category_id":1,"quest_level":2,"questgrade_level":1})",
         1026002},
        {"a result with no entry", "quest/out", questBody(FIRST_QUEST, R"("victory":"win","things":{},"player_ids":[])"),
         1026002},
    };
    // Taken before the first refused entry, so it also shows that a refused entry costs no action
    // points.
    const std::string before = holdingsNow("before");
    int n = 0;
    for (const Forged& f : entries) {
        // The counter goes up here, so the check below uses the next number. It runs on into the
        // second group, which keeps the tags distinct over the whole test.
        Device d = laterDevice("enter-" + std::to_string(n++));
        // The path is made a std::string so that its text is compared and not the address of the
        // literal. Entering is a POST, reporting a PUT.
        Result r = std::string(f.path) == "quest/enter" ? send("POST", f.path, f.body, d) : send("PUT", f.path, f.body, d);
        EXPECT_EQ(r.errcode(), f.errcode) << f.what << ": " << r.body;
        EXPECT_EQ(holdingsNow("after-" + std::to_string(n)), before) << f.what;
    }
    // Control: today's quest is open.
    ASSERT_EQ(send("POST", "quest/enter", questBody(sunday), laterDevice("sunday")).status, 200);
    // The Sunday quest is reported as lost with no things, so it is done with before the story
    // quest is entered.
    ASSERT_EQ(send("PUT", "quest/out", questBody(sunday, R"("victory":"lose","things":{},"player_ids":[])"),
                   laterDevice("sunday-out"))
                  .status,
              200);

    // Reports of a quest under way that claim more than it can give.
    ASSERT_EQ(send("POST", "quest/enter", questBody(FIRST_QUEST), laterDevice("enter")).status, 200);
    // Fifty entries of 300 come to 15000 gold. A single entry of 300 would be below the 399
    // accepted at the end, so it is the repetition that goes too far.
    std::string fifty;
    for (int k = 0; k < 50; ++k) fifty += std::string(k ? "," : "") + R"({"id":2,"quantity":300})";
    // The ids run from 1002 to 1022, which makes 21 different players.
    std::string rescuers21;
    for (int k = 0; k < 21; ++k) rescuers21 += std::string(k ? "," : "") + "\"" + std::to_string(1002 + k) + "\"";
    // Both arguments are pasted in as JSON text: things must be an object and players an array,
    // which is empty unless given.
    const auto win = [](const std::string& things, const std::string& players = "[]") {
        return questBody(FIRST_QUEST, R"("victory":"win","things":)" + things + R"(,"player_ids":)" + players);
    };
    // Some cases sit close to what is allowed: 3 of item 4001 are refused while 2 are accepted
    // below, and 1.5 is under that amount but not whole. Others name ids, types or rescuers that
    // do not belong to the quest at all.
    const std::vector<Forged> reports = {
        {"the paid coin", "quest/out", win(R"({"Currency":[{"id":1,"quantity":1000000}]})"), 1000001},
        {"fifty gold entries", "quest/out", win(R"({"Currency":[)" + fifty + "]}"), 1000001},
        {"gold beyond the quest's roll", "quest/out", win(R"({"Currency":[{"id":2,"quantity":5000000}]})"), 1000001},
        {"3,000 weapons", "quest/out", win(R"({"Passiveskill":[{"id":3001,"quantity":3000}]})"), 1000001},
        {"a unit this quest does not drop", "quest/out", win(R"({"Card":[{"id":1071,"quantity":20}]})"), 1000001},
        {"ids no master table has", "quest/out",
         win(R"({"Card":[{"id":999999,"quantity":1}],"Item":[{"id":999999,"quantity":99}]})"), 1000001},
        {"more custom parts than the roll", "quest/out", win(R"({"Item":[{"id":4001,"quantity":3}]})"), 1000001},
        {"half a part", "quest/out", win(R"({"Item":[{"id":4001,"quantity":1.5}]})"), 1000001},
        {"an unknown thing type", "quest/out", win(R"({"Gem":[{"id":1,"quantity":1}]})"), 1000001},
        {"a rescuer who was no candidate", "quest/out", win("{}", R"(["424242"])"), 1000001},
        {"the player as his own rescuer", "quest/out", win("{}", "[\"" + me + "\"]"), 1000001},
        {"more rescuers than a battle calls", "quest/out", win("{}", "[" + rescuers21 + "]"), 1000001},
    };
    // A second snapshot is needed, because the holdings now include whatever the Sunday quest and
    // the new entry changed.
    const std::string entered = holdingsNow("entered");
    for (const Forged& f : reports) {
        Result r = send("PUT", f.path, f.body, laterDevice("out-" + std::to_string(n++)));
        EXPECT_EQ(r.errcode(), f.errcode) << f.what << ": " << r.body;
        // Comparing after each report, and not once at the end, shows which claim was granted in
        // part.
        EXPECT_EQ(holdingsNow("after-" + std::to_string(n)), entered) << f.what;
    }
    // Control: what the quest's drop rows can give is granted, the entry still open after the refusals.
    Result real = send("PUT", "quest/out",
                       win(R"({"Currency":[{"id":2,"quantity":399}],"Item":[{"id":4001,"quantity":2}]})"),
                       laterDevice("real"));
    ASSERT_EQ(real.status, 200) << real.body;
    // The starting 10000 plus the 399 reported; none of the refused amounts has been added.
    EXPECT_EQ(currencyOf(real.pd(), 2), 10399);
}

// The limit is worked out here with the server's own rules from the same master data. One point
// above it must be refused and the exact limit accepted.
TEST_F(ServerTest, RaidDamageIsBoundedByTheBossAndTheBattlesLength) {
    useFixtureMaster();
    signUp();
    Result bosses = get("raid/raidbosses");
    ASSERT_EQ(bosses.status, 200) << bosses.body;
    const JArray& rows = member(bosses.json, "raid").get<JArray>();
    // The first row is read next, so the test stops unless there is exactly one boss.
    ASSERT_EQ(rows.size(), 1u);
    const std::string pass = getStr(member(member(rows[0], "raidbosspass"), "_id"), "$oid");
    const char* raid = R"("questcategory_id":6,"category_type":"Event","category_id":2,"quest_level":1,"questgrade_level":1)";
    // The pass from the boss list is sent with the entry, and the reports below name the same one.
    ASSERT_EQ(post("quest/enter", parse(questBody(raid, R"("raidbosspass_id":")" + pass + "\""))).status, 200);

    // The most one 60-second raid can deal: its strongest enemy's hit points each second.
    robolane_server::QuestKey key;
    // Reads the quest key out of the same JSON members that the requests use, so the facts belong
    // to the very quest that is entered.
    ASSERT_TRUE(key.read(parse(questBody(raid))));
    robolane_server::QuestFacts facts;
    sqlite3* db = nullptr;
    // The database is opened read-only, since the test only looks things up in it.
    ASSERT_EQ(sqlite3_open_v2(ROBOLANE_FIXTURE_DB, &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_TRUE(robolane_server::QuestRules::read(fixtureQuery(db), key, facts));
    // The facts have been filled in by now and the limit is computed from them alone, so the
    // connection is no longer needed.
    sqlite3_close(db);
    const int64_t most = robolane_server::QuestRules::mostRaidDamage(facts);
    ASSERT_GT(most, 0);
    // Keeps the forged figure meaningful: if the limit reached 100000000, the first report below
    // would not exceed it.
    ASSERT_LT(most, 100000000);

    auto report = [&](int64_t damage) {
        return questBody(raid, R"("victory":"win","things":{},"player_ids":[],"raid":{"raidbosspass_id":")" + pass +
                                   R"(","damage":)" + std::to_string(damage) + "}");
    };
    EXPECT_EQ(send("PUT", "quest/out", report(100000000), laterDevice("forged")).errcode(), 1000001);
    // Both refusals must leave the entry and the pass usable, or the accepted report after them
    // would fail.
    EXPECT_EQ(send("PUT", "quest/out", report(most + 1), laterDevice("forged2")).errcode(), 1000001);
    Result real = send("PUT", "quest/out", report(most), laterDevice("real"));
    ASSERT_EQ(real.status, 200) << real.body;
    // The points are 150 plus one for each full 100 of damage. Whole-number division drops the
    // rest, so a damage of 12345 would give 150 + 123 = 273.
    EXPECT_EQ(getInt(member(member(real.json, "event"), "status"), "point"), 150 + most / 100);
}

namespace {
// Lists each unit as card id and rank, for example "1001:0 1002:1 ", in the order of the answer.
// Other members, such as the row ids, stay out of the comparison.
std::string drawnUnits(const Result& r) {
    std::string out;
    for (const auto& c : member(r.pd(), "playercards").get<JArray>())
        out += std::to_string(getInt(c, "card_id")) + ":" + std::to_string(getInt(c, "vigility_count")) + " ";
    return out;
}
}  // namespace

// The same lottery is drawn on two fresh servers, once after six extra accounts and profile visits
// and once after none. Equal units mean that those requests took nothing from the lottery's
// sequence of random numbers.
TEST_F(ServerTest, RequestsThatDoNotDrawLeaveTheLotteryWhereItWas) {
    // Two servers of one test seed; on the second, accounts are made and profiles visited before the draw.
    auto drawAfter = [&](int detours) {
        // The server has to let go of the database before its files are removed.
        m_server.reset();
        // SQLite's -wal and -shm files belong to the database and go with it. Removing a file that
        // does not exist is no error, so it does not matter which of them are there.
        for (const char* f : {"state.db", "state.db-wal", "state.db-shm"}) std::filesystem::remove(m_dir / f);
        startServer();
        // The drawing account is created first in both runs, so it is the same first account with
        // or without detours.
        signUp();
        for (int k = 0; k < detours; ++k) {
            Device other = Device::named("detour-" + std::to_string(k));
            signUp(other);
            get("player/profile", laterDevice("visit-" + std::to_string(k)));
        }
        Result r = post("gachashop", parse(R"({"gacha":{"id":"1","quantity":"5","options":{"reason":"gacha:1"}}})"),
                        laterDevice("draw"));
        EXPECT_EQ(r.status, 200) << r.body;
        return drawnUnits(r);
    };
    // The two calls may run in either order, which makes no difference because each begins with an
    // empty state.
    EXPECT_EQ(drawAfter(6), drawAfter(0));
}

// Two servers start from nothing and do the same single sign-up. With a fixed seed their invite
// codes could match; without one they have to differ.
TEST_F(ServerTest, WithoutATestSeedEveryStartDrawsFromASecretKey) {
    auto inviteCodeOfAFreshServer = [&] {
        m_server.reset();
        for (const char* f : {"state.db", "state.db-wal", "state.db-shm"}) std::filesystem::remove(m_dir / f);
        robolane_server::ServerOptions o = options();
        // Takes the seed out of the fixture's options, the only change from the server that the
        // other tests use.
        o.testSeed.reset();
        startServer(o);
        return getStr(member(signUp().pd(), "playeraccount"), "invitecode");
    };
    std::string first = inviteCodeOfAFreshServer();
    EXPECT_EQ(first.size(), 8u);
    // Both codes belong to the first account of an empty database, so the difference can only come
    // from the key drawn at the start.
    EXPECT_NE(inviteCodeOfAFreshServer(), first);
}

namespace {
// Looks up the limit through the card's rarity. A card without a match gives -1, which is below
// any rank, so the check on drawn units fails for it and does not pass unnoticed.
int64_t rankLimitOf(sqlite3* db, int64_t card) {
    auto rows = fixtureQuery(db)(
        "SELECT r.vigility_limit FROM cards c JOIN cardrarities r ON r.id = c.cardrarity_id WHERE c.id = ?1", {robolane_server::num(card)});
    return rows.empty() ? -1 : std::stoll(rows[0][0]);
}
}  // namespace

// Ranks can rise through a draw and through an exchange, and both must stop at the limit of the
// rarity. The exchange is repeated until it is refused, which also shows that the refusal costs
// nothing.
TEST_F(ServerTest, DrawnAndExchangedUnitsRankUpOnlyToTheirRaritysLimit) {
    useFixtureMaster();
    signUp();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(ROBOLANE_FIXTURE_DB, &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // Ten gold draws of lottery 3: no unit past its rarity's limit.
    Result draw = post("gachashop", parse(R"({"gacha":{"id":"3","quantity":"10","options":{"reason":"gacha:3"}}})"));
    ASSERT_EQ(draw.status, 200) << draw.body;
    // Goes through every unit in the answer, not just the ten drawn, because a draw can also raise
    // a unit already held.
    for (const auto& c : member(draw.pd(), "playercards").get<JArray>())
        EXPECT_LE(getInt(c, "vigility_count"), rankLimitOf(db, getInt(c, "card_id"))) << getInt(c, "card_id");

    // The medal exchange of card 1001, held at rank 0 (rarity 1, limit 1): ranked up, not copied.
    const int64_t limit = rankLimitOf(db, 1001);
    sqlite3_close(db);
    // The comparison at the end writes one digit 1 per copy, so it holds only while the limit is
    // 1.
    ASSERT_EQ(limit, 1);
    // Read after the draws, so that their price and their units are already in the figures that
    // the exchanges are measured against.
    Json before = get("account/login?load=all", laterDevice("before")).pd();
    // Collects the ranks of all copies of card 1001, one digit each: two copies at rank 0 give
    // "00". The length is therefore the number of copies as long as ranks stay below 10.
    auto copies = [](const Json& pd) {
        std::string ranks;
        for (const auto& c : member(pd, "playercards").get<JArray>())
            if (getInt(c, "card_id") == 1001) ranks += std::to_string(getInt(c, "vigility_count"));
        return ranks;
    };
    const std::string start = copies(before);
    ASSERT_FALSE(start.empty());
    // Each exchange ranks one held copy up; once every copy is at the limit the exchange is refused.
    int exchanged = 0;
    Result last;
    // One attempt more than there are copies. With "00" the first two exchanges succeed and the
    // third must be refused.
    for (int k = 0; k < static_cast<int>(start.size()) + 1; ++k) {
        last = post("rareshop", parse(R"({"rare":{"id":"5","quantity":"1"}})"), laterDevice("rare-" + std::to_string(k)));
        if (last.status != 200) break;
        ++exchanged;
        // The length stays the same, since an exchange raises a rank and adds no copy.
        EXPECT_EQ(copies(last.pd()).size(), start.size());
    }
    EXPECT_EQ(exchanged, static_cast<int>(start.size()));
    // If no attempt were refused, last would hold a success and this check would fail.
    EXPECT_EQ(last.errcode(), 1005001);
    Json after = get("account/login?load=all", laterDevice("after")).pd();
    EXPECT_EQ(copies(after), std::string(start.size(), '1'));
    // Each exchange that went through costs 100 of currency 3, so two of them take 200; the
    // refused one is not charged.
    EXPECT_EQ(currencyOf(after, 3), currencyOf(before, 3) - 100 * exchanged);
}

// Sends unrelated requests that each break one rule, and compares the holdings after each. The
// parties and the profile are part of the snapshot because two of the cases try to change exactly
// those.
TEST_F(ServerTest, OutOfWindowArticlesAndOtherForgedRequestsAreRefusedAndKeepNothing) {
    useFixtureMaster();
    Json pd = signUp().pd();
    std::string me = getStr(member(pd, "player"), "id");
    auto holdingsNow = [this](const std::string& tag) {
        Result r = get("account/login?load=playercurrencies,playeritems,playercards,playerpassiveskills,playerrunes,"
                       "playerstatus,playerdecks,playerprofile",
                       laterDevice(tag));
        return r.pd().serialize();
    };
    struct Case {
        const char* what;
        const char* method;
        const char* path;
        std::string body;
    };
    // The two articles lie on either side of their sale period. The comment is 31 characters long,
    // one more than the control below, which is accepted with 30.
    const std::vector<Case> forged = {
        {"an article whose sale ended", "POST", "rareshop", R"({"rare":{"id":"3","quantity":"1"}})"},
        {"an article not yet on sale", "POST", "rareshop", R"({"rare":{"id":"6","quantity":"1"}})"},
        {"a draw of one and a half", "POST", "gachashop", R"({"gacha":{"id":3,"quantity":1.5}})"},
        {"an empty first party", "PUT", "deck/organize",
         R"({"decks":[{"deck_no":"1","playercard_ids":{"1":"","2":"","3":"","4":"","5":""}}]})"},
        {"a greeting to oneself", "POST", "message", R"({"to_player_id":")" + me + R"(","summary":"やあ"})"},
        {"a 31-character comment", "PUT", "player/update_profile", R"({"profile":")" + std::string(31, 'a') + R"("})"},
        {"a customisation naming no unit", "PUT", "card/evolve", R"({"card_id":1002})"},
    };
    const std::string before = holdingsNow("before");
    int n = 0;
    for (const Case& c : forged) {
        Result r = send(c.method, c.path, c.body, laterDevice("forged-" + std::to_string(n++)));
        // Only success is ruled out, since the cases fail for different reasons and the codes are
        // not the subject here.
        EXPECT_NE(r.status, 200) << c.what << ": " << r.body;
        EXPECT_EQ(holdingsNow("after-" + std::to_string(n)), before) << c.what;
    }
    // Controls.
    EXPECT_EQ(send("POST", "rareshop", R"({"rare":{"id":"1","quantity":"5"}})", laterDevice("article")).status, 200);
    EXPECT_EQ(send("PUT", "player/update_profile", R"({"profile":")" + std::string(30, 'a') + R"("})",
                   laterDevice("profile"))
                  .status,
              200);
}

// The account holds the same card twice, so the request has to say which copy is meant. The copy
// that is not at its maximum level is refused first, then the other one is changed.
TEST_F(ServerTest, ACustomisationChangesTheNamedUnitAndLeavesNoEmptyStack) {
    useFixtureMaster();
    Json pd = signUp().pd();
    // Two copies of card 1001: the growth unit at its maximum level and a level-1 one.
    std::string top, low;
    // The choice in brackets picks the variable that is assigned: a copy of level 20 or more goes
    // to top, a lower one to low.
    for (const auto& c : member(pd, "playercards").get<JArray>())
        if (getInt(c, "card_id") == 1001) (getInt(c, "level") >= 20 ? top : low) = getStr(c, "id");
    ASSERT_FALSE(top.empty());
    ASSERT_FALSE(low.empty());
    // Sent before the valid request, while the custom parts are still there, so the refusal is not
    // caused by missing parts.
    EXPECT_EQ(put("card/evolve", parse(R"({"card_id":1002,"playercard_id":")" + low + "\"}")).errcode(), 1005001);
    Result r = put("card/evolve", parse(R"({"card_id":1002,"playercard_id":")" + top + "\"}"), laterDevice("evolve"));
    ASSERT_EQ(r.status, 200) << r.body;
    for (const auto& c : member(r.pd(), "playercards").get<JArray>()) {
        // The unit keeps its own id and only its card_id moves from 1001 to 1002, which is why it
        // can be found again by the id noted earlier.
        if (getStr(c, "id") == top) EXPECT_EQ(getInt(c, "card_id"), 1002);
        if (getStr(c, "id") == low) EXPECT_EQ(getInt(c, "card_id"), 1001);
    }
    // The custom parts were spent to nothing: no stack of them is left, in the answer or the holdings.
    for (const Json& items : {member(r.pd(), "playeritems"),
                              member(get("account/login?load=all", laterDevice("login")).pd(), "playeritems")})
        for (const auto& i : items.get<JArray>()) EXPECT_GT(getInt(i, "quantity"), 0) << getInt(i, "item_id");
}

// Two clocks are followed by moving the server's time: the player's own core fills by elapsed
// hours, while another player's core opens again when the date changes in Japan.
TEST_F(ServerTest, TheOwnPowerCoreChargesOverThreeHoursAndAnotherOnceAJapanDay) {
    const int64_t t0 = 1798340400;  // 2026-12-27 12:00 in Japan
    ASSERT_EQ(control("{\"time\":" + std::to_string(t0) + "}").status, 200);
    Device a = Device::named("device-a"), b = Device::named("device-b");
    std::string idA = getStr(member(signUp(a).pd(), "player"), "id");
    std::string idB = getStr(member(signUp(b).pd(), "player"), "id");
    // Sets the server's time and then collects as d. The device is passed by value, so the new
    // digest stays inside the call; time and owner together make it different for each request.
    auto collect = [&](int64_t at, Device d, const std::string& owner) {
        control("{\"time\":" + std::to_string(at) + "}");
        d.hash = robolane_server::sha1Hex("core-" + std::to_string(at) + owner);
        return put("stope/update", parse(R"({"player_id":")" + owner + R"("})"), d);
    };
    // Never collected: full (600 gold at base level 1, 10 material, one energy cube).
    Result full = collect(t0, a, idA);
    ASSERT_EQ(full.status, 200) << full.body;
    EXPECT_EQ(getInt(member(member(full.json, "balance"), "Currency"), "2"), 600);
    EXPECT_EQ(getInt(member(member(full.json, "balance"), "Item"), "1004001"), 1);
    // The minutes count from the collection at t0, and 59 of them are short of the first hour.
    EXPECT_EQ(collect(t0 + 59 * 60, a, idA).errcode(), 1011001);  // level 0
    // 61 minutes after t0. The refused attempt two minutes earlier must not restart the charging,
    // or this one would be refused as well.
    Result one = collect(t0 + 3660, a, idA);                      // level 1 of 3
    ASSERT_EQ(one.status, 200) << one.body;
    // One level of three yields a third of the full 600 gold, and no energy cube.
    EXPECT_EQ(getInt(member(member(one.json, "balance"), "Currency"), "2"), 200);
    EXPECT_EQ(getInt(member(member(one.json, "balance"), "Item"), "1004001"), 0);
    // Four hours have passed since the last collection, and the charge stops at the full level
    // that three hours give.
    Result three = collect(t0 + 3660 + 4 * 3600, a, idA);  // full again after three hours
    EXPECT_EQ(getInt(member(member(three.json, "balance"), "Item"), "1004001"), 1);

    // Another player's core: once a Japan day (23:50 and 00:10 in Japan are two days).
    const int64_t lateEvening = t0 + 11 * 3600 + 50 * 60;
    ASSERT_EQ(collect(lateEvening, a, idB).status, 200);
    EXPECT_EQ(collect(lateEvening + 5 * 60, a, idB).errcode(), 1011001);
    // Only 20 minutes after the first collection, but at 00:10 of the next day. A rule of 24 hours
    // between collections would refuse it.
    ASSERT_EQ(collect(lateEvening + 20 * 60, a, idB).status, 200);
    // 22 hours after the previous collection it is 22:10 of the same day, so the core is still
    // closed.
    EXPECT_EQ(collect(lateEvening + 20 * 60 + 22 * 3600, a, idB).errcode(), 1011001);
}

// Eight new accounts enter the same code and every one of them is answered with 200, but the owner
// receives a present for only five.
TEST_F(ServerTest, AnInviteCodeRewardsItsOwnerForABoundedNumberOfAccounts) {
    useFixtureMaster();
    ASSERT_EQ(control(R"({"time":1798340400})").status, 200);
    Device owner = Device::named("device-owner");
    std::string code = getStr(member(signUp(owner).pd(), "playeraccount"), "invitecode");
    // Counts the owner's presents under a new digest for each call. One page of 200 has room for
    // all of them here, so the count is not cut off by the paging.
    auto presents = [&](const std::string& tag) {
        Device d = owner;
        d.hash = robolane_server::sha1Hex(tag);
        return member(member(get("present?page=1&per=200", d).json, "data"), "playerpresents").get<JArray>().size();
    };
    const size_t start = presents("start");
    for (int k = 0; k < 8; ++k) {
        Device d = Device::named("throwaway-" + std::to_string(k));
        signUp(d);
        d.hash = robolane_server::sha1Hex("code");
        Result r = post("invitecode/create", parse(R"({"invitecode":")" + code + "\"}"), d);
        ASSERT_EQ(r.status, 200) << r.body;
    }
    // Measured against the count at the start, since the owner may hold presents that have nothing
    // to do with the code.
    EXPECT_EQ(presents("end"), start + 5);
}

// The entry text is kept and sent twice, before and after the report. It is accepted the first
// time, so the refusal at the end is due to the pass being spent.
TEST_F(ServerTest, ARaidBossPassIsUsedUpByItsReport) {
    useFixtureMaster();
    signUp();
    Result bosses = get("raid/raidbosses");
    const std::string pass =
        getStr(member(member(member(bosses.json, "raid").get<JArray>()[0], "raidbosspass"), "_id"), "$oid");
    const char* raid = R"("questcategory_id":6,"category_type":"Event","category_id":2,"quest_level":1,"questgrade_level":1)";
    const std::string enter = questBody(raid, R"("raidbosspass_id":")" + pass + "\"");
    ASSERT_EQ(post("quest/enter", parse(enter)).status, 200);
    ASSERT_EQ(send("PUT", "quest/out",
                   questBody(raid, R"("victory":"win","things":{},"player_ids":[],"raid":{"raidbosspass_id":")" + pass +
                                       R"(","damage":500})"),
                   laterDevice("out"))
                  .status,
              200);
    EXPECT_EQ(send("POST", "quest/enter", enter, laterDevice("again")).errcode(), 1026002);
}

// Uses a state folder that does not exist yet, so the rights checked are the ones the server sets
// when it creates the folder and the files.
TEST_F(ServerTest, TheStateFolderAndFilesAreTheOwnersAlone) {
    m_server.reset();
    robolane_server::ServerOptions o = options();
    o.dbPath = (m_dir / "fresh-state" / "state.db").string();
    startServer(o);
    // Writes to the database while the server keeps it open. SQLite normally removes the -wal and
    // -shm files when the last connection closes, so they are looked at before any shutdown.
    signUp();
    namespace fs = std::filesystem;
    // Masking with all leaves just the read, write and search rights of owner, group and others.
    // The owner needs the search right on the folder, whereas the files below get read and write
    // only.
    EXPECT_EQ(fs::status(m_dir / "fresh-state").permissions() & fs::perms::all, fs::perms::owner_all);
    for (const char* f : {"state.db", "state.db-wal", "state.db-shm"}) {
        fs::path p = m_dir / "fresh-state" / f;
        ASSERT_TRUE(fs::exists(p)) << f;
        EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write) << f;
    }
}
