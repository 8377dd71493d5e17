// The developer test screens: ids typed in, play shows the animation or the
// cut-in without leaving the screen, and every screen leads to the title.
#include <gtest/gtest.h>

#include "Battle/SkillEffectLayer.h"
#include "Others/CommandSkillTestScene.h"
#include "Others/SsbaTestScene.h"
#include "Others/UniteSkillTestScene.h"
#include "friend/FriendTestSupport.h"

namespace {

using friendtest::FriendEnvironment;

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
    EXPECT_EQ(layer->getId(), "2000");
    layer->onIdEntered(engine::String::create("home_banner_banner_l"));
    layer->onPushedPlay(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.app->stepFrame();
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
    EXPECT_NE(hometest::findIn<CommandSkillEffectLayer>(env.running()), nullptr);

    engine::Scene* unite = UniteSkillTestScene::create();
    env.run(unite);
    auto* team = layerOf<UniteSkillTestLayer>(unite);
    ASSERT_NE(team, nullptr);
    EXPECT_TRUE(team->isTeamMode());
    team->onIdEntered(engine::String::create("2005"));
    team->onPushedPlay(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.app->stepFrame();
    team->onPushedMode(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_FALSE(team->isTeamMode());
    team->onPushedPlay(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.app->stepFrame();
    EXPECT_NE(hometest::findIn<StartupSkillEffectLayer>(env.running()), nullptr);
}

}  // namespace
