// The raid result screen over a stand-in battle: the event points counting up
// over the prize rows (read in ascending order of points), the prize steps
// presented, a tap, no prizes, and where the closing button leads.
#include <gtest/gtest.h>

#include <string>

#include <sqlite3.h>

#include "Data/SQLiteManager.h"
#include "Misc/ZVLabel.h"
#include "ResultTestSupport.h"
#include "Story/RescueListLayer.h"
#include "engine/ui/ControlButton.h"

namespace {

// Opens the raid result layer from a JSON answer, steps frames until a wanted state and compares
// its points, prize counters, bar ratio and label with worked values. SetUp logs in, writes the
// prize rows into the SQLite database and selects their event, and this must precede opening a
// layer. A test then passes raidAnswer to env.openRaidResult and waits with env.runUntil for the
// counting state or the closing button. The selection and the rescuers live in shared managers, so
// a test steers the layer by changing them first. The last test takes its answer from the local
// server instead.
class RaidResultTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.loginToLocalServer();
        // Raid event 9: prizes at 100, 300 and 600 points, written out of order.
        ASSERT_TRUE(writeSql(
            "INSERT INTO eventpointprizes (id, event_id, point, thing_type, thing_id, quantity) VALUES "
            "(901, 9, 600, 'Currency', 2, 1), (902, 9, 100, 'Currency', 2, 1), (903, 9, 300, 'Currency', 2, 1)"));
        select(9);
    }
    // Opens a second connection to the file SQLiteManager names and runs the statement there.
    // False means the open or the statement failed, which SetUp turns into a fatal failure.
    bool writeSql(const std::string& sql) {
        sqlite3* db = nullptr;
        if (sqlite3_open(SQLiteManager::sharedInstance()->getDatabasePath().c_str(), &db) != SQLITE_OK) return false;
        bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }
    // The prize rows follow the event selected here, not the event_id in the answer: after
    // select(77) the layer has no prizes although raidAnswer still says event 9.
    void select(int eventId) {
        QuestStatusManager* selection = QuestStatusManager::sharedInstance();
        selection->setSelectQuestCategoryId(6);
        selection->setSelectCategoryType("Event");
        selection->setSelectCategoryId(eventId);
        selection->setSelectAreaNo(1);
        selection->setSelectStageNo(1);
        selection->setSelectQuestNo(1);
    }
    // `current` is the total after the battle and `gained` the part the battle added, so (700,
    // 450) means the count starts at 250.
    static picojson::value raidAnswer(int current, int gained) {
        return resulttest::parse(R"({"playerdata": {}, "event": {"event_id": 9, "status": {"current_point": )" +
                                 std::to_string(current) + R"(, "point": )" + std::to_string(gained) + "}}}");
    }
    // A layer without a point label yields "(none)", so a comparison fails with readable text
    // instead of dereferencing null.
    std::string label(RaidBattleResultLayer* layer) const {
        return layer->getPointLabel() ? layer->getPointLabel()->getString() : std::string("(none)");
    }
    resulttest::ResultEnvironment env;
};

TEST_F(RaidResultTest, PointsCountUpOverThePrizeStepsInAscendingOrder) {
    RaidBattleResultLayer* layer = env.openRaidResult(raidAnswer(700, 450));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getPrizeCount(), 3);
    EXPECT_EQ(layer->getPointsBefore(), 250);
    EXPECT_EQ(layer->getPointsAfter(), 700);
    // At 250 points just the prize at 100 is reached; getPrizesAfter already looks ahead to 700,
    // which passes 100, 300 and 600.
    EXPECT_EQ(layer->getPrizesReached(), 1);
    EXPECT_EQ(layer->getPrizesAfter(), 3);
    EXPECT_FLOAT_EQ(layer->getPointRatio(), 0.75f);  // (250 - 100) / (300 - 100)
    // 700 lies beyond the last prize at 600, so there is no next prize to measure against and the
    // bar's target is full.
    EXPECT_FLOAT_EQ(layer->getPointTarget(), 1.0f);
    ASSERT_TRUE(env.runUntil([&] { return layer->getState() == RaidBattleResultLayer::kStateCounting; }));
    EXPECT_EQ(layer->getPrizeIconPoint(), 300);  // the next prize
    EXPECT_EQ(label(layer), "475pt");  // 250 + half of the 450 gained, in the first frame
    ASSERT_TRUE(env.runUntil([&] { return layer->getState() == RaidBattleResultLayer::kStateOk; }, 60 * 10));
    // The steps presented are the prizes crossed during the count, 300 and 600; the one at 100 was
    // already reached before it.
    EXPECT_EQ(layer->getPrizeStepsShown(), 2);
    EXPECT_EQ(layer->getPrizesReached(), 3);
    EXPECT_EQ(label(layer), "700pt");
    ASSERT_NE(layer->getBar(), nullptr);
    engine::Sprite* bar = layer->getBar();
    float full = bar->getScaleX();
    EXPECT_GT(full, 0.0f);
    ASSERT_NE(layer->getOkButton(), nullptr);
    // The bar stays full.
    env.app->runFrames(10);
    EXPECT_FLOAT_EQ(bar->getScaleX(), full);
}

