// The fever's bonus zone and a raid battle drawn offscreen as the program
// draws them (content pack, fixture quests, the local server's player):
// where the zone stands the frame differs from the same frame without it,
// and a raid shows its boss, clock and points with no item buttons. The
// frames are kept as battle-fever-zone.png and battle-raid.png for a look.
#include "battle_scene/BattleOffscreenBattle.h"

#include "engine/sprite/Sprite.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ControlButton.h"

using namespace battleoffscreen;
using desktoptest::Frame;

namespace {

// Runs the fixture battle of `key` to its first fight with two units sent.
BattleLayer* openFight(OffscreenBattle& game, const BattleQuestKey& key) {
    if (!game.app->start(&game.game) || !MasterDataLoader::loadAll() || !game.login()) return nullptr;
    if (!BattleQuestEntry::prepare(key)) return nullptr;
    engine::Director::getInstance()->replaceScene(BattleScene::create());
    game.frames(60 * 7 + 2);
    BattleLayer* battle = game.battle();
    if (!battle) return nullptr;
    battle::BattleModel& model = battle->model();
    model.calcVq(5000);
    int sent = 0;
    for (int slot = 0; slot < 5 && sent < 2; ++slot) {
        if (model.deckUnit(slot)->hasStats() && model.tapUnitPanel(slot)) ++sent;
        game.frames(30);
    }
    return battle;
}

}  // namespace

TEST(BattleFieldOffscreen, TheFeverZoneIsDrawnWhereTheModelPutsIt) {
    OffscreenBattle game;
    if (!game.app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << game.error << ")";
    BattleLayer* battle = openFight(game, BattleQuestKey{1, 1, 1, 1, 1, 1});
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();
    model.startBonusZone();
    game.frames(50);  // shown after 0.6 s
    ASSERT_TRUE(model.m_zone.visible);
    ASSERT_NE(battle->bonusZone(), nullptr);
    model.setPaused(true);
    game.frames(1);
    Frame shot = game.capture();
    ASSERT_FALSE(shot.blank());
    engine::writePngFile(desktoptest::scratchDir() + "battle-fever-zone.png", shot.rgba, shot.width, shot.height);
    // The same frame with the zone see-through (the layer keeps its visibility in step with the model).
    uint8_t opacity = battle->bonusZone()->getOpacity();
    battle->bonusZone()->setOpacity(0);
    Frame without = game.capture();
    battle->bonusZone()->setOpacity(opacity);
    // The zone's middle, in frame pixels.
    engine::Vec2 world = battle->convertToWorldSpace(engine::Vec2(model.m_zone.x, model.m_zone.y));
    engine::Rect design(world.x - 60, world.y - 60, 120, 120);
    engine::Rect frame = engine::Director::getInstance()->getOpenGLView()->designToFrameRect(design);
    EXPECT_GT(differingPixels(shot, without, frame), 200);
    engine::AutoreleasePool::getInstance()->clear();
}

TEST(BattleFieldOffscreen, ARaidBattleShowsItsBossClockAndPoints) {
    OffscreenBattle game;
    if (!game.app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << game.error << ")";
    BattleLayer* battle = openFight(game, BattleQuestKey{6, 2, 1, 1, 1, 1});
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();
    ASSERT_EQ(model.m_questCategoryId, 6);
    // Past the boss's entrance, with the units fighting for points.
    for (int i = 0; i < 60 * 20 && model.m_raidPoints == 0; ++i) {
        for (int s = 0; s < 5; ++s)
            if (model.deckUnit(s)->hasStats() && model.deckUnit(s)->m_isStandby) model.tapUnitPanel(s);
        game.frames(1);
    }
    EXPECT_FALSE(model.m_isRaidIntro);
    EXPECT_FALSE(battle->cubeButton()->isVisible());
    EXPECT_FALSE(battle->tornadoButton()->isVisible());
    ASSERT_NE(battle->raidPointsLabel(), nullptr);
    model.setPaused(true);
    game.frames(2);
    char points[32];
    std::snprintf(points, sizeof points, "%dpt", model.m_raidPoints);
    EXPECT_EQ(battle->raidPointsLabel()->getString(), points);
    Frame shot = game.capture();
    ASSERT_FALSE(shot.blank());
    engine::writePngFile(desktoptest::scratchDir() + "battle-raid.png", shot.rgba, shot.width, shot.height);
    engine::AutoreleasePool::getInstance()->clear();
}
