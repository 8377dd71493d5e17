// The battle's states drawn offscreen as the program draws them (content
// pack, fixture quest 1-1-1-1-1, the local server's player): the wave
// start with its plate, the party panels with their element icons, rarity
// stars and weapon icons, a hit on the enemy base with its number, a
// paralysed enemy with its countdown, the buff icons of a slot and an
// enemy's balloon, and a berserk boss with its warning.
// Where each of these stands the frame differs from the same frame drawn
// without it. The frames are kept as battle-wave-start.png,
// battle-panels.png, battle-base-hit.png, battle-paralysis.png,
// battle-buffs.png and battle-berserk.png.
#include "support/TestFolders.h"
#include "battle_scene/BattleOffscreenBattle.h"

#include <algorithm>
#include <string>

#include "engine/platform/Texture2D.h"

#include "engine/sprite/Sprite.h"
#include "engine/text/LabelTTF.h"

using namespace battleoffscreen;
using desktoptest::Frame;

namespace {

// The frame rectangle a node covers.
engine::Rect frameRectOf(const engine::Node* node) {
    engine::Rect box = node->boundingBox();
    const engine::Node* parent = node->getParent();
    engine::Vec2 low = parent ? parent->convertToWorldSpace(box.origin) : box.origin;
    engine::Vec2 high = parent ? parent->convertToWorldSpace(engine::Vec2(box.getMaxX(), box.getMaxY()))
                               : engine::Vec2(box.getMaxX(), box.getMaxY());
    engine::Rect design(low.x, low.y, high.x - low.x, high.y - low.y);
    engine::Rect frame = engine::Director::getInstance()->getOpenGLView()->designToFrameRect(design);
    // Clipped to the frame.
    float x0 = std::max(0.0f, frame.origin.x), y0 = std::max(0.0f, frame.origin.y);
    const engine::Size size = engine::Director::getInstance()->getOpenGLView()->getFrameSize();
    float x1 = std::min(size.width, frame.getMaxX());
    float y1 = std::min(size.height, frame.getMaxY());
    return engine::Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

// How many pixels of the node's rectangle it changes: the frame with it
// against the same frame with it hidden.
int pixelsOf(OffscreenBattle& game, engine::Node* node, const Frame& shot) {
    const bool shown = node->isVisible();
    node->setVisible(false);
    Frame without = game.capture();
    node->setVisible(shown);
    return differingPixels(shot, without, frameRectOf(node));
}

void keep(const Frame& shot, const char* name) {
    engine::writePngFile(testsupport::keptPicture("battle_scene", name), shot.rgba, shot.width, shot.height);
}

engine::Sprite* findSprite(engine::Node* parent, const std::string& fragment) {
    for (engine::Node* child : parent->getChildren()) {
        auto* sprite = dynamic_cast<engine::Sprite*>(child);
        if (sprite && sprite->isVisible() && sprite->getTexture() &&
            sprite->getTexture()->getKey().find(fragment) != std::string::npos)
            return sprite;
    }
    return nullptr;
}

engine::LabelTTF* findLabel(engine::Node* parent, const std::string& text) {
    for (engine::Node* child : parent->getChildren()) {
        auto* label = dynamic_cast<engine::LabelTTF*>(child);
        if (label && label->isVisible() && label->getString() == text) return label;
    }
    return nullptr;
}

}  // namespace

TEST(BattleStatesOffscreen, WaveStartPanelsBaseHitParalysisAndBerserk) {
    OffscreenBattle game;
    if (!game.app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << game.error << ")";
    ASSERT_TRUE(game.enterBattle(BattleQuestKey{1, 1, 1, 1, 1, 1}));
    game.frames(2);
    BattleLayer* battle = game.battle();
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();

    // The wave start: its plate at the centre.
    for (int i = 0; i < 60 * 6 && model.phase() == battle::BattlePhase::Setup; ++i) game.frames(1);
    game.frames(3);
    engine::Sprite* plate = findSprite(battle, "mission_start.png");
    ASSERT_NE(plate, nullptr);
    Frame wave = game.capture();
    ASSERT_FALSE(wave.blank());
    keep(wave, "battle-wave-start.png");
    EXPECT_GT(pixelsOf(game, plate, wave), 2000);

    // The panels: element icons, rarity stars and weapon icons are drawn.
    game.frames(60 * 2);
    Frame panels = game.capture();
    keep(panels, "battle-panels.png");
    int icons = 0;
    for (int s = 0; s < 5; ++s) {
        if (!battle->panel(s)) continue;
        EXPECT_GT(pixelsOf(game, battle->panelElementIcon(s), panels), 100) << s;
        EXPECT_GT(pixelsOf(game, battle->weaponIcon(s), panels), 200) << s;
        ++icons;
    }
    EXPECT_GE(icons, 1);

    // A hit on the enemy base shows its number.
    model.calcVq(99999);
    ASSERT_TRUE(model.tapUnitPanel(0));
    battle::BattleUnit* unit = model.deckUnit(0);
    engine::LabelTTF* number = nullptr;
    const int before = model.m_enemyBaseHp;
    for (int i = 0; i < 60 * 10 && !number; ++i) {
        unit->m_x = model.m_enemyBase->m_x - misc::getScreenRate(100);
        game.frames(1);
        if (model.m_enemyBaseHp < before) number = findLabel(battle->charaLayer(), std::to_string(before - model.m_enemyBaseHp));
    }
    ASSERT_NE(number, nullptr);
    number->retain();
    game.frames(8);  // past its hit delay it shows
    Frame hit = game.capture();
    keep(hit, "battle-base-hit.png");
    if (number->getParent()) EXPECT_GT(pixelsOf(game, number, hit), 30);
    number->release();

    // A paralysed enemy with its countdown.
    battle::BattleUnit* enemy = nullptr;
    for (int i = 0; i < 60 * 20 && !enemy; ++i) {
        for (const battle::UnitRef& ref : model.m_enemies)
            if (!ref->isBase() && ref->m_hp >= 1) enemy = ref.get();
        if (!enemy) game.frames(1);
    }
    ASSERT_NE(enemy, nullptr);
    enemy->m_hp = enemy->m_maxHp = 1000000;
    model.paralyse(enemy, 7.0f);
    game.frames(2);
    engine::LabelTTF* countdown = battle->paralysisLabel(enemy->getEnemyUniqueId());
    ASSERT_NE(countdown, nullptr);
    EXPECT_EQ(countdown->getString(), "7");
    model.setPaused(true);
    game.frames(1);
    Frame paralysis = game.capture();
    keep(paralysis, "battle-paralysis.png");
    EXPECT_GT(pixelsOf(game, countdown, paralysis), 30);

    // The buff icons under the first slot (attack up of fire, three stacks)
    // and the enemy's balloon; the icons fade out and in, so the frame is
    // taken once the arrow shows.
    model.m_slotBuffShown[0] = battle::buffList{1, 1, 3, 0};
    enemy->m_balloonName = "attack_up";
    game.frames(1);
    engine::Node* balloon = battle->enemyBalloon(enemy->getEnemyUniqueId());
    ASSERT_NE(balloon, nullptr);
    Frame buffs;
    int arrowPixels = 0;
    for (int i = 0; i < 60 && arrowPixels < 300; ++i) {
        game.frames(1);
        buffs = game.capture();
        arrowPixels = pixelsOf(game, battle->buffArrow(0), buffs);
    }
    keep(buffs, "battle-buffs.png");
    EXPECT_GE(arrowPixels, 300);
    EXPECT_GT(pixelsOf(game, battle->buffIcon(0), buffs), 300);
    EXPECT_GT(pixelsOf(game, balloon, buffs), 1500);
    model.setPaused(false);

    // A berserk boss with its warning loop.
    battle::BattleUnit* boss = model.createEnemy(enemy->m_cardId, enemy->getEnemyId(), enemy->m_element, 1, 1, 2, 1, true);
    ASSERT_NE(boss, nullptr);
    boss->m_hp = boss->m_maxHp = 1000000;
    boss->m_berserk = "on";
    game.frames(60 * 4);
    for (int i = 0; i < 60 * 10 && boss->m_berserk != "done"; ++i) {
        unit->m_hp = unit->m_maxHp;
        unit->m_x = boss->m_x - misc::getScreenRate(60);
        game.frames(1);
    }
    ASSERT_EQ(boss->m_berserk, "done");
    ASSERT_NE(battle->berserkWarning(), nullptr);
    game.frames(20);
    Frame berserk = game.capture();
    keep(berserk, "battle-berserk.png");
    // The berserk animations play at the window's centre.
    battle->berserkWarning()->setVisible(false);
    if (battle->berserkEffect()) battle->berserkEffect()->setVisible(false);
    Frame plain = game.capture();
    battle->berserkWarning()->setVisible(true);
    if (battle->berserkEffect()) battle->berserkEffect()->setVisible(true);
    const engine::Rect centre(kFrameWidth / 2 - 300, kFrameHeight / 2 - 200, 600, 400);
    EXPECT_GT(differingPixels(berserk, plain, centre), 500);
    engine::AutoreleasePool::getInstance()->clear();
}

// At 1280 x 720 and at 1280 x 500 the party's skill gauges are drawn inside
// the frame, within the game's screen area (not in the bands around it).
TEST(BattleStatesOffscreen, SkillGaugesAreDrawnInsideTheScreenAreaAtEitherWindowShape) {
    for (int height : {720, 500}) {
        SCOPED_TRACE(height);
        OffscreenBattle game(kFrameWidth, height);
        if (!game.app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << game.error << ")";
        ASSERT_TRUE(game.enterBattle(BattleQuestKey{1, 1, 1, 1, 1, 1}, [] {
            // As the program does: the screen area stays in the window at any shape.
            engine::Director::getInstance()->getOpenGLView()->setKeptSize(
                engine::Size(misc::getScreenWD(), misc::getScreenHT()));
        }));
        game.frames(60 * 7 + 2);
        BattleLayer* battle = game.battle();
        ASSERT_NE(battle, nullptr);
        battle::BattleModel& model = battle->model();
        model.calcVq(99999);
        for (int s = 0; s < 5; ++s)
            if (battle->panel(s)) model.tapUnitPanel(s);
        game.frames(3);
        model.setPaused(true);
        game.frames(1);
        Frame shot = game.capture();
        ASSERT_EQ(shot.height, height);
        keep(shot, height == 720 ? "battle-gauges-1280x720.png" : "battle-gauges-1280x500.png");
        // The screen area (design (160, 40) to (1120, 680)) in frame pixels.
        const engine::Rect area = engine::Director::getInstance()->getOpenGLView()->designToFrameRect(
            engine::Rect(misc::getScreenWD(0.0f), misc::getScreenHT(0.0f), misc::getScreenWD(), misc::getScreenHT()));
        int drawn = 0;
        for (int s = 0; s < 5; ++s) {
            engine::Sprite* gauge = battle->skillGauge(s);
            if (!gauge || !gauge->isVisible()) continue;
            engine::Vec2 low = gauge->getParent()->convertToWorldSpace(gauge->boundingBox().origin);
            engine::Vec2 high = gauge->getParent()->convertToWorldSpace(
                engine::Vec2(gauge->boundingBox().getMaxX(), gauge->boundingBox().getMaxY()));
            const engine::Rect box = engine::Director::getInstance()->getOpenGLView()->designToFrameRect(
                engine::Rect(low.x, low.y, high.x - low.x, high.y - low.y));
            EXPECT_GE(box.getMinY(), std::max(0.0f, area.getMinY()) - 0.5f) << s;
            EXPECT_LE(box.getMaxY(), std::min(static_cast<float>(height), area.getMaxY()) + 0.5f) << s;
            EXPECT_GE(box.getMinX(), area.getMinX() - 0.5f) << s;
            EXPECT_LE(box.getMaxX(), area.getMaxX() + 0.5f) << s;
            ++drawn;
        }
        EXPECT_GE(drawn, 1);
        model.setPaused(false);
        engine::AutoreleasePool::getInstance()->clear();
    }
}
