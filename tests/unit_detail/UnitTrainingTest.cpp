// Level and skill training: the target picker's buttons and texts, costs
// against the gold held, the mode buttons by the unit's limits, and a training
// against the local server, whose answer the popup and the detail below apply.
#include "GrowthTestSupport.h"

#include "Data/CurrencyManager.h"
#include "Unit/CustomResultLayer.h"
#include "Unit/UnitDetailLayer.h"
#include "Unit/UnitReinforceLayer.h"

namespace {

using growthtest::findIn;
using growthtest::GrowthEnvironment;
using growthtest::parse;

// Fixture for the training popup. There is no common set of units: each test fills the stores
// itself or logs in, and must do so before opening the popup.
class UnitTrainingTest : public ::testing::Test {
protected:
    // Without a parent the popup lies on the stage. The result is null for an id that is not held.
    UnitReinforceLayer* open(const std::string& id, int mode, engine::Node* on = nullptr) {
        engine::Node* parent = on ? on : env.stage();
        UnitReinforceLayer* layer = UnitReinforceLayer::create(id, mode, on ? 1 : 0);
        if (layer) parent->addChild(layer);
        env.app->stepFrame();
        return layer;
    }
    GrowthEnvironment env;
};

TEST_F(UnitTrainingTest, OneLevelBelowTheMaximumThePlusRaisesTheTargetOnce) {
    // 1001: rarity 1, maximum level 20; level 19 to 20 costs 950 gold.
    GrowthEnvironment::holdUnits(R"([{"id":"1","card_id":1001,"level":19,"skill_level":1}])");
    // Exactly the cost of the one step, so that the equal case is tested here and the case one
    // short at the end.
    GrowthEnvironment::holdGold(950);
    UnitReinforceLayer* t = open("1", UnitReinforceLayer::kModeLevel);
    ASSERT_NE(t, nullptr);
    // In level mode the current level is written with a space after the dot and the target without
    // one. Skill mode writes both without it, so the texts are not interchangeable.
    EXPECT_EQ(t->currentText(), "Lv. 19");
    EXPECT_EQ(t->targetText(), "Lv.19");
    // The target starts at the current level. There is nothing to take back and nothing to buy, so
    // both minus and OK are off.
    EXPECT_FALSE(t->getMinusButton()->isEnabled());
    EXPECT_FALSE(t->getOkButton()->isEnabled());
    // This is the price of the step after the target, while costText() covers the steps from the
    // current level to the target.
    EXPECT_EQ(t->nextText(), "次のレベルまで: 950");
    t->onPlus();
    EXPECT_EQ(t->targetText(), "Lv.20");
    EXPECT_FALSE(t->getPlusButton()->isEnabled());
    EXPECT_EQ(t->getPlusButton()->getColor().r, 166);
    EXPECT_TRUE(t->getOkButton()->isEnabled()) << "gold exactly equal to the cost";
    EXPECT_EQ(t->nextText(), "") << "nothing beyond the maximum";
    EXPECT_EQ(t->costText(), "必要ゴールド: 950");
    EXPECT_EQ(t->ownedText(), "所持ゴールド: 950");
    // The target's stats are shown, the unit itself is left at its level.
    Unit* unit = UnitManager::sharedInstance()->getUnitData("1");
    EXPECT_EQ(unit->getLevel(), 19);
    EXPECT_EQ(t->statText(0), "HP: " + std::to_string(unit->getHp()));
    // Rows 0 and 5 are the same stat for the current and the target level; the target's value is
    // worked out without changing the unit.
    EXPECT_EQ(t->statText(5), "HP: " + std::to_string(unit->getHpCertainLevel(20)));
    // Called directly, past the disabled button, to show that the handler itself stops at the
    // maximum.
    t->onPlus();
    EXPECT_EQ(t->targetText(), "Lv.20");
    t->onMinus();
    EXPECT_EQ(t->targetText(), "Lv.19");
    EXPECT_FALSE(t->getMinusButton()->isEnabled());
    EXPECT_FALSE(t->getOkButton()->isEnabled());

    GrowthEnvironment::holdGold(949);
    // A new popup, built after the gold was lowered.
    UnitReinforceLayer* poorer = open("1", UnitReinforceLayer::kModeLevel);
    poorer->onPlus();
    EXPECT_FALSE(poorer->getOkButton()->isEnabled()) << "one gold short";
}

TEST_F(UnitTrainingTest, AUnitAtItsMaximumLevelTrainsOnlyItsSkill) {
    // Skill 1001 rises to level 5; levels 2 to 4 cost 10 stones.
    GrowthEnvironment::holdUnits(R"([{"id":"1","card_id":1001,"level":20,"skill_level":2}])");
    // The second value is the stones. With no gold at all, OK can only be enabled if skill
    // training looks at stones alone.
    GrowthEnvironment::holdGold(0, 10);
    UnitReinforceLayer* t = open("1", UnitReinforceLayer::kModeSkill);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->getModeButton(UnitReinforceLayer::kModeLevel)->isEnabled());
    EXPECT_TRUE(t->getModeButton(UnitReinforceLayer::kModeSkill)->isEnabled());
    // Just one of the two panels is visible, the one for the open mode.
    EXPECT_TRUE(t->getPanel(UnitReinforceLayer::kModeSkill)->isVisible());
    EXPECT_FALSE(t->getPanel(UnitReinforceLayer::kModeLevel)->isVisible());
    EXPECT_EQ(t->currentText(), "Lv.2");
    t->onPlus();
    t->onPlus();
    EXPECT_EQ(t->costText(), "必要スキルストーン: 10");
    EXPECT_EQ(t->ownedText(), "所持スキルストーン: 10");
    // Two presses took the target from 2 to 4, which costs all 10 stones; the step to 5 would take
    // 8 more.
    EXPECT_EQ(t->nextText(), "次のレベルまで: 8");
    EXPECT_TRUE(t->getOkButton()->isEnabled());
    // Now the two buttons are off for different reasons: the cost of 10 + 8 = 18 exceeds the 10
    // stones held, and level 5 is the limit.
    t->onPlus();
    EXPECT_FALSE(t->getOkButton()->isEnabled());
    EXPECT_FALSE(t->getPlusButton()->isEnabled());
    EXPECT_EQ(UnitReinforceLayer::create("nope", 100, 0), nullptr);
}

