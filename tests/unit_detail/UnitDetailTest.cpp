// The unit detail: status window, buttons by the unit's limits, party
// badges and slots, the tabs through touches, the element radar, where the
// slots lead by opener, the lock and leader request with its refusal, and a
// unit that is gone after the stores are replaced.
#include "GrowthTestSupport.h"

#include "Data/DeckManager.h"
#include "Unit/UnitDetailLayer.h"
#include "Unit/UnitGrowthRules.h"
#include "Unit/UnitRoad.h"
#include "engine/sprite/Sprite.h"

namespace {

using growthtest::findIn;
using growthtest::GrowthEnvironment;
using growthtest::parse;

// The lock request is a PUT to this URL whose body carries both the lock and the leader flag, so
// scripted answers and request counts must use this exact string.
constexpr const char* kUpdateUrl = "http://game.test/api/card/update";

// Fixture in which two held units are mirror images. Unit 11 is at its level limit, leads and sits
// in parties 1 and 3. Unit 12 is at its skill limit, is locked and is in no party. Most
// expectations below read straight off these rows, so a change here shifts several tests at once.
class UnitDetailTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test and calls this after the members are
    // constructed, so the environment is ready before the stores are filled.
    void SetUp() override {
        // 1011: rarity 2 (level limit 30, one weapon and one chip slot), skill 1002 up to level 6.
        GrowthEnvironment::holdUnits(
            R"([{"id":"11","card_id":1011,"level":30,"skill_level":2,"vigility_count":0,"lock":0},)"
            R"({"id":"12","card_id":1001,"level":5,"skill_level":5,"lock":1}])");
        // Leadership is the player's card id matching the unit's id; the unit rows hold no flag
        // for it.
        Player::sharedInstance()->setplayerCardId("11");
        // Party 2 is left out on purpose of the rows, so badges that merely counted up to the
        // number of rows would show 1 and 2 instead of 1 and 3.
        DeckManager::sharedInstance()->initWithArray(DeckManager::jsonToCcarray(
            parse(R"([{"deck_no":1,"no":1,"playercard_id":"11"},{"deck_no":3,"no":2,"playercard_id":"11"}])")));
    }
    // Returns null when the layer cannot be created, so each caller checks the result first. The
    // frame step lets the new layer take its place in the running scene before it is read or
    // tapped.
    UnitDetailLayer* open(const std::string& id, int mode = 0) {
        engine::Layer* stage = env.stage();
        UnitDetailLayer* detail = UnitDetailLayer::create(id, mode);
        if (detail) stage->addChild(detail);
        env.app->stepFrame();
        return detail;
    }
    // Goes through a real touch on the header, not a call to a handler. It returns void because
    // the ASSERT macros need that; a failed ASSERT leaves this helper only, not the test that
    // called it.
    void tapTab(UnitDetailLayer* detail, int tab) {
        // The headers carry their tab number as tag; the tests use 1 for stats, 2 for the skill
        // and 4 for the elements.
        engine::Node* header = detail->getTabArea()->getChildByTag(tab);
        ASSERT_NE(header, nullptr) << tab;
        env.tapNode(header);
        env.app->stepFrame();
    }
    // Matches the whole URL and ignores the method. Each comparison adds 0 or 1.
    std::size_t requests(const std::string& url) const {
        std::size_t n = 0;
        for (const auto& r : env.backend->requests()) n += r.url == url;
        return n;
    }
    GrowthEnvironment env;
};

TEST_F(UnitDetailTest, NoLayerForAnEmptyOrUnknownId) {
    EXPECT_EQ(UnitDetailLayer::create("", 0), nullptr);
    EXPECT_EQ(UnitDetailLayer::create("999", 0), nullptr);
    EXPECT_EQ(UnitRoad::createUnitDetailLayer("999", 0), nullptr);
    // The same call with a held id shows that the null above comes from the id and not from the
    // route.
    EXPECT_NE(UnitRoad::createUnitDetailLayer("11", 0), nullptr);
}

