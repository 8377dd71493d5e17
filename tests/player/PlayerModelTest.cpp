/*
 * Feeds player answers to PlayerModel and checks the fields, then the action points and the
 * reminder that follow from them. Reading merges into the model: a part that is absent or of the
 * wrong kind leaves its fields as they were. The shared Player is the model behind getRecoveredAp
 * and the reminder, while models from create() stand apart. Time comes from the fixture's clock,
 * which must be set before a status is read because the reminder delay is worked out then. Calls
 * to the host are recorded and counted instead of being shown on a device.
 */
#include <climits>

#include <gtest/gtest.h>

#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "engine/base/Log.h"
#include "PlayerTestSupport.h"

using player_test::json;
using player_test::PlayerTest;

namespace {

// A complete answer with every part filled, also used as the starting state for tests that then
// send partial ones. Its numbers are mostly distinct, so a value read into the wrong field shows
// up.
const char* const kFullPlayerdata = R"({
  "player": {"id": "p-77"},
  "playeraccount": {"name": "テスト隊長", "last_logined_at": 1700000123, "logged_count": 42, "age": 19,
                    "invitecode": "ABCD2345"},
  "playerstatus": {"level": 12, "friend_count": 3, "playercard_id": "u-9", "exp": 4567, "sp": 300,
                   "action_point": 20, "action_point_limit": 20, "friend_count_limit": 30,
                   "card_count_limit": 100, "item_count_limit": 200, "rune_count_limit": 150,
                   "deck_count_limit": 7, "action_point_recovered_at": 1700000000, "general_life_point": 5000},
  "playerprofile": {"profile": "よろしく"},
  "playerpaymentage_limit": {"amount": 1500.9},
  "playertutorials": [{"tutorial_no": 1, "progress": 8}, {"tutorial_no": 2, "progress": 5}],
  "playercard": {"id": "u-9", "card_id": 5001}
})";

}  // namespace

TEST_F(PlayerTest, AFreshModelHasTheInitialValues) {
    PlayerModel* model = PlayerModel::create();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->getUserId(), "");
    // -1 marks an age not yet received, as 0 could be taken for a value. The payment amount below
    // does the same.
    EXPECT_EQ(model->getAge(), -1);
    EXPECT_EQ(model->getLevel(), 0);
    EXPECT_EQ(model->getUnitSortMode(), 19);
    EXPECT_EQ(model->getPaymentAmount(), -1);
    // The lists start as null rather than empty, so a reader has to check before using them.
    EXPECT_EQ(model->getPlayerUnit(), nullptr);
    EXPECT_EQ(model->getPartyInfo(), nullptr);
    EXPECT_EQ(model->getLoginInfo(), nullptr);
    EXPECT_TRUE(model->getTutorialProgressMap().empty());
    EXPECT_EQ(model->getMaxUnitCount(), 0);
    EXPECT_EQ(model->getFriendCode(), "");
}

TEST_F(PlayerTest, TheSharedPlayerIsOneModelThatKeepsItsState) {
    PlayerModel* shared = Player::sharedInstance();
    // The static type is only PlayerModel, so the cast checks that the shared object really is a
    // Player.
    ASSERT_NE(dynamic_cast<Player*>(shared), nullptr);
    shared->setName("ひとり");
    EXPECT_EQ(Player::sharedInstance(), shared);
    EXPECT_EQ(Player::sharedInstance()->getName(), "ひとり");
    // A model made for another player is separate and starts empty.
    PlayerModel* other = PlayerModel::create();
    EXPECT_NE(other, shared);
    EXPECT_EQ(other->getName(), "");
    // The shared model keeps its state, so the name is cleared again instead of being left for
    // later users.
    shared->setName("");
}

