// The one reading rule of answers: a table of answers and what the rule says
// of each, the same rule over the lists read while the text is read, and the
// stores that are replaced only from a list.
#include <functional>
#include <string>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "Data/AnswerRule.h"
#include "Data/CurrencyManager.h"
#include "Data/ForceChipManager.h"
#include "Data/ItemManager.h"
#include "Data/Player.h"
#include "Data/PlayerdataRows.h"
#include "Data/QuestRescueUserManager.h"
#include "Data/SQLiteManager.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Data/WeaponManager.h"
#include "Data/WeaponTemplateManager.h"
#include "PlayerTestSupport.h"
#include "Platform/Utilities.h"

using player_test::json;
using player_test::PlayerTest;

namespace {

// Builds an answer whose only member is the currency list. The rows go in as raw text, so a caller
// can pass a bare 7 to get a row that is no object, or an empty text to get an empty list, which
// the rule tells apart from a list that is absent.
std::string withCurrencies(const std::string& rows) {
    return R"({"playerdata":{"playercurrencies":[)" + rows + "]}}";
}

// One wrong member is enough to refuse a whole answer, so the expected result is a single yes or
// no per answer and not a filtered list.
TEST_F(PlayerTest, TheReadingRuleTakesWellTypedAnswersAndRefusesTheRestWhole) {
    struct Case {
        const char* name;
        std::string answer;
        bool accepted;
    };
    // Neighbouring rows mark where a limit sits: a quantity of 2147483647 passes and 2147483648 is
    // refused, and two units pass under a card_count_limit of 2 but not under 1. The limit does
    // not cover all numbers, since a total_point of 5000000000 passes. An absent list passes while
    // a null one is refused, so a member that is sent must have its type.
    const Case cases[] = {
        {"a currency row", withCurrencies(R"({"id":"16","currency_id":2,"quantity":10000})"), true},
        {"the largest count", withCurrencies(R"({"id":"16","currency_id":2,"quantity":2147483647})"), true},
        {"a negative quantity", withCurrencies(R"({"id":"16","currency_id":2,"quantity":-10})"), false},
        {"2^31", withCurrencies(R"({"id":"16","currency_id":2,"quantity":2147483648})"), false},
        {"1e300", withCurrencies(R"({"id":"16","currency_id":2,"quantity":1e300})"), false},
        {"a number as text", withCurrencies(R"({"id":"16","currency_id":2,"quantity":"10"})"), false},
        {"a numeric key", withCurrencies(R"({"id":16,"currency_id":2,"quantity":10})"), false},
        {"no key", withCurrencies(R"({"currency_id":2,"quantity":10})"), false},
        {"a row that is no object", withCurrencies(R"(7)"), false},
        {"a list that is null", R"({"playerdata":{"playercurrencies":null}})", false},
        {"a list that is an object", R"({"playerdata":{"playeritems":{}}})", false},
        {"a list absent", R"({"playerdata":{"player":{"id":"1"}}})", true},
        {"a record that is a list", R"({"playerdata":{"playerstatus":[]}})", false},
        {"a negative level", R"({"playerdata":{"playerstatus":{"level":-1002}}})", false},
        {"negative action points", R"({"playerdata":{"playerstatus":{"action_point":-1014}}})", false},
        {"playerdata that is a list", R"({"playerdata":[]})", false},
        {"an error sent with 200", R"({"errcode":1000001,"errmsg":"x"})", false},
        {"a draw of 2^31 copies", R"({"balance":{"Card":{"1011":2147483648}}})", false},
        {"more units than the limit sent",
         R"({"playerdata":{"playerstatus":{"card_count_limit":1},"playercards":[{"id":"1"},{"id":"2"}]}})", false},
        {"as many units as the limit",
         R"({"playerdata":{"playerstatus":{"card_count_limit":2},"playercards":[{"id":"1"},{"id":"2"}]}})", true},
        {"an other player's key of the wrong type", R"({"othersdata":{"players":[{"id":5}]}})", false},
        {"a present of a negative count", R"({"data":{"playerpresents":[{"id":"5","quantity":-1005}]}})", false},
        // What the screens read at the top of their answers.
        {"raid points", R"({"info":{"event_id":1,"point":120,"total_point":5000000000}})", true},
        {"negative raid points", R"({"info":{"point":-5}})", false},
        {"raid information that is a list", R"({"info":[]})", false},
        {"a raid pass list", R"({"raid":[{"raidbosspass":{"event_id":1},"raidboss":{}}],"server_ts":1.7e9})", true},
        {"a raid pass that is a text", R"({"raid":[{"raidbosspass":"x"}]})", false},
        {"a raid list that is null", R"({"raid":null})", false},
        {"a server clock that is a text", R"({"server_ts":"now"})", false},
        {"cleared stages", R"({"cleared_stages":[{"questcategory_id":1,"quest_level":2,"cleared_count":3}]})", true},
        {"a cleared count as text", R"({"cleared_stages":[{"cleared_count":"3"}]})", false},
        {"a friend gauge", R"({"playerfriendgauge":{"friendgauge_point":40}})", true},
        {"a negative friend gauge", R"({"playerfriendgauge":{"friendgauge_point":-40}})", false},
        {"spending under data", R"({"data":{"playerpaymentage_limit":{"amount":600}}})", true},
        {"negative spending under data", R"({"data":{"playerpaymentage_limit":{"amount":-600}}})", false},
    };
    // EXPECT instead of ASSERT lets the loop go on after a mismatch, so one run names each row of
    // the table that disagrees.
    for (const Case& c : cases) EXPECT_EQ(AnswerRule::accept(json(c.answer)), c.accepted) << c.name;
    // The second argument names, by dotted path, lists the answer must contain. Without it an
    // absent list is accepted, as in the table above; with it both an empty answer and an empty
    // playerdata are refused.
    EXPECT_FALSE(AnswerRule::accept(json("{}"), {"playerdata.playercurrencies"}));
    EXPECT_FALSE(AnswerRule::accept(json(R"({"playerdata":{}})"), {"playerdata.playercurrencies"}));
    // Being required means being present, not being filled: a list of no rows satisfies it.
    EXPECT_TRUE(AnswerRule::accept(json(withCurrencies("")), {"playerdata.playercurrencies"}));
    // A refusal whose holdings are read: its code may be any number, its holdings hold to the rule.
    const std::string coins = R"("playerdata":{"playercurrencies":[{"id":"1","currency_id":1,"quantity":0}]})";
    // The table above refuses an errcode through accept, so an answer that is a refusal and still
    // carries holdings goes through acceptRefusal. The holdings here have a quantity of 0, the
    // lowest count that passes.
    EXPECT_TRUE(AnswerRule::acceptRefusal(json(R"({"errcode":1003002,)" + coins + "}")));
    // The code has to be a JSON number; the same digits sent as text refuse the answer although
    // its holdings are well formed.
    EXPECT_FALSE(AnswerRule::acceptRefusal(json(R"({"errcode":"1003002",)" + coins + "}")));
    // An answer with no errcode is no refusal, so this entry point turns it down even though
    // accept takes the very same text.
    EXPECT_FALSE(AnswerRule::acceptRefusal(json(withCurrencies(""))));
    // A valid code does not excuse the holdings: the quantity of -3 refuses the answer just as it
    // would in accept.
    EXPECT_FALSE(AnswerRule::acceptRefusal(
        json(R"({"errcode":1003002,"playerdata":{"playercurrencies":[{"id":"1","currency_id":1,"quantity":-3}]}})")));
}

// The rows of a list far above its bound are refused however the answer
// says its limit is.
TEST_F(PlayerTest, AListAboveItsBoundIsRefusedWhateverLimitTheAnswerSends) {
    // Each row holds only a text id, which is a complete enough row to pass in the table above.
    // The number of rows is therefore the one thing left to refuse.
    std::string rows;
    // The comma goes before each row but the first; one in front of row 0 would make the text
    // invalid JSON, and the test would no longer be about the count.
    for (int i = 0; i < 6000; ++i) rows += (i ? "," : "") + std::string(R"({"id":")") + std::to_string(i) + "\"}";
    // The limit sent is 2147483647, far above the 6000 rows, so a check against the sent limit
    // alone would let the list through.
    EXPECT_FALSE(AnswerRule::accept(json(R"({"playerdata":{"playerstatus":{"card_count_limit":2147483647},"playercards":[)" +
                                         rows + "]}}")));
}

// The lists read while the text is read hold to the same rule as the tree.
TEST_F(PlayerTest, TheListsReadWithTheTextHoldToTheSameRule) {
    // Also stands in front of each broken row below, so a list that starts well must still be
    // refused for a later row.
    const std::string good = R"({"id":"1","card_id":1001,"level":3})";
    const struct {
        const char* name;
        std::string row;
    } broken[] = {{"a numeric key", R"({"id":1,"card_id":1001})"},
                  {"no key", R"({"card_id":1001})"},
                  {"a negative level", R"({"id":"2","level":-1})"},
                  {"a level of 1e300", R"({"id":"2","level":1e300})"},
                  {"a number as text", R"({"id":"2","card_id":"1001"})"},
                  {"null", R"({"id":"2","lock":null})"},
                  {"no object", R"("u2")"}};
    // Judges one text along both paths and returns the verdict of the list path. The first parse
    // uses the routes of PlayerdataRows, the second builds a plain tree of the whole answer.
    auto accepted = [](const std::string& cards) {
        std::string text = R"({"playerdata":{"player":{"id":"1"},"playercards":[)" + cards + "]}}";
        picojson::value tree;
        PlayerdataRows lists;
        EXPECT_TRUE(Utilities::readIntoJSON(text, tree, lists.routes(), PlayerdataRows::kListCount));
        // Shows that the unit list did reach the list reader. Without this the two verdicts could
        // agree while the path under test was not taken.
        EXPECT_TRUE(lists.units.found());
        // The empty second argument requires no list; the third hands over the rows read beside
        // the tree, so that they are judged together with it.
        bool fast = AnswerRule::accept(tree, {}, &lists);
        bool slow = AnswerRule::accept(json(text));
        // Comparing here, apart from the caller's own expectation, reports any text on which the
        // two paths differ and prints its rows.
        EXPECT_EQ(fast, slow) << cards;
        return fast;
    };
    EXPECT_TRUE(accepted(good));
    for (const auto& b : broken) EXPECT_FALSE(accepted(good + "," + b.row)) << b.name;
}

// A value at its limit is kept, one above it is held at the limit, and a
// negative one refuses the answer: the store keeps what it held. Limits: the
// rarity's rank limit (3 for card 5001), the unit's maximum level (40 + 5 per
// rank), the top of the player level table and the experience reaching it,
// a weapon's level limit (10 for weapon 7001), a chip's power limit (the
// "power_max" it comes with), and for item stacks the largest count.
TEST_F(PlayerTest, ValuesAboveTheirLimitsAreHeldThereAndNegativesRefuseTheAnswer) {
    // The test writes to the master database file through its own connection, beside the one the
    // managers use, so the rows must be in place before a manager reads them.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(player_test::masterDbPath().c_str(), &db), SQLITE_OK);
    // exp_sum is the running total of exp: 0, then 0 + 50 = 50, then 50 + 100 = 150. The top level
    // is thus 3 and the experience held for it 150.
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO levels (id, level, exp, exp_sum) VALUES (1, 1, 0, 0), (2, 2, 50, 50),"
                               " (3, 3, 100, 150);"
                               "INSERT INTO passiveskills (id, name, level_limit) VALUES (7001, 'W', 10)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Comes after the insert, because the level limit of weapon 7001 is known only once its
    // template has been loaded from the table.
    ASSERT_TRUE(WeaponTemplateManager::sharedInstance()->initWithDB());
    // The builders fix the key and the card, so the text applied first and the one under test
    // speak of the same unit. The same holds for the item, weapon and chip builders.
    const auto unit = [](const std::string& members) {
        return R"({"playerdata":{"playercards":[{"id":"u","card_id":5001,)" + members + "}]}}";
    };
    const auto status = [](const std::string& members) {
        return R"({"playerdata":{"playerstatus":{)" + members + "}}}";
    };
    const auto item = [](const std::string& quantity) {
        return R"({"playerdata":{"playeritems":[{"id":"i","item_id":1003001,"quantity":)" + quantity + "}]}}";
    };
    // The readers look the object up again at each call instead of keeping a pointer, because
    // applying an answer in between may replace the object. The table below refers to these
    // variables without copying them, so they have to outlive it.
    const std::function<int()> rank = [] { return UnitManager::sharedInstance()->getUnitData("u")->getVigilityCount(); };
    const std::function<int()> level = [] { return UnitManager::sharedInstance()->getUnitData("u")->getLevel(); };
    const std::function<int()> playerLevel = [] { return Player::sharedInstance()->getLevel(); };
    const std::function<int()> playerExp = [] { return Player::sharedInstance()->getExp(); };
    const std::function<int()> quantity = [] { return ItemManager::sharedInstance()->getQuantity(1003001); };
    const auto weapon = [](const std::string& level) {
        return R"({"playerdata":{"playerpassiveskills":[{"id":"w","passiveskill_id":7001,"level":)" + level + "}]}}";
    };
    const auto chip = [](const std::string& power) {
        return R"({"playerdata":{"playerrunes":[{"id":"c","rune_id":3001,"power_max":1000,"power":)" + power + "}]}}";
    };
    const std::function<int()> weaponLevel = [] { return WeaponManager::sharedInstance()->getWeapon("w")->getLevel(); };
    const std::function<int()> power = [] { return ForceChipManager::sharedInstance()->getForceChip("c")->getPower(); };
    // Too large a value ends in one of two ways. A level of 46 at rank 1 passes the reading rule
    // and is then held by the store at 40 + 5 * 1 = 45. An item count of 2147483648 is stopped by
    // the rule itself, so it is expected as a refusal and the earlier 5 stays.
    const struct {
        const char* name;
        std::string before, answer;
        const std::function<int()>& read;
        int held;  // -1: refused, the value of `before` stays
    } cases[] = {
        {"a rank at the limit", unit(R"("level":1,"vigility_count":1)"), unit(R"("level":1,"vigility_count":3)"), rank, 3},
        {"a rank above the limit", unit(R"("level":1,"vigility_count":1)"), unit(R"("level":1,"vigility_count":4)"), rank,
         3},
        {"a negative rank", unit(R"("level":1,"vigility_count":1)"), unit(R"("level":1,"vigility_count":-1)"), rank, -1},
        {"a level at the maximum", unit(R"("level":2,"vigility_count":1)"), unit(R"("level":45,"vigility_count":1)"),
         level, 45},
        {"a level above the maximum", unit(R"("level":2,"vigility_count":1)"), unit(R"("level":46,"vigility_count":1)"),
         level, 45},
        {"a negative level", unit(R"("level":2,"vigility_count":1)"), unit(R"("level":-1002,"vigility_count":1)"), level,
         -1},
        {"the top player level", status(R"("level":2)"), status(R"("level":3)"), playerLevel, 3},
        {"a player level above the top", status(R"("level":2)"), status(R"("level":4)"), playerLevel, 3},
        {"a negative player level", status(R"("level":2)"), status(R"("level":-1)"), playerLevel, -1},
        {"the experience of the top level", status(R"("level":2,"exp":60)"), status(R"("level":3,"exp":150)"),
         playerExp, 150},
        {"experience above the top level", status(R"("level":2,"exp":60)"), status(R"("level":3,"exp":151)"),
         playerExp, 150},
        {"negative experience", status(R"("level":2,"exp":60)"), status(R"("level":2,"exp":-5)"), playerExp, -1},
        {"the largest item count", item("5"), item("2147483647"), quantity, 2147483647},
        {"an item count above it", item("5"), item("2147483648"), quantity, -1},
        {"a negative item count", item("5"), item("-1005"), quantity, -1},
        {"a weapon at its level limit", weapon("2"), weapon("10"), weaponLevel, 10},
        {"a weapon above its level limit", weapon("2"), weapon("11"), weaponLevel, 10},
        {"a negative weapon level", weapon("2"), weapon("-3"), weaponLevel, -1},
        {"a chip at its power limit", chip("100"), chip("1000"), power, 1000},
        {"a chip above its power limit", chip("100"), chip("1001"), power, 1000},
        {"a negative chip power", chip("100"), chip("-1"), power, -1},
    };
    // Follows the order in which an answer must be handled: the rule first, the stores after. A
    // refused answer returns before any store is called, which is why the old values survive it.
    const auto apply = [](const std::string& text) {
        picojson::value answer = json(text);
        if (!AnswerRule::accept(answer)) return false;
        // A reference into the local answer, valid only until the lambda returns; the stores read
        // from it within that time.
        const picojson::value& playerdata = answer.get("playerdata");
        // Each list is passed on only when the answer has it, so a case about a chip does not
        // touch the units, items or weapons left by earlier cases.
        if (playerdata.contains("playercards")) UnitManager::sharedInstance()->setUnitDataWithJson(playerdata.get("playercards"));
        if (playerdata.contains("playeritems")) ItemManager::sharedInstance()->initWithJson(playerdata.get("playeritems"));
        if (playerdata.contains("playerpassiveskills"))
            WeaponManager::sharedInstance()->initWithJsonValue(playerdata.get("playerpassiveskills"));
        if (playerdata.contains("playerrunes"))
            ForceChipManager::sharedInstance()->initWithJsonValue(playerdata.get("playerrunes"));
        // Called for each accepted answer, with the whole playerdata and not one list; the status
        // cases reach the player only through this call.
        Player::sharedInstance()->initWithJson(playerdata);
        return true;
    };
    for (const auto& c : cases) {
        // An ASSERT, because a starting value that was not accepted would leave the reading from
        // the case before, and the comparison below would mean nothing.
        ASSERT_TRUE(apply(c.before)) << c.name;
        const int before = c.read();
        // A held value of 0 or more says that the answer is accepted, even where the number is cut
        // down to its limit; only -1 stands for a refusal.
        EXPECT_EQ(apply(c.answer), c.held >= 0) << c.name;
        // A rank of 4 must read 3 afterwards, the held value. A rank of -1 must read 1, the value
        // taken from the store just before.
        EXPECT_EQ(c.read(), c.held >= 0 ? c.held : before) << c.name;
    }
    // Removes what this test inserted, as the next test inserts levels with the same ids 1 to 3.
    // The templates are then loaded again, so that they follow the table without weapon 7001.
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM levels; DELETE FROM passiveskills", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    WeaponTemplateManager::sharedInstance()->initWithDB();
}

// The status holds the level and the experience at the level table's top
// row, read once for both.
TEST_F(PlayerTest, TheStatusReadsTheLevelTableOnce) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(player_test::masterDbPath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO levels (id, level, exp, exp_sum) VALUES (1, 1, 0, 0), (2, 2, 50, 50),"
                               " (3, 3, 100, 150);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    SQLiteManager* master = SQLiteManager::sharedInstance();
    // The counter runs on across calls, so only the difference around the one call below says
    // anything.
    const unsigned long before = master->statementCount();
    // Both values lie above the top row, so both limits are needed: 9 becomes 3 and 999 becomes
    // 150. A separate query for each would raise the count by 2 instead of 1.
    Player::sharedInstance()->setStatusWithJson(json(R"({"level":9,"exp":999})"));
    EXPECT_EQ(master->statementCount() - before, 1u);
    EXPECT_EQ(Player::sharedInstance()->getLevel(), 3);
    EXPECT_EQ(Player::sharedInstance()->getExp(), 150);
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM levels", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Stores replaced from a list keep what they hold when the value is none.
TEST_F(PlayerTest, StoresAreReplacedOnlyFromAList) {
    CurrencyManager* currencies = CurrencyManager::sharedInstance();
    // A real list goes in first; keeping the content can only be seen when there is content to
    // lose.
    ASSERT_TRUE(currencies->initWithJsonValue(json(R"([{"id":"17","currency_id":2,"quantity":10000}])")));
    // One value of each other kind: null, object, number and text. The 10000 must still be there
    // after each, so one bad value cannot hide behind the next.
    for (const char* value : {"null", "{}", "5", "\"x\""}) {
        EXPECT_FALSE(currencies->initWithJsonValue(json(value))) << value;
        EXPECT_EQ(currencies->getGoldQuantity(), 10000) << value;
    }
}

// The candidates of a quest entry are joined by index: 100,000 other players
// are read in one pass and at most the bound is offered, friends first.
TEST_F(PlayerTest, RescueCandidatesAreJoinedByIndexAndBounded) {
    // Four lists describe the same people. Account and status carry the player's id, and the
    // status names the unit by playercard_id, so a name is one step away and a unit level two.
    // Searching a list for each player would cost about 100,000 * 100,000 comparisons.
    picojson::array players, accounts, statuses, cards;
    const int count = 100000;
    for (int i = 0; i < count; ++i) {
        std::string id = std::to_string(i);
        players.push_back(json(R"({"id":")" + id + "\"}"));
        accounts.push_back(json(R"({"player_id":")" + id + R"(","name":"n)" + id + "\"}"));
        statuses.push_back(json(R"({"player_id":")" + id + R"(","playercard_id":"c)" + id + "\"}"));
        // The level follows from the id, which shows whether the right unit was joined: player 1
        // gets 1 + 1 % 50 = 2, the level expected below.
        cards.push_back(json(R"({"id":"c)" + id + R"(","card_id":1001,"level":)" + std::to_string(1 + i % 50) + "}"));
    }
    picojson::object others;
    others["players"] = picojson::value(players);
    others["playeraccounts"] = picojson::value(accounts);
    others["playerstatuses"] = picojson::value(statuses);
    others["playercards"] = picojson::value(cards);
    QuestRescueUserManager* rescue = QuestRescueUserManager::sharedInstance();
    // The friends are given as 1 and then 0, the reverse of the player list, so the result shows
    // that friends keep the order of the friend list.
    ASSERT_TRUE(rescue->initWithJsonValue(json(R"([{"to_player_id":"1"},{"to_player_id":"0"}])"),
                                          picojson::value(others)));
    engine::Array* users = rescue->getQuestRescueUsers();
    ASSERT_NE(users, nullptr);
    // An ASSERT, since the casts and indexes below rely on a list of exactly this length.
    ASSERT_EQ(users->count(), QuestRescueUserManager::kCandidateBound);
    auto* first = static_cast<QuestRescueUser*>(users->objectAtIndex(0));
    auto* second = static_cast<QuestRescueUser*>(users->objectAtIndex(1));
    auto* last = static_cast<QuestRescueUser*>(users->objectAtIndex(users->count() - 1));
    EXPECT_EQ(first->getPlayerId(), "1");
    EXPECT_TRUE(first->getIsFriend());
    EXPECT_EQ(first->getName(), "n1");
    EXPECT_EQ(first->getCardLevel(), 2);
    EXPECT_EQ(second->getPlayerId(), "0");
    // The two friends fill places 0 and 1, and the others follow from id 2 in the order of the
    // player list. Place k therefore holds id k from there on, and the last place holds the bound
    // less one.
    EXPECT_EQ(last->getPlayerId(), std::to_string(QuestRescueUserManager::kCandidateBound - 1));
    EXPECT_FALSE(last->getIsFriend());
}

}  // namespace
