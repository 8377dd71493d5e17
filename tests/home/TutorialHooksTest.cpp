// The tutorial hooks: the switch, tips and the main tutorial, the overlay's
// lifetime, the registries' weak entries and their emptying by the screen
// that leaves, and the one pending notification.
#include <gtest/gtest.h>

#include <string>

#include "HomeTestSupport.h"
#include "engine/scene/Layer.h"

namespace {

using hometest::HomeEnvironment;

// A target that only counts its calls, so a test can tell whether a hook reached it and how often.
// Being a layer, it can also stand in a scene as a screen. The object is kept as a plain pointer
// without a retain, fit for comparing only.
class Probe : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(Probe)
    void poke() { ++pokes; }
    void notified(engine::Ref* object) {
        ++notifications;
        lastObject = object;
    }
    int pokes = 0;
    int notifications = 0;
    engine::Ref* lastObject = nullptr;
};

class TutorialHooksTest : public ::testing::Test {
protected:
    // Takes the step of the main tutorial and a bit mask of the tips already seen. Both go to the
    // shared director, so a test that depends on progress sets its own.
    void progress(int scene, int tips) { TutorialDirector::sharedInstance()->setProgress(scene, tips); }
    HomeEnvironment env;
};

TEST_F(TutorialHooksTest, SwitchOffMakesEveryHookInert) {
    TutorialLayer::setIsTutorialEnabled(false);
    // Nothing is done yet by this progress, so the answers below come from the switch alone.
    // Switched off, a tip counts as done while no step counts as current, and both answers keep a
    // caller out of the tutorial.
    progress(0, 0);
    for (int tip = 0; tip <= 11; ++tip) {
        EXPECT_EQ(TutorialLayer::show(static_cast<PassiveTips>(tip)), nullptr) << tip;
        EXPECT_TRUE(TutorialLayer::isTutorialDone(static_cast<PassiveTips>(tip))) << tip;
    }
    for (int step = 0; step <= 10; ++step) EXPECT_FALSE(TutorialLayer::isTutorial(static_cast<TutorialScenes>(step)));
    EXPECT_FALSE(TutorialLayer::isFound());
    // None of the show calls above may have queued a change of screen.
    EXPECT_EQ(HomeEnvironment::nextScene(), nullptr);
    // With no overlay there is nobody to take these calls; they simply have to return.
    TutorialLayer::sendEvent("ok");
    TutorialLayer::hide();
    EXPECT_FALSE(TutorialLayer::isTouchBlocked(nullptr));
}