TEST_F(PlayerTest, EveryPartOfPlayerdataFillsItsFields) {
    PlayerModel* m = PlayerModel::create();
    EXPECT_TRUE(m->initWithJson(json(kFullPlayerdata)));
    EXPECT_EQ(m->getUserId(), "p-77");
    EXPECT_EQ(m->getName(), "テスト隊長");
    EXPECT_EQ(m->getLastLoginedAt(), 1700000123);
    EXPECT_EQ(m->getLoggedCount(), 42);
    EXPECT_EQ(m->getAge(), 19);
    EXPECT_EQ(m->getInvitecode(), "ABCD2345");
    EXPECT_EQ(m->getLevel(), 12);
    EXPECT_EQ(m->getFriendCount(), 3);
    // The unit's own id comes from the status part, whereas the leader's card id at the end comes
    // from card_id in the "playercard" part.
    EXPECT_EQ(m->getplayerCardId(), "u-9");
    EXPECT_EQ(m->getExp(), 4567);
    EXPECT_EQ(m->getSp(), 300);
    EXPECT_EQ(m->getActionPoint(), 20);
    EXPECT_EQ(m->getActionPointLimit(), 20);
    EXPECT_EQ(m->getFriendCountLimit(), 30);
    EXPECT_EQ(m->getCardCountLimit(), 100);
    EXPECT_EQ(m->getItemCountLimit(), 200);
    EXPECT_EQ(m->getRuneCountLimit(), 150);
    EXPECT_EQ(m->getDeckCountLimit(), 7);
    EXPECT_EQ(m->getActionPointRecoveredAt(), 1700000000L);
    EXPECT_EQ(m->getGeneralLifePoint(), 5000);
    EXPECT_EQ(m->getProfile(), "よろしく");
    // The fraction of 1500.9 is dropped.
    EXPECT_EQ(m->getPaymentAmount(), 1500);
    EXPECT_EQ(m->getTutorialProgress(1), 8);
    EXPECT_EQ(m->getTutorialProgress(2), 5);
    EXPECT_EQ(m->getLeaderCardId(), 5001);
}

// Starts from a full model and sends ever less usable answers, so any field that gets reset shows
// up against its earlier value.
TEST_F(PlayerTest, PartsThatAreMissingOrOfAnotherKindLeaveTheirFields) {
    PlayerModel* m = PlayerModel::create();
    m->initWithJson(json(kFullPlayerdata));
    // Only the status: no account field changes.
    m->initWithJson(json(R"({"playerstatus": {"level": 13, "action_point": 20, "action_point_limit": 20}})"));
    EXPECT_EQ(m->getLevel(), 13);
    EXPECT_EQ(m->getName(), "テスト隊長");
    EXPECT_EQ(m->getUserId(), "p-77");
    // Parts of the wrong JSON kind are skipped whole.
    m->initWithJson(json(R"({"player": "p-1", "playeraccount": [1], "playerstatus": 5, "playerprofile": null,
                             "playerpaymentage_limit": "x", "playertutorials": {"1": 2}, "playercard": []})"));
    EXPECT_EQ(m->getUserId(), "p-77");
    EXPECT_EQ(m->getName(), "テスト隊長");
    EXPECT_EQ(m->getLevel(), 13);
    EXPECT_EQ(m->getProfile(), "よろしく");
    EXPECT_EQ(m->getPaymentAmount(), 1500);
    // "playertutorials" arrived as an object instead of a list, so the old progress stays.
    EXPECT_EQ(m->getTutorialProgress(1), 8);
    EXPECT_EQ(m->getLeaderCardId(), 5001);
    // Not an object at all.
    EXPECT_TRUE(m->initWithJson(json("[]")));
    // The result is true even when there was nothing to read, so it does not tell a caller whether
    // any field changed.
    EXPECT_TRUE(m->initWithJson(json("null")));
    EXPECT_EQ(m->getLevel(), 13);
}

// Null means "no news" for these three members only; the name in the same part is still taken
// over.
TEST_F(PlayerTest, NullAgeInviteCodeAndPlayerCardKeepThePreviousValues) {
    PlayerModel* m = PlayerModel::create();
    m->initWithJson(json(R"({"playeraccount": {"name": "a", "age": null}})"));
    // With no earlier value the initial -1 remains.
    EXPECT_EQ(m->getAge(), -1);
    m->initWithJson(json(kFullPlayerdata));
    m->initWithJson(json(R"({"playeraccount": {"name": "b", "age": null, "invitecode": null},
                             "playerstatus": {"level": 1, "playercard_id": null}})"));
    EXPECT_EQ(m->getAge(), 19);
    EXPECT_EQ(m->getInvitecode(), "ABCD2345");
    EXPECT_EQ(m->getplayerCardId(), "u-9");
    // The new name proves that the account part was read, so the kept age and invite code are not
    // the result of a skipped part.
    EXPECT_EQ(m->getName(), "b");
}