TEST_F(UnitDetailTest, StatusWindowButtonsBadgesAndSlotsFollowTheUnit) {
    UnitDetailLayer* detail = open("11");
    ASSERT_NE(detail, nullptr);
    Unit* unit = UnitManager::sharedInstance()->getUnitData("11");
    // Rows are read by index and compared as text. Row 2 is the level; rows 4 and 8 are compared
    // with the unit's own getters, so they stay right when the card's stats change. Row 1 is only
    // checked for its slash.
    EXPECT_EQ(detail->getStatusValue(0), "アイス");
    EXPECT_EQ(detail->getStatusValue(2), "30");
    EXPECT_EQ(detail->getStatusValue(3), "0");
    EXPECT_EQ(detail->getStatusValue(4), std::to_string(unit->getHp()));
    EXPECT_EQ(detail->getStatusValue(8), std::to_string(unit->getVqBonus()));
    EXPECT_NE(detail->getStatusValue(1).find('/'), std::string::npos);
    // At its maximum level: no level training; the skill can still rise.
    EXPECT_FALSE(detail->getReinforceButton()->isEnabled());
    // The disabled look is a tint, read here through its red channel.
    EXPECT_EQ(detail->getReinforceButton()->getColor().r, 166);
    EXPECT_TRUE(detail->getSkillUpButton()->isEnabled());
    EXPECT_TRUE(detail->getLeaderMark()->isVisible());
    // The badges are the deck_no values in ascending order. The slot numbers of the same rows, 1
    // and 2, must not appear.
    EXPECT_EQ(detail->getPartyBadges(), (std::vector<int>{1, 3}));
    EXPECT_EQ(detail->getWeaponBoxCount(), unit->getMaxWeaponCount());
    EXPECT_EQ(detail->getChipBoxCount(), unit->getMaxChipCount());

    // Another unit: skill at its limit, in no party, not the leader.
    UnitDetailLayer* other = open("12");
    ASSERT_NE(other, nullptr);
    // Level 5 is below the limit, so level training is open, while skill level 5 is the top for
    // this unit's skill: the reverse of unit 11.
    EXPECT_TRUE(other->getReinforceButton()->isEnabled());
    EXPECT_FALSE(other->getSkillUpButton()->isEnabled());
    EXPECT_FALSE(other->getLeaderMark()->isVisible());
    EXPECT_TRUE(other->getPartyBadges().empty());
    EXPECT_TRUE(other->getLockFlag());
    // The party label stays on screen even when there are no badges to go with it.
    EXPECT_TRUE(growthtest::showsText(other, "パーティー"));
}