// A training pressed while another request is out is not lost: it waits
// under the cover for that answer, then is sent once.
TEST_F(UnitTrainingTest, ATrainingPressedWhileAnotherRequestIsOutWaitsAndThenGoes) {
    GrowthEnvironment::holdUnits(R"([{"id":"1","card_id":1001,"level":3,"skill_level":1}])");
    GrowthEnvironment::holdGold(5000);
    UnitReinforceLayer* t = open("1", UnitReinforceLayer::kModeLevel);
    // Raises the target first, since OK has nothing to send while the target equals the current
    // level.
    t->onPlus();
    env.backend->answer("GET", "http://game.test/api/slow", 200, "{}");
    NetworkManager::sharedInstance()->NetworkRequestGet("http://game.test/api/slow", "SLOW", t, nullptr);
    // Empties the record of sent requests; the slow one stays unanswered and keeps the training
    // waiting.
    env.backend->clearRequests();
    t->onOk();
    EXPECT_TRUE(LightLoadingLayer::isShow());
    EXPECT_EQ(NetworkManager::sharedInstance()->queuedCount(), 1u);
    t->onOk();  // the cover takes a second press: nothing more is queued
    EXPECT_EQ(NetworkManager::sharedInstance()->queuedCount(), 1u);
    env.deliver();
    std::size_t trainings = 0;
    // Counted by method, because the slow request was a GET and the training is a PUT.
    for (const auto& r : env.backend->requests())
        if (r.method == "PUT") ++trainings;
    EXPECT_EQ(trainings, 1u);
    // The manager is a singleton that outlives this test, so its state is reset before the next
    // one.
    NetworkManager::sharedInstance()->resetState();
}

