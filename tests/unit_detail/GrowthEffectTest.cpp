// The growth cut-ins and the rank-up effect on the headless clock: when each
// can be skipped, how long each lasts, the flash colour, and the rank-up's
// skip of its white flash, its callback and its piercing close.
#include "GrowthTestSupport.h"

#include "Misc/FadeoutSfxLayer.h"
#include "Misc/ParticleLayer.h"
#include "SSPlayer/SSPlayer.h"
#include "Unit/CustomResultLayer.h"
#include "Unit/UnitIncVigSfxLayer.h"
#include "engine/scene/Director.h"
#include "engine/sprite/Sprite.h"

namespace {

using growthtest::findIn;
using growthtest::GrowthEnvironment;

// Counts the touches that reach the screen below the effects.
class TouchCounter : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(TouchCounter)
    bool init() override {
        if (!engine::Layer::init()) return false;
        setTouchPriority(0);
        setTouchEnabled(true);
        return true;
    }
    bool ccTouchBegan(engine::Touch*, engine::Event*) override {
        // Counted when a touch begins, so one tap that gets through adds exactly one.
        ++touches;
        return true;
    }
    int touches = 0;
};

// Stands in for the screen waiting on the rank-up effect; a count rather than a flag tells a
// repeated callback from a single one.
class CallbackTarget : public engine::Ref {
public:
    void finished() { ++calls; }
    int calls = 0;
};

// Puts effects over a stage layer and moves the headless clock by fixed steps, so durations are
// tested by looking just before and just after the expected moment.
class GrowthEffectTest : public ::testing::Test {
protected:
    void SetUp() override { stage = env.stage(); }
    CustomResultLayer* lay(CustomResultLayer* cutIn) {
        // A fatal ASSERT needs a function returning void, so a null cut-in is only reported here
        // and handed back; callers must check before using it.
        EXPECT_NE(cutIn, nullptr);
        if (cutIn) stage->addChild(cutIn, 0, CustomResultLayer::kTag);
        // One frame is stepped before the caller starts measuring time.
        env.app->stepFrame();
        return cutIn;
    }
    bool shown() const { return stage->getChildByTag(CustomResultLayer::kTag) != nullptr; }
    void tap() { env.app->tap(misc::getScreenCenter()); }
    GrowthEnvironment env;
    engine::Layer* stage = nullptr;
};

TEST_F(GrowthEffectTest, TrainingCutInSwallowsEarlyTapsThenSkipsWithTheCancelSound) {
    CustomResultLayer* cutIn = lay(CustomResultLayer::create_Unit_ReinForce(misc::createUnitSprite(1011), 3, 9, "x"));
    // Drops the sounds made so far, so that the lists compared below start from this point.
    env.audio->clearCalls();
    env.app->runFor(0.3f);
    tap();
    EXPECT_TRUE(shown()) << "a tap in the first half second does nothing";
    EXPECT_FALSE(cutIn->isSkipEnabled());
    // Together with the first wait this makes 0.6 s, just past the half second in which taps are
    // ignored.
    env.app->runFor(0.3f);
    EXPECT_TRUE(cutIn->isSkipEnabled());
    EXPECT_EQ(env.sounds(), std::vector<int>{3083}) << "the frame-in sound with the flash";
    tap();
    env.app->stepFrame();
    EXPECT_FALSE(shown());
    EXPECT_EQ(env.sounds(), (std::vector<int>{3083, 9001}));
    EXPECT_EQ(ParticleLayer::shared()->getChildByTag(CustomResultLayer::kFrameTag), nullptr)
        << "the picture leaves the shared effect layer with the cut-in";
}