TEST_F(UnitDetailTest, TabsShowStatsSkillAndTheElementRadar) {
    UnitDetailLayer* detail = open("11");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->getOpenTab(), 1);
    // Copied before any tab is switched, because tabTexts() gives the texts of the tab that is
    // open at the time of the call.
    std::vector<std::string> stats = detail->tabTexts();
    EXPECT_NE(std::find(stats.begin(), stats.end(), "同時攻撃数"), stats.end());

    tapTab(detail, 2);
    EXPECT_EQ(detail->getOpenTab(), 2);
    // The level shown is the unit's own skill_level from SetUp. One of five equal steps of 64
    // above 120 gives the 184 expected in the damage text.
    std::vector<std::string> skill = detail->tabTexts();
    // Skill 1002: 120 at level 1, 440 at level 6; level 2 is 120 + 320 / 5.
    for (const char* text : {"コマンドスキル", "スキル名:ブレイズスラッシュ", "LV:2", "ダメージ:184", "必要VY:350", "クールタイム:11秒"})
        EXPECT_NE(std::find(skill.begin(), skill.end(), text), skill.end()) << text;

    tapTab(detail, 4);
    EXPECT_EQ(detail->getOpenTab(), 4);
    const std::vector<engine::Vec2>& radar = detail->getRadarVertices();
    ASSERT_EQ(radar.size(), 5u);
    Unit* unit = UnitManager::sharedInstance()->getUnitData("11");
    // The radar fills a square half as wide as the tab area. radarVertex works in unscaled units,
    // so the side is divided by the screen rate and the offset multiplied back, then moved to the
    // square's centre. With side 200 and rate 2 it gets 100, and an x offset of 10 lands at 100 +
    // 10 * 2 = 120.
    float side = detail->getTabArea()->getContentSize().width * 0.5f;
    float rate = misc::getScreenRate(1.0f);
    for (engine::Ref* object : *unit->getAttackElements()) {
        auto* row = engine::as<engine::Dictionary>(object);
        // Element ids start at 1 and the vertices at 0, hence the minus one on each use below.
        int element = row->valueForKey("element_id")->intValue();
        float damage = row->valueForKey("damage_rate")->floatValue();
        engine::Vec2 v = UnitGrowthRules::radarVertex(element - 1, side / rate, damage);
        EXPECT_NEAR(radar[element - 1].x, side * 0.5f + v.x * rate, 0.01f) << element;
        EXPECT_NEAR(radar[element - 1].y, side * 0.5f + v.y * rate, 0.01f) << element;
    }
    std::vector<std::string> elements = detail->tabTexts();
    EXPECT_NE(std::find(elements.begin(), elements.end(), "ダーク :"), elements.end());
}

TEST_F(UnitDetailTest, SlotsLeadToTheEquipmentListOnlyOnTheStatsTabAndForOpenersWithAWayBack) {
    struct Case {
        int mode;
        int tab;
        // Whether the tap on the slot must leave a next scene waiting.
        bool leads;
    };
    // Mode 0 on three tabs isolates the effect of the tab; modes 3, 9 and 6 on the stats tab
    // isolate the effect of the opener.
    const Case cases[] = {{0, 1, true}, {0, 2, false}, {0, 4, false}, {3, 1, false}, {9, 1, false}, {6, 1, true}};
    for (const Case& c : cases) {
        UnitDetailLayer* detail = open("11", c.mode);
        ASSERT_NE(detail, nullptr);
        if (c.tab != 1) tapTab(detail, c.tab);
        // Cleared after the tab is tapped, so that only sounds from the slot tap are compared.
        env.audio->clearCalls();
        engine::Node* box = nullptr;
        // The first weapon box: tag 8 in the detail window's weapon strip.
        std::vector<engine::Node*> pending{detail};
        // Depth-first search with its own stack. It stops at the first match, or leaves box null
        // once the whole tree has been visited.
        while (!pending.empty() && !box) {
            engine::Node* n = pending.back();
            pending.pop_back();
            // The tag alone is not enough: the node must also be a sprite.
            if (n->getTag() == UnitDetailLayer::kWeaponBoxTag && dynamic_cast<engine::Sprite*>(n)) box = n;
            for (engine::Node* child : n->getChildren()) pending.push_back(child);
        }
        ASSERT_NE(box, nullptr);
        // On the other tabs the box is hidden with its strip: tap where it lies.
        engine::Vec2 at = box->convertToWorldSpace(engine::Vec2(box->getContentSize().width * 0.5f,
                                                                box->getContentSize().height * 0.5f));
        // The tap goes through touch handling at a world position, so the hidden strip's effect is
        // part of what is tested.
        env.app->tap(at);
        EXPECT_EQ(GrowthEnvironment::nextScene() != nullptr, c.leads) << "mode " << c.mode << " tab " << c.tab;
        // Mode 3 answers with the sound but leads nowhere. For the other cases that lead nowhere
        // the sound is left unchecked.
        if (c.leads || c.mode == 3) {
            EXPECT_EQ(env.sounds(), std::vector<int>{9006}) << "mode " << c.mode;
        }
        // A scene still waiting would fail the next case when that one expects none, so a frame
        // runs to let it be taken.
        env.app->stepFrame();
    }
}

