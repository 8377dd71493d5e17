// The loading scene: wait-list frames, the delayed battle, the next scene of
// every kind, tips by touch, and empty or missing master tables.
#include <gtest/gtest.h>

#include "Battle/BattleScene.h"
#include "Misc/LoadingLayerWithTips.h"
#include "Misc/LoadingScene.h"
#include "Misc/ZVLabel.h"
#include "Title/TitleScene.h"
#include "TitleTestSupport.h"
#include "Data/UnitTemplateManager.h"

namespace {

using titletest::TitleEnvironment;

// The environment is a member, so it is fully built before SetUp runs and loads the unit
// templates. A test that swaps the database later keeps these templates unless it calls initWithDB
// again.
class LoadingSceneTest : public ::testing::Test {
protected:
    void SetUp() override { UnitTemplateManager::sharedInstance()->initWithDB(); }
    TitleEnvironment env;
};

TEST_F(LoadingSceneTest, BattleKindWaitsOneFramePerEntryThenFourSeconds) {
    LoadingScene* scene = LoadingScene::create(kNextSceneBattle);
    ASSERT_NE(scene, nullptr);
    auto* layer = dynamic_cast<LoadingLayerWithTips*>(scene->getLoadingLayer());
    ASSERT_NE(layer, nullptr);
    // The scene change at the end drops the loading scene and its layer with it. This extra
    // reference keeps the layer readable for the last count check, and the release below balances
    // it.
    layer->retain();
    EXPECT_EQ(layer->getWaitList()->count(), 2u);
    env.app->director()->runWithScene(scene);
    // Six frames are more than the two entries and the stop need, so a count of exactly 3 also
    // shows that no update ran after the stop.
    env.app->runFrames(6);
    EXPECT_EQ(layer->getUpdateCount(), 3);  // one per entry, then the stop
    EXPECT_EQ(env.running(), scene);
    // The two runs bracket the delay: the scene must still be there after 3.8 seconds and gone
    // after 4.2, with the six frames above adding slightly to both.
    env.app->runFor(3.8f);
    EXPECT_EQ(env.running(), scene);
    env.app->runFor(0.4f);
    EXPECT_EQ(env.runningName(), "BattleScene");
    EXPECT_EQ(layer->getUpdateCount(), 3);
    layer->release();
}

// One row of the table below: the kind to create, the wait-list length it must start with, whether
// its layer is the one with tips, and the scene name expected at the end.
struct KindCase {
    LoadingSceneNextScene kind;
    std::size_t waitEntries;
    bool tips;
    const char* next;
};

class LoadingKindTest : public LoadingSceneTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(LoadingKindTest, LeadsToItsNextScene) {
    const KindCase& c = GetParam();
    LoadingScene* scene = LoadingScene::create(c.kind);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getLoadingLayer()->getWaitList()->count(), c.waitEntries);
    // The cast gives null for a plain layer, so comparing with the flag also fails when tips
    // appear on a kind that should have none.
    EXPECT_EQ(dynamic_cast<LoadingLayerWithTips*>(scene->getLoadingLayer()) != nullptr, c.tips);
    env.run(scene);
    // Long enough to outlast the four-second battle delay, so one duration serves the rows with
    // and without wait entries.
    env.app->runFor(5.0f);
    EXPECT_EQ(env.runningName(), c.next);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LoadingKindTest,
                         ::testing::Values(KindCase{kNextSceneBase, 0, false, "BaseScene"},
                                           KindCase{kNextSceneMypage, 0, false, "MypageScene"},
                                           KindCase{kNextSceneBattleNoPlate, 2, true, "BattleScene"}));

TEST_F(LoadingSceneTest, TitleKindOpensTheTitle) {
    titletest::FakeServer server;  // the title's version check goes nowhere
    LoadingScene* loading = LoadingScene::create(kNextSceneTitle);
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->getLoadingLayer()->getWaitList()->count(), 2u);
    env.run(loading);
    // Two entries are used up and the title is running within four frames, so this kind has no
    // four-second delay as the battle has.
    env.app->runFrames(4);
    // The loading scene has left; the title screen runs with its layer.
    auto* title = dynamic_cast<TitleScene*>(env.running());
    ASSERT_NE(title, nullptr);
    EXPECT_NE(title->getTitleLayer(), nullptr);
}

