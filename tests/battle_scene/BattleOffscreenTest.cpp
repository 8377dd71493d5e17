// A battle in progress drawn with OpenGL ES offscreen, as the program draws
// it: the content pack, the fixture quest 1-1-1-1-1 and the party of the
// local game server's login answer; two units sent out, the fight run until
// enemies walk the field. The picture is not blank, and where each base and
// each unit stands the picture differs from the same frame drawn without
// the units (they are drawn, not hidden behind the background). The frame is
// kept as battle-in-progress.png for a look.
#include "battle_scene/BattleOffscreenBattle.h"
#include "engine/render/RenderTexture.h"

using namespace battleoffscreen;
using desktoptest::Frame;
namespace fs = std::filesystem;


TEST(BattleOffscreen, ABattleInProgressShowsItsBasesAndUnitsOnTheField) {
    OffscreenBattle game;
    if (!game.app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << game.error << ")";
    ASSERT_TRUE(game.enterBattle(BattleQuestKey{1, 1, 1, 1, 1, 1}));
    game.frames(2);
    BattleLayer* battle = game.battle();
    ASSERT_NE(battle, nullptr);
    ASSERT_FALSE(battle->isShowingError());

    // The wave starts at 5 s and its intro ends 1.85 s later; then two units go.
    game.frames(60 * 7);
    battle::BattleModel& model = battle->model();
    ASSERT_FALSE(model.m_isStopped);
    int sent = 0;
    for (int slot = 0; slot < 5 && sent < 2; ++slot) {
        if (!model.deckUnit(slot)->hasStats()) continue;
        if (model.tapUnitPanel(slot)) ++sent;
        game.frames(40);
    }
    ASSERT_GE(sent, 1);
    // Until enemies walk the field beside the sortied units.
    for (int i = 0; i < 60 * 12 && model.m_enemies.size() < 3; ++i) game.frames(1);
    ASSERT_GE(model.m_enemies.size(), 2u);
    ASSERT_GE(model.m_fieldUnits.size(), 2u);

    Frame shot = game.capture();
    ASSERT_FALSE(shot.blank());
    engine::writePngFile(desktoptest::keptPicturesDir() + "battle-in-progress.png", shot.rgba, shot.width, shot.height);

    // The same frame without the character layer: the background alone.
    battle->charaLayer()->setVisible(false);
    Frame background = game.capture();
    battle->charaLayer()->setVisible(true);
    ASSERT_FALSE(background.blank());

    engine::Rect screen(0, 0, static_cast<float>(shot.width), static_cast<float>(shot.height));
    int shown = 0;
    for (const auto* side : {&model.m_fieldUnits, &model.m_enemies}) {
        for (const battle::UnitRef& ref : *side) {
            engine::Rect body = game.bodyInFrame(ref.get());
            if (!screen.intersectsRect(body)) continue;  // beyond the view
            ++shown;
            EXPECT_GT(differingPixels(shot, background, body), 40) << "card " << ref->m_cardId << " at " << ref->m_x;
        }
    }
    EXPECT_GE(shown, 3);
    engine::AutoreleasePool::getInstance()->clear();
}

namespace {

// Rows of the frame (from the bottom) where two frames differ, counted per row.
std::vector<int> differingRows(const Frame& a, const Frame& b) {
    std::vector<int> rows(static_cast<std::size_t>(a.height), 0);
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            desktoptest::Pixel p = a.at(x, y), q = b.at(x, y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24) ++rows[static_cast<std::size_t>(y)];
        }
    }
    return rows;
}

}  // namespace

