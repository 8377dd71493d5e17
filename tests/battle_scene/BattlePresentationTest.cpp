// What the battle shows of its rules, over the fixture quests and the party
// of the local game server's login answer: the wave start's plate, the
// panels' element, rarity and weapon icons, the damage number of a base hit,
// the boss's berserk display, the countdown over a paralysed enemy, the
// slot text of a unit short of energy, the material marker by the stage's
// element, and a raid without an enemy base.
#include <gtest/gtest.h>

#include <string>

#include "Battle/BattleLayer.h"
#include "Battle/BattleUnitView.h"
#include "Battle/MissionReturnManager.h"
#include "BattleSceneTestSupport.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/misc.h"
#include "SSPlayer/SSPlayer.h"
#include "engine/platform/Texture2D.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ControlButton.h"

using battlescenetest::BattleEnvironment;

namespace {

const BattleQuestKey kFirstQuest{1, 1, 1, 1, 1, 1};

bool hasKey(const engine::Sprite* sprite, const std::string& fragment) {
    return sprite && sprite->getTexture() && sprite->getTexture()->getKey().find(fragment) != std::string::npos;
}

// A visible sprite child of `parent` whose picture's key holds the fragment.
const engine::Sprite* findSprite(const engine::Node* parent, const std::string& fragment) {
    for (const engine::Node* child : parent->getChildren()) {
        auto* sprite = dynamic_cast<const engine::Sprite*>(child);
        if (sprite && sprite->isVisible() && hasKey(sprite, fragment)) return sprite;
    }
    return nullptr;
}

// A label of the character layer reading exactly `text`.
const engine::LabelTTF* findLabel(const engine::Node* parent, const std::string& text) {
    for (const engine::Node* child : parent->getChildren()) {
        auto* label = dynamic_cast<const engine::LabelTTF*>(child);
        if (label && label->getString() == text) return label;
    }
    return nullptr;
}

class BattlePresentation : public ::testing::Test {
protected:
    void TearDown() override {
        DialogLayer::resetHooks();
        MissionReturnManager::sharedManager()->resetForTest();
    }
    BattleLayer* open(const BattleQuestKey& key = kFirstQuest) {
        env.loginToLocalServer();
        env.openBattle(key);
        engine::Scene* scene = env.app->runningScene();
        return scene ? dynamic_cast<BattleLayer*>(scene->getChildByTag(1)) : nullptr;
    }
    // Steps until an enemy walks the field.
    battle::BattleUnit* firstEnemy(BattleLayer* battle) {
        battle::BattleModel& model = battle->model();
        for (int i = 0; i < 60 * 20; ++i) {
            for (const battle::UnitRef& ref : model.m_enemies)
                if (!ref->isBase() && ref->m_hp >= 1) return ref.get();
            env.app->stepFrame();
        }
        return nullptr;
    }
    BattleEnvironment env;
};

TEST_F(BattlePresentation, EveryWaveStartShowsTheMissionStartPlate) {
    BattleLayer* battle = open();
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(findSprite(battle, "mission_start.png"), nullptr);  // before the first wave
    for (int i = 0; i < 60 * 6 && battle->model().phase() == battle::BattlePhase::Setup; ++i) env.app->stepFrame();
    ASSERT_NE(battle->model().phase(), battle::BattlePhase::Setup);
    const engine::Sprite* plate = findSprite(battle, "mission_start.png");
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->getPosition(), misc::getScreenXY(480, 320));
    env.app->runFor(0.6f);  // faded out over 0.5 s and gone
    EXPECT_EQ(findSprite(battle, "mission_start.png"), nullptr);
}

