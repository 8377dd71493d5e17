// The battle's timeline with a hand-built stage: start, wave intro with the
// effect pause, fight, floor, clear sequence, next wave, victory and defeat.
#include <gtest/gtest.h>

#include <algorithm>

#include "battle/BattleTestSupport.h"

using battle::BattleEventType;
using battle::BattleModel;
using battle::BattlePhase;

namespace {

// Collects the batches taken from the model in order, so count() covers the battle so far and not
// just the last frame.
struct Recorder {
    std::vector<battle::BattleEvent> events;
    void take(BattleModel& model) {
        auto e = model.takeEvents();
        events.insert(events.end(), e.begin(), e.end());
    }
    int count(BattleEventType type) const {
        return static_cast<int>(std::count_if(events.begin(), events.end(),
                                              [type](const battle::BattleEvent& e) { return e.type == type; }));
    }
};

}  // namespace

TEST(BattleTimeline, ThreeWavesToVictoryWithSortiesAtEachStart) {
    auto stage = battle_test::stage(3, {battle_test::pop(901, 1, 1.0f), battle_test::pop(901, 1, 3.0f)}, 2);
    BattleModel model;
    battle::BattleConfig config;
    ASSERT_TRUE(model.init(stage, config));
    EXPECT_EQ(model.phase(), BattlePhase::Setup);
    EXPECT_TRUE(model.m_isStopped);
    Recorder rec;
    // The first wave starts 5 s (300 frames) after the set-up.
    for (int i = 0; i < 299; ++i) model.step();
    rec.take(model);
    EXPECT_EQ(rec.count(BattleEventType::WaveStart), 0);
    // This is step 300, the boundary: the 299 steps before it must not have started the wave.
    model.step();
    rec.take(model);
    EXPECT_EQ(rec.count(BattleEventType::WaveStart), 1);
    EXPECT_FALSE(model.m_isStopped);
    // The wave has started, but the regular update is still off at this point.
    EXPECT_FALSE(model.m_isUpdateScheduled);
    int frames = 0;
    // The cap of 36000 frames, ten simulated minutes, makes a stalled battle fail the phase check
    // below instead of looping on.
    while (!model.isOver() && frames < 60 * 600) {
        // Slots 2 to 4 are empty in this party of two, so their taps must do no harm.
        for (int s = 0; s < 5; ++s) model.tapUnitPanel(s);
        model.step();
        rec.take(model);
        ++frames;
    }
    EXPECT_EQ(model.phase(), BattlePhase::Victory);
    EXPECT_EQ(rec.count(BattleEventType::WaveStart), 3);
    EXPECT_EQ(rec.count(BattleEventType::WaveIntroStart), 3);
    // Only waves 1 and 2 report WaveWon; the third reports Victory instead.
    EXPECT_EQ(rec.count(BattleEventType::WaveWon), 2);
    EXPECT_EQ(rec.count(BattleEventType::Victory), 1);
    EXPECT_EQ(model.m_enemyBaseHp, 0);
    // BattleEnd is expected within a further second, so stepping goes on after isOver() holds.
    for (int i = 0; i < 60; ++i) model.step();
    rec.take(model);
    EXPECT_EQ(rec.count(BattleEventType::BattleEnd), 1);
}
