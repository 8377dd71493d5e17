// The fever's bonus zone and a raid battle drawn offscreen as the program
// draws them (content pack, fixture quests, the local server's player):
// where the zone stands the frame differs from the same frame without it,
// a raid shows its boss, clock and points with no item buttons, and the
// tutorial's battle step points at a panel. The frames are kept as
// battle-fever-zone.png, battle-raid.png and battle-tutorial-panel.png.
#include "battle_scene/BattleOffscreenBattle.h"

#include "Tutorial/TutorialCommand.h"
#include "Tutorial/TutorialDirector.h"
#include "Tutorial/TutorialSerifLayer.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ControlButton.h"

using namespace battleoffscreen;
using desktoptest::Frame;

namespace {

// Runs the fixture battle of `key` to its first fight with two units sent.
BattleLayer* openFight(OffscreenBattle& game, const BattleQuestKey& key) {
    if (!game.enterBattle(key)) return nullptr;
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
    engine::writePngFile(desktoptest::keptPicturesDir() + "battle-fever-zone.png", shot.rgba, shot.width, shot.height);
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
    engine::writePngFile(desktoptest::keptPicturesDir() + "battle-raid.png", shot.rgba, shot.width, shot.height);
    engine::AutoreleasePool::getInstance()->clear();
}

// The tutorial's battle step over the tutorial quest, with the pack's own
// script: past its speech lines the screen is dimmed but for the first
// unit's panel, with the pointer on it. Kept as battle-tutorial-panel.png.
TEST(BattleFieldOffscreen, TheTutorialPointsAtTheFirstUnitsPanel) {
    OffscreenBattle game;
    if (!game.app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << game.error << ")";
    ASSERT_TRUE(game.app->start(&game.game) && MasterDataLoader::loadAll() && game.login());
    ASSERT_TRUE(BattleQuestEntry::prepare(BattleQuestKey{1, 2, 1, 1, 1, 1}));
    TutorialLayer::setIsTutorialEnabled(true);
    TutorialDirector::sharedInstance()->setProgress(kTutorialScenesBattle, 0);
    struct Reset {
        ~Reset() {
            TutorialLayer::hide();
            TutorialSerifLayer::hide();
            TutorialLayer::setIsTutorialEnabled(false);
            TutorialDirector::sharedInstance()->setProgress(0, 0);
        }
    } reset;
    engine::Director::getInstance()->replaceScene(BattleScene::create());
    auto waitsForTheSortie = [] {
        auto* wait = dynamic_cast<TutorialWaitCommand*>(TutorialDirector::sharedInstance()->getCommand());
        return wait && wait->getTriggerEventKey() == "on_pushed_unit_button";
    };
    for (int i = 0; i < 60 * 60 && !waitsForTheSortie(); ++i) {
        if (TutorialSerifLayer::sharedInstance() && i % 10 == 0) desktoptest::tap(engine::Vec2(640, 360));
        game.frames(1);
    }
    ASSERT_TRUE(waitsForTheSortie());
    game.frames(60);  // the pointer swings in
    TutorialLayer* overlay = TutorialLayer::sharedInstance();
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->getHighlight(), TutorialLayer::Highlight::Node);
    engine::Node* panel = TutorialLayer::getRegisteredNode("unit_button_0");
    ASSERT_NE(panel, nullptr);
    Frame shot = game.capture();
    ASSERT_FALSE(shot.blank());
    engine::writePngFile(desktoptest::keptPicturesDir() + "battle-tutorial-panel.png", shot.rgba, shot.width, shot.height);
    // The panel is lit; the enemy's side of the field is dimmed.
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    engine::Vec2 centre = panel->convertToWorldSpace(
        engine::Vec2(panel->getContentSize().width / 2, panel->getContentSize().height / 2));
    overlay->setVisible(false);
    game.frames(1);
    Frame undimmed = game.capture();
    overlay->setVisible(true);
    auto spot = [&](engine::Vec2 at) { return view->designToFrameRect(engine::Rect(at.x - 10, at.y - 10, 20, 20)); };
    EXPECT_LT(differingPixels(shot, undimmed, spot(centre)), 200);
    EXPECT_GT(differingPixels(shot, undimmed, spot(engine::Vec2(1100, 500))), 200);
    engine::AutoreleasePool::getInstance()->clear();
}
