// The local server's item sale and rank-up with an item over HTTP with the
// fixture master database: each refused when it names what the player does
// not hold, asks too much or the item does not work on the unit; nothing of
// a refusal is kept.
#include "server/ServerFixture.h"

#include <map>

namespace {

using server_test::Json;
using server_test::JArray;
using server_test::JObject;
using server_test::Result;
using robolane_server::getInt;
using robolane_server::getStr;
using robolane_server::member;

class ItemServerTest : public server_test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        m_server.reset();
        robolane_server::ServerOptions o = options();
        o.masterPath = ROBOLANE_FIXTURE_DB;
        o.tutorialDone = true;
        startServer(o);
        login = signUp();
    }
    static const Json* rowWith(const Result& r, const char* part, const char* key, int64_t value) {
        const Json& rows = member(r.pd(), part);
        if (rows.is<JArray>())
            for (const auto& row : rows.get<JArray>())
                if (getInt(row, key) == value) return &row;
        return nullptr;
    }
    static int64_t held(const Result& r, int64_t itemId) {
        const Json* row = rowWith(r, "playeritems", "item_id", itemId);
        return row ? getInt(*row, "quantity") : 0;
    }
    static int64_t gold(const Result& r) {
        const Json* row = rowWith(r, "playercurrencies", "currency_id", 2);
        return row ? getInt(*row, "quantity") : -1;
    }
    std::string stackId(int64_t itemId) {
        const Json* row = rowWith(login, "playeritems", "item_id", itemId);
        return row ? getStr(*row, "id") : std::string();
    }
    Result sell(const std::string& id, const Json& quantity) {
        JArray rows{Json(JObject{{"id", Json(id)}, {"quantity", quantity}})};
        return put("sale/update", Json(JObject{{"things", Json(JObject{{"Item", Json(rows)}})}}));
    }
    Result rankUp(const Json& body) { return put("card/vigility", body); }
    Result relog() { return get("account/login?load=all"); }
    Result login;
};

TEST_F(ItemServerTest, AnItemSaleIsPaidAtTheItemsPriceAndAnEmptiedStackGoes) {
    std::string materials = stackId(1006004);
    ASSERT_FALSE(materials.empty());
    Result part = sell(materials, Json(2.0));
    ASSERT_EQ(part.status, 200) << part.body;
    EXPECT_EQ(held(part, 1006004), 3);
    EXPECT_EQ(gold(part), gold(login) + 2 * 20);
    Result rest = sell(materials, Json("3"));
    ASSERT_EQ(rest.status, 200) << rest.body;
    EXPECT_EQ(rowWith(rest, "playeritems", "item_id", 1006004), nullptr);

    struct Refusal {
        std::string id;
        Json quantity;
        int64_t errcode;
    };
    const Refusal refusals[] = {
        {materials, Json(1.0), 1006001},        // sold out
        {stackId(1001001), Json(4.0), 1000001},  // holds 3
        {stackId(1001001), Json(0.0), 1000001},
        {stackId(1001001), Json(-1.0), 1000001},
        {stackId(1001001), Json("x"), 1000001},
        {"nobody's", Json(1.0), 1006001},
    };
    for (const Refusal& r : refusals) EXPECT_EQ(sell(r.id, r.quantity).errcode(), r.errcode) << r.id;
    EXPECT_EQ(held(relog(), 1001001), 3) << "nothing of a refusal is kept";
    // The card sale goes on as before.
    EXPECT_EQ(put("sale/update", Json(JObject{{"things", Json(JObject{{"Card", Json(JArray{})}})}})).errcode(), 1000001);
}

