// The battle screen's item and rescue buttons, fever, jamming, drops, the
// raid's HUD and the tutorial's hooks, over the fixture battle with the
// local game server's real login and quest entry answers: a tap on a button
// through the engine's touch dispatch, the model's rules, what is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Battle/BattleLayer.h"
#include "Battle/BattleUnitView.h"
#include "SSPlayer/SSPlayer.h"
#include "Battle/MissionReturnManager.h"
#include "BattleSceneTestSupport.h"
#include "Data/QuestRescueUser.h"
#include "Data/QuestRescueUserManager.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/misc.h"
#include "Tutorial/TutorialDirector.h"
#include "Tutorial/TutorialLayer.h"
#include "tutorial/TutorialScriptFiles.h"
#include "Util.h"
#include "engine/text/LabelTTF.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

using battlescenetest::BattleEnvironment;

namespace {

const BattleQuestKey kFirstQuest{1, 1, 1, 1, 1, 1};
const BattleQuestKey kRaidQuest{6, 2, 1, 1, 1, 1};

class BattleFieldSceneTest : public ::testing::Test {
protected:
    void TearDown() override {
        DialogLayer::resetHooks();
        MissionReturnManager::sharedManager()->resetForTest();
        QuestRescueUserManager::sharedInstance()->initWithJsonValue(picojson::value(), picojson::value());
    }
    BattleLayer* layer() const {
        engine::Scene* scene = env.app->runningScene();
        return scene ? dynamic_cast<BattleLayer*>(scene->getChildByTag(1)) : nullptr;
    }
    // Enters the quest at the local server as mission preparation does: the
    // answer's rescue candidates go to the rescue store.
    void enterQuest() {
        int64_t player = 0;
        robolane_server::Answer refused;
        ASSERT_TRUE(env.game->authenticate("battle-device", "battle-password", false, player, refused));
        std::string body =
            R"({"questcategory_id":1,"category_type":"Commontag","category_id":1,"quest_level":1,"questgrade_level":1})";
        picojson::value parsed;
        ASSERT_TRUE(picojson::parse(parsed, body).empty());
        robolane_server::Answer enter = env.game->handle("POST", "quest/enter", {}, parsed, player);
        ASSERT_FALSE(enter.isError()) << enter.body.serialize();
        QuestRescueUserManager::sharedInstance()->initWithJsonValue(
            robolane_server::member(robolane_server::member(enter.body, "playerdata"), "friends"),
            robolane_server::member(enter.body, "othersdata"));
    }
    BattleLayer* fight(const BattleQuestKey& key, bool entered) {
        env.loginToLocalServer();
        if (entered) enterQuest();
        env.openBattle(key);
        BattleLayer* battle = layer();
        if (!battle) return nullptr;
        env.app->runFor(7.5f);
        return battle;
    }
    void tapButton(engine::ControlButton* button) {
        ASSERT_NE(button, nullptr);
        env.app->tap(button->getParent()->convertToWorldSpace(button->getPosition()));
    }

    BattleEnvironment env;
};

}  // namespace

TEST_F(BattleFieldSceneTest, TheItemButtonsFireTheCubeOnceAndTheTornadoOnTheNextFrame) {
    BattleLayer* battle = fight(kFirstQuest, false);
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();
    ASSERT_EQ(model.phase(), battle::BattlePhase::Fight);
    // The local server's new player holds three of each.
    ASSERT_EQ(model.m_cubeCount, 3);
    ASSERT_EQ(model.m_tornadoCount, 3);
    EXPECT_TRUE(battle->cubeButton()->isEnabled());
    int vq = model.m_vq;
    int gain = static_cast<int>(static_cast<double>(model.m_startVq) * 1.5);
    tapButton(battle->cubeButton());
    env.app->stepFrame();
    EXPECT_EQ(model.m_cubeCount, 2);
    EXPECT_GE(model.m_vq, std::min(99999, vq + gain));
    EXPECT_FALSE(battle->cubeButton()->isEnabled());
    tapButton(battle->cubeButton());  // one cube a battle
    env.app->stepFrame();
    EXPECT_EQ(model.m_cubeCount, 2);

    tapButton(battle->tornadoButton());
    EXPECT_FALSE(battle->tornadoButton()->isEnabled());
    env.app->stepFrame();
    EXPECT_EQ(model.m_tornadoCount, 2);
    EXPECT_TRUE(model.m_isTornado);
    env.app->runFor(3.5f);
    EXPECT_FALSE(model.m_isTornado);
    EXPECT_FALSE(battle->tornadoButton()->isEnabled());
}