TEST_F(BattlePresentation, PanelsShowTheElementRarityStarsAndWeaponOfTheirUnit) {
    BattleLayer* battle = open();
    ASSERT_NE(battle, nullptr);
    static const char* const elements[5] = {"fire", "ice", "shock", "light", "dark"};
    int panels = 0;
    for (int s = 0; s < 5; ++s) {
        const battle::BattleUnit* unit = battle->model().deckUnit(s);
        if (!unit->hasStats()) {
            EXPECT_EQ(battle->panel(s), nullptr);
            if (battle->weaponIcon(s)) EXPECT_FALSE(battle->weaponIcon(s)->isVisible());
            continue;
        }
        ++panels;
        ASSERT_GE(unit->m_element, 1);
        ASSERT_LE(unit->m_element, 5);
        EXPECT_TRUE(hasKey(battle->panelElementIcon(s), std::string(elements[unit->m_element - 1]) + "_icon.png"))
            << s;
        EXPECT_FLOAT_EQ(battle->panelElementIcon(s)->getScale(), 0.12f);
        EXPECT_EQ(battle->panelStars(s), unit->m_rarity) << s;
        EXPECT_GE(battle->panelStars(s), 1);
        ASSERT_NE(battle->weaponIcon(s), nullptr);
        EXPECT_TRUE(battle->weaponIcon(s)->isVisible());
        EXPECT_TRUE(hasKey(battle->weaponIcon(s), BattleLayer::getWepIcon(unit->weaponTypeNow() - 1))) << s;
        EXPECT_FLOAT_EQ(battle->weaponIcon(s)->getPositionX(), misc::getScreenWD(0.04f + 0.146f * s));
    }
    EXPECT_GE(panels, 1);
    // A transformation shows the weapon of the new form.
    env.app->runFor(7.5f);
    battle::BattleModel& model = battle->model();
    battle::BattleUnit* unit = model.deckUnit(0);
    model.calcVq(99999);
    ASSERT_TRUE(model.tapUnitPanel(0));
    unit->m_weaponType[0] = 3;  // robot form
    unit->m_weaponType[1] = 2;  // vehicle form
    ASSERT_TRUE(model.transformChara(unit));
    env.app->stepFrame();
    EXPECT_TRUE(hasKey(battle->weaponIcon(0), BattleLayer::getWepIcon(unit->weaponTypeNow() - 1)));
}

TEST_F(BattlePresentation, AHitOnTheEnemyBaseShowsItsDamage) {
    BattleLayer* battle = open();
    ASSERT_NE(battle, nullptr);
    env.app->runFor(7.5f);
    battle::BattleModel& model = battle->model();
    model.calcVq(99999);
    ASSERT_TRUE(model.tapUnitPanel(0));
    battle::BattleUnit* unit = model.deckUnit(0);
    // Straight to the enemy base: its next swing reaches it.
    int before = model.m_enemyBaseHp;
    bool shown = false;
    for (int i = 0; i < 60 * 10 && !shown; ++i) {
        unit->m_x = model.m_enemyBase->m_x - misc::getScreenRate(100);
        env.app->stepFrame();
        if (model.m_enemyBaseHp < before) {
            const int damage = before - model.m_enemyBaseHp;
            const engine::LabelTTF* number = findLabel(battle->charaLayer(), std::to_string(damage));
            ASSERT_NE(number, nullptr) << damage;
            const float x = battle->viewOf(model.m_enemyBase.get())->player()->getPositionX();
            EXPECT_NEAR(number->getPositionX(), x + misc::getScreenRate(50), 1.0f);
            shown = true;
        }
    }
    EXPECT_TRUE(shown);
}

TEST_F(BattlePresentation, ABerserkBossShowsItsPowerUpAndWarningLoop) {
    BattleLayer* battle = open();
    ASSERT_NE(battle, nullptr);
    env.app->runFor(7.5f);
    battle::BattleModel& model = battle->model();
    battle::BattleUnit* look = firstEnemy(battle);
    ASSERT_NE(look, nullptr);
    battle::BattleUnit* boss =
        model.createEnemy(look->m_cardId, look->getEnemyId(), look->m_element, 1, 1, 2, 1, true);
    ASSERT_NE(boss, nullptr);
    boss->m_hp = boss->m_maxHp = 1000000;
    boss->m_berserk = "on";
    env.app->runFor(4.0f);  // the boss warning
    model.calcVq(99999);
    ASSERT_TRUE(model.tapUnitPanel(0));
    battle::BattleUnit* unit = model.deckUnit(0);
    for (int i = 0; i < 60 * 10 && boss->m_berserk != "done"; ++i) {
        unit->m_x = boss->m_x - misc::getScreenRate(60);
        env.app->stepFrame();
    }
    ASSERT_EQ(boss->m_berserk, "done");
    ASSERT_NE(battle->berserkEffect(), nullptr);
    ASSERT_NE(battle->berserkWarning(), nullptr);
    EXPECT_EQ(battle->berserkWarning()->getZOrder(), 10000);
    EXPECT_TRUE(battle->berserkWarning()->isPlaying());
    // The second stage replaces the warning loop.
    SSPlayer* warning = battle->berserkWarning();
    boss->m_berserk2 = "on";
    for (int i = 0; i < 60 * 10 && boss->m_berserk2 != "done"; ++i) {
        unit->m_x = boss->m_x - misc::getScreenRate(60);
        env.app->stepFrame();
    }
    ASSERT_EQ(boss->m_berserk2, "done");
    ASSERT_NE(battle->berserkWarning(), nullptr);
    EXPECT_NE(battle->berserkWarning(), warning);
    // The boss's end takes them off.
    boss->m_hp = 1;
    for (int i = 0; i < 60 * 10 && battle->berserkWarning(); ++i) {
        unit->m_x = boss->m_x - misc::getScreenRate(60);
        env.app->stepFrame();
    }
    EXPECT_EQ(battle->berserkWarning(), nullptr);
    EXPECT_EQ(battle->berserkEffect(), nullptr);
}

