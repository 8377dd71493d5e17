// The player base's advance after a won wave: it transforms (motion 17 once),
// drives (motion 1 looped) and moves in 3.2 s towards the enemy base; the
// next wave start gives it back to the model, standing at its start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Battle/BattleLayer.h"
#include "Battle/BattleUnitView.h"
#include "Battle/MissionReturnManager.h"
#include "BattleSceneTestSupport.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/misc.h"
#include "SSPlayer/SSPlayer.h"

namespace {

class BattleVictoryTest : public ::testing::Test {
protected:
    void TearDown() override {
        DialogLayer::resetHooks();
        MissionReturnManager::sharedManager()->resetForTest();
    }
    BattleLayer* layer() const {
        engine::Scene* scene = env.app->runningScene();
        return scene ? dynamic_cast<BattleLayer*>(scene->getChildByTag(1)) : nullptr;
    }
    // Sends every unit whenever possible until the first wave is won.
    void winFirstWave(battle::BattleModel& model) {
        for (int frame = 0; frame < 60 * 240 && model.phase() != battle::BattlePhase::WaveClear; ++frame) {
            if (frame % 30 == 0)
                for (int slot = 0; slot < 5; ++slot) model.tapUnitPanel(slot);
            env.app->stepFrame();
        }
    }
    battlescenetest::BattleEnvironment env;
};

TEST_F(BattleVictoryTest, AfterAWonWaveThePlayerBaseTransformsDrivesAndAdvances) {
    env.loginToLocalServer();
    env.openBattle(BattleQuestKey{1, 1, 1, 1, 1, 1});
    BattleLayer* battle = layer();
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();
    winFirstWave(model);
    ASSERT_EQ(model.phase(), battle::BattlePhase::WaveClear);
    ASSERT_LT(model.m_wave, model.m_waveMax + 1);
    BattleUnitView* base = battle->viewOf(model.m_playerBase.get());
    ASSERT_NE(base, nullptr);
    SSPlayer* enemyBase = battle->viewOf(model.m_enemyBase.get())->player();
    ASSERT_NE(enemyBase, nullptr);

    // The clear sequence's first frame: the transformation, played once.
    EXPECT_TRUE(base->isHeld());
    EXPECT_EQ(base->shownMotion(), 17);
    EXPECT_EQ(base->player()->getLoop(), 1);
    engine::Vec2 start = base->player()->getPosition();
    // Holding the battle's clock keeps the next wave away, so the whole
    // move can be watched (the presentation runs on the engine's clock).
    model.setPaused(true);
    env.app->runFor(0.45f);
    EXPECT_EQ(base->shownMotion(), 1);
    EXPECT_EQ(base->player()->getLoop(), 0);
    EXPECT_NEAR(base->player()->getPositionX(), start.x, 0.01f);
    // The target is read off the enemy base, itself withdrawing, in the
    // frame the move starts.
    auto targetX = [&] { return misc::getScreenX(enemyBase->getPositionX() + misc::getScreenRate(200)); };
    float before = targetX();
    for (int frame = 0; frame < 30 && base->player()->getNumberOfRunningActions() == 0; ++frame) {
        before = targetX();
        env.app->stepFrame();
    }
    ASSERT_GT(base->player()->getNumberOfRunningActions(), 0u);
    float after = targetX();
    engine::Vec2 target(after, misc::getScreenHT(0.52f));
    env.app->runFor(1.5f);
    float halfway = base->player()->getPositionX();
    EXPECT_GT(halfway, start.x + 1.0f);
    EXPECT_LT(halfway, target.x - 1.0f);
    env.app->runFor(1.8f);
    EXPECT_GE(base->player()->getPositionX(), std::min(before, after) - 0.5f);
    EXPECT_LE(base->player()->getPositionX(), std::max(before, after) + 0.5f);
    EXPECT_NEAR(base->player()->getPositionY(), target.y, 0.5f);
    EXPECT_EQ(base->shownMotion(), 1);

    // The next wave: the base stands (motion 20) where the model puts it.
    model.setPaused(false);
    int wave = model.m_wave;
    for (int frame = 0; frame < 60 * 3 && model.phase() == battle::BattlePhase::WaveClear; ++frame)
        env.app->stepFrame();
    env.app->stepFrame();
    EXPECT_EQ(model.m_wave, wave);
    EXPECT_NE(model.phase(), battle::BattlePhase::WaveClear);
    EXPECT_FALSE(base->isHeld());
    EXPECT_EQ(base->shownMotion(), model.m_playerBase->m_motion);
    EXPECT_EQ(model.m_playerBase->m_motion, 20);
    EXPECT_NEAR(base->player()->getPositionX(), model.m_playerBase->m_x, 0.01f);
    EXPECT_NEAR(base->player()->getPositionY(), model.m_playerBase->m_y, 0.01f);
    EXPECT_EQ(base->player()->getNumberOfRunningActions(), 0u);
}

TEST_F(BattleVictoryTest, AfterAWonWaveTheEnemyBaseWithdrawsUntilTheNextWave) {
    env.loginToLocalServer();
    env.openBattle(BattleQuestKey{1, 1, 1, 1, 1, 1});
    BattleLayer* battle = layer();
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();
    winFirstWave(model);
    ASSERT_EQ(model.phase(), battle::BattlePhase::WaveClear);
    BattleUnitView* base = battle->viewOf(model.m_enemyBase.get());
    ASSERT_NE(base, nullptr);
    ASSERT_NE(base->player(), nullptr);

    // The clear sequence's first frame: the withdraw motion, once, unmirrored,
    // and a move back to its x + 200 scaled units (read as a design x), at
    // 0.52 of the screen's height.
    EXPECT_TRUE(base->isHeld());
    EXPECT_EQ(base->shownMotion(), 17);
    EXPECT_EQ(base->player()->getLoop(), 1);
    EXPECT_FALSE(base->player()->isFlipX());
    EXPECT_GT(base->player()->getNumberOfRunningActions(), 0u);
    engine::Vec2 start = base->player()->getPosition();
    engine::Vec2 target(misc::getScreenX(start.x + misc::getScreenRate(200)), misc::getScreenHT(0.52f));
    ASSERT_GT(std::abs(target.x - start.x) + std::abs(target.y - start.y), 2.0f);
    model.setPaused(true);
    env.app->runFor(0.75f);
    engine::Vec2 halfway = base->player()->getPosition();
    EXPECT_GT(std::abs(halfway.x - start.x) + std::abs(halfway.y - start.y), 1.0f);
    EXPECT_GT(std::abs(halfway.x - target.x) + std::abs(halfway.y - target.y), 1.0f);
    env.app->runFor(0.9f);
    EXPECT_NEAR(base->player()->getPositionX(), target.x, 0.5f);
    EXPECT_NEAR(base->player()->getPositionY(), target.y, 0.5f);
    EXPECT_EQ(base->player()->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(base->shownMotion(), 17);

    // The next wave gives the base back to the battle: standing where the
    // model puts it.
    model.setPaused(false);
    for (int frame = 0; frame < 60 * 3 && model.phase() == battle::BattlePhase::WaveClear; ++frame)
        env.app->stepFrame();
    env.app->stepFrame();
    EXPECT_NE(model.phase(), battle::BattlePhase::WaveClear);
    EXPECT_FALSE(base->isHeld());
    EXPECT_EQ(base->shownMotion(), model.m_enemyBase->m_motion);
    EXPECT_NEAR(base->player()->getPositionX(), model.m_enemyBase->m_x, 0.01f);
    EXPECT_NEAR(base->player()->getPositionY(), model.m_enemyBase->m_y, 0.01f);
}

}  // namespace
