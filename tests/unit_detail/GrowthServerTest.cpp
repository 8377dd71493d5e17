// The local server's unit growth endpoints over HTTP with the fixture master
// database: level and skill training, customisation and sale, each checked
// against the player's holdings and limits, nothing kept of a refusal.
#include "server/ServerFixture.h"

#include "Store.h"

namespace {

using server_test::Json;
using server_test::JArray;
using server_test::JObject;
using server_test::Result;

// Each test talks to a newly started server as a newly signed-up player. The sign-up answer is
// kept in login and supplies the unit ids and starting amounts, while later answers are read with
// the same helpers to see what changed.
class GrowthServerTest : public server_test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // The base class set-up comes first, and its server is dropped before one with the fixture
        // master data and a finished tutorial takes its place.
        m_server.reset();
        robolane_server::ServerOptions o = options();
        o.masterPath = ROBOLANE_FIXTURE_DB;
        o.tutorialDone = true;
        startServer(o);
        login = signUp();
    }
    // The player's units of the last answer (or the login), by card.
    static const Json* cardOf(const Result& r, int64_t cardId, int64_t level = -1) {
        // The result points into the answer passed in, so it may be used only while that Result
        // lives. The first match in list order is returned, a negative level matches any level,
        // and a missing list gives null.
        const Json& cards = robolane_server::member(r.pd(), "playercards");
        if (!cards.is<JArray>()) return nullptr;
        for (const auto& c : cards.get<JArray>())
            if (robolane_server::getInt(c, "card_id") == cardId &&
                (level < 0 || robolane_server::getInt(c, "level") == level))
                return &c;
        return nullptr;
    }
    // A missing card becomes an empty id, which lets a test assert on the id without touching a
    // null pointer.
    static std::string idOf(const Json* card) { return card ? robolane_server::getStr(*card, "id") : std::string(); }
    static int64_t currency(const Result& r, int type) {
        const Json& rows = robolane_server::member(r.pd(), "playercurrencies");
        if (rows.is<JArray>())
            for (const auto& c : rows.get<JArray>())
                if (robolane_server::getInt(c, "currency_id") == type) return robolane_server::getInt(c, "quantity");
        // A missing row gives -1, so it cannot be mistaken for a balance of 0.
        return -1;
    }
    static int64_t item(const Result& r, int itemId) {
        const Json& rows = robolane_server::member(r.pd(), "playeritems");
        if (rows.is<JArray>())
            for (const auto& c : rows.get<JArray>())
                if (robolane_server::getInt(c, "item_id") == itemId) return robolane_server::getInt(c, "quantity");
        // Unlike currency(), a missing row counts as 0: an item that is used up reads the same
        // whether its row is kept or removed.
        return 0;
    }
    // A fresh login shows what the server has stored, apart from what an earlier answer claimed.
    Result relog() { return get("account/login?load=all"); }
    // Each unit is a row with its id and a quantity of 1 in the Card list. No ids send an empty
    // list, and a repeated id is sent as often as it is given.
    Result sell(const std::vector<std::string>& ids) {
        JArray rows;
        for (const auto& id : ids) rows.push_back(Json(JObject{{"id", Json(id)}, {"quantity", Json(1.0)}}));
        return put("sale/update", Json(JObject{{"things", Json(JObject{{"Card", Json(rows)}})}}));
    }
    Result login;
};

TEST_F(GrowthServerTest, NewAccountCanTryEveryKindOfGrowth) {
    // A unit at its maximum level with its custom parts, gold and skill stones.
    EXPECT_NE(cardOf(login, 1001, 20), nullptr);
    EXPECT_EQ(item(login, 4001), 2);
    EXPECT_EQ(item(login, 4006), 1);
    EXPECT_EQ(currency(login, 2), 10000);
    EXPECT_EQ(currency(login, 5), 300);
}