TEST_F(RaidResultTest, WithNoPrizeRowsEveryPrizeCountsAsReached) {
    select(77);
    RaidBattleResultLayer* layer = env.openRaidResult(raidAnswer(40, 40));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getPrizeCount(), 0);
    ASSERT_TRUE(env.runUntil([&] { return layer->getState() == RaidBattleResultLayer::kStateCounting; }));
    // One more frame is enough to show the total. Halving from 0 would give 20 and then 30, so
    // without prizes the points do not take the gradual path.
    env.app->stepFrame();
    EXPECT_EQ(label(layer), "40pt");
    ASSERT_TRUE(env.runUntil([&] { return layer->getOkButton() != nullptr; }, 30));
    EXPECT_EQ(layer->getPrizeStepsShown(), 0);
}

TEST_F(RaidResultTest, ATapWithTwoPrizeStepsPendingPresentsOneAndShowsTheFinalPoints) {
    RaidBattleResultLayer* layer = env.openRaidResult(raidAnswer(700, 450));
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(env.runUntil([&] { return layer->getState() == RaidBattleResultLayer::kStateCounting; }));
    env.app->stepFrame();
    env.tapScreen();
    // The two counters part here: one prize step was presented, while the reached count jumps to
    // the final 3 because 700 points cover the skipped step too.
    EXPECT_EQ(layer->getPrizeStepsShown(), 1);
    EXPECT_EQ(layer->getPrizesReached(), 3);
    EXPECT_EQ(label(layer), "700pt");
    EXPECT_FLOAT_EQ(layer->getPointRatio(), 1.0f);
    EXPECT_EQ(layer->getState(), RaidBattleResultLayer::kStateOk);
    EXPECT_NE(layer->getOkButton(), nullptr);
}

TEST_F(RaidResultTest, PointsWithinOneStepStopWhereThePointsAfterStand) {
    // `current` and `gained` go into the answer; `before` and `target` are what the layer must
    // derive from them.
    struct Case {
        int current, gained;
        int before;
        float target;
    };
    // 150 -> 200 stays between 100 and 300; odd answers never count down.
    for (const Case& c : {Case{200, 50, 150, 0.5f}, Case{200, 500, 0, 0.5f}, Case{200, -50, 200, 0.5f}}) {
        SCOPED_TRACE(c.gained);
        RaidBattleResultLayer* layer = env.openRaidResult(raidAnswer(c.current, c.gained));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getPointsBefore(), c.before);
        ASSERT_TRUE(env.runUntil([&] { return layer->getOkButton() != nullptr; }, 60 * 10));
        EXPECT_FLOAT_EQ(layer->getPointTarget(), c.target);
        // Ratio and target agree once the button is there, so the bar stopped at the target
        // instead of running on to the next prize.
        EXPECT_FLOAT_EQ(layer->getPointRatio(), c.target);
        EXPECT_EQ(label(layer), "200pt");
    }
}

