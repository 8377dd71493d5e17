// The wobble and the self-removing step of the kit.
#include <gtest/gtest.h>

#include <cmath>

#include "KitTestSupport.h"
#include "Misc/ReleaseAction.h"
#include "Misc/SinCurveAction.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace {

// Drives the wobble and the self-removing step through a headless app with explicit frame times,
// then reads the node's position, its running actions or its parent's child count. SetUp runs a
// scene holding one node at (100, 50), and the wobble tests measure displacement from that point.
// The environment is declared before the app, so it is built first and destroyed last, and the app
// lives wholly inside the replaced host, clock and audio. The raw node pointers hold no reference
// of their own.
class ActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = engine::Scene::create();
        node = engine::Node::create();
        node->setPosition(100, 50);
        scene->addChild(node);
        app.director()->runWithScene(scene);
        app.stepFrame();
    }

    kittest::KitEnvironment env;
    engine::HeadlessApp app;
    engine::Scene* scene = nullptr;
    engine::Node* node = nullptr;
};

TEST_F(ActionsTest, SinCurveFollowsTheSineOfElapsedTime) {
    // 1 s at 0.75 cycles per second; amplitude 10 horizontally, 4 vertically.
    node->runAction(SinCurveAction::create(1.0f, 0.75f, 10.0f, 4.0f));
    // The first frame already counts its full 0.025 s. Twenty frames reach 0.5 s, half the
    // action's length, so no comparison falls after its end. There the phase is 0.375 of a cycle,
    // the sine about 0.707 and the expected position about (107.07, 52.83).
    float elapsed = 0.0f;
    for (int frame = 0; frame < 20; ++frame) {
        app.stepFrame(0.025f);
        elapsed += 0.025f;
        float s = std::sin(2.0f * 3.14159265f * 0.75f * elapsed);
        EXPECT_NEAR(node->getPositionX(), 100.0f + 10.0f * s, 1e-3) << elapsed;
        EXPECT_NEAR(node->getPositionY(), 50.0f + 4.0f * s, 1e-3) << elapsed;
    }
}

TEST_F(ActionsTest, SinCurveWithoutAmplitudeLeavesThatAxisAlone) {
    node->runAction(SinCurveAction::create(0.5f, 3.0f, 12.0f, 0.0f));
    bool movedX = false;
    for (int frame = 0; frame < 10; ++frame) {
        app.stepFrame(0.02f);
        // Compared without a tolerance: an amplitude of 0 must not add even a rounding error.
        // movedX proves that the action ran, since a motionless node would pass this check too.
        EXPECT_EQ(node->getPositionY(), 50.0f);
        movedX = movedX || node->getPositionX() != 100.0f;
    }
    EXPECT_TRUE(movedX);
}

TEST_F(ActionsTest, SinCurvePutsTheNodeBackAfterItEnds) {
    // 0.7 cycles: the last step leaves the node far off its start.
    node->runAction(SinCurveAction::create(1.0f, 0.7f, 20.0f, 8.0f));
    // Runs 0.2 s past the end. At 1 s the sine is about -0.951, an offset of about (-19, -7.6).
    app.runFor(1.2f, 0.1f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    engine::AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(node->getPosition(), engine::Vec2(100, 50));
}

TEST_F(ActionsTest, SinCurvePutsTheNodeBackAfterItIsStopped) {
    engine::Action* wobble = node->runAction(SinCurveAction::create(2.0f, 1.3f, 15.0f, 15.0f));
    // Seven frames reach 0.35 s, or 0.455 of a cycle, where the sine is about 0.279 and both axes
    // are off by about 4.2.
    app.runFrames(7, 0.05f);
    EXPECT_NE(node->getPosition(), engine::Vec2(100, 50));
    node->stopAction(wobble);
    app.stepFrame();
    EXPECT_EQ(node->getPosition(), engine::Vec2(100, 50));
}

TEST_F(ActionsTest, SinCurveOnANodeThatIsRemovedIsSafe) {
    // Weak references are taken while both objects live; they don't keep them alive, so they can
    // report the destruction at the end.
    engine::WeakRef<engine::Ref> wobble(node->runAction(SinCurveAction::create(2.0f, 1.0f, 15.0f, 15.0f)));
    engine::WeakRef<engine::Ref> removed(node);
    app.runFrames(3);
    ASSERT_NE(node->getPosition(), engine::Vec2(100, 50));
    {
        engine::RetainScope watch(node);  // only to look at it after the removal
        node->removeFromParentAndCleanup(true);
        // Removal stops the wobble and puts the node back where it started.
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
        EXPECT_EQ(node->getPosition(), engine::Vec2(100, 50));
        app.runFrames(3);
        EXPECT_EQ(node->getPosition(), engine::Vec2(100, 50));
    }
    node = nullptr;
    app.runFrames(3);
    engine::AutoreleasePool::getInstance()->clear();
    // Neither the action nor the node it moved outlives the removal.
    EXPECT_EQ(wobble.get(), nullptr);
    EXPECT_EQ(removed.get(), nullptr);
}

TEST_F(ActionsTest, SinCurveCannotBeCopiedOrReversed) {
    SinCurveAction* wobble = SinCurveAction::create(1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(wobble->copy(), nullptr);
    EXPECT_EQ(wobble->reverse(), nullptr);
    EXPECT_FLOAT_EQ(wobble->getDuration(), 1.0f);
}

TEST_F(ActionsTest, ReleaseActionAtTheEndOfASequenceRemovesTheNodeAfterTheOtherSteps) {
    int called = 0;
    engine::Node* child = engine::Node::create();
    node->addChild(child);
    child->runAction(engine::Sequence::create(engine::DelayTime::create(0.5f),
                                              engine::CallFunc::create([&called] { ++called; }),
                                              ReleaseAction::create(), nullptr));
    app.runFor(0.4f);
    EXPECT_EQ(called, 0);
    EXPECT_EQ(node->getChildrenCount(), 1u);
    app.runFor(0.2f);
    EXPECT_EQ(called, 1);
    // The child may be destroyed by now, so only its parent and the counter are asked.
    EXPECT_EQ(node->getChildrenCount(), 0u);
    app.runFrames(2);
    EXPECT_EQ(called, 1);
}

TEST_F(ActionsTest, ReleaseActionOnANodeWithoutParentDoesNothing) {
    engine::Node* loose = engine::Node::create();
    // No parent owns this node, so the test holds it until the release at the end.
    loose->retain();
    ReleaseAction* release = ReleaseAction::create();
    release->startWithTarget(loose);
    release->update(1.0f);
    EXPECT_EQ(loose->getParent(), nullptr);
    loose->release();
}

}  // namespace