TEST_F(ItemServerTest, ARankUpTakesTheItemOfTheUnitsRarityAndStopsAtItsLimit) {
    const Json* normal = rowWith(login, "playercards", "card_id", 1001);
    ASSERT_NE(normal, nullptr);
    std::string id = getStr(*normal, "id");
    Result up = rankUp(Json(JObject{{"card_id", Json(1001.0)}, {"quantity", Json(1.0)}, {"playercard_id", Json(id)}}));
    ASSERT_EQ(up.status, 200) << up.body;
    const Json* ranked = nullptr;
    for (const auto& c : member(up.pd(), "playercards").get<JArray>())
        if (getStr(c, "id") == id) ranked = &c;
    ASSERT_NE(ranked, nullptr);
    EXPECT_EQ(getInt(*ranked, "vigility_count"), 1);
    EXPECT_EQ(held(up, 1001001), 2);

    struct Refusal {
        Json body;
        int64_t errcode;
    };
    const Refusal refusals[] = {
        {Json(JObject{{"card_id", Json(1001.0)}, {"quantity", Json(1.0)}, {"playercard_id", Json(id)}}), 1000001},  // limit 1
        {Json(JObject{{"card_id", Json(1001.0)}, {"quantity", Json(2.0)}}), 1000001},
        {Json(JObject{{"card_id", Json(999999.0)}, {"quantity", Json(1.0)}}), 1006001},
        {Json(JObject{{"card_id", Json(1001.0)}, {"quantity", Json(1.0)}, {"playercard_id", Json("nobody")}}), 1006001},
        {Json(JObject{{"quantity", Json(1.0)}}), 1000001},
    };
    for (const Refusal& r : refusals) EXPECT_EQ(rankUp(r.body).errcode(), r.errcode) << r.body.serialize();
    EXPECT_EQ(held(relog(), 1001001), 2);
}

// The fixture holdings switch: copies of card 1021 at every rank from 0 to its limit of 3, a stack of one
// item, 500 gold. On them the rank-up takes each copy below the limit one rank up (while items last) and refuses the
// copy at the limit; the customisation of the level-20 unit is refused for want of gold; nothing refused is kept.
class FixtureHoldingsServerTest : public ItemServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        m_server.reset();
        robolane_server::ServerOptions o = options();
        o.masterPath = ROBOLANE_FIXTURE_DB;
        o.tutorialDone = true;
        o.fixtureHoldings = true;
        startServer(o);
        login = signUp();
    }
    // The copies of a card by rank.
    static std::map<int64_t, std::string> copiesByRank(const Result& r, int64_t cardId) {
        std::map<int64_t, std::string> out;
        const Json& cards = member(r.pd(), "playercards");
        if (cards.is<JArray>())
            for (const auto& c : cards.get<JArray>())
                if (getInt(c, "card_id") == cardId) out[getInt(c, "vigility_count")] = getStr(c, "id");
        return out;
    }
};

TEST_F(FixtureHoldingsServerTest, AUnitAtEachRankAUsedUpStackAndTooLittleGold) {
    std::map<int64_t, std::string> copies = copiesByRank(login, 1021);
    ASSERT_EQ(copies.size(), 4u);
    EXPECT_EQ(copies.begin()->first, 0);
    EXPECT_EQ(copies.rbegin()->first, 3);
    EXPECT_EQ(held(login, 1002001), 1);
    EXPECT_EQ(gold(login), 500);
    EXPECT_EQ(held(login, 1001002), 1);  // one rank-up item for the rare card

    struct Case {
        int64_t rank;
        int64_t errcode;
        int64_t rankAfter;
    };
    for (const Case& k : {Case{3, 1000001, 3}, Case{2, 0, 3}, Case{1, 1000001, 1}}) {
        SCOPED_TRACE(k.rank);
        Result r = rankUp(Json(JObject{{"card_id", Json(1021.0)}, {"quantity", Json(1.0)},
                                       {"playercard_id", Json(copies[k.rank])}}));
        EXPECT_EQ(r.errcode(), k.errcode) << r.body;
        Result now = relog();
        int64_t rank = -1;
        for (const auto& c : member(now.pd(), "playercards").get<JArray>())
            if (getStr(c, "id") == copies[k.rank]) rank = getInt(c, "vigility_count");
        EXPECT_EQ(rank, k.rankAfter);
    }
    // The level-20 unit of card 1001 waits for its customisation: 1000 gold are asked, 500 held.
    std::string grown;
    for (const auto& c : member(login.pd(), "playercards").get<JArray>())
        if (getInt(c, "card_id") == 1001 && getInt(c, "level") == 20) grown = getStr(c, "id");
    ASSERT_FALSE(grown.empty());
    Result evolve = put("card/evolve", Json(JObject{{"card_id", Json(1002.0)}, {"playercard_id", Json(grown)}}));
    EXPECT_EQ(evolve.errcode(), 1002001) << evolve.body;  // not enough currency
    EXPECT_EQ(gold(relog()), 500);
    // One sale uses the single stack up: it is no longer sent.
    Result sale = sell(stackId(1002001), Json(1.0));
    ASSERT_EQ(sale.status, 200) << sale.body;
    EXPECT_EQ(rowWith(sale, "playeritems", "item_id", 1002001), nullptr);
    EXPECT_EQ(gold(sale), 500 + 300);
}

}  // namespace
