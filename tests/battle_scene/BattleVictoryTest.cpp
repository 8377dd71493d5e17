// The player base's advance after a won wave: it transforms (motion 17 once),
// drives (motion 1 looped) and moves in 3.2 s towards the enemy base; the
// next wave start gives it back to the model, standing at its start.
#include <gtest/gtest.h>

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
    battlescenetest::BattleEnvironment env;
};

TEST_F(BattleVictoryTest, AfterAWonWaveThePlayerBaseTransformsDrivesAndAdvances) {
    env.loginToLocalServer();
    env.openBattle(BattleQuestKey{1, 1, 1, 1, 1, 1});
    BattleLayer* battle = layer();
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();
    // Send every unit whenever possible until the first wave is won.
    for (int frame = 0; frame < 60 * 240 && model.phase() != battle::BattlePhase::WaveClear; ++frame) {
        if (frame % 30 == 0)
            for (int slot = 0; slot < 5; ++slot) model.tapUnitPanel(slot);
        env.app->stepFrame();
    }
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
    engine::Vec2 target(misc::getScreenX(enemyBase->getPositionX() + misc::getScreenRate(200)),
                        misc::getScreenHT(0.52f));
    env.app->runFor(1.6f);
    float halfway = base->player()->getPositionX();
    EXPECT_GT(halfway, start.x + 1.0f);
    EXPECT_LT(halfway, target.x - 1.0f);
    env.app->runFor(1.8f);
    EXPECT_NEAR(base->player()->getPositionX(), target.x, 0.5f);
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

}  // namespace