// Unit 11 already leads, so the press must end before it reaches either the network or the sound.
TEST_F(UnitDetailTest, TheLeaderButtonOfTheLeaderSendsNothing) {
    UnitDetailLayer* detail = open("11");
    ASSERT_NE(detail, nullptr);
    env.backend->clearRequests();
    env.audio->clearCalls();
    detail->onLeader();
    EXPECT_EQ(requests(kUpdateUrl), 0u);
    EXPECT_TRUE(env.sounds().empty());
}

TEST_F(UnitDetailTest, LockIsShownAtOnceKeptWhenTheServerAgreesAndTurnedBackWhenItRefuses) {
    // The reply lists both units because it replaces the held list: a unit left out would count as
    // gone and close the detail.
    env.backend->answer("PUT", kUpdateUrl, 200,
                        R"({"playerdata":{"playercards":[{"id":"11","card_id":1011,"level":30,"skill_level":2,"lock":1},)"
                        R"({"id":"12","card_id":1001,"level":5,"skill_level":5,"lock":1}]}})", 1);
    UnitDetailLayer* detail = open("11");
    ASSERT_NE(detail, nullptr);
    env.backend->clearRequests();
    detail->onLock();
    // Nothing has been delivered yet, so this flag is the layer's own early change, shown while
    // the cover blocks input.
    EXPECT_TRUE(detail->getLockFlag());
    EXPECT_TRUE(LightLoadingLayer::isShow());
    env.deliver();
    ASSERT_EQ(requests(kUpdateUrl), 1u);
    picojson::value body = parse(env.backend->requests().back().body);
    EXPECT_EQ(body.get("playercard_id").get<std::string>(), "11");
    EXPECT_EQ(body.get("lock").get<double>(), 1.0);
    // A lock request also states the leader flag: 1 here, because unit 11 leads already.
    EXPECT_EQ(body.get("leader").get<double>(), 1.0);
    EXPECT_FALSE(LightLoadingLayer::isShow());
    // Looked up again by id, since the answer has replaced the store and an older Unit pointer
    // could be stale.
    EXPECT_TRUE(UnitManager::sharedInstance()->getUnitData("11")->getLock());
    EXPECT_TRUE(detail->getLockFlag());

    // Refused: the flag follows the unit as the server keeps it.
    env.backend->answer("PUT", kUpdateUrl, 400, R"({"errcode":1006001,"errmsg":"指定されたものが見つかりません"})");
    // The unit is locked by now, so this press asks to unlock. The flag drops at once and returns
    // to locked when the refusal leaves the stored unit unchanged.
    detail->onLock();
    EXPECT_FALSE(detail->getLockFlag());
    env.deliver();
    EXPECT_TRUE(detail->getLockFlag());
    EXPECT_FALSE(env.dialogs.empty());
    EXPECT_FALSE(LightLoadingLayer::isShow());
}

// The lock is not lost to a request out: under the cover it waits for that
// answer, then goes, and the server's answer settles it.
TEST_F(UnitDetailTest, ALockWhileAnotherRequestIsInFlightWaitsAndThenGoes) {
    env.backend->answer("PUT", kUpdateUrl, 200,
                        R"({"playerdata":{"playercards":[{"id":"11","card_id":1011,"level":30,"skill_level":2,"lock":1},)"
                        R"({"id":"12","card_id":1001,"level":5,"skill_level":5,"lock":1}]}})", 1);
    UnitDetailLayer* detail = open("11");
    ASSERT_NE(detail, nullptr);
    env.backend->answer("GET", "http://game.test/api/slow", 200, "{}");
    // This request occupies the manager, so the lock pressed below has to queue.
    NetworkManager::sharedInstance()->NetworkRequestGet("http://game.test/api/slow", "SLOW", detail, nullptr);
    ASSERT_TRUE(NetworkManager::sharedInstance()->isRequest());
    // Clears the record of requests only; the slow one is still waiting for its answer.
    env.backend->clearRequests();
    detail->onLock();
    EXPECT_TRUE(LightLoadingLayer::isShow());
    EXPECT_EQ(NetworkManager::sharedInstance()->queuedCount(), 1u);
    // One delivery settles both: the slow answer frees the manager, then the queued lock is sent
    // and answered.
    env.deliver();
    EXPECT_EQ(requests(kUpdateUrl), 1u);
    EXPECT_TRUE(detail->getLockFlag());
    EXPECT_TRUE(UnitManager::sharedInstance()->getUnitData("11")->getLock());
    EXPECT_FALSE(LightLoadingLayer::isShow());
}

