// The local server's item sale and rank-up with an item over HTTP with the
// fixture master database: each refused when it names what the player does
// not hold, asks too much or the item does not work on the unit; nothing of
// a refusal is kept.
#include "server/ServerFixture.h"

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

}  // namespace
