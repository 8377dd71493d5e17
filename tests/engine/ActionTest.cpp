// Actions: timing of sequences and spawns, absolute fades, update order,
// removal from inside an action, and lifetimes of custom actions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SceneTestSupport.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/ActionManager.h"
#include "engine/base/Values.h"

using namespace engine;
using scenetest::events;
using scenetest::SceneFixture;

namespace {

// Logs each step under its name.
class LoggingAction : public ActionInterval {
public:
    // The new action's first reference goes to the autorelease pool, so a caller that wants to
    // keep the action must run or retain it before the pool is cleared.
    static LoggingAction* create(const std::string& name, float duration) {
        auto* a = new LoggingAction();
        a->initWithDuration(duration);
        a->m_name = name;
        a->autorelease();
        return a;
    }
    // The name is logged before the base advances the time, so the step that finishes the action
    // is logged too.
    void step(float dt) override {
        events().push_back(m_name);
        ActionInterval::step(dt);
    }

private:
    std::string m_name;
};

// A wobble that puts its node back where it was when the action is destroyed.
class Wobble : public ActionInterval {
public:
    // The counter behind destroyed must outlive the action, because the destructor increments it
    // without a null check.
    static Wobble* create(float duration, int* destroyed) {
        auto* a = new Wobble();
        a->initWithDuration(duration);
        a->m_destroyed = destroyed;
        a->autorelease();
        return a;
    }
    ~Wobble() override {
        // The target must still be set and alive when the action is destroyed, since this is where
        // the node is put back. The check covers an action that has no target.
        if (m_target) m_target->setPosition(m_home);
        ++*m_destroyed;
    }
    void startWithTarget(Node* target) override {
        // The base call comes first because it sets m_target, which update() and the destructor
        // use. The home position is read here and not in create(), so a node moved in between
        // returns to where it was at the start.
        ActionInterval::startWithTarget(target);
        m_home = target->getPosition();
    }
    // The offset is about 5 at t = 0, 0.5 and 1, so finishing the action does not bring the node
    // home by itself. A node found at its home afterwards shows that the destructor ran.
    void update(float t) override { m_target->setPosition(m_home + Vec2(0.0f, 10.0f * std::sin(t * 6.28f) + 5.0f)); }
    Wobble* copy() override { return nullptr; }
    Wobble* reverse() override { return nullptr; }

private:
    Vec2 m_home;
    // Not owned; several wobbles can count into the same variable.
    int* m_destroyed = nullptr;
};

// Target for the selector callbacks. It records what each one received, so a test can check the
// calls afterwards.
class Receiver : public Ref {
public:
    void plain() { ++plainCalls; }
    void withNode(Node* n) { lastNode = n; }
    void withObject(Ref* o) {
        // An object that is not a String leaves lastText as it was.
        if (auto* text = as<String>(o)) lastText = text->getString();
    }
    int plainCalls = 0;
    Node* lastNode = nullptr;
    std::string lastText;
};

}  // namespace