TEST_F(PlayerTest, MembersOfTheWrongKindInsideAPartGiveZeroOrEmptyText) {
    PlayerModel* m = PlayerModel::create();
    m->initWithJson(json(R"({"playeraccount": {"name": 5, "last_logined_at": "yesterday", "logged_count": null},
                             "playerstatus": {"level": "12", "exp": true, "sp": [], "action_point": {},
                                              "action_point_recovered_at": "now"},
                             "playerprofile": {"profile": 3}})"));
    EXPECT_EQ(m->getName(), "");
    EXPECT_EQ(m->getLastLoginedAt(), 0);
    EXPECT_EQ(m->getLoggedCount(), 0);
    // A number sent as a text is not parsed: "12" gives 0, not 12.
    EXPECT_EQ(m->getLevel(), 0);
    EXPECT_EQ(m->getExp(), 0);
    EXPECT_EQ(m->getSp(), 0);
    EXPECT_EQ(m->getActionPoint(), 0);
    EXPECT_EQ(m->getActionPointRecoveredAt(), 0L);
    EXPECT_EQ(m->getProfile(), "");
}

TEST_F(PlayerTest, TimesOutsideThe32BitRangeAreClamped) {
    PlayerModel* m = PlayerModel::create();
    m->initWithJson(json(R"({"playeraccount": {"last_logined_at": 4102444800, "logged_count": -1e20},
                             "playerstatus": {"action_point_recovered_at": 4102444800, "level": 1e300}})"));
    // 4102444800 is above 2147483647, so the int field holds the largest int.
    EXPECT_EQ(m->getLastLoginedAt(), INT_MAX);
    EXPECT_EQ(m->getLoggedCount(), INT_MIN);
    // This field is a long and keeps the same time unclamped, which needs a platform where long
    // has 64 bits.
    EXPECT_EQ(m->getActionPointRecoveredAt(), 4102444800L);
    EXPECT_EQ(m->getLevel(), INT_MAX);
}

// Sends two lists in a row. The second adds to the first instead of replacing it, and the later
// row of a number wins, the reverse of the chip and currency stores, where the first row of an id
// stays.
TEST_F(PlayerTest, TutorialProgressMergesAndKeepsTheLastRowOfANumber) {
    PlayerModel* m = PlayerModel::create();
    m->setTutorialsWithJson(json(R"([{"tutorial_no": 1, "progress": 8}, {"tutorial_no": 2, "progress": 5}])"));
    m->setTutorialsWithJson(json(R"([{"tutorial_no": 2, "progress": 7}, "junk", 4,
                                     {"tutorial_no": 3, "progress": 1}, {"tutorial_no": 3, "progress": 2}])"));
    // Numbers 1, 2 and 3. The text and the bare 4 in the list add no entry.
    EXPECT_EQ(m->getTutorialProgressMap().size(), 3u);
    EXPECT_EQ(m->getTutorialProgress(1), 8);
    EXPECT_EQ(m->getTutorialProgress(2), 7);
    EXPECT_EQ(m->getTutorialProgress(3), 2);
    // A number without a row gives the caller's default.
    EXPECT_EQ(m->getTutorialProgress(9, -5), -5);
}

TEST_F(PlayerTest, LoginBonusReplacesTheListWithDecimalTexts) {
    PlayerModel* m = PlayerModel::create();
    // Must exist before the load, because it can only collect what is logged during its lifetime.
    engine::Log::Capture log;
    m->setLoginBonusWithJson(json(R"({"loginprize": [{"login_prize_id": 3, "day": 4}, {"login_prize_id": 9.7}]})"));
    engine::Array* first = m->getLoginInfo();
    // ASSERT rather than EXPECT, since the lines below use the pointer and its elements.
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->count(), 2u);
    auto* row = engine::as<engine::Dictionary>(first->objectAtIndex(0));
    EXPECT_EQ(row->valueForKey("login_prize_id")->getString(), "3");
    EXPECT_EQ(row->valueForKey("day")->getString(), "4");
    auto* second = engine::as<engine::Dictionary>(first->objectAtIndex(1));
    // 9.7 is cut to "9", and the missing day becomes "0" rather than an absent key.
    EXPECT_EQ(second->valueForKey("login_prize_id")->getString(), "9");
    EXPECT_EQ(second->valueForKey("day")->getString(), "0");
    EXPECT_TRUE(log.contains("4"));

    m->setLoginBonusWithJson(json(R"({"loginprize": []})"));
    // An empty list is still a list: it replaces the old prizes with an empty array, not with
    // null.
    ASSERT_NE(m->getLoginInfo(), nullptr);
    EXPECT_NE(m->getLoginInfo(), first);
    EXPECT_EQ(m->getLoginInfo()->count(), 0u);
    // Without a list nothing changes.
    engine::Array* kept = m->getLoginInfo();
    m->setLoginBonusWithJson(json(R"({"loginprize": "none"})"));
    // Comparing pointers shows that the array was left in place, not rebuilt with equal content.
    EXPECT_EQ(m->getLoginInfo(), kept);
}

