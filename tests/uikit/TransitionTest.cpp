// Door run, white flash and pulsing background, stepped in virtual time.
#include <gtest/gtest.h>

#include "Misc/BackGroundLayer.h"
#include "Misc/DoorEffectLayer.h"
#include "Misc/FadeoutSfxLayer.h"
#include "UiKitTestSupport.h"
#include "engine/platform/UserDefault.h"

using uikittest::Probe;

namespace {

// Steps scene changes and effects frame by frame and checks their state just before and just after
// each expected moment. Door tests hand a scene to the shared DoorEffectLayer, call swapFrame for
// the frame in which that scene enters, then runUntil with times counted from there. Flash tests
// start on the scene already running and use runUntil alone. Sounds, recording requests and
// callbacks are read back as lists or counts, so an event that comes twice or too early shows up.
class TransitionTest : public uikittest::UiKitTest {
protected:
    TransitionTest() {
        probe = Probe::make();
        // Held for the whole test, since frames may drop pending references while effects still
        // call the probe.
        probe->retain();
    }
    ~TransitionTest() override { probe->release(); }

    // Runs up to `seconds` after the new scene entered (the first frame swaps).
    void runUntil(float seconds) {
        // Times are absolute: after runUntil(1.4), runUntil(1.6) adds only four frames. The small
        // margin keeps rounding in the summed 0.05 steps from adding one frame too many.
        while (elapsed + 1e-4f < seconds) {
            app.stepFrame(kStep);
            elapsed += kStep;
        }
    }
    // The frame of the swap: the run starts with the scene, and that frame counts.
    void swapFrame() {
        app.stepFrame(kStep);
        // Sets the clock instead of adding to it, so a second run in the same test is timed from
        // its own start.
        elapsed = kStep;
    }
    bool doorOnScene(engine::Scene* s) const {
        return DoorEffectLayer::sharedInstance()->getParent() == s;
    }

