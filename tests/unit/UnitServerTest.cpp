// The unit screens against the local game server: a party chosen in the
// unit list's party mode is organised by the server and its answer replaces
// the client's parties; lock and leader changes are kept by the server,
// which refuses units the player does not hold.
#include <gtest/gtest.h>

#include <string>

#include "Data/Deck.h"
#include "Data/DeckManager.h"
#include "Data/MasterDataLoader.h"
#include "Data/Player.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Unit/UnitAutoFormationLayer.h"
#include "Unit/UnitEditScene.h"
#include "Unit/UnitListScene.h"
#include "Unit/UnitListTVC.h"
#include "Unit/UnitRoad.h"
#include "mission/MissionTestSupport.h"
#include "support/SceneName.h"

using missiontest::LocalServer;
using missiontest::MissionEnvironment;

namespace {

// Drives the unit list, automatic formation and card updates through a local game server, then
// compares what the server stored with what the client holds. Each test logs in first, since that
// fills the unit, party and player singletons, and calls settle() after a screen action before
// reading any result. Card updates are sent as direct requests, so their answers are checked
// without a screen.
class UnitServerTest : public ::testing::Test {
protected:
    // env is a member and so is constructed before SetUp runs; the environment is in place when
    // the master data is loaded.
    void SetUp() override { MasterDataLoader::loadAll(); }
    MissionEnvironment env;
};

TEST_F(UnitServerTest, ANewAccountHoldsUnitsOfEveryElement) {
    LocalServer server(env);
    server.logIn();
    EXPECT_GE(UnitManager::sharedInstance()->getUnitCount(), 15);
    EXPECT_EQ(DeckManager::sharedInstance()->getDeck(0)->count(), 5);
}

TEST_F(UnitServerTest, ThePartyModeSavesThePartyThroughTheServer) {
    LocalServer server(env);
    server.logIn();
    // The 2 counts parties from one, while the stored array and getDeck() count from zero, so the
    // result is read below at index 1.
    env.app->director()->runWithScene(UnitRoad::createUnitListSceneFromUnitEdit(2, 0, ""));
    env.app->stepFrame();
    UnitListLayer* list = dynamic_cast<UnitListScene*>(env.app->runningScene())->getLayer();
    ASSERT_NE(list, nullptr);
    // Slots 1, 2 and 3, then slot 2 emptied: the body names slots 1 and 3.
    const std::vector<UnitListTVC::Row> rows = list->getController()->rows();
    ASSERT_GE(rows.size(), 3u);
    for (int r = 0; r < 3; ++r) list->onCardTapped(r);
    list->onCardTapped(1);
    // Three taps fill three slots and the second tap on row 1 takes that unit out again, so 3 - 1
    // = 2 remain.
    EXPECT_EQ(list->getEditedParty()->count(), 2);
    list->onOrganization(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    ASSERT_TRUE(server.settle());
    // The server kept it; the client took the server's parties and went back to party editing.
    picojson::object stored = server.player();
    // slots refers into stored, so stored has to outlive it unchanged.
    const picojson::array& slots = stored["decks"].get<picojson::array>()[1].get<picojson::array>();
    EXPECT_EQ(slots[0].get<std::string>(), rows[0].id);
    // The emptied slot stays as an empty string and the third unit keeps its place; closing the
    // gap would move rows[2] to index 1.
    EXPECT_EQ(slots[1].get<std::string>(), "");
    EXPECT_EQ(slots[2].get<std::string>(), rows[2].id);
    Deck* party = DeckManager::sharedInstance()->getDeck(1);
    // rows is a copy made before the save, so it can still be read after the list's scene has been
    // replaced.
    EXPECT_EQ(party->getDeckUnit(0), rows[0].id);
    EXPECT_EQ(party->getDeckUnit(2), rows[2].id);
    EXPECT_EQ(DeckManager::sharedInstance()->getDeck(0)->count(), 5);  // the others as the server has them
    EXPECT_EQ(testsupport::sceneName(env.app->runningScene()), "UnitEditScene");
    EXPECT_TRUE(server.dialogs.empty());
}

TEST_F(UnitServerTest, AutoFormationSavesTheProposalAsThePartyOfThePageShown) {
    LocalServer server(env);
    server.logIn();
    env.app->director()->runWithScene(UnitRoad::createUnitEditScene(3, ""));
    env.app->stepFrame();
    UnitAutoFormationLayer* popup = UnitAutoFormationLayer::show();
    ASSERT_NE(popup, nullptr);
    // The proposal is copied out before organising, because the popup is expected to be gone once
    // the server has answered.
    std::vector<std::string> proposal = popup->proposal(5);
    ASSERT_EQ(proposal.size(), 5u);
    popup->onOrganization();
    ASSERT_TRUE(server.settle());
    EXPECT_EQ(missiontest::find<UnitAutoFormationLayer>(env.app->runningScene()), nullptr);
    picojson::object stored = server.player();
    const picojson::array& decks = stored["decks"].get<picojson::array>();
    for (std::size_t s = 0; s < 5; ++s) EXPECT_EQ(decks[2].get<picojson::array>()[s].get<std::string>(), proposal[s]);
    for (int s = 0; s < 5; ++s) EXPECT_EQ(DeckManager::sharedInstance()->getDeck(2)->getDeckUnit(s), proposal[static_cast<std::size_t>(s)]);
    // Only the page shown, party 3 at index 2, may change: the first party keeps its five units
    // and the second stays empty.
    EXPECT_EQ(DeckManager::sharedInstance()->getDeck(0)->count(), 5);
    EXPECT_EQ(DeckManager::sharedInstance()->getDeck(1)->count(), 0);
    // Party editing shows the saved party.
    auto* edit = dynamic_cast<UnitEditScene*>(env.app->runningScene())->getLayer();
    EXPECT_EQ(edit->getVqBonus(), UnitEditLayer::partyVqBonus(2));
    // Without this check the comparison above would also pass if both bonuses were 0.
    EXPECT_GT(edit->getVqBonus(), 0);
}

TEST_F(UnitServerTest, LockAndLeaderAreKeptAndAnUnknownUnitIsRefused) {
    LocalServer server(env);
    server.logIn();
    std::string leader = Player::sharedInstance()->getplayerCardId();
    std::string other;
    // Ends with the last held unit that is not the leader, so that making it leader is a visible
    // change.
    for (const auto& u : UnitManager::sharedInstance()->getUnitList())
        if (u.first != leader) other = u.first;
    ASSERT_FALSE(other.empty());
    picojson::value answer =
        server.request(2, "card/update", R"({"playercard_id":")" + other + R"(","lock":1,"leader":1})");
    const picojson::value& pd = answer.get("playerdata");
    ASSERT_TRUE(pd.is<picojson::object>()) << answer.serialize();
    EXPECT_EQ(pd.get("playerstatus").get("playercard_id").get<std::string>(), other);
    // Starts as false so that an answer without a row for this unit fails as well.
    bool locked = false;
    for (const auto& c : pd.get("playercards").get<picojson::array>())
        if (c.get("id").get<std::string>() == other) locked = c.get("lock").get<double>() == 1;
    EXPECT_TRUE(locked);
    // "leader": 0 does not take the leader place away.
    answer = server.request(2, "card/update", R"({"playercard_id":")" + other + R"(","lock":0,"leader":0})");
    EXPECT_EQ(answer.get("playerdata").get("playerstatus").get("playercard_id").get<std::string>(), other);
    // Three ways of naming no held unit: an id the player does not have, an empty id, and no id at
    // all.
    struct Refused {
        const char* body;
    } refused[] = {
        {R"({"playercard_id":"999999","lock":1,"leader":0})"},
        {R"({"playercard_id":"","lock":1,"leader":0})"},
        {R"({"lock":1,"leader":0})"},
    };
    for (const Refused& r : refused) {
        answer = server.request(2, "card/update", r.body);
        EXPECT_TRUE(answer.get("errmsg").is<std::string>()) << r.body << " " << answer.serialize();
    }
    // The unit is held and leader 0 was accepted above, so the lock value 2 is what gets this
    // request refused.
    answer = server.request(2, "card/update", R"({"playercard_id":")" + other + R"(","lock":2,"leader":0})");
    EXPECT_TRUE(answer.get("errmsg").is<std::string>());
    picojson::object stored = server.player();
    // Read back from the server's store: none of the refused requests has moved the leader place.
    EXPECT_EQ(stored["status"].get("playercard_id").get<std::string>(), other);
}

}  // namespace