TEST_F(PlayerTest, RescueBonusReadsOnlyMembersOfTheRightKind) {
    PlayerModel* m = PlayerModel::create();
    m->setQuestRescueBonusWithJson(
        json(R"({"sender_playeracount_name": "救援者", "quantities": {"friend": 3, "other": 5}})"));
    EXPECT_EQ(m->getRescuerName(), "救援者");
    EXPECT_EQ(m->getRescuerFrindCount(), 3);
    EXPECT_EQ(m->getRescuerOtherCount(), 5);
    // Each member is judged by itself: the numeric name and the text "9" are both skipped, so the
    // earlier rescuer and count remain.
    m->setQuestRescueBonusWithJson(json(R"({"sender_playeracount_name": 1, "quantities": {"friend": "9"}})"));
    EXPECT_EQ(m->getRescuerName(), "救援者");
    EXPECT_EQ(m->getRescuerFrindCount(), 3);
    m->setQuestRescueBonusWithJson(json(R"({"quantities": [1, 2]})"));
    EXPECT_EQ(m->getRescuerOtherCount(), 5);
}

TEST_F(PlayerTest, ArraySettersKeepOneReference) {
    PlayerModel* m = PlayerModel::create();
    engine::Array* a = engine::Array::create();
    // Taken as a baseline because a new array already has a reference; only the change made by the
    // setter counts.
    unsigned before = a->getReferenceCount();
    m->setPlayerUnit(a);
    EXPECT_EQ(a->getReferenceCount(), before + 1);
    // Setting the same array again must neither add a second reference nor drop the only one the
    // model holds.
    m->setPlayerUnit(a);
    EXPECT_EQ(a->getReferenceCount(), before + 1);
    // Replacing the array gives back the reference held on the old one.
    m->setPlayerUnit(engine::Array::create());
    EXPECT_EQ(a->getReferenceCount(), before);
}

// ---- action points ----

namespace {

// Sets the three values that recovery is computed from directly, without going through a status
// answer.
void setAp(PlayerModel* m, int ap, int limit, long recoveredAt) {
    m->setActionPoint(ap);
    m->setActionPointLimit(limit);
    m->setActionPointRecoveredAt(recoveredAt);
}

}  // namespace

// Expected is the stored points plus one per full 300 seconds, cut at the limit: 10 + 3000 / 300 =
// 20. Negative elapsed time counts as none. Without that rule, -300 seconds would take a point
// away and give 9, and -601 would give 8.
TEST_F(PlayerTest, RecoveredActionPointsFollowTheClock) {
    PlayerModel* p = Player::sharedInstance();
    const long t0 = 1700000000;
    struct Case {
        int ap, limit;
        long elapsed;
        int expected;
    } cases[] = {
        {20, 20, 0, 20},        // full
        {25, 20, 0, 20},        // above the limit reads the limit
        {10, 20, 299, 10},      // nothing back before 300 s
        {10, 20, 300, 11},      // one point at 300 s
        {10, 20, 3000, 20},     // capped at the limit
        {10, 20, -1, 10},       // device clock behind the server's: the stored points
        {10, 20, -300, 10},
        {10, 20, -601, 10},
        {25, 20, -601, 20},
    };
    for (const Case& c : cases) {
        setAp(p, c.ap, c.limit, t0);
        // Moves the clock rather than the recovery time, so each case starts from the same t0.
        m_clock.set(t0 + c.elapsed);
        EXPECT_EQ(PlayerModel::getRecoveredAp(), c.expected) << c.ap << "/" << c.limit << " after " << c.elapsed;
    }
}