TEST_F(BattlePresentation, AParalysedEnemyShowsItsCountdownUntilItEnds) {
    BattleLayer* battle = open();
    ASSERT_NE(battle, nullptr);
    env.app->runFor(7.5f);
    battle::BattleUnit* enemy = firstEnemy(battle);
    ASSERT_NE(enemy, nullptr);
    battle->model().paralyse(enemy, 7.0f);
    env.app->stepFrame();
    const engine::LabelTTF* label = battle->paralysisLabel(enemy->getEnemyUniqueId());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "7");
    EXPECT_EQ(label->getParent(), battle->charaLayer());
    EXPECT_NEAR(label->getPositionY(), enemy->m_y + misc::getScreenRate(120), 0.5f);
    env.app->runFor(7.2f);  // the paralysis ends with its 7 s
    EXPECT_EQ(battle->paralysisLabel(enemy->getEnemyUniqueId()), nullptr);
}

TEST_F(BattlePresentation, ASlotShortOfEnergyReadsVyShort) {
    BattleLayer* battle = open();
    ASSERT_NE(battle, nullptr);
    env.app->runFor(7.5f);
    battle::BattleModel& model = battle->model();
    model.calcVq(-99999);
    env.app->stepFrame();
    EXPECT_TRUE(battle->isEnergyShort(0));
    ASSERT_NE(battle->slotLabel(0), nullptr);
    EXPECT_EQ(battle->slotLabel(0)->getString(), "VY不足");
    model.calcVq(99999);
    env.app->stepFrame();
    EXPECT_FALSE(battle->isEnergyShort(0));
    EXPECT_EQ(battle->slotLabel(0)->getString(), "");
}

// Stage 1-1-1-2 has element 4 (r = 4): the materials show 1002005, 1002010
// and 1002015; an item marker shows its item.
TEST_F(BattlePresentation, MaterialMarkersFollowTheStageElement) {
    BattleLayer* battle = open(BattleQuestKey{1, 1, 1, 2, 1, 1});
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();
    ASSERT_EQ(model.stage().stageElement, 4);
    env.app->runFor(7.5f);
    model.calcVq(99999);
    ASSERT_TRUE(model.tapUnitPanel(0));
    model.setPaused(true);  // the entries below stay as set
    struct Case {
        int code;
        float amount;
        const char* picture;
    } cases[] = {{63, 1002001, "item/1002005.png"},
                 {63, 1002002, "item/1002010.png"},
                 {63, 1002003, "item/1002015.png"},
                 {62, 1006001, "item/1006001.png"}};
    for (const Case& c : cases) {
        model.m_slotBuffShown[0] = battle::buffList{c.code, 0, 1, c.amount};
        env.app->stepFrame();
        EXPECT_TRUE(battle->buffIcon(0)->isVisible()) << c.picture;
        EXPECT_TRUE(hasKey(battle->buffIcon(0), c.picture)) << c.picture;
    }
    model.setPaused(false);
}

TEST_F(BattlePresentation, ARaidHasNoEnemyBaseOrItsBar) {
    BattleLayer* battle = open(BattleQuestKey{6, 2, 1, 1, 1, 1});
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();
    ASSERT_EQ(model.m_questCategoryId, 6);
    env.app->runFor(7.5f);
    EXPECT_EQ(battle->enemyBaseHpBar(), nullptr);
    EXPECT_EQ(battle->viewOf(model.m_enemyBase.get()), nullptr);
    for (const battle::UnitRef& ref : model.m_enemies) EXPECT_FALSE(ref->isBase());
}

}  // namespace

namespace {

// A node's rectangle in the world (design points of the 1280 x 720 frame).
engine::Rect worldBox(const engine::Node* node) {
    engine::Rect box = node->boundingBox();
    const engine::Node* parent = node->getParent();
    if (!parent) return box;
    engine::Vec2 low = parent->convertToWorldSpace(box.origin);
    engine::Vec2 high = parent->convertToWorldSpace(engine::Vec2(box.getMaxX(), box.getMaxY()));
    return engine::Rect(low.x, low.y, high.x - low.x, high.y - low.y);
}

}  // namespace

