// The result screens drawn with OpenGL ES offscreen from the placeholder
// content pack: the quest result with its counters and closing button, its
// drop list, and the raid result with its points and prize icon. The
// pictures are kept under the build's result-test-files folder to look at;
// sample points pin the window, the list and the button.
#include <gtest/gtest.h>

#include "Battle/BattleLayer.h"
#include "Battle/BattleResultGetItemLayer.h"
#include "Misc/LayoutCheck.h"
#include "ResultTestSupport.h"
#include "SSPlayer/SSPlayer.h"
#include "engine/ui/ControlButton.h"
#include "support/OffscreenScreenTest.h"

namespace {

using resulttest::answer;
using resulttest::gotThings;

class ResultOffscreenTest : public testsupport::OffscreenScreenTest {
protected:
    ResultOffscreenTest() : OffscreenScreenTest("result-test-files") {}
    void SetUp() override {
        env.app.reset();  // the offscreen frame runs the director here
        if (!openOffscreen()) return;
        env.loginToLocalServer();
        env.select(BattleQuestKey{1, 1, 1, 1, 1, 1});
    }
    engine::Scene* battleStandIn() {
        engine::Scene* battle = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(battle);
        app->runFrames(1);
        return battle;
    }
    bool runUntil(const std::function<bool()>& done, int frames = 60 * 20) {
        for (int n = 0; n < frames && !done(); ++n) app->runFrames(1);
        return done();
    }
    // A point of the window in its own design units, on the display.
    engine::Vec2 inWindow(engine::Sprite* window, float x, float y) const {
        return window->convertToWorldSpace(misc::getScreenXyIgnoredBorder(x, y));
    }
    int brightnessAt(const std::vector<unsigned char>& rgba, const engine::Vec2& p) const {
        const unsigned char* px = pixel(rgba, p);
        return px[0] + px[1] + px[2];
    }

    resulttest::ResultEnvironment env;
};

TEST_F(ResultOffscreenTest, TheQuestResultShowsItsCountersListAndButton) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    engine::Scene* battle = battleStandIn();
    engine::Dictionary* things = gotThings({{"Currency", 2, 1200}, {"Currency", 5, 30}, {"Item", 1002001, 3},
                                            {"Item", 1002011, 10}, {"Item", 1006002, 2}, {"Card", 1011, 1},
                                            {"Item", 1001001, 1}, {"Item", 1004001, 2}});
    BattleResultScene* scene = BattleResultScene::createWithJsonValue(answer(2, 80, 2), things, 0, false);
    ASSERT_NE(scene, nullptr);
    battle->addChild(scene, 10000);
    BattleResultLayer* layer = scene->getLayer();
    ASSERT_TRUE(runUntil([&] { return layer->getState() == BattleResultLayer::kStateItems; }));
    app->runFrames(2);
    capture("result-counting.png");

    ASSERT_TRUE(runUntil([&] {
        return resulttest::find<BattleResultGetItemLayer>(engine::Director::getInstance()->getRunningScene()) !=
               nullptr;
    }));
    app->runFrames(5);
    std::vector<unsigned char> list = capture("result-drop-list.png");
    auto* popup = resulttest::find<BattleResultGetItemLayer>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->getOkButton(), nullptr);
    engine::Vec2 ok = popup->getOkButton()->convertToWorldSpace(engine::Vec2(
        popup->getOkButton()->getContentSize().width * 0.5f, popup->getOkButton()->getContentSize().height * 0.5f));
    EXPECT_GT(brightnessAt(list, ok), 60);
    popup->onPushedOk();

    ASSERT_TRUE(runUntil([&] { return layer->getOkButton() != nullptr; }));
    app->runFrames(5);
    std::vector<unsigned char> done = capture("result-done.png");
    // The window stands at the centre over the dimmed battle; the button at (0.82, 0.25).
    EXPECT_GT(brightnessAt(done, misc::getScreenXY(480.0f, 320.0f)), 30);
    EXPECT_GT(brightnessAt(done, engine::Vec2(misc::getScreenWD(0.82f), misc::getScreenHT(0.25f))), 60);
    // Nothing of the window drawn over anything else: the plate, the leader,
    // the counters, their icons and the button (the "getitem" animations
    // play over their icons).
    std::vector<misc::LayoutClash> clashes = misc::findLayoutClashes(
        engine::Director::getInstance()->getRunningScene(), 4.0f,
        [](const engine::Node* node) { return dynamic_cast<const SSPlayer*>(node) != nullptr; });
    std::string all;
    for (const misc::LayoutClash& clash : clashes) all += clash.describe() + "\n";
    EXPECT_TRUE(clashes.empty()) << all;
}

TEST_F(ResultOffscreenTest, TheRaidResultShowsItsPointsBarAndNextPrize) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    QuestStatusManager* selection = QuestStatusManager::sharedInstance();
    selection->setSelectQuestCategoryId(6);
    selection->setSelectCategoryType("Event");
    selection->setSelectCategoryId(2);  // the fixture raid: prizes at 100, 300, 600 and 1000 points
    engine::Scene* battle = battleStandIn();
    RaidBattleResultScene* scene = RaidBattleResultScene::createWithJsonValue(
        resulttest::parse(R"({"playerdata": {}, "event": {"event_id": 2, "status": {"current_point": 450,
                              "point": 200}}})"),
        nullptr, 0);
    ASSERT_NE(scene, nullptr);
    battle->addChild(scene, 10000);
    RaidBattleResultLayer* layer = scene->getLayer();
    ASSERT_TRUE(runUntil([&] { return layer->getOkButton() != nullptr; }));
    app->runFrames(5);
    std::vector<unsigned char> shot = capture("raid-result.png");
    EXPECT_EQ(layer->getPrizeIconPoint(), 600);
    ASSERT_NE(layer->getPrizeIcon(), nullptr);
    EXPECT_GT(brightnessAt(shot, layer->getWindow()->convertToWorldSpace(layer->getPrizeIcon()->getPosition())), 60);
    EXPECT_GT(brightnessAt(shot, engine::Vec2(misc::getScreenWD(0.82f), misc::getScreenHT(0.25f))), 60);
}

}  // namespace

namespace {

TEST_F(ResultOffscreenTest, TheResultLiesOverTheFrozenBattle) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    BattleScene* battleScene = BattleScene::create();
    ASSERT_NE(battleScene, nullptr);
    engine::Director::getInstance()->runWithScene(battleScene);
    app->runFrames(60 * 6);  // into the first wave
    auto* battle = resulttest::find<BattleLayer>(battleScene);
    ASSERT_NE(battle, nullptr);
    battle->model().setPaused(true);
    BattleResultScene* scene = BattleResultScene::createWithJsonValue(
        answer(2, 80, 2), gotThings({{"Currency", 2, 800}, {"Item", 1002006, 2}}), 1, false);
    ASSERT_NE(scene, nullptr);
    battle->addChild(scene, 10000);
    BattleResultLayer* layer = scene->getLayer();
    ASSERT_TRUE(runUntil([&] {
        if (auto* popup = resulttest::find<BattleResultGetItemLayer>(engine::Director::getInstance()->getRunningScene()))
            popup->onPushedOk();
        return layer->getOkButton() != nullptr;
    }));
    app->runFrames(5);
    std::vector<unsigned char> shot = capture("result-over-battle.png");
    EXPECT_GT(brightnessAt(shot, engine::Vec2(misc::getScreenWD(0.82f), misc::getScreenHT(0.25f))), 60);
}

}  // namespace