TEST_F(GrowthServerTest, LevelTrainingCostsTheGoldBetweenTheLevelsAndStopsAtTheMaximum) {
    std::string id = idOf(cardOf(login, 1011));
    ASSERT_FALSE(id.empty());
    // The level sent is the one to reach, not the number of levels to add, and it travels as a
    // string.
    Result r = put("card/training", Json(JObject{{"playercard_id", Json(id)}, {"level", Json("5")}}));
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_NE(cardOf(r, 1011, 5), nullptr);
    EXPECT_EQ(currency(r, 2), 10000 - 500);

    struct Refusal {
        const char* level;
        int64_t errcode;
    };
    // Rarity 2: level limit 30. Level 5 to 30 costs 21,250, more than is held.
    const Refusal refusals[] = {{"5", 1000001}, {"4", 1000001}, {"31", 1005001}, {"30", 1002001}, {"x", 1000001}};
    // The level asked for must be a number above the current 5, or the code is 1000001. Level 31
    // costs more than is held as well, yet it gets 1005001, so the limit is judged before the
    // gold; level 30 is within the limit and fails on the gold with 1002001.
    for (const Refusal& f : refusals) {
        Result no = put("card/training", Json(JObject{{"playercard_id", Json(id)}, {"level", Json(f.level)}}));
        EXPECT_NE(no.status, 200) << f.level;
        EXPECT_EQ(no.errcode(), f.errcode) << f.level << ": " << no.body;
    }
    Result unknown = put("card/training", Json(JObject{{"playercard_id", Json("999999")}, {"level", Json("2")}}));
    EXPECT_EQ(unknown.errcode(), 1006001);
    // Nothing of the refusals was kept.
    Result after = relog();
    EXPECT_NE(cardOf(after, 1011, 5), nullptr);
    // 10,000 less the 500 of the one training that succeeded.
    EXPECT_EQ(currency(after, 2), 9500);
}

TEST_F(GrowthServerTest, SkillTrainingSpendsSkillStonesWithinTheSkillsLimit) {
    std::string id = idOf(cardOf(login, 1001, 20));
    // Skill 1001 has a level limit of 5; levels 1 to 3 cost 6 stones.
    Result r = put("card/training_skill", Json(JObject{{"playercard_id", Json(id)}, {"skill_level", Json("3")}}));
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(robolane_server::getInt(*cardOf(r, 1001, 20), "skill_level"), 3);
    EXPECT_EQ(currency(r, 5), 294);
    Result over = put("card/training_skill", Json(JObject{{"playercard_id", Json(id)}, {"skill_level", Json("6")}}));
    EXPECT_EQ(over.errcode(), 1005001);
    // Level 5 is the limit itself and is still allowed.
    Result top = put("card/training_skill", Json(JObject{{"playercard_id", Json(id)}, {"skill_level", Json("5")}}));
    ASSERT_EQ(top.status, 200) << top.body;
    // Going from 3 to 5 takes 14 stones, 294 - 14 = 280, which also shows that the refused request
    // for level 6 took none.
    EXPECT_EQ(currency(top, 5), 280);
}

TEST_F(GrowthServerTest, CustomisationTakesThePartsAndTheGoldAndKeepsTheUnitsId) {
    std::string id = idOf(cardOf(login, 1001, 20));
    // card_id names the card the unit is to become, and playercard_id names the held unit that is
    // customised.
    auto evolve = [&](double result, const std::string& unit) {
        return put("card/evolve", Json(JObject{{"card_id", Json(result)}, {"playercard_id", Json(unit)}}));
    };
    Result r = evolve(1002.0, id);
    ASSERT_EQ(r.status, 200) << r.body;
    const Json* made = nullptr;
    // The search goes by id and not by card, because the rule under test is that the unit keeps
    // its id while its card changes.
    for (const auto& c : robolane_server::member(r.pd(), "playercards").get<JArray>())
        if (robolane_server::getStr(c, "id") == id) made = &c;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(robolane_server::getInt(*made, "card_id"), 1002);
    // Customisation puts the unit back to level 1, although it had to be at level 20 to qualify.
    EXPECT_EQ(robolane_server::getInt(*made, "level"), 1);
    EXPECT_EQ(item(r, 4001), 0);
    EXPECT_EQ(item(r, 4006), 0);
    // The customisation itself costs 1000 of the 10,000 gold.
    EXPECT_EQ(currency(r, 2), 9000);
    EXPECT_TRUE(robolane_server::member(r.pd(), "playercards_playerrunes").is<JArray>());

    // The other 1001 held is at level 1; the customised unit is no 1001 any more; a body naming no unit.
    Result again = evolve(1002.0, idOf(cardOf(r, 1001)));
    EXPECT_EQ(again.errcode(), 1005001) << again.body;
    // The id still exists, but it now belongs to a 1002, which is not the card that 1002 is made
    // from.
    EXPECT_EQ(evolve(1002.0, id).errcode(), 1006001);
    EXPECT_EQ(put("card/evolve", Json(JObject{{"card_id", Json(1002.0)}})).errcode(), 1000001);
    Result low = evolve(1012.0, idOf(cardOf(login, 1011)));
    EXPECT_EQ(low.errcode(), 1005001) << "the 1011 is at level 1: " << low.body;
    Result none = evolve(1001.0, id);
    EXPECT_EQ(none.errcode(), 1006001) << "1001 is made from nothing";
}