TEST_F(UnitTrainingTest, TrainingAgainstTheLocalServerUpdatesThePopupTheUnitAndTheDetail) {
    env.startServer();
    env.logIn();
    Unit* unit = GrowthEnvironment::heldUnit(1001, 1);
    ASSERT_NE(unit, nullptr);
    std::string id = unit->getUniqueId();
    int gold = CurrencyManager::sharedInstance()->getGoldQuantity();
    // A precondition: the 19 steps from level 1 to 20 cost 9,500 together, which fits 50 gold
    // times the level being left, 50 * (1 + ... + 19).
    ASSERT_GE(gold, 9500);

    engine::Layer* stage = env.stage();
    UnitDetailLayer* detail = UnitDetailLayer::create(id, 0);
    ASSERT_NE(detail, nullptr);
    stage->addChild(detail);
    env.app->stepFrame();
    EXPECT_TRUE(detail->getReinforceButton()->isEnabled());
    detail->onReinforce();
    // The popup is a child of the detail that opened it, so the detail stays below and must be
    // updated by the same answer.
    UnitReinforceLayer* t = findIn<UnitReinforceLayer>(detail);
    ASSERT_NE(t, nullptr);
    // Six presses more than the 19 needed, to show that the target stops at 20.
    for (int i = 0; i < 25; ++i) t->onPlus();
    EXPECT_EQ(t->targetText(), "Lv.20");
    t->onOk();
    ASSERT_TRUE(env.answered());
    EXPECT_TRUE(env.dialogs.empty()) << env.dialogs[0].text;
    // The server's answer: the unit at 20, 9,500 gold spent.
    EXPECT_EQ(UnitManager::sharedInstance()->getUnitData(id)->getLevel(), 20);
    EXPECT_EQ(CurrencyManager::sharedInstance()->getGoldQuantity(), gold - 9500);
    EXPECT_EQ(t->currentText(), "Lv. 20");
    EXPECT_EQ(t->targetText(), "Lv.20");
    EXPECT_FALSE(t->getModeButton(UnitReinforceLayer::kModeLevel)->isEnabled());
    // Here the cut-in lies on the training popup itself, which stays open for more training.
    auto* cutIn = dynamic_cast<CustomResultLayer*>(t->getChildByTag(CustomResultLayer::kTag));
    ASSERT_NE(cutIn, nullptr);
    EXPECT_EQ(cutIn->getType(), CustomResultLayer::kTypeUnitReinforce);
    EXPECT_EQ(cutIn->getFrom(), 1u);
    EXPECT_EQ(cutIn->getTo(), 20u);
    // The detail below: at the maximum now.
    EXPECT_FALSE(detail->getReinforceButton()->isEnabled());
    EXPECT_EQ(detail->getStatusValue(2), "20");

    // Skill training in the same popup, after the cut-in has gone.
    env.app->runFor(3.1f);
    // It has removed itself. It must be gone before the next training, or the search by the same
    // tag could find the old cut-in.
    EXPECT_EQ(t->getChildByTag(CustomResultLayer::kTag), nullptr);
    engine::Ref* skillButton = t->getModeButton(UnitReinforceLayer::kModeSkill);
    // The handler receives the button as sender and tells the chosen mode from it.
    t->onChangeMode(skillButton, engine::ControlEvent::TOUCH_UP_INSIDE);
    int stones = CurrencyManager::sharedInstance()->getSkilStoneQuantity();
    t->onPlus();
    t->onOk();
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(UnitManager::sharedInstance()->getUnitData(id)->getSkillLevel(), 2);
    // The step from skill level 1 to 2 costs 2 stones.
    EXPECT_EQ(CurrencyManager::sharedInstance()->getSkilStoneQuantity(), stones - 2);
    auto* skillCut = dynamic_cast<CustomResultLayer*>(t->getChildByTag(CustomResultLayer::kTag));
    ASSERT_NE(skillCut, nullptr);
    EXPECT_EQ(skillCut->getType(), CustomResultLayer::kTypeSkillUp);
}

}  // namespace