TEST_F(RaidResultTest, TheClosingButtonLeadsToTheAreaMapOrTheRescueList) {
    // An answer without an event must still bring the closing button, or the player could not
    // leave the screen.
    RaidBattleResultLayer* layer = env.openRaidResult(resulttest::parse("{}"));
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(env.runUntil([&] { return layer->getOkButton() != nullptr; }, 60 * 10));
    layer->getOkButton()->sendActionsForControlEvents(engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(env.nextScreen(), "SelectAreaScene");
    // Lets the requested scene change take place, so that the check for no next scene at the end
    // concerns the second result alone.
    env.app->stepFrame();

    QuestRescueUserManager* rescuers = QuestRescueUserManager::sharedInstance();
    rescuers->initWithJsonValue(picojson::value(), resulttest::parse(R"({"players": [{"id": "77"}]})"));
    // The flag on this one rescuer is set by hand, since the parsed player carries just an id.
    static_cast<QuestRescueUser*>(rescuers->getQuestRescueUsers()->objectAtIndex(0))->setIsSally(true);
    layer = env.openRaidResult(raidAnswer(700, 450));
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(env.runUntil([&] { return layer->getOkButton() != nullptr; }, 60 * 10));
    layer->onOk();
    // The rescue list opens inside the result layer, so closing requests no scene change this
    // time.
    EXPECT_NE(resulttest::find<RescueListLayer>(layer), nullptr);
    EXPECT_EQ(env.app->director()->getNextScene(), nullptr);
}

}  // namespace

namespace {

// The local server's answer to a won raid battle: the event points it earned
// count up over the fixture raid's prizes (100, 300, 600 and 1000 points).
TEST(RaidResultServerAnswerTest, TheLocalServersRaidResultCountsUpTheEventPoints) {
    resulttest::ResultEnvironment env;
    env.loginToLocalServer();
    robolane_server::Answer bosses = env.serve("GET", "raid/raidbosses");
    ASSERT_FALSE(bosses.isError()) << bosses.body.serialize();
    const auto& rows = robolane_server::member(bosses.body, "raid").get<robolane_server::JArray>();
    ASSERT_FALSE(rows.empty());
    // The pass id sits two levels down, as the "$oid" string inside "_id"; entering the quest and
    // reporting its result both send it.
    std::string pass = robolane_server::getStr(
        robolane_server::member(robolane_server::member(rows[0], "raidbosspass"), "_id"), "$oid");
    env.select(BattleQuestKey{6, 2, 1, 1, 1, 1});
    QuestStatusManager* q = QuestStatusManager::sharedInstance();
    // A fragment without braces, so that the enter and out bodies can both be built around the
    // same key. Type and level are read back from the selection to keep the requests in line with
    // it.
    std::string key = R"("questcategory_id": 6, "category_type": ")" + q->getSelectCategoryType() +
                      R"(", "category_id": 2, "quest_level": )" + std::to_string(q->getSelectQuestLevel()) +
                      R"(, "questgrade_level": 1)";
    robolane_server::Answer entered =
        env.serve("POST", "quest/enter", "{" + key + R"(, "raidbosspass_id": ")" + pass + "\"}");
    ASSERT_FALSE(entered.isError()) << entered.body.serialize();
    robolane_server::Answer out = env.serve("PUT", "quest/out", "{" + key + R"(, "victory": "win", "things": {},
            "player_ids": [], "raid": {"raidbosspass_id": ")" + pass + R"(", "damage": 32100}})");
    ASSERT_FALSE(out.isError()) << out.body.serialize();
    const picojson::value& status = out.body.get("event").get("status");
    int after = static_cast<int>(status.get("current_point").get<double>());
    int gained = static_cast<int>(status.get("point").get<double>());
    // Without a gain there would be nothing to count up, and the checks below would prove little.
    ASSERT_GT(gained, 0);

    RaidBattleResultLayer* layer = env.openRaidResult(out.body);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getEventId(), 2);
    EXPECT_EQ(layer->getPrizeCount(), 4);
    EXPECT_EQ(layer->getPointsAfter(), after);
    EXPECT_EQ(layer->getPointsBefore(), after - gained);
    // The server decides the points, so the expected prize count is worked out from the layer's
    // own prize steps rather than written as a number.
    EXPECT_EQ(layer->getPrizesAfter(), layer->getPrizes().reachedBy(after));
    ASSERT_TRUE(env.runUntil([&] { return layer->getOkButton() != nullptr; }, 60 * 15));
    EXPECT_EQ(layer->getPrizesReached(), layer->getPrizesAfter());
    EXPECT_EQ(layer->getPointLabel()->getString(), std::to_string(after) + "pt");
    layer->onOk();
    EXPECT_EQ(env.nextScreen(), "SelectAreaScene");
}

}  // namespace