TEST_F(BattleFieldSceneTest, ARescueFromTheServersCandidatesJoinsWithItsNamePlate) {
    BattleLayer* battle = fight(kFirstQuest, true);
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();
    ASSERT_EQ(model.rescueCandidates().size(), 20u);
    EXPECT_TRUE(battle->rescueButton()->isEnabled());
    model.calcVq(99999);
    tapButton(battle->rescueButton());
    env.app->stepFrame();
    ASSERT_EQ(model.calledRescuers().size(), 1u);
    EXPECT_EQ(model.m_rescueCount, 1);
    const battle::BattleUnit* rescuer = model.calledRescuers().front().get();
    engine::Node* plate = battle->rescuePlate(rescuer->getEnemyUniqueId());
    ASSERT_NE(plate, nullptr);
    // "name(Lv n)" in white for a player who is not a friend.
    auto* name = dynamic_cast<engine::LabelTTF*>(plate->getChildren().at(0));
    ASSERT_NE(name, nullptr);
    char expected[128];
    std::snprintf(expected, sizeof expected, "%s(Lv%d)", rescuer->m_name.c_str(), rescuer->m_level);
    EXPECT_EQ(name->getString(), expected);
    EXPECT_FALSE(rescuer->m_name.empty());
    EXPECT_EQ(name->getColor(), engine::Color3B(255, 255, 255));
    // The candidate is marked as called in, for the end of the battle.
    engine::Array* called = QuestRescueUserManager::sharedInstance()->getQuestRescuedUsers();
    ASSERT_EQ(called->count(), 1u);
    EXPECT_EQ(dynamic_cast<QuestRescueUser*>(called->data()[0])->getPlayerId(), rescuer->m_friendId);
    EXPECT_EQ(model.setFriendIds(), std::vector<std::string>{rescuer->m_friendId});
    // The plate goes when the stay is over.
    env.app->runFor(rescuer->m_rescueTime + 40.0f);
    EXPECT_EQ(battle->rescuePlate(rescuer->getEnemyUniqueId()), nullptr);
}

TEST_F(BattleFieldSceneTest, WithoutTwentyCandidatesTheRescueButtonStaysDisabled) {
    BattleLayer* battle = fight(kFirstQuest, false);
    ASSERT_NE(battle, nullptr);
    EXPECT_TRUE(battle->model().rescueCandidates().empty());
    EXPECT_FALSE(battle->rescueButton()->isEnabled());
}

TEST_F(BattleFieldSceneTest, TheTutorialsHooksAreCallableByName) {
    BattleLayer* battle = fight(kFirstQuest, false);
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();
    // A small scripted caller, as the tutorial's runner calls them.
    const char* script[] = {"pause", "resume", "initWave1", "initWave2", "resetCooltime", "moveEbase",
                            "setEnemyHpLow", "showStartupSkill", "castUniteSkill", "showArrow", "hideArrow",
                            "showStartSfx", "startBonusZone"};
    for (const char* key : script) EXPECT_TRUE(TutorialLayer::callRegisteredMethod(key)) << key;
    for (const char* key : {"createEnemy7", "createEnemy8", "createEnemy11", "createEnemy12", "jamming"})
        EXPECT_TRUE(TutorialLayer::getRegisteredMethod(key).method != nullptr) << key;
    EXPECT_EQ(model.m_vq, 5000);
    EXPECT_EQ(model.m_waveMax, 2);
    EXPECT_FALSE(model.m_isTutorialPaused);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(battle->tutorialArrow(i), nullptr);
        EXPECT_FALSE(battle->tutorialArrow(i)->isVisible());
    }
    EXPECT_FLOAT_EQ(model.m_enemyBase->m_x, model.m_playerBase->m_x + model.geometry().screenWidth);
    // The zone is drawn and registered; it shows 0.6 s later.
    env.app->runFor(0.7f);
    ASSERT_NE(battle->bonusZone(), nullptr);
    EXPECT_TRUE(battle->bonusZone()->isVisible());
    EXPECT_EQ(TutorialLayer::getRegisteredNode("bonus_zone"), battle->bonusZone());
    EXPECT_NE(TutorialLayer::getRegisteredNode("rescue_button"), nullptr);
    env.app->runFor(5.0f);  // showStartSfx's event after 5 s: nothing breaks without a tutorial
    EXPECT_TRUE(TutorialLayer::callRegisteredMethod("jamming"));
    EXPECT_TRUE(model.m_isJamming);
}

