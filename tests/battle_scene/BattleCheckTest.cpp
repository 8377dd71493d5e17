// The developer's battle test screen: every value read from its boxes is
// range-checked (a value out of range changes nothing and says why); a party
// slot makes the player unit that slot's unit of the current party; one hit
// each way shows its damage by the battle's rule; Exit leads to the title;
// the title's developer entry opens it.
#include <gtest/gtest.h>

#include <string>

#include "Battle/BattleCheckScene.h"
#include "Battle/BattleUnit.h"
#include "BattleSceneTestSupport.h"
#include "Data/Deck.h"
#include "Data/DeckManager.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Title/DeveloperScenes.h"
#include "Title/TitleScene.h"
#include "engine/base/Values.h"
#include "engine/ui/EditBox.h"

namespace {

TEST(BattleCheckValues, EveryBoxValueIsRangeChecked) {
    struct Case {
        const char* text;
        int box;
        bool ok;
        int value;
    };
    const Case cases[] = {
        {"", BattleCheckLayer::kBoxId, true, 1},          {"0", BattleCheckLayer::kBoxLevel, true, 1},
        {"3", BattleCheckLayer::kBoxElemType, true, 3},   {"5", BattleCheckLayer::kBoxElemType, true, 5},
        {"6", BattleCheckLayer::kBoxElemType, false, 0},  {"3", BattleCheckLayer::kBoxType, false, 0},
        {"4", BattleCheckLayer::kBoxAtkType, true, 4},    {"4", BattleCheckLayer::kBoxProtType, false, 0},
        {"-1", BattleCheckLayer::kBoxLevel, false, 0},    {"abc", BattleCheckLayer::kBoxId, false, 0},
        {"1e3", BattleCheckLayer::kBoxLevel, false, 0},   {" 2", BattleCheckLayer::kBoxLevel, false, 0},
        {"99999", BattleCheckLayer::kBoxId, true, 99999}, {"1000", BattleCheckLayer::kBoxLevel, false, 0},
        {"99999999999999999999", BattleCheckLayer::kBoxId, false, 0},
    };
    for (const Case& c : cases) {
        int value = 0;
        EXPECT_EQ(BattleCheckLayer::readValue(c.text, BattleCheckLayer::kRanges[c.box], value), c.ok)
            << c.text << " in " << BattleCheckLayer::kRanges[c.box].name;
        if (c.ok) EXPECT_EQ(value, c.value) << c.text;
    }
    const std::pair<const char*, int> slots[] = {{"0", 0}, {"4", 4}, {"5", -1}, {"-1", -1}, {"", -1}, {"12", -1},
                                                 {"a", -1}};
    for (const auto& s : slots) {
        int slot = -1;
        EXPECT_EQ(BattleCheckLayer::readSlot(s.first, slot), s.second >= 0) << s.first;
        if (s.second >= 0) EXPECT_EQ(slot, s.second);
    }
}

class BattleCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.loginToLocalServer();
        scene = BattleCheckScene::create();
        ASSERT_NE(scene, nullptr);
        env.app->director()->runWithScene(scene);
        env.app->stepFrame();
        layer = scene->getLayer();
        ASSERT_NE(layer, nullptr);
    }
    void type(int box, const std::string& text) {
        ASSERT_NE(layer->getBox(box), nullptr);
        layer->getBox(box)->setText(text);
    }
    battlescenetest::BattleEnvironment env;
    BattleCheckScene* scene = nullptr;
    BattleCheckLayer* layer = nullptr;
};

TEST_F(BattleCheckTest, APartySlotAndAnEnemyTradeOneHitEachWay) {
    // A slot out of range changes nothing.
    layer->onPushedOk(engine::String::create("7"));
    EXPECT_EQ(layer->getDeckSlot(), -1);
    EXPECT_FALSE(layer->messageText().empty());
    EXPECT_FALSE(layer->getPlayerUnit()->hasStats());
    // "set Player" with 3: the unit of slot 3 of the current party (the first filled slot when 3 is empty).
    Deck* deck = DeckManager::sharedInstance()->getDeck(DeckManager::sharedInstance()->getCurrentDeckIndex());
    ASSERT_NE(deck, nullptr);
    int slot = 3;
    while (slot >= 0 && deck->getDeckUnit(slot).empty()) --slot;
    ASSERT_GE(slot, 0);
    Unit* unit = UnitManager::sharedInstance()->getUnitData(deck->getDeckUnit(slot));
    ASSERT_NE(unit, nullptr);
    layer->onPushedOk(engine::String::create(std::to_string(slot)));
    EXPECT_EQ(layer->getDeckSlot(), slot);
    ASSERT_TRUE(layer->getPlayerUnit()->hasStats());
    EXPECT_EQ(layer->getPlayerUnit()->m_cardId, unit->getCardId());
    // An element out of range: refused, the enemy is not set.
    type(BattleCheckLayer::kBoxElemType, "9");
    layer->onPushedIdSetterEnemy();
    EXPECT_EQ(layer->messageText(), "elemType: 1-5");
    EXPECT_FALSE(layer->getEnemyUnit()->hasStats());
    layer->onPushedAtkPlayer();
    EXPECT_EQ(layer->playerDamageText(), "0");
    // An unknown enemy is refused too.
    type(BattleCheckLayer::kBoxElemType, "2");
    type(BattleCheckLayer::kBoxId, "99998");
    layer->onPushedIdSetterEnemy();
    EXPECT_FALSE(layer->getEnemyUnit()->hasStats());
    // Empty boxes count as 1: enemy 1, level 1.
    for (int box = 0; box < BattleCheckLayer::kBoxCount; ++box) type(box, "");
    type(BattleCheckLayer::kBoxLevel, "20");
    layer->onPushedIdSetterEnemy();
    EXPECT_EQ(layer->messageText(), "");
    ASSERT_TRUE(layer->getEnemyUnit()->hasStats());
    EXPECT_EQ(layer->getEnemyUnit()->m_element, 1);
    const int enemyHp = layer->getEnemyUnit()->m_hp;
    layer->onPushedAtkPlayer();
    layer->onPushedAtkEnemy();
    EXPECT_GT(std::stoi(layer->playerDamageText()), 0);
    EXPECT_GT(std::stoi(layer->enemyDamageText()), 0);
    // Each hit is measured against a whole unit.
    EXPECT_EQ(layer->getEnemyUnit()->m_hp, enemyHp);
    layer->onPushedLeave();
    env.app->runFrames(2);
    EXPECT_NE(dynamic_cast<TitleScene*>(env.app->runningScene()), nullptr);
}

TEST(BattleCheckEntry, TheTitlesDeveloperEntryOpensTheScreen) {
    ASSERT_TRUE(DeveloperScenes::isMenuEnabled());
    battlescenetest::BattleEnvironment env;
    engine::Scene* scene = DeveloperScenes::battleCheck();
    ASSERT_NE(dynamic_cast<BattleCheckScene*>(scene), nullptr);
}

}  // namespace