// A command cut-in and a team cut-in over the battle, with the HUD around
// it: the command cut-in covers its band and nothing above or below it; the
// pictures are kept as battle-command-cutin.png and battle-team-cutin.png.
TEST(BattleOffscreen, CutInsOverTheBattle) {
    OffscreenBattle game;
    if (!game.app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << game.error << ")";
    ASSERT_TRUE(game.enterBattle(BattleQuestKey{1, 1, 1, 1, 1, 1}));
    game.frames(60 * 7 + 2);
    BattleLayer* battle = game.battle();
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();
    model.tapUnitPanel(0);
    game.frames(60);
    // The battle holds still under the cut-in (as a skill scene holds it).
    model.setPaused(true);
    game.frames(2);
    Frame before = game.capture();

    CommandSkillEffectLayer* command = CommandSkillEffectLayer::show(1019, model.deckUnit(0)->m_cardId);
    ASSERT_NE(command, nullptr);
    command->retain();
    game.frames(20);
    Frame shot = game.capture();
    ASSERT_FALSE(shot.blank());
    engine::writePngFile(desktoptest::keptPicturesDir() + "battle-command-cutin.png", shot.rgba, shot.width, shot.height);
    const float scale = static_cast<float>(shot.height) / misc::getDisplayHT();
    const engine::Rect band = CommandSkillEffectLayer::band();
    const int bandLow = static_cast<int>(band.getMinY() * scale), bandHigh = static_cast<int>(band.getMaxY() * scale);
    std::vector<int> rows = differingRows(shot, before);
    int inside = 0, outside = 0;
    for (int y = 0; y < shot.height; ++y) {
        if (y >= bandLow + 1 && y < bandHigh - 1) inside += rows[static_cast<std::size_t>(y)];
        if (y < bandLow - 1 || y > bandHigh + 1) outside += rows[static_cast<std::size_t>(y)];
    }
    EXPECT_GT(inside, (bandHigh - bandLow) * shot.width / 4) << "the cut-in covers its band";
    // Outside the band only the HUD's pulsing glow and the units' motions change.
    EXPECT_LT(outside, inside / 10) << "rows " << bandLow << ".." << bandHigh;
    game.frames(60 * 3);
    EXPECT_EQ(command->getParent(), nullptr);
    command->release();

    // A team cut-in of two members.
    UniteSkillEffectLayer::makeCache(2, 1, model.deckUnit(0)->m_cardId);
    UniteSkillEffectLayer::makeCache(2, 2, model.deckUnit(1)->m_cardId);
    UniteSkillEffectLayer* team = UniteSkillEffectLayer::show(2, 2001, 480, 320);
    ASSERT_NE(team, nullptr);
    game.frames(20);
    Frame teamShot = game.capture();
    engine::writePngFile(desktoptest::keptPicturesDir() + "battle-team-cutin.png", teamShot.rgba, teamShot.width,
                         teamShot.height);
    rows = differingRows(teamShot, before);
    int changed = 0;
    for (int n : rows) changed += n;
    EXPECT_GT(changed, shot.width * shot.height / 10);
    UniteSkillEffectLayer::clearCache();
    model.setPaused(false);
    engine::AutoreleasePool::getInstance()->clear();
}

// A command cut-in drawn into kept canvases that an earlier cut-in of
// another skill and unit drew into looks exactly as one drawn into new
// render textures (over an empty scene, at the same frame of its animation).
TEST(BattleOffscreen, ACutInInKeptCanvasesLooksAsInNewOnes) {
    OffscreenBattle game;
    if (!game.app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << game.error << ")";
    ASSERT_TRUE(game.enterBattle(BattleQuestKey{1, 1, 1, 1, 1, 1}));
    game.frames(2);
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    game.frames(3);
    engine::AutoreleasePool::getInstance()->clear();
    ASSERT_EQ(game.battle(), nullptr);
    auto shotOf = [&game](int skillId, int cardId, bool capture) {
        CommandSkillEffectLayer* cutIn = CommandSkillEffectLayer::show(skillId, cardId);
        EXPECT_NE(cutIn, nullptr);
        if (!cutIn) return Frame();
        cutIn->retain();
        game.frames(20);
        Frame shot = capture ? game.capture() : Frame();
        for (int i = 0; i < 60 * 4 && cutIn->getParent(); ++i) game.frames(1);
        EXPECT_EQ(cutIn->getParent(), nullptr);
        cutIn->release();
        engine::AutoreleasePool::getInstance()->clear();
        return shot;
    };
    SkillEffectLayer::releaseCanvases();
    Frame fresh = shotOf(1019, 1001, true);
    ASSERT_FALSE(fresh.blank());
    SkillEffectLayer::prepareCanvases();
    const unsigned made = engine::RenderTexture::createdCount();
    shotOf(3001, 1011, false);
    Frame kept = shotOf(1019, 1001, true);
    EXPECT_EQ(engine::RenderTexture::createdCount(), made);
    ASSERT_EQ(kept.rgba.size(), fresh.rgba.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < fresh.rgba.size(); ++i) differing += kept.rgba[i] != fresh.rgba[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u);
    SkillEffectLayer::releaseCanvases();
}
