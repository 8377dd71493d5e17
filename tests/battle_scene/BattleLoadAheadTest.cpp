// The battle loads each wave's motions ahead: an enemy's spawn reads no
// file. The clear sequence drops what the last wave drew (the motion cache,
// pictures nobody uses) and loads the next wave's motions while it runs; the
// battle's end drops them again.
#include <gtest/gtest.h>

#include "Battle/BattleLayer.h"
#include "BattleSceneTestSupport.h"
#include "SSPlayer/SsbaCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/TextureCache.h"

namespace {

// A picture of the content pack that no battle shows.
const char* const kUnusedPicture = "bic/ssba/download/title_logo.png";

class BattleLoadAheadTest : public ::testing::Test {
protected:
    BattleLayer* layer() const {
        engine::Scene* scene = env.app->runningScene();
        return scene ? dynamic_cast<BattleLayer*>(scene->getChildByTag(1)) : nullptr;
    }
    // Frames until the next enemy appears; answers the files read in the
    // frame it appeared in (-1 when none appeared).
    long filesReadBySpawn(battle::BattleModel& model, int limit) {
        std::size_t enemies = model.m_enemies.size();
        for (int frame = 0; frame < limit; ++frame) {
            std::size_t before = engine::FileUtils::getInstance()->filesRead();
            if (frame % 30 == 0)
                for (int slot = 0; slot < 5; ++slot) model.tapUnitPanel(slot);
            env.app->stepFrame();
            if (model.m_enemies.size() > enemies)
                return static_cast<long>(engine::FileUtils::getInstance()->filesRead() - before);
            enemies = model.m_enemies.size();
        }
        return -1;
    }
    battlescenetest::BattleEnvironment env;
};

TEST_F(BattleLoadAheadTest, SpawnsReadNoFileAndTheClearSequenceAndTheEndDropWhatWasDrawn) {
    env.loginToLocalServer();
    env.openBattle(BattleQuestKey{1, 1, 1, 1, 1, 1});
    BattleLayer* battle = layer();
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();
    engine::TextureCache* textures = engine::TextureCache::getInstance();

    // The first wave: loaded ahead one card a frame, long before it starts.
    for (int frame = 0; frame < 10; ++frame) env.app->stepFrame();
    EXPECT_EQ(model.pendingPreloads(), 0u);
    EXPECT_EQ(filesReadBySpawn(model, 60 * 10), 0);

    // The clear sequence's first frame: the motion cache and unused pictures
    // are gone (the next wave's first card is loaded again in that frame).
    ASSERT_NE(textures->addImage(kUnusedPicture), nullptr);
    for (int frame = 0; frame < 60 * 240 && model.phase() != battle::BattlePhase::WaveClear; ++frame) {
        if (frame % 30 == 0)
            for (int slot = 0; slot < 5; ++slot) model.tapUnitPanel(slot);
        env.app->stepFrame();
    }
    ASSERT_EQ(model.phase(), battle::BattlePhase::WaveClear);
    EXPECT_EQ(textures->textureForKey(kUnusedPicture), nullptr);
    EXPECT_LE(SsbaCache::getInstance()->size(), 1u);
    EXPECT_GT(model.pendingPreloads(), 0u);

    // Loaded again while the sequence runs; the next wave's spawns read nothing.
    for (int frame = 0; frame < 60 * 3 && model.phase() == battle::BattlePhase::WaveClear; ++frame)
        env.app->stepFrame();
    EXPECT_EQ(model.pendingPreloads(), 0u);
    EXPECT_GE(SsbaCache::getInstance()->size(), 2u);
    EXPECT_EQ(filesReadBySpawn(model, 60 * 10), 0);

    // The battle's end: its scene replaced, the cache and unused pictures dropped.
    ASSERT_NE(textures->addImage(kUnusedPicture), nullptr);
    env.app->director()->replaceScene(engine::Scene::create());
    for (int frame = 0; frame < 3; ++frame) env.app->stepFrame();
    engine::AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(layer(), nullptr);
    EXPECT_EQ(SsbaCache::getInstance()->size(), 0u);
    EXPECT_EQ(textures->textureForKey(kUnusedPicture), nullptr);
}

}  // namespace