TEST_F(BattleFieldSceneTest, UnderTheTutorialTheBattleShowsItsPanelsAndReportsSkillsAndWaves) {
    // The battle step's script of this test lets every touch through and
    // never ends, so the overlay just gathers what the battle tells it.
    bool shipped = false;
    tutorialtest::shipScript(env.dataDir + "scripts/", TutorialDirector::scriptFileOfStep(kTutorialScenesBattle),
                             "<show_finger all>\n<wait_for never>\n", shipped);
    struct Reset {
        ~Reset() {
            TutorialLayer::hide();
            TutorialLayer::setIsTutorialEnabled(false);
            TutorialDirector::sharedInstance()->setProgress(0, 0);
            TutorialDirector::sharedInstance()->forgetScripts();
        }
    } reset;
    BattleLayer* battle = fight(kFirstQuest, false);
    ASSERT_NE(battle, nullptr);
    // The login held the tutorial as done: the battle step comes up now, as
    // it does when the battle is entered from the prologue.
    TutorialLayer::setIsTutorialEnabled(true);
    TutorialDirector::sharedInstance()->setProgress(kTutorialScenesBattle, 0);
    TutorialLayer* overlay = TutorialLayer::show(kPassiveTipsBattle);
    ASSERT_NE(overlay, nullptr);
    env.app->runFor(0.2f);
    ASSERT_EQ(overlay->getHighlight(), TutorialLayer::Highlight::All);
    battle::BattleModel& model = battle->model();
    auto sent = [&](const char* key) {
        const std::vector<std::string>& events = overlay->getEvents();
        return std::count(events.begin(), events.end(), std::string(key));
    };

    // Each panel has its stand-in of the panel's size, centred on it; the
    // row's highlight is there, hidden; the player base is the base's player.
    for (int s = 0; s < 5; ++s) {
        engine::Node* panel = battle->panel(s);
        if (!panel) continue;
        engine::Node* button = TutorialLayer::getRegisteredNode("unit_button_" + std::to_string(s));
        ASSERT_NE(button, nullptr) << s;
        EXPECT_FLOAT_EQ(button->getContentSize().width, panel->getContentSize().width);
        EXPECT_FLOAT_EQ(button->getContentSize().height, panel->getContentSize().height);
        EXPECT_FLOAT_EQ(button->getPositionX(), panel->getPositionX() + panel->getContentSize().width / 2);
        EXPECT_FLOAT_EQ(button->getPositionY(), panel->getPositionY() + panel->getContentSize().height / 2);
    }
    engine::Node* row = TutorialLayer::getRegisteredNode("sortie_buttons");
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->isVisible());
    ASSERT_NE(battle->viewOf(model.m_playerBase.get()), nullptr);
    EXPECT_EQ(TutorialLayer::getRegisteredNode("player_base"),
              static_cast<engine::Node*>(battle->viewOf(model.m_playerBase.get())->player()));

    // The first unit out, its gauge tapped: the skill scene starts at once
    // and the runner hears of it, then of the scene's end.
    env.app->tap(battle->panel(0)->convertToWorldSpace(engine::Vec2(20, 20)));
    env.app->runFor(0.5f);
    ASSERT_FALSE(model.deckUnit(0)->m_isStandby);
    EXPECT_EQ(sent("on_pushed_unit_button"), 1);
    engine::Sprite* gauge = battle->skillGauge(0);
    ASSERT_NE(gauge, nullptr);
    env.app->tap(gauge->getParent()->convertToWorldSpace(gauge->getPosition() + engine::Vec2(4, 0)));
    env.app->runFor(0.1f);
    EXPECT_EQ(sent("execSkill_by_ccTouchBegan"), 1);
    EXPECT_EQ(sent("onFinishedSkillEffect"), 0);
    env.app->runFor(2.5f);  // the command cut-in lasts 2 s
    EXPECT_EQ(sent("onFinishedSkillEffect"), 1);

    // The first wave won: the second wave's start is told, the first was not.
    EXPECT_EQ(sent("nextWave"), 0);
    model.m_enemyBaseHp = 1;
    model.m_enemyBase->m_hp = 1;
    for (int frame = 0; frame < 60 * 60 && model.m_wave < 2; ++frame) {
        for (const battle::UnitRef& unit : model.m_fieldUnits)
            if (!unit->isBase()) unit->m_x = std::max(unit->m_x, model.m_enemyBase->m_x - 40.0f);
        env.app->stepFrame();
    }
    ASSERT_EQ(model.m_wave, 2);
    EXPECT_EQ(sent("nextWave"), 0);
    env.app->runFor(6.0f);  // the clear sequence, then the wave's start
    EXPECT_EQ(sent("nextWave"), 1);
}

