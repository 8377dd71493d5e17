// The developer test screens: ids typed in, play shows the animation or the
// cut-in without leaving the screen, and every screen leads to the title.
#include <gtest/gtest.h>

#include "Battle/SkillEffectLayer.h"
#include "Others/BaseBgTestScene.h"
#include "Others/CommandSkillTestScene.h"
#include "Others/FountainLayer.h"
#include "Others/MotionCheckScene.h"
#include "Others/SsbaTestScene.h"
#include "Others/UniteSkillTestScene.h"
#include "friend/FriendTestSupport.h"

namespace {

using friendtest::FriendEnvironment;

// Runs the developer test screens by calling their input and button handlers directly and then
// reading their getters, with no real touches. Each test creates a scene, makes it the running one
// and fetches its layer as the child with tag 1; the lookup gives null for a null scene, a missing
// child or a layer of another type, and the tests stop there. A button that leaves the screen only
// queues the next scene, which can be read at once, and stepping a frame then carries out the
// change. Coins and the fountain are tested on a plain stage instead.
template <class L>
L* layerOf(engine::Scene* scene) {
    return scene ? dynamic_cast<L*>(scene->getChildByTag(1)) : nullptr;
}

class DeveloperScreensTest : public ::testing::Test {
protected:
    FriendEnvironment env;
};

TEST_F(DeveloperScreensTest, AnimationIdsAreNumbersFromOneTo9999OrNames) {
    struct Case {
        const char* id;
        int number;
    };
    // Both bounds belong to the range, and 0 is the answer for everything that is not a number
    // within it: 0 itself, 10000, a negative, a name or an empty id. The caller can then treat the
    // id as a name.
    for (const Case& c : {Case{"2000", 2000}, Case{"1", 1}, Case{"9999", 9999}, Case{"0", 0}, Case{"10000", 0},
                          Case{"-5", 0}, Case{"home_banner_banner_l", 0}, Case{"", 0}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(SsbaTestLayer::animationNumber(c.id), c.number);
    }
}

TEST_F(DeveloperScreensTest, PlayStaysOnTheScreenAndBackLeadsToTheTitle) {
    engine::Scene* ssba = SsbaTestScene::create();
    env.run(ssba);
    SsbaTestLayer* layer = layerOf<SsbaTestLayer>(ssba);
    ASSERT_NE(layer, nullptr);
    layer->onIdEntered(engine::String::create(""));
    // An empty entry does not leave the screen without an id: it ends up with 2000.
    EXPECT_EQ(layer->getId(), "2000");
    layer->onIdEntered(engine::String::create("home_banner_banner_l"));
    layer->onPushedPlay(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.app->stepFrame();
    // The typed id is a name and not a number. Playing it must neither fail nor switch scenes, so
    // the same scene object is still running a frame later.
    EXPECT_EQ(env.running(), ssba);
    layer->onPushedBack(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(env.nextName(), "TitleScene");
    env.app->stepFrame();

    engine::Scene* command = CommandSkillTestScene::create();
    env.run(command);
    auto* skill = layerOf<CommandSkillTestLayer>(command);
    ASSERT_NE(skill, nullptr);
    skill->onIdEntered(engine::String::create("1002"));
    EXPECT_EQ(skill->getSkillId(), 1002);
    skill->onPushedPlay(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.app->stepFrame();
    // The effect is searched for inside the running scene, so it has to be laid over the test
    // screen and not opened as a scene of its own.
    EXPECT_NE(hometest::findIn<CommandSkillEffectLayer>(env.running()), nullptr);

    engine::Scene* unite = UniteSkillTestScene::create();
    env.run(unite);
    auto* team = layerOf<UniteSkillTestLayer>(unite);
    ASSERT_NE(team, nullptr);
    EXPECT_TRUE(team->isTeamMode());
    team->onIdEntered(engine::String::create("2005"));
    team->onPushedPlay(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.app->stepFrame();
    // The first play ran in team mode. The mode button switches to the single cut-in, and the
    // second play has to show that one with the same id still set.
    team->onPushedMode(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_FALSE(team->isTeamMode());
    team->onPushedPlay(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.app->stepFrame();
    EXPECT_NE(hometest::findIn<StartupSkillEffectLayer>(env.running()), nullptr);
}

TEST_F(DeveloperScreensTest, TheBaseBackgroundCyclesItsFourSettings) {
    engine::Scene* scene = BaseBgTestScene::create();
    env.run(scene);
    auto* test = layerOf<BaseBgTestLayer>(scene);
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->lightText(), "オルビコアの後ろの光: なし");
    EXPECT_EQ(test->coreText(), "オルビコアのパターン: 0/4");
    EXPECT_EQ(test->baseText(), "基地のパターン: 1/4");
    // The core pattern counts from 0, so four presses go 1, 2, 3 and back to 0. The base pattern
    // counts from 1: three presses reach 4 and the fourth returns to 1.
    for (int i = 0; i < 4; ++i) test->onPushedCore(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(test->getCore(), 0);
    for (int i = 0; i < 3; ++i) test->onPushedBase(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(test->baseText(), "基地のパターン: 4/4");
    test->onPushedBase(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(test->getBase(), 1);
    test->onPushedEquipment(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(test->equipmentText(), "装備開発設備のパターン: 2/4");
    test->onPushedLight(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(test->lightText(), "オルビコアの後ろの光: あり");
}

TEST_F(DeveloperScreensTest, MotionsWrapAndCoinsBounce) {
    EXPECT_EQ(MotionCheckLayer::motionName(0), "Vehicle_Idle");
    EXPECT_EQ(MotionCheckLayer::motionName(11), "Robot_Idle");
    EXPECT_EQ(MotionCheckLayer::motionName(21), "Robot_Retreat");
    // Indexes 0 to 21 are the plain motions and 22 to 43 the same ones reversed, so 22 is motion
    // 22 - 22 = 0 with the suffix added. 44 is past the end and gives an empty name.
    EXPECT_EQ(MotionCheckLayer::motionName(22), "Vehicle_Idle_Reverse");
    EXPECT_EQ(MotionCheckLayer::motionName(44), "");
    engine::Scene* scene = MotionCheckScene::create();
    env.run(scene);
    auto* motions = layerOf<MotionCheckLayer>(scene);
    ASSERT_NE(motions, nullptr);
    // Unit ids stop at 1: a typed 0 is raised to it, and the previous button does not go below it.
    // Motions wrap around instead, so going back from the first one below reaches the last.
    motions->onIdEntered(engine::String::create("0"));
    EXPECT_EQ(motions->getUnitId(), 1);
    motions->onPushedPrevId(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(motions->getUnitId(), 1);
    motions->onIdEntered(engine::String::create("1001"));
    EXPECT_NE(motions->getPlayer(), nullptr);
    motions->onPushedPrev(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(motions->getMotion(), motions->getMotionCount() - 1);
    motions->onPushedNext(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(motions->getMotion(), 0);
    motions->onPushedEffectPoint(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.app->stepFrame();

    FountainItem coin;
    engine::Layer* layer = env.stage();
    coin.sprite = engine::Sprite::create();
    layer->addChild(coin.sprite);
    coin.sprite->setPosition(0, 100);
    coin.vx = 10;
    coin.vy = -300;
    // At -300 a second the coin would fall from 100 to far below the floor at 50. The step puts it
    // on the floor, turns the fall into a rise at half speed, -300 to 150, and halves the sideways
    // speed, 10 to 5.
    coin.step(1.0f, 0, 50);
    EXPECT_FLOAT_EQ(coin.sprite->getPositionY(), 50);
    EXPECT_FLOAT_EQ(coin.vy, 150);
    EXPECT_FLOAT_EQ(coin.vx, 5);
    FountainLayer* fountain = FountainLayer::create();
    layer->addChild(fountain);
    fountain->ccTouchBegan(nullptr, nullptr);
    EXPECT_TRUE(fountain->isRunning());
    // A tap while the fountain is running is not taken, so it cannot start a second run over the
    // first.
    EXPECT_FALSE(fountain->ccTouchBegan(nullptr, nullptr));
    // Calls the end of the run directly instead of waiting for the coins. Closing the dialog is
    // what stops the fountain and clears its coins.
    fountain->showResult(0);
    EXPECT_EQ(env.topDialogText(), "コイン16枚を入手しました");
    env.pressDialog();
    EXPECT_FALSE(fountain->isRunning());
    EXPECT_TRUE(fountain->getCoins().empty());
}

}  // namespace