TEST_F(PlayerTest, RecoveredActionPointsSurviveExtremeTimes) {
    PlayerModel* p = Player::sharedInstance();
    // Subtracting LONG_MIN from the clock would overflow a long, which is undefined for signed
    // types. The expected answer is simply full.
    setAp(p, 5, 20, LONG_MIN);
    m_clock.set(1700000000);
    EXPECT_EQ(PlayerModel::getRecoveredAp(), 20);
    // A recovery time far ahead of the clock reads the stored points, never fewer.
    setAp(p, 5, 20, LONG_MAX);
    EXPECT_EQ(PlayerModel::getRecoveredAp(), 5);
    // Ten intervals ahead of the clock: unguarded arithmetic would give 5 - 10 = -5.
    setAp(p, 5, 20, 1700000000L + 3000);
    EXPECT_EQ(PlayerModel::getRecoveredAp(), 5);
}

// Ten points are missing, which takes 10 * 300 = 3000 seconds from the recovery time. The clock is
// already 100 seconds past it, so 2900 remain.
TEST_F(PlayerTest, TheApMaxNotificationIsScheduledForTheMomentThePointsAreFull) {
    PlayerModel* m = Player::sharedInstance();
    m_clock.set(1700000100);
    m->setStatusWithJson(json(R"({"action_point": 10, "action_point_limit": 20, "action_point_recovered_at": 1700000000})"));
    auto calls = m_host.callsNamed("setLocalNotification");
    // Stops here if nothing was scheduled, because calls[0] would not exist.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0], "APが回復したようだな。さあ、戦いだ！");
    EXPECT_EQ(calls[0].args[1], "ap_max");
    EXPECT_EQ(calls[0].args[2], "2900");
}

TEST_F(PlayerTest, AnotherPlayersStatusSchedulesNoReminder) {
    m_clock.set(1700000100);
    const char* status = R"({"action_point": 10, "action_point_limit": 20, "action_point_recovered_at": 1700000000})";
    // A profile fetched by invite code, read into a model of its own.
    PlayerModel* other = PlayerModel::create();
    // Tries both ways in, the status reader alone and the whole playerdata, as either could
    // trigger the reminder.
    other->setStatusWithJson(json(status));
    other->initWithJson(json(std::string(R"({"player":{"id":"p-2"},"playerstatus":)") + status + "}"));
    EXPECT_EQ(m_host.countOf("setLocalNotification"), 0u);
    // The points are still stored; only the reminder is withheld.
    EXPECT_EQ(other->getActionPoint(), 10);
    // The device player's own status does.
    Player::sharedInstance()->setStatusWithJson(json(status));
    // The very same status does schedule here, so the zero above comes from whose model it is, not
    // from the numbers.
    EXPECT_EQ(m_host.countOf("setLocalNotification"), 1u);
}

// Several statuses are sent one after another and the count is checked once at the end, so a
// reminder from any of them fails the test. In the case due exactly now, 1699997000 + 10 * 300
// equals the clock, and a delay of zero schedules nothing.
TEST_F(PlayerTest, NoNotificationWhenFullOrWhenTheMomentHasPassed) {
    PlayerModel* m = Player::sharedInstance();
    m_clock.set(1700000000);
    // Full.
    m->setStatusWithJson(json(R"({"action_point": 20, "action_point_limit": 20, "action_point_recovered_at": 1700000000})"));
    // A stale recovery time: full by the clock already.
    m->setStatusWithJson(json(R"({"action_point": 10, "action_point_limit": 20, "action_point_recovered_at": 1600000000})"));
    // Exactly due now.
    m->setStatusWithJson(json(R"({"action_point": 10, "action_point_limit": 20, "action_point_recovered_at": 1699997000})"));
    // Above the limit.
    m->setStatusWithJson(json(R"({"action_point": 30, "action_point_limit": 20, "action_point_recovered_at": 1700000000})"));
    // Absurd times never overflow into a negative delay.
    m->setStatusWithJson(json(R"({"action_point": 0, "action_point_limit": 2000000000, "action_point_recovered_at": -9e18})"));
    // The last status misses 2000000000 points, or 600000000000 seconds, which no longer fits in
    // 32 bits, yet its start lies so far back that the moment has passed.
    EXPECT_EQ(m_host.countOf("setLocalNotification"), 0u);
    // The same shortage from a start far ahead: 9e18 plus 6e11 still fits in 64 bits, so one
    // reminder is due.
    m->setStatusWithJson(json(R"({"action_point": 0, "action_point_limit": 2000000000, "action_point_recovered_at": 9e18})"));
    auto calls = m_host.callsNamed("setLocalNotification");
    ASSERT_EQ(calls.size(), 1u);
    // Read as a long long, since this delay is far too large for an int.
    EXPECT_GT(std::stoll(calls[0].args[2]), 0);
}