TEST_F(SceneFixture, SequenceRunsStepsOneAfterTheOther) {
    auto* node = Node::create();
    scene->addChild(node);
    // The nullptr ends the list of steps.
    node->runAction(Sequence::create(MoveBy::create(0.3f, Vec2(30, 0)), MoveBy::create(0.2f, Vec2(0, 20)), nullptr));
    // One step of the fixture is a frame of 0.1 s, so two frames cover 0.2 of the first 0.3 s: 30
    // * 2/3 = 20, and the second move has not begun.
    step(2);
    EXPECT_NEAR(node->getPositionX(), 20.0f, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 0.0f, 1e-3);
    // The third frame ends the first move and the fourth is halfway through the second: x stays at
    // 30 and y is 20 * 0.1/0.2 = 10.
    step(2);
    EXPECT_NEAR(node->getPositionX(), 30.0f, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 10.0f, 1e-3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    step(1);
    EXPECT_NEAR(node->getPositionY(), 20.0f, 1e-3);
    // The sequence is gone in the same frame that completes it, not one frame later.
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(SceneFixture, SequenceWithInstantStepsRunsEachOnce) {
    auto* node = Node::create();
    scene->addChild(node);
    // The two callbacks add 1 and 10, so the total tells which of them ran and how often.
    int calls = 0;
    node->runAction(Sequence::create(CallFunc::create([&calls] { ++calls; }), DelayTime::create(0.2f),
                                     CallFunc::create([&calls] { calls += 10; }), Hide::create(), nullptr));
    step(1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(node->isVisible());
    // The delay ends at 0.2 s, and both instant steps after it run within that same frame.
    step(1);
    EXPECT_EQ(calls, 11);
    EXPECT_FALSE(node->isVisible());
    // More frames after the end must not run the callbacks again.
    step(3);
    EXPECT_EQ(calls, 11);
}

TEST_F(SceneFixture, SpawnRunsTogetherAndLastsAsLongAsTheLongest) {
    auto* node = Node::create();
    scene->addChild(node);
    node->runAction(Spawn::create(MoveBy::create(0.2f, Vec2(20, 0)), FadeTo::create(0.4f, 0), nullptr));
    // At 0.2 s the move is complete but the fade is only halfway, 255 to 127.5, so the spawn has
    // to keep running.
    step(2);
    EXPECT_NEAR(node->getPositionX(), 20.0f, 1e-3);
    EXPECT_NEAR(node->getOpacity(), 128, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    step(2);
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(SceneFixture, FadesAreAbsolute) {
    struct Case {
        const char* name;
        uint8_t start;
        std::function<Action*()> make;
        // Opacity after one of two frames. Fade in and fade out run between 0 and 255 whatever the
        // start, so they pass 127.5; FadeTo begins at the current value, so 30 to 130 passes 80.
        // The check allows 1 for rounding.
        int half;
        int end;
    };
    const std::vector<Case> cases = {
        {"fade in from 100", 100, [] { return FadeIn::create(0.2f); }, 128, 255},
        {"fade in from 255", 255, [] { return FadeIn::create(0.2f); }, 128, 255},
        {"fade out from 50", 50, [] { return FadeOut::create(0.2f); }, 128, 0},
        {"fade to 130 from 30", 30, [] { return FadeTo::create(0.2f, 130); }, 80, 130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* node = Node::create();
        scene->addChild(node);
        node->setOpacity(c.start);
        node->runAction(c.make());
        step(1);
        EXPECT_NEAR(node->getOpacity(), c.half, 1);
        step(1);
        EXPECT_EQ(node->getOpacity(), c.end);
        node->removeFromParent();
    }
}

TEST_F(SceneFixture, ActionsOfANodeUpdateInTheOrderTheyStarted) {
    auto* node = Node::create();
    scene->addChild(node);
    node->runAction(LoggingAction::create("a", 1.0f));
    node->runAction(LoggingAction::create("b", 1.0f));
    node->runAction(LoggingAction::create("c", 0.1f));
    // Drops whatever was logged before the frames under test.
    events().clear();
    // "c" lasts 0.1 s, so it runs and finishes in the first frame; the second frame logs only "a"
    // and "b".
    step(2);
    EXPECT_EQ(events(), std::vector<std::string>({"a", "b", "c", "a", "b"}));
}

TEST_F(SceneFixture, RemoveSelfWithCleanupFromInsideASequence) {
    auto* node = scenetest::LoggingNode::create("n");
    scene->addChild(node);
    WeakRef<Node> weak(node);
    bool after = false;
    // The schedule and the endless move are both still active when the node is removed, so the
    // removal has to drop them in the middle of a tick.
    node->schedule(schedule_selector(&scenetest::LoggingNode::tick), 0.0f);
    node->runAction(RepeatForever::create(MoveBy::create(1.0f, Vec2(5, 0))));
    // The delay ends in the first frame, so the node is removed while its own sequence is being
    // stepped.
    node->runAction(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create(),
                                     CallFunc::create([&after] { after = true; }), nullptr));
    events().clear();
    step(1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_FALSE(after);  // the sequence was stopped by the cleanup
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(events(), std::vector<std::string>({"n.exit", "n.cleanup", "n.dtor"}));
    // Further frames would touch the destroyed node if an action or schedule were left behind.
    step(2);
}

TEST_F(SceneFixture, StopAllActionsFromACallbackInsideTheTick) {
    auto* node = Node::create();
    scene->addChild(node);
    // The callback stops the very sequence that is calling it, so the action list changes while it
    // is being walked.
    node->runAction(Sequence::create(CallFunc::create([node] { node->stopAllActions(); }),
                                     MoveBy::create(1.0f, Vec2(100, 0)), nullptr));
    // Started second, so it would update after the callback in the first frame. The position
    // staying at (0, 0) shows that it was skipped even then.
    node->runAction(MoveBy::create(1.0f, Vec2(0, 100)));
    step(3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
}

TEST_F(SceneFixture, CustomActionIsDestroyedWhenDoneOrStoppedWithItsTargetAlive) {
    int destroyed = 0;
    auto* node = Node::create();
    scene->addChild(node);
    node->setPosition(50, 50);
    node->runAction(Wobble::create(0.2f, &destroyed));
    // Halfway, at t = 0.5, the node is about 5 above its home.
    step(1);
    EXPECT_NE(node->getPosition(), Vec2(50, 50));
    step(1);  // finishes
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(node->getPosition(), Vec2(50, 50));

    // Stopped, and the node removed at once: the action still sees a live node.
    Action* wobble = node->runAction(Wobble::create(5.0f, &destroyed));
    // This frame also lets the pool give up its reference to the wobble. Without it, stopAction()
    // would not drop the last one and the count below would still be 1.
    step(1);
    EXPECT_NE(node->getPosition(), Vec2(50, 50));
    WeakRef<Node> weak(node);
    node->stopAction(wobble);
    // Checked with no frame in between: stopping destroys the action at once, and the wobble
    // pointer must not be used after this.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(node->getPosition(), Vec2(50, 50));

    node->runAction(Wobble::create(5.0f, &destroyed));
    step(1);
    node->removeFromParentAndCleanup(true);  // last reference but the action's
    // The action's destructor moves its target, so the node has to be released after the action
    // and not before it.
    EXPECT_EQ(destroyed, 3);
    EXPECT_TRUE(weak.expired());
}

TEST_F(SceneFixture, ActionsOfNodesOutsideTheRunningSceneDoNotAdvance) {
    auto* node = Node::create();
    // The node has no parent, so once the pool is cleared it is the running action that keeps it
    // alive for the checks below.
    node->runAction(MoveBy::create(0.5f, Vec2(50, 0)));
    step(2);
    EXPECT_EQ(node->getPositionX(), 0.0f);
    scene->addChild(node);
    step(1);
    // Only the frame inside the scene counts: 50 * 0.1/0.5 = 10. Had the two earlier frames
    // counted, x would be 30.
    EXPECT_NEAR(node->getPositionX(), 10.0f, 1e-3);
}

TEST_F(SceneFixture, CallbackTargetsAreWeakAndObjectsRetained) {
    auto* node = Node::create();
    scene->addChild(node);
    // Not autoreleased: the test holds this one reference and gives it up by hand further down, to
    // make the target disappear.
    auto* receiver = new Receiver();
    auto* argument = String::create("payload");
    WeakRef<Ref> weakArgument(argument);
    // 0.15 s falls between two frames, so the first leaves the callbacks waiting and the second
    // runs all three.
    node->runAction(Sequence::create(DelayTime::create(0.15f),
                                     CallFunc::create(receiver, callfunc_selector(&Receiver::plain)),
                                     CallFuncN::create(receiver, callfuncN_selector(&Receiver::withNode)),
                                     CallFuncO::create(receiver, callfuncO_selector(&Receiver::withObject), argument),
                                     nullptr));
    step(1);  // the pool has let go of the argument: only the action keeps it
    EXPECT_FALSE(weakArgument.expired());
    EXPECT_EQ(receiver->plainCalls, 0);
    step(1);
    EXPECT_EQ(receiver->plainCalls, 1);
    EXPECT_EQ(receiver->lastNode, node);
    EXPECT_EQ(receiver->lastText, "payload");
    EXPECT_TRUE(weakArgument.expired());  // released with the finished action

    // A callback whose target is gone is skipped.
    node->runAction(Sequence::create(DelayTime::create(0.1f),
                                     CallFunc::create(receiver, callfunc_selector(&Receiver::plain)), nullptr));
    // Drops the receiver while the delay is still pending. The sequence must still run to its end
    // without calling it.
    receiver->release();
    step(2);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(SceneFixture, RepeatAndRepeatForever) {
    auto* node = Node::create();
    scene->addChild(node);
    int calls = 0;
    node->runAction(Repeat::create(
        Sequence::create(DelayTime::create(0.2f), CallFunc::create([&calls] { ++calls; }), nullptr), 3));
    // Three rounds take 0.6 s; the frames up to 1.0 s must not add a fourth call.
    step(10);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

    int forever = 0;
    node->runAction(RepeatForever::create(
        Sequence::create(DelayTime::create(0.2f), CallFunc::create([&forever] { ++forever; }), nullptr)));
    step(10);
    // 1.0 s holds five rounds of 0.2 s, and the action is still running afterwards.
    EXPECT_EQ(forever, 5);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(SceneFixture, IntervalActionsEndExactly) {
    struct Case {
        const char* name;
        std::function<Action*()> make;
        std::function<void(Node*)> check;
    };
    const std::vector<Case> cases = {
        {"move to", [] { return MoveTo::create(0.3f, Vec2(40, -20)); },
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(40, -20)); }},
        {"jump by", [] { return JumpBy::create(0.3f, Vec2(30, 0), 50, 2); },
         [](Node* n) {
             // Relative to the start at (10, 10): x is 10 + 30, and y comes back to 10 after the
             // two jumps.
             EXPECT_NEAR(n->getPositionX(), 40.0f, 1e-3);
             EXPECT_NEAR(n->getPositionY(), 10.0f, 1e-3);
         }},
        {"jump to", [] { return JumpTo::create(0.3f, Vec2(0, 0), 50, 3); },
         [](Node* n) {
             EXPECT_NEAR(n->getPositionX(), 0.0f, 1e-3);
             EXPECT_NEAR(n->getPositionY(), 0.0f, 1e-3);
         }},
        {"scale to", [] { return ScaleTo::create(0.3f, 0.0f, 1.0f); },
         [](Node* n) {
             EXPECT_FLOAT_EQ(n->getScaleX(), 0.0f);
             EXPECT_FLOAT_EQ(n->getScaleY(), 1.0f);
         }},
        {"scale by", [] { return ScaleBy::create(0.3f, 3.0f); },
         [](Node* n) { EXPECT_FLOAT_EQ(n->getScaleX(), 6.0f); }},
        {"rotate to the short way", [] { return RotateTo::create(0.3f, 350.0f); },
         [](Node* n) { EXPECT_NEAR(n->getRotation(), -10.0f, 1e-3); }},
        {"rotate by", [] { return RotateBy::create(0.3f, 720.0f); },
         [](Node* n) { EXPECT_NEAR(n->getRotation(), 720.0f, 1e-3); }},
        {"tint to", [] { return TintTo::create(0.3f, 255, 255, 255); },
         [](Node* n) { EXPECT_EQ(n->getColor(), Color3B(255, 255, 255)); }},
        {"blink restores visibility", [] { return Blink::create(0.3f, 3); },
         [](Node* n) { EXPECT_TRUE(n->isVisible()); }},
        {"ease in-out", [] { return EaseInOut::create(MoveBy::create(0.3f, Vec2(9, 0)), 2.0f); },
         [](Node* n) { EXPECT_NEAR(n->getPositionX(), 19.0f, 1e-3); }},
        {"place", [] { return Place::create(Vec2(4000, 0)); },
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(4000, 0)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* node = Node::create();
        scene->addChild(node);
        // The starting state is deliberately not neutral, so relative and absolute actions give
        // different results: scaling by 3 ends at 2 * 3 = 6, and moving by 9 ends at x = 19.
        node->setPosition(10, 10);
        node->setScale(2.0f);
        node->setColor(Color3B(0, 0, 0));
        node->runAction(c.make());
        // Four frames are 0.4 s for actions of at most 0.3 s, so the extra time must not carry a
        // value past its end.
        step(4);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
        c.check(node);
        node->removeFromParent();
    }
}

TEST(ActionEasing, CurvesFollowTheRate) {
    struct Case {
        const char* name;
        float rate;
        int kind;  // 0 in, 1 out, 2 in-out
        float t;
        // In gives t^rate (0.5^2 = 0.25) and out gives t^(1/rate) (0.25^0.5 = 0.5). In-out applies
        // the in curve to each half, mirrored in the second: 0.5 * 0.5^2 = 0.125 at 0.25, and 1 -
        // 0.125 = 0.875 at 0.75.
        float expected;
    };
    const std::vector<Case> cases = {
        {"in 2 at .5", 2.0f, 0, 0.5f, 0.25f},   {"out 2 at .25", 2.0f, 1, 0.25f, 0.5f},
        {"in-out 2 at .25", 2.0f, 2, 0.25f, 0.125f}, {"in-out 2 at .75", 2.0f, 2, 0.75f, 0.875f},
        {"in .5 at .25", 0.5f, 0, 0.25f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* target = Node::create();
        auto* move = MoveTo::create(1.0f, Vec2(1, 0));
        // The casts give the branches of the conditional one common type.
        ActionInterval* ease = c.kind == 0   ? static_cast<ActionInterval*>(EaseIn::create(move, c.rate))
                               : c.kind == 1 ? static_cast<ActionInterval*>(EaseOut::create(move, c.rate))
                                             : static_cast<ActionInterval*>(EaseInOut::create(move, c.rate));
        // The action is driven by hand, without a scene or frames. The move goes from x = 0 to 1,
        // so the node's x is the eased progress itself.
        ease->startWithTarget(target);
        ease->update(c.t);
        EXPECT_NEAR(target->getPositionX(), c.expected, 1e-5);
    }
    // No fixture runs frames here, so the autoreleased nodes and actions are freed by hand, after
    // the last use of them.
    AutoreleasePool::getInstance()->clear();
}

TEST(ActionCopy, CopiesAndReversesWhereDefined) {
    auto* seq = Sequence::create(MoveBy::create(1, Vec2(1, 2)), DelayTime::create(1), nullptr);
    EXPECT_NE(seq->copy(), nullptr);
    EXPECT_NE(seq->reverse(), nullptr);
    // A MoveTo knows only its destination, so there is no reverse to build and the result is null.
    EXPECT_EQ(MoveTo::create(1, Vec2()) ->reverse(), nullptr);
    AutoreleasePool::getInstance()->clear();
}
