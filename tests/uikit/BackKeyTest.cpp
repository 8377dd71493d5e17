// Back-key stack identity rules and the busy overlay's lifetime.
#include <gtest/gtest.h>

#include "Misc/BackKeyLayer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "UiKitTestSupport.h"

using uikittest::Probe;

namespace {

// Exercises the back-key stack: a press goes to its topmost entry, dialogs and the busy overlay
// add entries of their own, and entries vanish with their owner or scene. The fixture's `header`
// probe plays the screen's own handler and `probe` receives the dialog callbacks, so the two call
// lists show who got a press. A press takes two steps, the key event and then a frame, because the
// handler runs on the following tick. Entry counts are compared before and after to show that
// whoever leaves takes back exactly what it added.
class BackKeyTest : public uikittest::UiKitTest {
protected:
    BackKeyTest() {
        // The fixture holds its own reference to both probes, so their call lists can still be
        // read after frames, closed dialogs and scene changes; the destructor gives the references
        // back.
        header = Probe::make();
        header->retain();
        probe = Probe::make();
        probe->retain();
    }
    ~BackKeyTest() override {
        header->release();
        probe->release();
    }

    // The screen's own handler, as the header pushes it.
    void pushHeader() { BACKKEY_PUSH(header, engine::callfunc_selector(&Probe::handler)); }
    // Back key, then the tick on which the handler runs.
    void pressBack() {
        app.backKey();
        app.stepFrame();
    }
    // Both callbacks go to `probe`, so its list tells which answer was given. With `close` set the
    // dialog puts two entries on the stack instead of leaving the key merely silent, and a press
    // then ends as "disagree".
    DialogLayer* dialog(bool close) {
        return DialogLayer::showDialog("x", engine::Vec2(640, 360), kDialogLayerTypeYesNo, probe,
                                       engine::callfunc_selector(&Probe::agree), probe,
                                       engine::callfunc_selector(&Probe::disagree), nullptr, close);
    }
    std::size_t entries() { return BackKeyLayer::sharedInstance()->getDelegateCount(); }