    static constexpr float kStep = 0.05f;
    float elapsed = 0.0f;
    Probe* probe = nullptr;
};

TEST_F(TransitionTest, VisitDoorPlaysTheDoorSoundButNoVoiceAndEndsAtThreeSeconds) {
    engine::UserDefault::getInstance()->setBoolForKey("video_record", true);
    engine::Scene* base = engine::Scene::create();
    DoorEffectLayer::sharedInstance()->replaceSceneWithDoor(base, DoorEffectLayer::kDoorVisit);
    swapFrame();
    EXPECT_EQ(app.runningScene(), base);
    EXPECT_TRUE(doorOnScene(base));
    runUntil(1.4f);
    EXPECT_TRUE(sounds().empty());
    // The door sound falls between 1.4 and 1.6 seconds. Checking both sides pins the moment
    // without relying on the exact frame.
    runUntil(1.6f);
    EXPECT_EQ(sounds(), std::vector<std::string>({"9023"}));
    runUntil(2.9f);
    EXPECT_TRUE(doorOnScene(base));
    // The backdrop is already fully transparent while the layer is still on the scene, so its
    // removal is not seen.
    EXPECT_EQ(DoorEffectLayer::sharedInstance()->getBackdrop()->getOpacity(), 0);
    runUntil(3.1f);
    EXPECT_FALSE(doorOnScene(base));
    // Runs a second past the end to show that no voice follows. The recording switch is on, yet a
    // visit asks for no recording.
    runUntil(4.0f);
    EXPECT_EQ(sounds(), std::vector<std::string>({"9023"}));
    EXPECT_EQ(env.host.countOf("record"), 0u);
}

TEST_F(TransitionTest, BattleStartDoorShowsThePlateEndsWithTheVoiceAndRecords) {
    engine::UserDefault::getInstance()->setBoolForKey("video_record", true);
    engine::Scene* battle = engine::Scene::create();
    DoorEffectLayer::sharedInstance()->replaceSceneWithDoor(battle, DoorEffectLayer::kDoorBattleStart);
    // Recording is requested at the call itself, before any frame has brought the new scene in.
    EXPECT_EQ(env.host.countOf("record"), 1u);
    swapFrame();
    runUntil(3.1f);
    // At 3.1 seconds, when a visit would be over, this run has dropped its doors but keeps the
    // layer for the plate.
    ASSERT_NE(DoorEffectLayer::sharedInstance()->getPlate(), nullptr);
    EXPECT_EQ(DoorEffectLayer::sharedInstance()->getClosingDoor(), nullptr);  // doors gone
    EXPECT_TRUE(doorOnScene(battle));
    runUntil(3.65f);
    EXPECT_EQ(sounds(), std::vector<std::string>({"9023"}));
    // Between 3.65 and 3.8 seconds the voice starts, and the plate and the layer go away with it.
    runUntil(3.8f);
    EXPECT_EQ(sounds(), std::vector<std::string>({"9023", "voice000"}));
    EXPECT_FALSE(doorOnScene(battle));
    EXPECT_EQ(DoorEffectLayer::sharedInstance()->getPlate(), nullptr);
}

TEST_F(TransitionTest, NoRecordingWhenSwitchedOff) {
    engine::UserDefault::getInstance()->setBoolForKey("video_record", false);
    DoorEffectLayer::sharedInstance()->replaceSceneWithDoor(engine::Scene::create(), DoorEffectLayer::kDoorBattle);
    EXPECT_EQ(env.host.countOf("record"), 0u);
}

TEST_F(TransitionTest, TouchesAreBlockedDuringTheRun) {
    engine::Scene* battle = engine::Scene::create();
    // Two listeners at different priorities: the run has to block the dialog's -139 as well as the
    // battle layer's -129.
    auto* battleLayer = uikittest::TouchCounter::make(-129);
    auto* dialogButton = uikittest::TouchCounter::make(-139);
    battle->addChild(battleLayer);
    battle->addChild(dialogButton);
    DoorEffectLayer::sharedInstance()->replaceSceneWithDoor(battle, DoorEffectLayer::kDoorBattle);
    swapFrame();
    runUntil(2.0f);
    app.tap(engine::Vec2(640, 360));
    EXPECT_EQ(battleLayer->began + dialogButton->began, 0);
    runUntil(3.8f);
    app.tap(engine::Vec2(640, 360));
    EXPECT_EQ(dialogButton->began, 1);
}

TEST_F(TransitionTest, SecondRunDuringARunStartsCleanlyOnTheNewScene) {
    engine::Scene* first = engine::Scene::create();
    DoorEffectLayer::sharedInstance()->replaceSceneWithDoor(first, DoorEffectLayer::kDoorBattle);
    swapFrame();
    // The first run is stopped partway, with its doors still due to move.
    runUntil(1.2f);
    engine::Scene* second = engine::Scene::create();
    DoorEffectLayer::sharedInstance()->replaceSceneWithDoor(second, DoorEffectLayer::kDoorVisit);
    swapFrame();
    EXPECT_TRUE(doorOnScene(second));
    // This is 3.1 seconds on the second run's own clock, the usual end of a visit. Steps left over
    // from the first run must neither end it early nor keep it going.
    runUntil(3.1f);
    EXPECT_FALSE(doorOnScene(second));
    EXPECT_FALSE(DoorEffectLayer::sharedInstance()->isRunningDoor());
}

// ---- white flash ----

TEST_F(TransitionTest, FlashCoversAtAQuarterSecondAndFinishesOnce) {
    FadeoutSfxLayer* flash = FadeoutSfxLayer::show();
    ASSERT_NE(flash, nullptr);
    flash->setOnScreenCoveredCallback(probe, engine::callfunc_selector(&Probe::agree));
    flash->setOnFinishedCallback(probe, engine::callfunc_selector(&Probe::disagree));
    // Watches the flash without keeping it alive, so it reads null once the flash has been
    // destroyed.
    engine::WeakRef<FadeoutSfxLayer> weak(flash);
    auto* below = uikittest::TouchCounter::make(-128);
    scene->addChild(below);
    runUntil(0.35f);
    EXPECT_TRUE(probe->calls.empty());
    app.tap(engine::Vec2(10, 10));
    // The flash swallows touches before it covers the screen, not only from the cover on.
    EXPECT_EQ(below->began, 0);
    runUntil(0.45f);
    // The cover callback and the sound come together, between 0.35 and 0.45 seconds. The finish
    // follows between 1.85 and 1.95.
    EXPECT_EQ(probe->calls, std::vector<std::string>({"agree"}));
    EXPECT_EQ(sounds(), std::vector<std::string>({"8054"}));
    runUntil(1.85f);
    EXPECT_EQ(probe->calls.size(), 1u);
    runUntil(1.95f);
    EXPECT_EQ(probe->calls, std::vector<std::string>({"agree", "disagree"}));
    // One more frame lets the last pending reference go.
    app.stepFrame();
    EXPECT_EQ(weak.get(), nullptr);
    FadeoutSfxLayer::hideCurrent();  // already over: nothing
    EXPECT_EQ(probe->calls.size(), 2u);
    app.tap(engine::Vec2(10, 10));
    EXPECT_EQ(below->began, 1);
}

TEST_F(TransitionTest, FlashHiddenBeforeTheCoverOnlyFinishes) {
    FadeoutSfxLayer* flash = FadeoutSfxLayer::show();
    flash->setOnScreenCoveredCallback(probe, engine::callfunc_selector(&Probe::agree));
    flash->setOnFinishedCallback(probe, engine::callfunc_selector(&Probe::disagree));
    runUntil(0.2f);
    flash->hide();
    // The second hide does nothing, so the finish is reported only once. Neither the cover
    // callback nor its sound comes later, even well past the normal end.
    flash->hide();
    runUntil(3.0f);
    EXPECT_EQ(probe->calls, std::vector<std::string>({"disagree"}));
    EXPECT_TRUE(sounds().empty());
}

// A screen that goes away in the flash's callbacks (its last reference
// dropped there) finishes its handler safely.
TEST_F(TransitionTest, FlashCallbacksMayReleaseTheirTargets) {
    struct Screen : engine::Ref {
        void covered() {
            // Gives up the last reference and then still writes to the object. That works only if
            // the flash holds its target until the callback returns.
            release();
            ++calls;
        }
        int calls = 0;
    };
    auto* covered = new Screen();
    auto* finished = new Screen();
    FadeoutSfxLayer* flash = FadeoutSfxLayer::show();
    flash->setOnScreenCoveredCallback(covered, engine::callfunc_selector(&Screen::covered));
    flash->setOnFinishedCallback(finished, engine::callfunc_selector(&Screen::covered));
    runUntil(3.0f);
    // The screens are gone by now and their counters cannot be read, so the sound serves as the
    // sign that the flash ran.
    EXPECT_EQ(sounds(), std::vector<std::string>({"8054"}));  // both callbacks ran through
}

// ---- background ----

TEST_F(TransitionTest, BackgroundPulseFollowsTheSharedCounter) {
    struct Case {
        int counter;
        int opacity;
    } cases[] = {{1, 196}, {25, 254}, {75, 130}, {100, 190}};
    for (const Case& c : cases) EXPECT_EQ(BackGroundLayer::opacityAt(c.counter), c.opacity) << c.counter;

    // The counter is static and shared by all backgrounds, so the test sets its own start. The
    // next frame moves it to 100, the last value, and the one after wraps it to 1, not 0.
    BackGroundLayer::setCounter(99);
    BackGroundLayer* background = BackGroundLayer::create();
    scene->addChild(background);
    app.stepFrame();
    EXPECT_EQ(BackGroundLayer::getCounter(), 100);
    // The pulse uses the counter after it has moved on: 190 belongs to 100, not to the 99 set
    // above.
    EXPECT_EQ(background->getChildByTag(BackGroundLayer::kPulseTag)->getOpacity(), 190);
    app.stepFrame();
    EXPECT_EQ(BackGroundLayer::getCounter(), 1);
    EXPECT_EQ(background->getChildByTag(BackGroundLayer::kPulseTag)->getOpacity(), 196);
}

}  // namespace
