// Touch dispatch: priority, ties, claiming, swallowing, changes during
// delivery, and layers that remove themselves from their own handlers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SceneTestSupport.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Touch.h"
#include "engine/scene/TouchDispatcher.h"

using namespace engine;
using scenetest::events;
using scenetest::SceneFixture;

namespace {

// A layer that logs "name.began/moved/ended/cancelled" and claims when told to.
class TouchLayer : public Layer {
public:
    // The new layer is handed to the autorelease pool, so the caller does not own it. It has to be
    // added to a scene, or held by the dispatcher, to outlive the next frame.
    static TouchLayer* create(const std::string& name, bool claims) {
        auto* l = new TouchLayer();
        l->init();
        l->m_name = name;
        l->m_claims = claims;
        l->autorelease();
        return l;
    }
    // The return value is the claim. It is read after the hook has run, so a layer that removes
    // itself in onBegan must stay alive until this method returns.
    bool ccTouchBegan(Touch* touch, Event*) override {
        events().push_back(m_name + ".began");
        if (onBegan) onBegan(touch);
        return m_claims;
    }
    // Keeps the positions of the latest move only, so a test can check them after the touch is
    // over.
    void ccTouchMoved(Touch* touch, Event*) override {
        events().push_back(m_name + ".moved");
        lastPrevious = touch->getPreviousLocation();
        lastLocation = touch->getLocation();
        lastStart = touch->getStartLocation();
    }
    void ccTouchEnded(Touch* touch, Event*) override {
        events().push_back(m_name + ".ended");
        if (onEnded) onEnded(touch);
    }
    void ccTouchCancelled(Touch*, Event*) override { events().push_back(m_name + ".cancelled"); }
    void keyBackClicked() override {
        events().push_back(m_name + ".back");
        if (onBack) onBack();
    }
    // Optional hooks that run inside the handlers after the event is logged. Through them a test
    // changes the scene or the registrations in the middle of a delivery.
    std::function<void(Touch*)> onBegan;
    std::function<void(Touch*)> onEnded;
    std::function<void()> onBack;
    Vec2 lastPrevious, lastLocation, lastStart;

private:
    std::string m_name;
    bool m_claims = false;
};

// One layer to register. The claims value is what its began handler returns; swallows matters only
// together with a claim.
struct HandlerSpec {
    const char* name;
    int priority;
    bool swallows;
    bool claims;
};

struct DispatchCase {
    const char* title;
    std::vector<HandlerSpec> handlers;  // in registration order
    std::vector<std::string> events;    // began, then ended
};

}  // namespace