TEST_F(LoadingSceneTest, TouchChangesTheTipAndIsSwallowed) {
    LoadingScene* scene = LoadingScene::create(kNextSceneBattle);
    ASSERT_NE(scene, nullptr);
    auto* layer = dynamic_cast<LoadingLayerWithTips*>(scene->getLoadingLayer());
    env.run(scene);
    ASSERT_NE(layer->getTipsLabel(), nullptr);
    EXPECT_FALSE(layer->getTipsLabel()->getString().empty());

    // A layer below the loading layer never sees the touch.
    struct Below : engine::Layer {
        int touches = 0;
        // Counts the touch, then returns true to claim it, so a touch that leaks through is
        // recorded in the counter.
        bool ccTouchBegan(engine::Touch*, engine::Event*) override { return ++touches, true; }
    };
    auto* below = new Below();
    below->init();
    below->setTouchPriority(2);
    below->setTouchEnabled(true);
    scene->addChild(below);
    // The scene holds its own reference after addChild, so this gives up the one from new. The
    // pointer stays valid for the check at the end because the scene is still running.
    below->release();

    // A single tap may repeat a tip without failing the test; forty taps must only yield at least
    // two different texts.
    std::set<std::string> seen;
    for (int i = 0; i < 40; ++i) {
        env.app->tap(engine::Vec2(100, 100));
        seen.insert(layer->getTipsLabel()->getString());
    }
    EXPECT_GT(seen.size(), 1u);
    EXPECT_EQ(below->touches, 0);
}

// Both ends of the range count: 2000 and 2999 map to 1, while the neighbours 1999 and 3000 come
// back unchanged.
TEST_F(LoadingSceneTest, ShowcaseIdsOfTheTwoThousandsShowUnitOne) {
    EXPECT_EQ(LoadingLayerWithTips::showcaseUnitId(2500), 1);
    EXPECT_EQ(LoadingLayerWithTips::showcaseUnitId(2000), 1);
    EXPECT_EQ(LoadingLayerWithTips::showcaseUnitId(2999), 1);
    EXPECT_EQ(LoadingLayerWithTips::showcaseUnitId(1999), 1999);
    EXPECT_EQ(LoadingLayerWithTips::showcaseUnitId(3000), 3000);
}

TEST_F(LoadingSceneTest, ShowcaseUnitIsShownWithItsRecords) {
    LoadingScene* scene = LoadingScene::create(kNextSceneBattle);
    auto* layer = dynamic_cast<LoadingLayerWithTips*>(scene->getLoadingLayer());
    env.run(scene);
    int id = layer->getShownUnitId();
    EXPECT_GT(id, 0);
    std::string tree = scene->describe();
    // The HP text in the scene dump stands for the unit's records; the orphan test below looks for
    // its absence.
    EXPECT_NE(tree.find("HP:"), std::string::npos) << tree;
}

TEST_F(LoadingSceneTest, EmptyTablesShowNoUnitAndNoTip) {
    // The swap comes before the scene is created, so the layer is built against the empty tables.
    // An id of 0 then means that no unit is shown.
    env.useDb(env.buildDb("empty", ""));
    LoadingScene* scene = LoadingScene::create(kNextSceneBattle);
    ASSERT_NE(scene, nullptr);
    auto* layer = dynamic_cast<LoadingLayerWithTips*>(scene->getLoadingLayer());
    env.run(scene);
    EXPECT_EQ(layer->getShownUnitId(), 0);
    ASSERT_NE(layer->getTipsLabel(), nullptr);
    EXPECT_EQ(layer->getTipsLabel()->getString(), "");
    // A tap with no tips to choose from must leave the label empty.
    env.app->tap(engine::Vec2(10, 10));
    EXPECT_EQ(layer->getTipsLabel()->getString(), "");
    env.app->runFor(4.5f);
    EXPECT_EQ(env.runningName(), "BattleScene");
}

TEST_F(LoadingSceneTest, ShowcaseUnitWithoutRecordsShowsOnlyItsPicture) {
    // The showcase names a unit that has no card or form rows.
    env.useDb(env.buildDb("orphan",
                          "INSERT INTO gachas_things (id, gacha_id, thing_type, thing_id, gachararity_id) "
                          "VALUES (1, 1, 'Card', 9999, 5);"));
    // SetUp loaded the templates from the earlier database, so they are loaded again from the one
    // that has only the showcase row.
    UnitTemplateManager::sharedInstance()->initWithDB();
    LoadingScene* scene = LoadingScene::create(kNextSceneBattle);
    auto* layer = dynamic_cast<LoadingLayerWithTips*>(scene->getLoadingLayer());
    env.run(scene);
    EXPECT_EQ(layer->getShownUnitId(), 9999);
    EXPECT_EQ(scene->describe().find("HP:"), std::string::npos);
}

TEST_F(LoadingSceneTest, MissingDatabaseStillLeadsToTheBattle) {
    // The path lies in a folder that is not created here. The templates from SetUp stay loaded, so
    // the test covers what the scene reads after the swap.
    env.useDb(env.dataDir + "nowhere/none.db");
    LoadingScene* scene = LoadingScene::create(kNextSceneBattle);
    ASSERT_NE(scene, nullptr);
    env.run(scene);
    env.app->runFor(4.5f);
    EXPECT_EQ(env.runningName(), "BattleScene");
}

}  // namespace
