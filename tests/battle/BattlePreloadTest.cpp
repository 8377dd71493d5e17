// Loading ahead: the set-up and each clear sequence queue the motions of the
// coming wave's enemies (and of the party), a step loads one card, and the
// wave start loads whatever is left, so no spawn is the first to ask.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "battle/BattleTestSupport.h"

using battle::BattleModel;
using battle::BattlePhase;

namespace {

// Default tables, with a record of what was loaded ahead and what was asked
// for when.
class RecordingSource : public battle::DefaultMotionSource {
public:
    battle::MotionTablePtr motionsFor(int cardId, bool extraMotions) override {
        asked.push_back(cardId);
        return DefaultMotionSource::motionsFor(cardId, extraMotions);
    }
    void preloadMotions(int cardId, bool extraMotions) override {
        preloaded.push_back(cardId);
        DefaultMotionSource::motionsFor(cardId, extraMotions);
    }
    bool wasPreloaded(int cardId) const {
        return std::find(preloaded.begin(), preloaded.end(), cardId) != preloaded.end();
    }
    std::vector<int> asked;
    std::vector<int> preloaded;
};

battle::BattleStage threeWaves() {
    auto stage = battle_test::stage(3, {battle_test::pop(901, 1, 1.0f), battle_test::pop(901, 1, 2.0f),
                                        battle_test::pop(902, 2, 3.0f)},
                                    5);
    stage.waves[1] = {battle_test::pop(903, 3, 1.0f)};
    stage.waves[2] = {battle_test::pop(904, 4, 1.0f)};
    for (int id : {3, 4}) stage.enemies[id] = battle_test::enemy(id);
    for (int card : {903, 904}) stage.cards[card] = battle_test::card(card);
    return stage;
}

bool spawned(const BattleModel& model, int cardId) {
    return std::any_of(model.m_enemies.begin(), model.m_enemies.end(),
                       [cardId](const battle::UnitRef& u) { return !u->isBase() && u->m_cardId == cardId; });
}

}  // namespace

TEST(BattlePreload, EachWavesMotionsAreLoadedAheadOneCardAStepAndTheRestAtTheWaveStart) {
    RecordingSource source;
    battle::BattleConfig config;
    config.motions = &source;
    BattleModel model;
    ASSERT_TRUE(model.init(threeWaves(), config));
    // The first wave's two kinds of enemy, then the party's five units.
    EXPECT_EQ(model.pendingPreloads(), 7u);
    EXPECT_TRUE(source.preloaded.empty());
    EXPECT_TRUE(model.preloadStep());
    EXPECT_EQ(source.preloaded, (std::vector<int>{901}));

    // The wave start loads the rest before anything spawns.
    battle_test::runUntil(model, [&] { return model.phase() != BattlePhase::Setup; });
    EXPECT_EQ(model.pendingPreloads(), 0u);
    EXPECT_EQ(source.preloaded, (std::vector<int>{901, 902, 11, 12, 13, 14, 15}));
    EXPECT_FALSE(model.preloadStep());

    // The clear sequence queues the next wave's enemy (and the party again);
    // it is loaded before that wave's first spawn.
    for (int wave = 2; wave <= 3; ++wave) {
        const int card = 901 + wave;
        battle_test::runUntil(model, [&] {
            for (int s = 0; s < 5; ++s) model.tapUnitPanel(s);
            return model.phase() == BattlePhase::WaveClear || model.isOver();
        });
        ASSERT_EQ(model.phase(), BattlePhase::WaveClear);
        EXPECT_EQ(model.m_wave, wave);
        EXPECT_EQ(model.pendingPreloads(), 6u);
        EXPECT_FALSE(source.wasPreloaded(card));
        battle_test::runUntil(model, [&] { return model.phase() != BattlePhase::WaveClear; });
        EXPECT_TRUE(source.wasPreloaded(card));
        EXPECT_EQ(model.pendingPreloads(), 0u);
        EXPECT_FALSE(spawned(model, card));
        battle_test::runUntil(model, [&] { return spawned(model, card); }, 60 * 30);
        EXPECT_TRUE(spawned(model, card));
    }
}

TEST(BattlePreload, TheTutorialsSetUpLoadsNothingAhead) {
    RecordingSource source;
    battle::BattleConfig config;
    config.motions = &source;
    config.tutorial = true;
    BattleModel model;
    ASSERT_TRUE(model.init(threeWaves(), config));
    EXPECT_EQ(model.pendingPreloads(), 0u);
    EXPECT_FALSE(model.preloadStep());
    EXPECT_TRUE(source.preloaded.empty());
}

TEST(BattlePreload, AnEnemyRowWithoutMasterRowsIsNotQueued) {
    RecordingSource source;
    battle::BattleConfig config;
    config.motions = &source;
    auto stage = threeWaves();
    stage.waves[0].push_back(battle_test::pop(999, 99, 4.0f));  // no card or enemy row
    BattleModel model;
    ASSERT_TRUE(model.init(stage, config));
    model.finishPreloads();
    EXPECT_FALSE(source.wasPreloaded(999));
    EXPECT_TRUE(source.wasPreloaded(902));
}