TEST_F(GrowthEffectTest, CutInsLastThreeSecondsAndFlashRedOnlyForSkillTraining) {
    struct Case {
        // Plain function pointers let each cut-in be built in its own turn of the loop, after the
        // one before has ended and left the shared tag free.
        CustomResultLayer* (*make)();
        int type;
        bool red;
    };
    const Case cases[] = {
        {[] { return CustomResultLayer::create_Unit_ReinForce(misc::createUnitSprite(1001), 1, 2, "a"); }, 0, false},
        {[] { return CustomResultLayer::create_SkillUp(misc::createUnitSprite(1001), 1, 2, "b"); }, 1, true},
        {[] { return CustomResultLayer::create_Weapon_ReinForce(engine::Sprite::create("dlc/weapon/box/noimage.png")); },
         3, false},
        {[] {
             return CustomResultLayer::create_ForceChip_ReinForce(engine::Sprite::create("dlc/forcechip/box/noimage.png"));
         },
         4, false},
    };
    for (const Case& c : cases) {
        CustomResultLayer* cutIn = lay(c.make());
        ASSERT_NE(cutIn, nullptr);
        EXPECT_EQ(cutIn->getType(), c.type);
        // A flash colour without green counts as red; that is expected for type 1 only.
        EXPECT_EQ(cutIn->flashColour().g == 0, c.red) << c.type;
        // Compares neighbouring types and wraps round: type 4 is checked against (4 + 1) % 5 = 0,
        // and type 1 against 2, which has no row here.
        EXPECT_STRNE(CustomResultLayer::lightAnimation(c.type), CustomResultLayer::lightAnimation((c.type + 1) % 5));
        env.app->runFor(2.9f);
        EXPECT_TRUE(shown()) << c.type;
        // 2.9 + 0.2 = 3.1 s, so the end must fall in the narrow span around 3 s.
        env.app->runFor(0.2f);
        EXPECT_FALSE(shown()) << c.type << " ends by itself after 3 s";
    }
}

TEST_F(GrowthEffectTest, CustomisationCutInShowsTheNewFormAndCanBeSkippedOnlyLate) {
    // 1001 is customised into 1002.
    CustomResultLayer* cutIn = lay(CustomResultLayer::create_Evolusion(1001, 1, 1, ""));
    ASSERT_NE(cutIn, nullptr);
    // The value stays the card that went in, 1001, while the new form is looked up separately.
    EXPECT_EQ(cutIn->getValue(), 1001);
    EXPECT_EQ(CustomResultLayer::evolvedCardOf(1001), 1002);
    ASSERT_NE(cutIn->getPicture(), nullptr);
    EXPECT_NE(cutIn->getPicture()->getTexture(), nullptr);
    env.app->runFor(4.3f);
    tap();
    EXPECT_TRUE(shown()) << "not yet skippable";
    // Skipping has to open between 4.3 s and 4.7 s. Left alone, the cut-in is still there at 7.6 s
    // and gone by 7.9 s.
    env.app->runFor(0.4f);
    EXPECT_TRUE(cutIn->isSkipEnabled());
    env.app->runFor(2.9f);
    EXPECT_TRUE(shown());
    env.app->runFor(0.3f);
    EXPECT_FALSE(shown()) << "about 7.8 s in all";
}

