// The rescuers the local server keeps: a quest entry always offers twenty
// candidates with names and leader units, and nobody can log in as one.
#include "ServerFixture.h"

using namespace server_test;
using robolane_server::getInt;
using robolane_server::getStr;
using robolane_server::member;

namespace {
const char* kQuest =
    R"({"questcategory_id":1,"category_type":"Commontag","category_id":1,"quest_level":1,"questgrade_level":1})";
}

TEST_F(ServerTest, AQuestEntryOffersTwentyRescuersWithNamesAndUnitsThatNobodyCanLogInAs) {
    useFixtureMaster();
    signUp();
    Result enter = post("quest/enter", parse(kQuest));
    ASSERT_EQ(enter.status, 200) << enter.body;
    const Json& others = member(enter.json, "othersdata");
    const JArray& players = member(others, "players").get<JArray>();
    ASSERT_EQ(players.size(), 20u);
    const JArray& accounts = member(others, "playeraccounts").get<JArray>();
    const JArray& cards = member(others, "playercards").get<JArray>();
    ASSERT_EQ(accounts.size(), 20u);
    ASSERT_EQ(cards.size(), 20u);
    for (const Json& a : accounts) EXPECT_FALSE(getStr(a, "name").empty());
    for (const Json& c : cards) {
        EXPECT_GT(getInt(c, "card_id", 0), 0);
        EXPECT_GE(getInt(c, "level", 0), 1);
    }
    // A second entry keeps the same rescuers (none are added twice).
    Result again = post("quest/enter", parse(kQuest));
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(getStr(member(member(again.json, "othersdata"), "players").get<JArray>()[0], "id"),
              getStr(players[0], "id"));
    // The rescuer's device name with any password is refused.
    Device intruder = Device::named("rescuer-" + getStr(players[0], "id"));
    Result login = get("account/login?load=all", intruder);
    EXPECT_NE(login.status, 200);
    Result created = post("account", Json(JObject()), intruder);
    EXPECT_NE(created.status, 200);
}