TEST_F(UnitDetailTest, AUnitGoneFromTheReplacedStoreClosesTheDetailWithADialog) {
    env.backend->answer("PUT", kUpdateUrl, 200,
                        R"({"playerdata":{"playercards":[{"id":"12","card_id":1001,"level":5,"skill_level":5}]}})");
    UnitDetailLayer* detail = open("11");
    ASSERT_NE(detail, nullptr);
    // Kept from before the lock, because the detail itself is gone by the time the tree is
    // searched at the end.
    engine::Node* stage = detail->getParent();
    detail->onLock();
    env.deliver();
    DialogLayer* dialog = findIn<DialogLayer>(env.running());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(growthtest::showsText(dialog, "このユニットは所持していません"));
    // The detail is marked as closing while the dialog is up, and leaves the tree only after the
    // dialog is agreed to and a frame has run.
    EXPECT_TRUE(detail->isClosing());
    dialog->onAgreeButtonClick();
    env.app->stepFrame();
    EXPECT_EQ(findIn<UnitDetailLayer>(stage), nullptr);
}

TEST_F(UnitDetailTest, BackRemovesTheDetail) {
    UnitDetailLayer* detail = open("12");
    ASSERT_NE(detail, nullptr);
    engine::Node* stage = detail->getParent();
    env.audio->clearCalls();
    detail->onBack();
    env.app->stepFrame();
    EXPECT_EQ(findIn<UnitDetailLayer>(stage), nullptr);
    EXPECT_EQ(env.sounds(), std::vector<int>{9001});
}

TEST_F(UnitDetailTest, LockAndLeaderAgainstTheLocalServerAreKept) {
    env.startServer();
    env.logIn();
    Unit* spare = GrowthEnvironment::heldUnit(1001, 20);
    ASSERT_NE(spare, nullptr);
    // Copied as a string, because the answers replace the units and the pointer must not be used
    // after the first of them.
    std::string id = spare->getUniqueId();
    // Needed for the second half: pressing the leader button of the present leader sends no
    // request, so there would be no answer to wait for.
    ASSERT_NE(Player::sharedInstance()->getplayerCardId(), id);
    UnitDetailLayer* detail = open(id);
    ASSERT_NE(detail, nullptr);
    detail->onLock();
    ASSERT_TRUE(env.answered());
    // The streamed text is evaluated only when the check fails, which is when the list has a first
    // entry.
    EXPECT_TRUE(env.dialogs.empty()) << env.dialogs[0].text;
    ASSERT_NE(UnitManager::sharedInstance()->getUnitData(id), nullptr);
    EXPECT_TRUE(UnitManager::sharedInstance()->getUnitData(id)->getLock());
    EXPECT_TRUE(detail->getLockFlag());
    detail->onLeader();
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(Player::sharedInstance()->getplayerCardId(), id);
    EXPECT_TRUE(detail->getLeaderMark()->isVisible());
    // The server keeps both: a new login says the same.
    env.logIn();
    EXPECT_TRUE(UnitManager::sharedInstance()->getUnitData(id)->getLock());
    EXPECT_EQ(Player::sharedInstance()->getplayerCardId(), id);
}

}  // namespace