TEST_F(GrowthEffectTest, RankUpSkipsItsFlashThenClosesOnceWithTheCallback) {
    CallbackTarget* target = new CallbackTarget();
    UnitIncVigSfxLayer* effect =
        UnitIncVigSfxLayer::show(1011, target, engine::callfunc_selector(&CallbackTarget::finished));
    ASSERT_NE(effect, nullptr);
    env.app->stepFrame();
    EXPECT_TRUE(effect->isFading());
    EXPECT_EQ(effect->getLight(), nullptr);
    // The effect removes itself when it closes, after which the raw pointer must not be used; the
    // weak reference shows whether it still exists.
    engine::WeakRef<UnitIncVigSfxLayer> weak(effect);
    tap();  // during the flash: on to the effect
    env.app->stepFrame();
    // Fatal on purpose, as the lines below go through the raw pointer.
    ASSERT_TRUE(weak.get());
    EXPECT_FALSE(effect->isFading());
    ASSERT_NE(effect->getLight(), nullptr);
    EXPECT_TRUE(effect->getLight()->isPlaying());
    EXPECT_NE(effect->getUnitSprite(), nullptr);
    EXPECT_EQ(target->calls, 0);
    env.audio->clearCalls();
    env.app->runFor(0.25f);
    EXPECT_EQ(env.sounds(), std::vector<int>{3083});
    tap();
    env.app->stepFrame();
    EXPECT_FALSE(weak.get());
    EXPECT_EQ(target->calls, 1);
    // Longer than the 2.5 s after which the effect closes by itself, so a timer left running after
    // the tap would show up as a second call.
    env.app->runFor(3.0f);
    EXPECT_EQ(target->calls, 1) << "the callback runs once";
    // Gives up the reference that came with new, only after the effect is gone and can no longer
    // call the target.
    target->release();
}

TEST_F(GrowthEffectTest, RankUpClosesByItselfAndAPiercingCloseReachesTheScreenBelow) {
    TouchCounter* below = TouchCounter::create();
    stage->addChild(below);
    env.app->stepFrame();
    UnitIncVigSfxLayer* effect = UnitIncVigSfxLayer::show(1011);
    engine::WeakRef<UnitIncVigSfxLayer> weak(effect);
    // The flash is its fade-in plus its fade-out; the extra 0.1 s carries the clock safely into
    // the effect proper.
    env.app->runFor(FadeoutSfxLayer::kFadeInSeconds + FadeoutSfxLayer::kFadeOutSeconds + 0.1f);
    ASSERT_TRUE(weak.get());
    EXPECT_NE(effect->getLight(), nullptr);
    env.app->runFor(2.6f);
    EXPECT_FALSE(weak.get()) << "closed 2.5 s after the effect began";
    EXPECT_EQ(below->touches, 0);

    effect = UnitIncVigSfxLayer::show(1011);
    // Piercing affects the closing tap only: the tap that skips the flash is still swallowed, so
    // the count goes from 0 to 1 on the second tap.
    effect->setIsPiercing(true);
    weak.reset(effect);
    tap();  // skips the flash; swallowed
    env.app->stepFrame();
    EXPECT_EQ(below->touches, 0);
    tap();  // closes, and goes on to the screen below
    env.app->stepFrame();
    EXPECT_FALSE(weak.get());
    EXPECT_EQ(below->touches, 1);
}

}  // namespace

TEST_F(GrowthEffectTest, ASecondRankUpWhileTheFirstIsOpenLeavesTheFirstToCloseSafely) {
    UnitIncVigSfxLayer* first = UnitIncVigSfxLayer::show(1011);
    engine::WeakRef<UnitIncVigSfxLayer> weakFirst(first);
    const float flash = FadeoutSfxLayer::kFadeInSeconds + FadeoutSfxLayer::kFadeOutSeconds + 0.1f;
    env.app->runFor(flash);
    ASSERT_NE(first->getLight(), nullptr);
    // The second effect takes the shared effect layer over: the first one's players go with it.
    UnitIncVigSfxLayer* second = UnitIncVigSfxLayer::show(1012);
    engine::WeakRef<UnitIncVigSfxLayer> weakSecond(second);
    env.app->runFor(flash);
    // The first effect must still be open here, so the second flash has to run out before the
    // first one's own 2.5 s do.
    ASSERT_TRUE(weakFirst.get());
    // The first effect has to let go of its light once the player is taken away, or its later
    // close would reach a player that is no longer its own.
    EXPECT_EQ(first->getLight(), nullptr);
    ASSERT_NE(second->getLight(), nullptr);
    env.app->runFor(2.6f);  // both close by themselves
    EXPECT_FALSE(weakFirst.get());
    EXPECT_FALSE(weakSecond.get());
}