    Probe* header = nullptr;
    Probe* probe = nullptr;
};

TEST_F(BackKeyTest, EmptyStackDoesNothingAndTheHandlerRunsOneTickLater) {
    pressBack();
    EXPECT_TRUE(header->calls.empty());
    pushHeader();
    app.backKey();
    EXPECT_TRUE(header->calls.empty());
    app.stepFrame();
    // Exactly one call: the press made while the stack was empty was not saved up for the header
    // pushed later.
    EXPECT_EQ(header->calls, std::vector<std::string>({"handler"}));
    EXPECT_EQ(entries(), 1u);  // the entry stays
}

TEST_F(BackKeyTest, DialogSilencesTheKeyUntilItCloses) {
    pushHeader();
    DialogLayer* shown = dialog(false);
    // Without a close button the press lands on an entry of the dialog that does nothing, so
    // neither the header underneath nor a dialog callback runs.
    pressBack();
    EXPECT_TRUE(header->calls.empty());
    EXPECT_TRUE(probe->calls.empty());
    shown->onAgreeButtonClick();
    pressBack();
    EXPECT_EQ(header->calls, std::vector<std::string>({"handler"}));
}

TEST_F(BackKeyTest, CloseButtonEntryClosesTheDialog) {
    pushHeader();
    dialog(true);
    // One entry of the header plus two of the dialog.
    EXPECT_EQ(entries(), 3u);
    pressBack();
    EXPECT_EQ(probe->calls, std::vector<std::string>({"disagree"}));
    EXPECT_EQ(entries(), 1u);
    EXPECT_EQ(sounds(), std::vector<std::string>({"9001"}));
}

TEST_F(BackKeyTest, TwoStackedDialogsClosedInEitherOrderLeaveTheStackAsBefore) {
    for (bool lowerFirst : {false, true}) {
        SCOPED_TRACE(lowerFirst ? "lower first" : "upper first");
        header->calls.clear();
        probe->calls.clear();
        pushHeader();
        std::size_t before = entries();
        // Weak references, because a closed dialog may already be destroyed when the checks below
        // look at it.
        engine::WeakRef<DialogLayer> lower(dialog(true));
        engine::WeakRef<DialogLayer> upper(dialog(true));
        EXPECT_EQ(entries(), before + 4);
        if (lowerFirst) {
            // Pressing the lower dialog's button leaves the upper one's entries alone.
            lower->onAgreeButtonClick();
            // Entries go by owner, not by position: with 1 entry before, two dialogs make 5, and
            // closing the lower one leaves 3, the upper dialog's two still on top.
            EXPECT_EQ(entries(), before + 2);
            pressBack();  // the upper dialog's close entry
            EXPECT_TRUE(!upper.get() || !upper->getParent());
            EXPECT_EQ(probe->calls, std::vector<std::string>({"agree", "disagree"}));
        } else {
            upper->onAgreeButtonClick();
            pressBack();  // the lower dialog's close entry
            EXPECT_TRUE(!lower.get() || !lower->getParent());
            EXPECT_EQ(probe->calls, std::vector<std::string>({"agree", "disagree"}));
        }
        EXPECT_EQ(entries(), before);
        pressBack();
        EXPECT_EQ(header->calls, std::vector<std::string>({"handler"}));
        // Drops this round's header entry, so the second round also starts from an empty stack.
        BackKeyLayer::sharedInstance()->clearAllDelegates();
        app.stepFrame();
    }
}

TEST_F(BackKeyTest, EntriesOfARemovedOrDestroyedOwnerAreNeverRun) {
    pushHeader();
    // Made with new, so the test holds the only reference and the release below destroys the owner
    // while its entry is still on the stack.
    Probe* shortLived = new Probe();
    BACKKEY_PUSH(shortLived, engine::callfunc_selector(&Probe::other));
    shortLived->release();
    pressBack();
    // The press passes over the dead owner's entry and reaches the header in the same tick.
    EXPECT_EQ(header->calls, std::vector<std::string>({"handler"}));

    // A dialog taken off its parent without its buttons takes its entries along.
    DialogLayer* shown = dialog(true);
    shown->removeFromParentAndCleanup(true);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(BackKeyTest, RemovalByTokenAndOwner) {
    BackKeyLayer* stack = BackKeyLayer::sharedInstance();
    unsigned long a = stack->pushDelegate(header, engine::callfunc_selector(&Probe::handler), __FILE__, __LINE__);
    stack->pushEmptyDelegateFor(probe, __FILE__, __LINE__);
    // Owner and target differ here: the entry would call `header` but belongs to `probe`, so
    // removal by owner must take it as well, giving 2 with the silent entry.
    stack->pushDelegateFor(probe, header, engine::callfunc_selector(&Probe::other), __FILE__, __LINE__);
    EXPECT_EQ(stack->removeDelegatesOf(probe), 2);
    EXPECT_TRUE(stack->removeDelegate(a));
    // A token is good for one removal; the second attempt reports false and changes nothing.
    EXPECT_FALSE(stack->removeDelegate(a));
    EXPECT_EQ(stack->getDelegateCount(), 0u);
    stack->popDelegate();  // empty: nothing
    stack->executeDelegate();
    EXPECT_EQ(stack->getLatestDelegate().token, 0u);
}

TEST_F(BackKeyTest, ANewSceneStartsWithAnEmptyStack) {
    pushHeader();
    dialog(true);
    BackKeyLayer* old = BackKeyLayer::sharedInstance();
    engine::Scene* next = replaceScene();
    // Must be asked before sharedInstance(), which makes a new stack when the scene has none and
    // would hide that the old one is gone.
    EXPECT_EQ(BackKeyLayer::existingInstance(), nullptr);
    BackKeyLayer* fresh = BackKeyLayer::sharedInstance();
    EXPECT_NE(fresh, nullptr);
    // The stack is a child of the running scene, which is why it ends together with it.
    EXPECT_EQ(fresh->getParent(), next);
    EXPECT_EQ(fresh->getDelegateCount(), 0u);
    (void)old;
    pressBack();
    EXPECT_TRUE(header->calls.empty());
    EXPECT_TRUE(probe->calls.empty());
}

// ---- busy overlay ----

TEST_F(BackKeyTest, OverlaySilencesTheKeyAndSwallowsTouchesAboveTheDialogButtons) {
    pushHeader();
    auto* below = uikittest::TouchCounter::make(-128);
    scene->addChild(below);
    LightLoadingLayer* overlay = LightLoadingLayer::show(true, nullptr);
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(LightLoadingLayer::isShow());
    EXPECT_EQ(overlay->getParent(), scene);
    EXPECT_EQ(engine::findNodesByClassName(overlay, "LayerColor").size(), 1u);
    pressBack();
    EXPECT_TRUE(header->calls.empty());
    app.tap(engine::Vec2(100, 100));
    EXPECT_EQ(below->began, 0);
    // Lower numbers are served first: the overlay swallows ahead of -128 but after -130, so a
    // dialog's buttons still work while it is up.
    auto* dialogButtons = uikittest::TouchCounter::make(-130);
    scene->addChild(dialogButtons);
    app.tap(engine::Vec2(100, 100));
    EXPECT_EQ(dialogButtons->began, 1);
    LightLoadingLayer::hide();
    EXPECT_FALSE(LightLoadingLayer::isShow());
    pressBack();
    EXPECT_EQ(header->calls, std::vector<std::string>({"handler"}));
}

TEST_F(BackKeyTest, ShowTwiceHideOnceAndHideWithoutOverlay) {
    pushHeader();
    EXPECT_NE(LightLoadingLayer::show(false, nullptr), nullptr);
    // A second show gives null and adds nothing, so a single hide is enough to clear the overlay.
    EXPECT_EQ(LightLoadingLayer::show(true, nullptr), nullptr);
    LightLoadingLayer::hide();
    EXPECT_FALSE(LightLoadingLayer::isShow());
    EXPECT_TRUE(engine::findNodesByClassName(scene, "LightLoadingLayer").empty());
    // With no overlay up, hiding must not take the header's entry off the stack.
    LightLoadingLayer::forceHide();
    EXPECT_EQ(entries(), 1u);
}

TEST_F(BackKeyTest, OverlayDoesNotOutliveItsScene) {
    LightLoadingLayer::show(true, nullptr);
    std::size_t live = engine::Ref::liveCount();
    replaceScene();
    EXPECT_FALSE(LightLoadingLayer::isShow());
    // Fewer live objects, although a new scene was made as well: the overlay was destroyed and not
    // just detached.
    EXPECT_LT(engine::Ref::liveCount(), live);
    pushHeader();
    LightLoadingLayer::hide();  // nothing to hide: the new screen's entry stays
    pressBack();
    EXPECT_EQ(header->calls, std::vector<std::string>({"handler"}));
    // A non-null result shows that the overlay lost with the old scene does not block a new one.
    EXPECT_NE(LightLoadingLayer::show(true, nullptr), nullptr);
    LightLoadingLayer::hide();
}

TEST_F(BackKeyTest, OverlayClosedWithADialogAboveLeavesTheDialogEntries) {
    pushHeader();
    LightLoadingLayer::show(false, nullptr);
    engine::WeakRef<DialogLayer> shown(dialog(true));
    // The overlay's entry now lies between the header's and the dialog's two, so hiding has to
    // pick out its own instead of popping the top.
    LightLoadingLayer::hide();
    pressBack();  // the dialog's close entry, not the header
    EXPECT_TRUE(header->calls.empty());
    EXPECT_TRUE(!shown.get() || !shown->getParent());
    EXPECT_EQ(probe->calls, std::vector<std::string>({"disagree"}));
    pressBack();
    EXPECT_EQ(header->calls, std::vector<std::string>({"handler"}));
}

}  // namespace