TEST_F(BattleFieldSceneTest, ARaidHasNoItemButtonsAndCountsItsPoints) {
    BattleLayer* battle = fight(kRaidQuest, false);
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();
    EXPECT_FALSE(battle->cubeButton()->isVisible());
    EXPECT_FALSE(battle->tornadoButton()->isVisible());
    ASSERT_NE(battle->raidPointsLabel(), nullptr);
    EXPECT_EQ(battle->raidPointsLabel()->getString(), "0pt");
    model.m_raidPoints = 42;
    env.app->stepFrame();
    EXPECT_EQ(battle->raidPointsLabel()->getString(), "42pt");
}

TEST(BattleFieldIcons, IconCountsByKind) {
    struct Case {
        battle::DropKind kind;
        int quantity, icons;
    } cases[] = {
        {battle::DropKind::ZeltCoin, 10, 2},   {battle::DropKind::ZeltCoin, 99, 19},
        {battle::DropKind::ZeltCoin, 150, 15}, {battle::DropKind::Parts, 7, 2},
        {battle::DropKind::Vy, 61, 2},         {battle::DropKind::SkillStone, 9, 0},
        {battle::DropKind::Jewel, 3, 0},       {battle::DropKind::ZeltCoin, -5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BattleLayer::dropIconCount(c.kind, c.quantity), c.icons) << static_cast<int>(c.kind) << " " << c.quantity;
}

TEST_F(BattleFieldSceneTest, TheFixturesDropRowsAreRolledOnceAtTheSetUp) {
    BattleLayer* battle = fight(kFirstQuest, false);
    ASSERT_NE(battle, nullptr);
    const battle::BattleModel& model = battle->model();
    const auto& things = model.stage().field.questThings;
    // Quest 1-1-1-1-1: gold, parts 4001, a card, a force chip and a weapon; grade 1 has coefficient rows
    // for the gold and the parts only.
    ASSERT_EQ(things.size(), 5u);
    int withRows = 0;
    for (const auto& row : things) withRows += row.hasCoefficient ? 1 : 0;
    EXPECT_EQ(withRows, 2);
    // The gold always drops (100..399 at rate 100..199) and is shared over the quest's enemies.
    ASSERT_EQ(model.m_dropPool.count(2), 1u);
    float gold = model.m_dropPool.at(2);
    EXPECT_GE(gold, 100.0f);
    EXPECT_LT(gold, 400.0f);
    EXPECT_EQ(model.m_goldPerEnemy, static_cast<int>(gold / static_cast<float>(model.stage().questEnemyCount)));
    EXPECT_TRUE(model.m_cardPool.empty());
    // The resume store holds the pool from the first wave start on.
    EXPECT_EQ(MissionReturnManager::sharedManager()->getDropItems().count(2), 1u);
}

TEST_F(BattleFieldSceneTest, TheIncomeSkillShowsItsLabelOverTheSlotWhileItRuns) {
    BattleLayer* battle = fight(kFirstQuest, false);
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();
    ASSERT_TRUE(model.tapUnitPanel(0));
    battle::SkillRecord skill;
    skill.levelLimit = 1;
    skill.special.present = true;
    skill.special.specialId = 5;
    skill.special.effectValue = 6.0f;
    skill.special.effectTime = 4;
    model.setVqGetUpSkill(model.deckUnit(0), skill);
    env.app->stepFrame();
    ASSERT_NE(battle->vqIncomeLabel(0), nullptr);
    EXPECT_EQ(battle->vqIncomeLabel(0)->getString(), "VY獲得 +6");
    EXPECT_EQ(battle->vqIncomeLabel(1), nullptr);
    env.app->runFor(4.5f);
    EXPECT_EQ(battle->vqIncomeLabel(0), nullptr);
}
