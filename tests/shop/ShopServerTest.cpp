// The local game server's side of the lotteries and the coin shop, against
// the fixture master database: draws priced by their options and answered
// again from their first result, signed receipts credited once within the
// month's limit of the age band, the birthday given once.
#include <gtest/gtest.h>

#include "engine/host/TestStore.h"
#include "server/ServerFixture.h"

namespace {

using namespace server_test;
using robolane_server::getInt;
using robolane_server::getStr;
using robolane_server::member;

// SetUp gives this key to the server and receipt() signs with it by default. A receipt signed with
// any other string is refused with 1030001.
constexpr const char* kKey = "test-store-key-of-this-test";
// 2026-12-26 12:00:00 in Japan.
constexpr int64_t kNow = 1798254000;

// Returns the quantity of the first entry whose currency_id matches. The -1 for a missing entry
// keeps it apart from a balance of 0.
int64_t currencyOf(const Json& pd, int type) {
    for (const auto& c : member(pd, "playercurrencies").get<JArray>())
        if (getInt(c, "currency_id") == type) return getInt(c, "quantity");
    return -1;
}

class ShopServerTest : public ServerTest {
protected:
    // Restarts the server on the fixture database with the store key, then signs up a player. The
    // clock is set before the sign-up, because open lotteries, the spending month and the ages all
    // depend on it.
    void SetUp() override {
        ServerTest::SetUp();
        m_server.reset();
        robolane_server::ServerOptions o = options();
        o.masterPath = ROBOLANE_FIXTURE_DB;
        o.storeKey = kKey;
        startServer(o);
        control("{\"time\":" + std::to_string(kNow) + "}");
        Result login = signUp();
        playerId = getStr(member(login.pd(), "player"), "id");
        // The balance after sign-up is kept as a base, so the tests compare gains such as coins +
        // 26 rather than fixed totals.
        coins = currencyOf(login.pd(), 1);
    }
    // The digest string, hashed with SHA-1, identifies the request: the same string makes a
    // repeat, a new one makes a separate draw.
    Result draw(const std::string& body, const std::string& digest) {
        Device d;
        d.hash = robolane_server::sha1Hex(digest);
        return send("POST", "gachashop", body, d);
    }
    Result pay(const std::string& receipt, const std::string& digest) {
        Device d;
        d.hash = robolane_server::sha1Hex(digest);
        return post("payment", Json(JObject{{"provider_id", Json(2.0)}, {"receipt", Json(receipt)}}), d);
    }
    // An empty player stands for the signed-up one. A default argument cannot name the member
    // playerId, so the choice is made in the body.
    std::string receipt(const std::string& order, const std::string& product, const std::string& key = kKey,
                        const std::string& player = std::string()) {
        return engine::host::TestStore::makeReceipt(key, order, product, player.empty() ? playerId : player, 0);
    }
    std::string playerId;
    int64_t coins = 0;
};

TEST_F(ShopServerTest, ADrawSentAgainWithTheSameDigestIsAnsweredFromItsFirstResult) {
    const std::string body = R"({"gacha":{"id":"3","quantity":"1","options":{"reason":"gacha:3"}}})";
    Result first = draw(body, "one");
    ASSERT_EQ(first.status, 200) << first.body;
    // Read after the first draw has been charged, so the draw with digest "two" must leave exactly
    // 1000 less than this.
    int64_t gold = currencyOf(first.pd(), 2);
    Result again = draw(body, "one");
    ASSERT_EQ(again.status, 200);
    // The whole body is compared, so the repeat must return the same drawn cards and the same
    // balances, not merely succeed.
    EXPECT_EQ(again.body, first.body);
    // A new request (another digest) is a new draw, charged again.
    Result second = draw(body, "two");
    ASSERT_EQ(second.status, 200) << second.body;
    EXPECT_EQ(currencyOf(second.pd(), 2), gold - 1000);
}

TEST_F(ShopServerTest, DrawsArePricedByTheLotterysOptionsAndOnlyWhileItIsOpen) {
    struct Case { const char* body; int status; int64_t errcode; };
    const Case cases[] = {
        {R"({"gacha":{"id":"3","quantity":"2","options":{}}})", 400, 1006001},   // no option for two draws
        {R"({"gacha":{"id":"5","quantity":"1","options":{}}})", 400, 1006001},   // closed last year
        {R"({"gacha":{"id":"6","quantity":"1","options":{}}})", 400, 1006001},   // opens next year
        {R"({"gacha":{"id":"8","quantity":"10","options":{}}})", 400, 1002001},  // 50 coins, none held
        {R"({"gacha":{"id":"x","quantity":"1"}})", 400, 1000001},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own digest (case0, case1 and so on), so none can be answered from the
        // result of an earlier one.
        Result r = draw(c.body, "case" + std::to_string(n++));
        EXPECT_EQ(r.status, c.status) << c.body;
        EXPECT_EQ(r.errcode(), c.errcode) << c.body;
    }
    // Lottery 3: 1000 gold for one unit.
    Result gold = draw(R"({"gacha":{"id":"3","quantity":"1","options":{}}})", "gold");
    ASSERT_EQ(gold.status, 200) << gold.body;
    // The exact 9000 also shows that the refused draws above took no gold.
    EXPECT_EQ(currencyOf(gold.pd(), 2), 10000 - 1000);
    int64_t drawn = 0;
    // Adds up the counts of all cards instead of naming one, so the check holds whichever card the
    // lottery gives.
    for (const auto& kv : member(member(gold.json, "balance"), "Card").get<JObject>()) drawn += static_cast<int64_t>(kv.second.get<double>());
    EXPECT_EQ(drawn, 1);
}

TEST_F(ShopServerTest, ASignedReceiptIsCreditedOnceForItsPlayer) {
    std::string r = receipt("TEST.1", "com.example.robolane.coin25");
    Result paid = pay(r, "p1");
    ASSERT_EQ(paid.status, 200) << paid.body;
    EXPECT_EQ(currencyOf(paid.pd(), 1), coins + 25 + 1);  // 25 and the bonus coin
    EXPECT_EQ(getInt(member(member(paid.json, "data"), "playerpaymentage_limit"), "amount"), 600);
    // The same order again (a post from the title, say): accepted, nothing added.
    Result again = pay(r, "p2");
    ASSERT_EQ(again.status, 200) << again.body;
    // The repeat carries digest p2, not p1, so the unchanged balance comes from recognising the
    // order and not from replaying an identical request.
    EXPECT_EQ(currencyOf(again.pd(), 1), coins + 26);
    // The month's spending, read back by a separate request, must not grow either: it stays 600,
    // not 1200.
    EXPECT_EQ(getInt(member(get("payment").json, "data").get("playerpaymentage_limit"), "amount"), 600);

    struct Case { std::string receipt; int64_t errcode; };
    // Each receipt has one fault: a foreign key, another player, an unknown product, or text that
    // is no receipt. The order ids are new, so the refusal cannot be due to a duplicate.
    const Case refused[] = {
        {receipt("TEST.2", "com.example.robolane.coin25", "another key"), 1030001},
        {receipt("TEST.3", "com.example.robolane.coin25", kKey, "999999"), 1030001},
        {receipt("TEST.4", "com.example.robolane.unknown"), 1030001},
        {"not a receipt", 1030001},
    };
    int n = 0;
    for (const Case& c : refused) {
        Result r2 = pay(c.receipt, "bad" + std::to_string(n++));
        EXPECT_EQ(r2.errcode(), c.errcode) << c.receipt;
    }
}

TEST_F(ShopServerTest, TheMonthsLimitOfTheAgeBandIsCheckedByTheServer) {
    // No age given counts as under 16: 5000 yen a month.
    ASSERT_EQ(pay(receipt("A1", "com.example.robolane.coin110"), "a1").status, 200);  // 2500
    // 2500 + 2500 reaches 5000 exactly and is still accepted: the limit itself is allowed, and
    // only going past it is refused.
    ASSERT_EQ(pay(receipt("A2", "com.example.robolane.coin110"), "a2").status, 200);  // 5000
    // The smallest pack used here, 120 yen, would make 5120 and is refused with 1030002, a
    // different code from that of a bad receipt.
    Result over = pay(receipt("A3", "com.example.robolane.coin5"), "a3");
    EXPECT_EQ(over.errcode(), 1030002);
    // A new month starts again.
    control("{\"time\":" + std::to_string(kNow + 10 * 86400) + "}");
    // Ten days after 26 December is 5 January, so the 5000 yen spent in December no longer count.
    EXPECT_EQ(pay(receipt("A4", "com.example.robolane.coin5"), "a4").status, 200);
}

TEST_F(ShopServerTest, TheBirthdayIsGivenOnceAndSetsTheAgeBand) {
    struct Case { int birthday; int64_t errcode; };
    // Birthdays are year * 100 + month. Refused are the year 1900, month 13, the current year
    // 2026, and a number with a digit too few.
    const Case refused[] = {{190005, 1030003}, {202613, 1030003}, {202601, 1030003}, {19905, 1030003}};
    for (const Case& c : refused)
        EXPECT_EQ(put("player/update_birthday", Json(JObject{{"birthday", Json(static_cast<double>(c.birthday))}})).errcode(),
                  c.errcode)
            << c.birthday;
    // Accepted because the refused values above did not use up the single chance. January 2009
    // seen from December 2026 gives 17.
    Result ok = put("player/update_birthday", Json(JObject{{"birthday", Json(200901.0)}}));
    ASSERT_EQ(ok.status, 200) << ok.body;
    EXPECT_EQ(getInt(member(ok.pd(), "playeraccount"), "age"), 17);
    // 198001 is a valid month in itself; it is refused only because a birthday is already stored.
    EXPECT_EQ(put("player/update_birthday", Json(JObject{{"birthday", Json(198001.0)}})).errcode(), 1030003);
    // 16 to 19: 20000 yen.
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(pay(receipt("B" + std::to_string(i), "com.example.robolane.coin110"), "b" + std::to_string(i)).status, 200);
    // The eight packs of 2500 yen fill the 20000 exactly, so even 120 yen more is refused.
    EXPECT_EQ(pay(receipt("B9", "com.example.robolane.coin5"), "b9").errcode(), 1030002);
}

TEST_F(ShopServerTest, TheTitlesReceiptPostCreditsASignedReceiptOnce) {
    httplib::Headers h{{"COOKIE", Device().cookie()}};
    // The receipt is URL-encoded because a character such as + or & inside it would otherwise
    // change the form's fields.
    std::string form = "struserid=" + playerId + "&v=100&receipt=" +
                       robolane_server::urlEncode(receipt("T1", "com.example.robolane.coin5")) + "&price=120&priceLocale=JPY";
    // Both posts must answer 200: a repeated receipt counts as accepted, although the login below
    // shows 5 coins added and not 10.
    for (int i = 0; i < 2; ++i) {
        auto r = client().Post("/zv/Coin/OrderI", h, form, "application/x-www-form-urlencoded;");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << r->body;
    }
    Result login = get("account/login?load=all");
    EXPECT_EQ(currencyOf(login.pd(), 1), coins + 5);
}

}  // namespace