TEST_F(TutorialHooksTest, TipsAreDoneByTheirBitAndOnlyTipsNotSeenShowTheirScript) {
    // Tips 0, 4 and 10 seen: mask 1041.
    progress(10, 1041);
    // An overlay is attached to the running scene, so there must be one before a tip is shown.
    env.run(engine::Scene::create());
    env.app->stepFrame();
    struct Case {
        PassiveTips tip;
        bool done;
    };
    // kPassiveTipsNone asks about the main tutorial and not about a tip: it is done here at step
    // 10, and not done at step 4 in the next test.
    const Case cases[] = {{kPassiveTipsBase, true},     {kPassiveTipsAnotherBase, false}, {kPassiveTipsUnit, true},
                          {kPassiveTipsBattle, true},   {kPassiveTipsSelectArea, false},  {kPassiveTipsNone, true},
                          {kPassiveTipsReadyToMission, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(TutorialLayer::isTutorialDone(c.tip), c.done) << c.tip;
        TutorialLayer* overlay = TutorialLayer::show(c.tip);
        EXPECT_EQ(overlay != nullptr, !c.done) << c.tip;
        // A tip's overlay lies on the running screen.
        if (overlay) EXPECT_EQ(overlay->getParent(), env.app->director()->getRunningScene());
        // Clears the overlay before the next case, so that each show starts with none.
        TutorialLayer::hide();
    }
    EXPECT_TRUE(TutorialLayer::isTutorial(kTutorialScenesFinished));
    EXPECT_EQ(HomeEnvironment::nextScene(), nullptr);
    // No step is left to lead to, so the call reports that it changed nothing.
    EXPECT_FALSE(TutorialLayer::replaceSceneToCurrentTutorial());
}

TEST_F(TutorialHooksTest, UnfinishedMainTutorialLeadsToItsScreenAndTheOverlayDiesWithIt) {
    // Step 4 is the unit selection, and no tip has been seen.
    progress(4, 0);
    EXPECT_FALSE(TutorialLayer::isTutorialDone(kPassiveTipsNone));
    EXPECT_TRUE(TutorialLayer::isTutorial(kTutorialScenesUnitSelection));
    env.run(engine::Scene::create());
    // The script belongs to the current step, although a tip is named: an unfinished main tutorial
    // goes before the tips.
    EXPECT_EQ(TutorialLayer::scriptPath(kPassiveTipsSelectArea), "bic/script/tutorial_scenes/unit_selection.txt");
    // Any tip asked for away from the step's screen opens that screen; the
    // overlay made here goes with the screen being left.
    TutorialLayer* overlay = TutorialLayer::show(kPassiveTipsSelectArea);
    ASSERT_NE(overlay, nullptr);
    // This overlay runs no script, since the step's own screen has yet to open.
    EXPECT_TRUE(overlay->isIdle());
    // The screen is only queued here and becomes the running one with the next frame.
    EXPECT_EQ(HomeEnvironment::nextName(), "SelectFirstUnitScene");
    env.app->stepFrame();
    EXPECT_EQ(env.runningName(), "SelectFirstUnitScene");
    // The step's screen asked for its own overlay, which runs the script.
    ASSERT_TRUE(TutorialLayer::isFound());
    // The first overlay left with its screen, so its address is compared and nothing is read
    // through it.
    EXPECT_NE(TutorialLayer::sharedInstance(), overlay);
    EXPECT_FALSE(TutorialLayer::sharedInstance()->isIdle());

    // The scene ends: the overlay is forgotten, every hook stays safe.
    env.run(engine::Scene::create());
    env.app->stepFrame();
    EXPECT_FALSE(TutorialLayer::isFound());
    // Asking for the instance gives null and does not make a new overlay.
    EXPECT_EQ(TutorialLayer::sharedInstance(), nullptr);
    TutorialLayer::sendEvent("lost");
    TutorialLayer::hide();
    EXPECT_FALSE(TutorialLayer::isTouchBlocked(nullptr));
}

TEST_F(TutorialHooksTest, RegisteredNodesAreAnsweredOnlyWhileTheirScreenRuns) {
    engine::Scene* scene = engine::Scene::create();
    engine::Node* first = engine::Node::create();
    engine::Node* second = engine::Node::create();
    scene->addChild(first);
    scene->addChild(second);
    // The scene has to be running, as a lookup answers only for nodes that stand in it.
    env.run(scene);
    TutorialLayer::registerNode("ok_button", first);
    TutorialLayer::registerNode("ok_button", second);
    EXPECT_EQ(TutorialLayer::getRegisteredNode("ok_button"), second) << "the later registration holds";
    EXPECT_EQ(TutorialLayer::getRegisteredNode("ARGUMENT_IS_NOT_DEFINED"), nullptr);

    // Removed from the screen and gone: no longer answered.
    second->removeFromParent();
    // Leaving the parent drops one reference and clearing the pool drops the one from create, so
    // the node is freed here.
    engine::AutoreleasePool::getInstance()->clear();
    // The name does not fall back to the first node, although that one is still on screen: the
    // second registration had replaced it.
    EXPECT_EQ(TutorialLayer::getRegisteredNode("ok_button"), nullptr);

    // Alive but off the stage: not answered either.
    engine::Node* kept = engine::Node::create();
    // Keeps the node alive without a parent, so the null below can only mean that it is off the
    // stage.
    engine::RetainScope keep(kept);
    TutorialLayer::registerNode("kept", kept);
    EXPECT_EQ(TutorialLayer::getRegisteredNode("kept"), nullptr);
    scene->addChild(kept);
    // The same registration is answered now, so the stage is checked at each lookup and not when
    // the node is registered.
    EXPECT_EQ(TutorialLayer::getRegisteredNode("kept"), kept);
}

TEST_F(TutorialHooksTest, RegisteredMethodsHoldTheirTargetWeakly) {
    Probe* probe = Probe::create();
    // The test's own reference decides how long the probe lives. After the release and the
    // clearing of the pool none is left, unless the registry had retained the target, and then the
    // entry would wrongly stay valid.
    probe->retain();
    TutorialLayer::registerMethod("pause", probe, engine::callfunc_selector(&Probe::poke));
    EXPECT_TRUE(TutorialLayer::getRegisteredMethod("pause").isValid());
    EXPECT_TRUE(TutorialLayer::callRegisteredMethod("pause"));
    EXPECT_EQ(probe->pokes, 1);
    // A name that was never registered is refused with false and calls nothing.
    EXPECT_FALSE(TutorialLayer::callRegisteredMethod("resume"));
    probe->release();
    engine::AutoreleasePool::getInstance()->clear();
    EXPECT_FALSE(TutorialLayer::getRegisteredMethod("pause").isValid());
    EXPECT_FALSE(TutorialLayer::callRegisteredMethod("pause"));
}

TEST_F(TutorialHooksTest, AScreenThatLeavesTakesOnlyItsOwnEntries) {
    engine::Scene* scene = engine::Scene::create();
    Probe* oldScreen = Probe::create();
    Probe* newScreen = Probe::create();
    // Both screens stand in the running scene, so an entry can vanish only by being unregistered
    // and not by its node being off the stage.
    scene->addChild(oldScreen);
    scene->addChild(newScreen);
    env.run(scene);
    engine::Node* oldButton = engine::Node::create();
    oldScreen->addChild(oldButton);
    engine::Node* newButton = engine::Node::create();
    newScreen->addChild(newButton);
    // Three kinds of node entry: one below the leaving screen, that screen itself, and one below
    // the screen that stays.
    TutorialLayer::registerNode("old_button", oldButton);
    TutorialLayer::registerNode("old_screen", oldScreen);
    TutorialLayer::registerNode("new_button", newButton);
    TutorialLayer::registerMethod("close", oldScreen, engine::callfunc_selector(&Probe::poke));
    TutorialLayer::registerMethod("open", newScreen, engine::callfunc_selector(&Probe::poke));
    TutorialLayer::addNotification(oldScreen, engine::callfuncO_selector(&Probe::notified), "freeTouchGuard", nullptr);

    // Ownership follows the node tree: the screen's own entry and its button's both go, together
    // with the method aimed at it and the notification it was waiting for.
    TutorialLayer::unregisterOwnedBy(oldScreen);
    EXPECT_EQ(TutorialLayer::registeredNodeCount(), 1u);
    EXPECT_EQ(TutorialLayer::getRegisteredNode("new_button"), newButton);
    EXPECT_FALSE(TutorialLayer::getRegisteredMethod("close").isValid());
    EXPECT_TRUE(TutorialLayer::getRegisteredMethod("open").isValid());
    EXPECT_TRUE(TutorialLayer::getNotifyName().empty());
    TutorialLayer::postNotification();
    EXPECT_EQ(oldScreen->notifications, 0);

    // Unlike the call above, this empties both registries whoever owns the entries.
    TutorialLayer::clearStaticMember();
    EXPECT_EQ(TutorialLayer::registeredNodeCount(), 0u);
    EXPECT_EQ(TutorialLayer::registeredMethodCount(), 0u);
}

TEST_F(TutorialHooksTest, TheNotificationFiresOnceAndNeverReachesAGoneObserver) {
    TutorialLayer::postNotification();  // nothing pending: nothing happens
    Probe* probe = Probe::create();
    probe->retain();
    // Not retained, so it lives until the pool is cleared; it is compared before that.
    Probe* object = Probe::create();
    TutorialLayer::addNotification(probe, engine::callfuncO_selector(&Probe::notified), "freeTouchGuard", object);
    EXPECT_EQ(TutorialLayer::getNotifyName(), "freeTouchGuard");
    TutorialLayer::postNotification();
    EXPECT_EQ(probe->notifications, 1);
    EXPECT_EQ(probe->lastObject, object);
    // The first post used up the registration, so the count stays at 1.
    TutorialLayer::postNotification();
    EXPECT_EQ(probe->notifications, 1) << "fired once until the next registration";

    // Registered anew, since otherwise the last post would have nothing pending and prove nothing.
    TutorialLayer::addNotification(probe, engine::callfuncO_selector(&Probe::notified), "freeTouchGuard", nullptr);
    probe->release();
    engine::AutoreleasePool::getInstance()->clear();
    TutorialLayer::postNotification();  // the observer is gone: no call
    // The pending name is emptied although nobody was called.
    EXPECT_TRUE(TutorialLayer::getNotifyName().empty());
}

}  // namespace