TEST_F(GrowthServerTest, SaleRefusesTheLeaderLockedAndPartyUnitsAndPaysForTheRest) {
    // The level is given because the account holds another 1001 at level 1. This one is neither
    // leader nor in a party, so it can be sold at the end.
    std::string spare = idOf(cardOf(login, 1001, 20));
    std::string leader = robolane_server::getStr(robolane_server::member(login.pd(), "playerstatus"), "playercard_id");
    std::string member = idOf(cardOf(login, 1011));  // first party
    ASSERT_FALSE(leader.empty());
    EXPECT_EQ(sell({leader}).errcode(), 1000001);
    EXPECT_EQ(sell({member}).errcode(), 1000001);
    // A sale is taken whole or not at all. The spare unit listed here must remain held, since the
    // last sale of the test depends on it.
    EXPECT_EQ(sell({spare, member}).errcode(), 1000001) << "one unit not for sale refuses the sale";
    EXPECT_EQ(sell({spare, spare}).errcode(), 1000001);
    EXPECT_EQ(sell({"999999"}).errcode(), 1006001);
    EXPECT_EQ(sell({}).errcode(), 1000001);
    EXPECT_EQ(sell(std::vector<std::string>(11, spare)).errcode(), 1000001);

    // A locked unit.
    {
        // The lock is set straight in the server's state file while the server is running. The
        // block closes the store again before the next request is sent.
        robolane_server::Store store;
        std::string error;
        ASSERT_TRUE(store.open((m_dir / "state.db").string(), error)) << error;
        Json doc;
        int64_t pid = std::stoll(robolane_server::getStr(robolane_server::member(login.pd(), "player"), "id"));
        ASSERT_TRUE(store.loadPlayer(pid, doc));
        // The stored document lists the units under "cards", whereas the answers list them under
        // "playercards". The whole document is saved back, so everything except the lock stays as
        // it was loaded.
        for (auto& c : doc.get<JObject>()["cards"].get<JArray>())
            if (robolane_server::getStr(c, "id") == spare) c.get<JObject>()["lock"] = Json(1.0);
        ASSERT_TRUE(store.savePlayer(pid, doc));
        store.close();
    }
    // The same unit with nothing changed but its lock is now refused.
    EXPECT_EQ(sell({spare}).errcode(), 1000001);
    {
        robolane_server::Store store;
        std::string error;
        ASSERT_TRUE(store.open((m_dir / "state.db").string(), error)) << error;
        Json doc;
        int64_t pid = std::stoll(robolane_server::getStr(robolane_server::member(login.pd(), "player"), "id"));
        ASSERT_TRUE(store.loadPlayer(pid, doc));
        // The lock is taken off again, so the sale below can succeed and show that the lock alone
        // stood in the way.
        for (auto& c : doc.get<JObject>()["cards"].get<JArray>())
            if (robolane_server::getStr(c, "id") == spare) c.get<JObject>()["lock"] = Json(0.0);
        ASSERT_TRUE(store.savePlayer(pid, doc));
        store.close();
    }
    // Rarity 1 at level 20: 100 + ceil(9,500 / 10).
    Result sold = sell({spare});
    ASSERT_EQ(sold.status, 200) << sold.body;
    EXPECT_EQ(cardOf(sold, 1001, 20), nullptr);
    // 9,500 is the gold it takes to reach level 20, and a tenth of it, 950, is added to the base
    // of 100.
    EXPECT_EQ(currency(sold, 2), 10000 + 100 + 950);
    // A new login confirms that the unit is gone from the stored data as well as from the sale's
    // answer.
    EXPECT_EQ(cardOf(relog(), 1001, 20), nullptr);
}

}  // namespace