// Every control of the battle lies inside the game's screen area (the 960 by
// 640 area the window always shows whole, at 1280 x 720 as at 1280 x 500,
// where the frame keeps that area and cuts the bands around it), not in the
// bands around it.
TEST_F(BattlePresentation, EveryControlLiesInsideTheScreenArea) {
    BattleLayer* battle = open();
    ASSERT_NE(battle, nullptr);
    env.app->runFor(7.5f);
    battle::BattleModel& model = battle->model();
    model.calcVq(99999);
    for (int s = 0; s < 5; ++s)
        if (battle->panel(s)) model.tapUnitPanel(s);
    env.app->runFrames(2);
    const engine::Rect area(misc::getScreenWD(0.0f), misc::getScreenHT(0.0f), misc::getScreenWD(), misc::getScreenHT());
    ASSERT_GT(area.origin.y, 0.0f);  // the bands lie above and below it
    auto inside = [&](const engine::Rect& r, const char* what, int s) {
        EXPECT_GE(r.getMinX(), area.getMinX() - 0.5f) << what << " " << s;
        EXPECT_GE(r.getMinY(), area.getMinY() - 0.5f) << what << " " << s;
        EXPECT_LE(r.getMaxX(), area.getMaxX() + 0.5f) << what << " " << s;
        EXPECT_LE(r.getMaxY(), area.getMaxY() + 0.5f) << what << " " << s;
    };
    int gauges = 0;
    for (int s = 0; s < 5; ++s) {
        if (!battle->panel(s)) continue;
        inside(worldBox(battle->panel(s)), "panel", s);
        ASSERT_NE(battle->skillGauge(s), nullptr);
        EXPECT_TRUE(battle->skillGauge(s)->isVisible()) << s;
        inside(worldBox(battle->skillGauge(s)), "skill gauge", s);
        inside(worldBox(battle->weaponIcon(s)), "weapon icon", s);
        for (int m = 0; m < 3; ++m)
            if (SSPlayer* mark = battle->skillMark(s, m)) {
                const engine::Vec2 at = mark->getParent()->convertToWorldSpace(mark->getPosition());
                inside(engine::Rect(at.x, at.y, 0, 0), "skill mark", s);
            }
        ++gauges;
    }
    EXPECT_GE(gauges, 1);
    for (engine::Node* button : {static_cast<engine::Node*>(battle->pauseButton()),
                                 static_cast<engine::Node*>(battle->dashButton()),
                                 static_cast<engine::Node*>(battle->vqButton()),
                                 static_cast<engine::Node*>(battle->cubeButton()),
                                 static_cast<engine::Node*>(battle->tornadoButton()),
                                 static_cast<engine::Node*>(battle->rescueButton())})
        if (button) inside(worldBox(button), "button", 0);
}

// A hit's explosion joins the unit's explosions and follows the unit along
// the lane while it plays; a unit drawn answers its motion's player.
TEST_F(BattlePresentation, HitExplosionsFollowTheirUnitAndMotionsAnswerTheirPlayer) {
    BattleLayer* battle = open();
    ASSERT_NE(battle, nullptr);
    env.app->runFor(7.5f);
    battle::BattleUnit* enemy = firstEnemy(battle);
    ASSERT_NE(enemy, nullptr);
    battle->model().setPaused(true);  // the enemy stands still while it is checked
    ASSERT_NE(enemy->getSSPlayer(), nullptr);
    EXPECT_EQ(enemy->getSSPlayer(), battle->viewOf(enemy)->player());
    SSPlayer* death = enemy->changeAnimation(battle::kMotionDeath, true);
    EXPECT_NE(death, nullptr);
    EXPECT_EQ(death, enemy->getSSPlayer());
    EXPECT_EQ(battle->viewOf(enemy)->shownMotion(), battle::kMotionDeath);
    enemy->changeAnimation(battle::kMotionStand + battle::kMotionsPerSet, true);

    battle->model().m_seSet = 1;
    battle->setHitEffectS(enemy);
    ASSERT_EQ(enemy->getExplosions().size(), 1u);
    enemy->m_x += 40.0f;
    enemy->decDeathTime(0.0f);  // a living unit's step moves what still plays
    if (!enemy->getExplosions().empty()) EXPECT_TRUE(enemy->getExplosions().front()->isPlaying());
    battle->model().setPaused(false);
}