// In the second case b is asked first for its lower number and claims without swallowing. At
// priority 0, c was registered after a and so comes next; it swallows but does not claim, which
// hides nothing, and a is asked too. The ended event then goes to the two claimers in the same
// order, b before a.
TEST_F(SceneFixture, TouchPriorityTieClaimAndSwallowRules) {
    const std::vector<DispatchCase> cases = {
        {"lower number first, later registration first on a tie",
         {{"a", 0, false, false}, {"b", -10, false, false}, {"c", 0, false, false}},
         {"b.began", "c.began", "a.began"}},
        {"claimed without swallowing: later handlers still asked",
         {{"a", 0, true, true}, {"b", -10, false, true}, {"c", 0, true, false}},
         {"b.began", "c.began", "a.began", "b.ended", "a.ended"}},
        {"swallowing claimer hides the touch",
         {{"a", 0, true, true}, {"b", -10, true, true}, {"c", 0, true, true}},
         {"b.began", "b.ended"}},
        {"a swallowing handler that does not claim hides nothing",
         {{"a", 1, true, true}, {"b", -128, true, false}},
         {"b.began", "a.began", "a.ended"}},
        {"equal priority: the newest claims first",
         {{"overlay", -129, true, true}, {"speech", -129, true, true}},
         {"speech.began", "speech.ended"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::vector<TouchLayer*> layers;
        for (const auto& h : c.handlers) {
            auto* layer = TouchLayer::create(h.name, h.claims);
            layer->setTouchPriority(h.priority);
            layer->setSwallowsTouches(h.swallows);
            // Enabling before addChild means that the layer registers when it enters the scene, so
            // the order of the addChild calls is the registration order that decides ties.
            layer->setTouchEnabled(true);
            scene->addChild(layer);
            layers.push_back(layer);
        }
        // The log is shared by all layers, so whatever came before the tap has to go.
        events().clear();
        app.tap(Vec2(5, 5));
        EXPECT_EQ(events(), c.events);
        // Leaves no handler for the next case; the count below proves that leaving the scene
        // unregisters a layer.
        for (auto* l : layers) l->removeFromParent();
        EXPECT_EQ(app.director()->getTouchDispatcher()->delegateCount(), 0);
    }
}

// Both layers have the same priority and the watcher registers last, so it is asked first. It does
// not claim, and from then on the touch belongs to the claimer alone.
TEST_F(SceneFixture, OnlyClaimedTouchesGetMovedAndEnded) {
    auto* claimer = TouchLayer::create("c", true);
    auto* watcher = TouchLayer::create("w", false);
    claimer->setSwallowsTouches(false);
    claimer->setTouchEnabled(true);
    watcher->setTouchEnabled(true);
    scene->addChild(claimer);
    scene->addChild(watcher);
    events().clear();
    app.touchBegan(3, Vec2(10, 10));
    app.touchMoved(3, Vec2(20, 15));
    app.touchMoved(3, Vec2(30, 30));
    app.touchCancelled(3, Vec2(30, 30));
    EXPECT_EQ(events(), std::vector<std::string>({"w.began", "c.began", "c.moved", "c.moved", "c.cancelled"}));
    EXPECT_EQ(claimer->lastLocation, Vec2(30, 30));
    // The previous location is that of the move before, not the start of the touch, which is kept
    // separately.
    EXPECT_EQ(claimer->lastPrevious, Vec2(20, 15));
    EXPECT_EQ(claimer->lastStart, Vec2(10, 10));
    // Once cancelled, the touch is forgotten and its id no longer finds anything.
    EXPECT_EQ(app.director()->getTouchDispatcher()->touchFor(3), nullptr);
}

// In the first tap, "later" gets nothing although it was registered when the delivery began: a
// handler that is switched off before its turn is skipped. "added" waits for the next touch even
// though its priority of -100 would put it in front. In the second tap it claims, and "first" is
// not asked any more, so a layer swallows what it claims unless told otherwise.
TEST_F(SceneFixture, HandlersAddedOrRemovedDuringDeliveryApplyAfterIt) {
    auto* first = TouchLayer::create("first", false);
    auto* later = TouchLayer::create("later", true);
    auto* added = TouchLayer::create("added", true);
    first->setTouchPriority(-50);
    first->setTouchEnabled(true);
    later->setTouchEnabled(true);
    added->setTouchPriority(-100);
    added->setTouchEnabled(true);
    scene->addChild(first);
    scene->addChild(later);
    first->onBegan = [&](Touch*) {
        // The parent check keeps the layer from being added twice if the hook runs again.
        if (!added->getParent()) scene->addChild(added);  // registers during delivery
        later->setTouchEnabled(false);                      // unregisters during delivery
    };
    events().clear();
    app.tap(Vec2(1, 1));
    EXPECT_EQ(events(), std::vector<std::string>({"first.began"}));
    events().clear();
    app.tap(Vec2(1, 1));
    EXPECT_EQ(events(), std::vector<std::string>({"added.began", "added.ended"}));
}

// "begin" has the lower number and is asked first; it claims without swallowing and removes
// itself, so "end" is still asked and claims as well. Ended then reaches only the layer that is
// still registered.
TEST_F(SceneFixture, LayerRemovingItselfFromItsOwnHandlers) {
    auto* onEnd = TouchLayer::create("end", true);
    auto* onBegin = TouchLayer::create("begin", true);
    // Weak references watch the layers without keeping them alive.
    WeakRef<Node> weakEnd(onEnd), weakBegin(onBegin);
    onEnd->setTouchEnabled(true);
    onBegin->setTouchEnabled(true);
    onBegin->setTouchPriority(-1);
    onBegin->setSwallowsTouches(false);
    // The lambda captures a plain pointer. An owning reference would make the layer hold itself
    // through its own hook, and it would never be freed.
    onEnd->onEnded = [onEnd](Touch*) { onEnd->removeFromParentAndCleanup(true); };
    onBegin->onBegan = [onBegin](Touch*) { onBegin->removeFromParentAndCleanup(true); };
    scene->addChild(onEnd);
    scene->addChild(onBegin);
    events().clear();
    app.tap(Vec2(2, 2));
    // The removed-in-began handler claimed but is gone before the end.
    EXPECT_EQ(events(), std::vector<std::string>({"begin.began", "end.began", "end.ended"}));
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    // The layers leave the scene at once, but the objects may last until the frame is over, so
    // their end is checked after a step.
    step(1);
    EXPECT_TRUE(weakEnd.expired());
    EXPECT_TRUE(weakBegin.expired());
    EXPECT_EQ(app.director()->getTouchDispatcher()->delegateCount(), 0);
}

// Enabling touches on a layer outside the scene only records the wish. Registration follows when
// the layer enters the running scene and ends when it leaves.
TEST_F(SceneFixture, LayersRegisterOnEnterAndHandlersMayLiveOutsideTheScene) {
    TouchDispatcher* dispatcher = app.director()->getTouchDispatcher();
    auto* layer = TouchLayer::create("in", true);
    layer->setTouchEnabled(true);
    EXPECT_FALSE(dispatcher->hasDelegate(layer));
    scene->addChild(layer);
    EXPECT_TRUE(dispatcher->hasDelegate(layer));
    layer->removeFromParent();
    EXPECT_FALSE(dispatcher->hasDelegate(layer));

    // A cover that is never added to the scene: the dispatcher keeps it alive.
    auto* cover = TouchLayer::create("cover", true);
    WeakRef<Node> weak(cover);
    dispatcher->addTargetedDelegate(cover, -200, true);
    // The layer has no parent and was only autoreleased, so without the reference held by the
    // dispatcher it would be gone after these frames.
    step(2);
    ASSERT_FALSE(weak.expired());
    events().clear();
    app.tap(Vec2(3, 3));
    EXPECT_EQ(events(), std::vector<std::string>({"cover.began", "cover.ended"}));
    // Gives up the last reference, which is why the layer expires within the next frame.
    dispatcher->removeDelegate(cover);
    step(1);
    EXPECT_TRUE(weak.expired());
}

// Pausing the director must not block input, or a menu shown during a pause could not be used.
TEST_F(SceneFixture, TouchesStillArriveWhileTheDirectorIsPaused) {
    auto* layer = TouchLayer::create("menu", true);
    layer->setTouchEnabled(true);
    scene->addChild(layer);
    app.director()->pause();
    events().clear();
    app.tap(Vec2(4, 4));
    EXPECT_EQ(events(), std::vector<std::string>({"menu.began", "menu.ended"}));
    app.director()->resume();
}

// The back key has no claiming: the handler returns nothing, and one layer cannot keep the key
// from the others.
TEST_F(SceneFixture, BackKeyReachesEveryRunningLayerOldestFirst) {
    auto* battle = TouchLayer::create("battle", false);
    auto* hidden = TouchLayer::create("offstage", false);
    auto* menu = TouchLayer::create("menu", false);
    auto* extra = TouchLayer::create("extra", false);
    battle->setKeypadEnabled(true);
    hidden->setKeypadEnabled(true);  // never enters: gets nothing
    menu->setKeypadEnabled(true);
    extra->setKeypadEnabled(true);
    scene->addChild(battle);
    scene->addChild(menu, 10);
    scene->addChild(extra, -10);  // z does not matter, registration order does
    events().clear();
    app.backKey();
    EXPECT_EQ(events(), std::vector<std::string>({"battle.back", "menu.back", "extra.back"}));

    // Removal during delivery: a removed layer is skipped, a new one waits.
    auto* late = TouchLayer::create("late", false);
    late->setKeypadEnabled(true);
    // The hook stays set for the last press too. By then "late" is in the scene, and the parent
    // check prevents a second addChild.
    battle->onBack = [&] {
        menu->removeFromParent();
        if (!late->getParent()) scene->addChild(late);
    };
    events().clear();
    app.backKey();
    // "menu" was registered when this press began but was removed before its turn. "late" joined
    // during the press and is first told at the next one.
    EXPECT_EQ(events(), std::vector<std::string>({"battle.back", "extra.back"}));
    events().clear();
    app.backKey();
    EXPECT_EQ(events(), std::vector<std::string>({"battle.back", "extra.back", "late.back"}));
}
