/*
 * Sends touches through the app to a button in a running scene and checks which control events
 * come out, who gets the touch, and how the button sizes itself. Touches go through the
 * dispatcher, so visibility, enabled state and swallowing take part as they do in play. Listeners
 * log event names, which lets a whole sequence be compared at once. Several tests destroy the
 * button or its targets in or before a callback; for these, step() first empties the autorelease
 * pool so that no hidden reference keeps the object alive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneTestSupport.h"
#include "support/ClosingNode.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Layer.h"
#include "engine/scene/TouchDispatcher.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/Scale9Sprite.h"

using namespace engine;

namespace {

// Records every control event it receives; can remove the sender on one event.
class Listener : public Node {
public:
    static Listener* create() {
        auto* l = new Listener();
        l->init();
        l->autorelease();
        return l;
    }
    // Logs before removing, so the event that triggers the removal is still on record. The cast
    // holds because the senders in these tests are buttons, which are nodes.
    void onEvent(Ref* sender, ControlEvent event) {
        log.push_back(controlEventName(event));
        if (event == removeOn) static_cast<Node*>(sender)->removeFromParent();
    }
    std::vector<std::string> log;
    // VALUE_CHANGED is not part of kAllEvents, so by default no received event matches and nothing
    // is removed.
    ControlEvent removeOn = ControlEvent::VALUE_CHANGED;
};

// Control events are bit flags, so one registration can cover several. The handler still receives
// them one at a time.
constexpr ControlEvent kAllEvents = ControlEvent::TOUCH_DOWN | ControlEvent::DRAG_INSIDE |
                                    ControlEvent::DRAG_OUTSIDE | ControlEvent::DRAG_ENTER |
                                    ControlEvent::DRAG_EXIT | ControlEvent::TOUCH_UP_INSIDE |
                                    ControlEvent::TOUCH_UP_OUTSIDE | ControlEvent::TOUCH_CANCEL;

// A layer under the buttons that claims whatever reaches it.
class Catcher : public Layer {
public:
    static Catcher* create() {
        auto* c = new Catcher();
        c->init();
        c->setTouchEnabled(true);
        c->autorelease();
        return c;
    }
    // Returning true claims the touch. The counter shows whether a touch got past the button.
    bool ccTouchBegan(Touch*, Event*) override {
        ++began;
        return true;
    }
    int began = 0;
};

// Holds one button with a listener for all touch events. The button has neither label nor picture,
// so its touch area comes from the preferred size alone.
class ControlButtonTest : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        savedPaths = FileUtils::getInstance()->getSearchPaths();
        // Fake faces give fixed glyph sizes, so label widths do not depend on real font files. The
        // switch is global, so TearDown turns it off again.
        FontFace::setUseFakeFaces(true);
        // An invisible 100 x 50 button centred at (200, 200): x 150..250, y 175..225.
        button = ControlButton::create();
        button->setPreferredSize(Size(100, 50));
        button->setPosition(200, 200);
        // The extra node between scene and button lets a test hide an ancestor without hiding the
        // scene.
        holder = Node::create();
        holder->addChild(button);
        scene->addChild(holder);
        listener = Listener::create();
        // The listener has no parent and the button does not keep its targets alive, so without
        // this retain the first step() would destroy it. TearDown holds the matching release.
        listener->retain();
        button->addTargetWithActionForControlEvents(listener, cccontrol_selector(&Listener::onEvent), kAllEvents);
    }
    void TearDown() override {
        FontFace::setUseFakeFaces(false);
        listener->release();
        FileUtils::getInstance()->setSearchPaths(savedPaths);
        // The base teardown runs last, after this fixture has given up its own reference and
        // settings.
        SceneFixture::TearDown();
    }

    std::vector<std::string> savedPaths;
    ControlButton* button = nullptr;
    Node* holder = nullptr;
    Listener* listener = nullptr;
};

using Strings = std::vector<std::string>;

}  // namespace

// A move is classed by where the touch was and where it is now. Crossing the edge gives DRAG_EXIT
// or DRAG_ENTER alone, and staying on one side gives DRAG_INSIDE or DRAG_OUTSIDE.
TEST_F(ControlButtonTest, TouchSequencesGiveTheirEvents) {
    struct Op {
        char kind;  // b(egan) m(oved) e(nded) c(ancelled)
        Vec2 at;
    };
    const Vec2 in(200, 200), in2(240, 220), out(400, 400), out2(410, 400);
    struct Case {
        const char* name;
        std::vector<Op> ops;
        Strings events;
    };
    // In the long drag, (240, 220) is still within x 150..250 and y 175..225, so it is
    // DRAG_INSIDE. (400, 400) leaves, (410, 400) stays out, and the return to (200, 200) enters
    // again. A touch that begins outside is not claimed, so its later move and end over the button
    // give no events.
    const Case cases[] = {
        {"tap", {{'b', in}, {'e', in}}, {"TOUCH_DOWN", "TOUCH_UP_INSIDE"}},
        {"drag out and back",
         {{'b', in}, {'m', in2}, {'m', out}, {'m', out2}, {'m', in}, {'e', in}},
         {"TOUCH_DOWN", "DRAG_INSIDE", "DRAG_EXIT", "DRAG_OUTSIDE", "DRAG_ENTER", "TOUCH_UP_INSIDE"}},
        {"up outside", {{'b', in}, {'m', out}, {'e', out}}, {"TOUCH_DOWN", "DRAG_EXIT", "TOUCH_UP_OUTSIDE"}},
        {"down outside", {{'b', out}, {'m', in}, {'e', in}}, {}},
        {"cancel", {{'b', in}, {'c', in}}, {"TOUCH_DOWN", "TOUCH_CANCEL"}},
    };
    // The cases share one button, so each sequence must leave it neither pushed nor highlighted,
    // or the next would start from a wrong state.
    for (const Case& c : cases) {
        listener->log.clear();
        for (const Op& op : c.ops) {
            switch (op.kind) {
                case 'b': app.touchBegan(1, op.at); break;
                case 'm': app.touchMoved(1, op.at); break;
                case 'e': app.touchEnded(1, op.at); break;
                case 'c': app.touchCancelled(1, op.at); break;
            }
        }
        EXPECT_EQ(listener->log, c.events) << c.name;
        EXPECT_FALSE(button->isPushed()) << c.name;
        EXPECT_FALSE(button->isHighlighted()) << c.name;
    }
}

// The zoom multiplies the button's own scale by 1.1 instead of setting a fixed value: 0.5 becomes
// 0.55 while pressed and returns to 0.5 on release.
TEST_F(ControlButtonTest, ZoomsWhilePressed) {
    EXPECT_TRUE(button->getZoomOnTouchDown());
    button->setScale(0.5f);
    app.touchBegan(1, Vec2(200, 200));
    EXPECT_FLOAT_EQ(button->getScaleX(), 0.55f);
    EXPECT_TRUE(button->isHighlighted());
    app.touchEnded(1, Vec2(200, 200));
    EXPECT_FLOAT_EQ(button->getScaleX(), 0.5f);

    button->setZoomOnTouchDown(false);
    app.touchBegan(1, Vec2(200, 200));
    EXPECT_FLOAT_EQ(button->getScaleX(), 0.5f);
    app.touchEnded(1, Vec2(200, 200));
}

// A touch goes to exactly one of the two receivers: the button when it is enabled and visible
// along with its ancestors, otherwise the layer. Being in the scene is what registers the button
// with the dispatcher, and removal takes it out again.
TEST_F(ControlButtonTest, ClaimsOnlyWhenEnabledAndVisibleUpToTheRoot) {
    Catcher* catcher = Catcher::create();
    scene->addChild(catcher);
    EXPECT_EQ(button->getTouchPriority(), kControlDefaultTouchPriority);
    EXPECT_TRUE(app.director()->getTouchDispatcher()->hasDelegate(button));

    struct Case {
        const char* name;
        bool enabled, selfVisible, parentVisible;
        bool claims;
    };
    const Case cases[] = {
        {"normal", true, true, true, true},
        {"disabled", false, true, true, false},
        {"hidden", true, false, true, false},
        {"hidden ancestor", true, true, false, false},
    };
    for (const Case& c : cases) {
        button->setEnabled(c.enabled);
        button->setVisible(c.selfVisible);
        holder->setVisible(c.parentVisible);
        listener->log.clear();
        // The counter runs on across the cases, so the difference is what counts.
        int before = catcher->began;
        app.touchBegan(1, Vec2(200, 200));
        app.touchEnded(1, Vec2(200, 200));
        EXPECT_EQ(!listener->log.empty(), c.claims) << c.name;
        EXPECT_EQ(catcher->began - before, c.claims ? 0 : 1) << c.name;  // the button swallows
    }

    // Back to the normal state, so the last check depends on the removal alone and not on the
    // hidden or disabled flags.
    holder->setVisible(true);
    button->setVisible(true);
    button->setEnabled(true);
    button->removeFromParent();
    EXPECT_FALSE(app.director()->getTouchDispatcher()->hasDelegate(button));
}

// The scene holds the last reference, so removal in the handler can destroy the button while it is
// still sending the event. After the touches the test reads the log only and no longer uses b.
TEST_F(ControlButtonTest, HandlerMayRemoveTheButton) {
    const ControlEvent removeOn[] = {ControlEvent::TOUCH_DOWN, ControlEvent::TOUCH_UP_INSIDE};
    for (ControlEvent e : removeOn) {
        ControlButton* b = ControlButton::create();
        b->setPreferredSize(Size(100, 50));
        // Well away from the fixture's button, which ends at x = 250, so that one adds nothing to
        // the shared log.
        b->setPosition(600, 300);
        scene->addChild(b);
        b->addTargetWithActionForControlEvents(listener, cccontrol_selector(&Listener::onEvent), kAllEvents);
        step();  // drains the pool: the scene holds the only reference
        listener->log.clear();
        listener->removeOn = e;
        app.touchBegan(2, Vec2(600, 300));
        app.touchEnded(2, Vec2(600, 300));
        step();
        EXPECT_EQ(listener->log.front(), "TOUCH_DOWN");
        // Removal on TOUCH_DOWN ends the sequence, and the later release of the finger is not
        // reported. Removal on TOUCH_UP_INSIDE comes after both events have been logged.
        EXPECT_EQ(listener->log.size(), e == ControlEvent::TOUCH_DOWN ? 1u : 2u);
    }
}

// Here the receiver goes away and the button stays. The panel must live until its handler returns,
// then be gone, and the second tap must pass over the dead entry without a call.
TEST_F(ControlButtonTest, HandlerMayRemoveItsOwnTarget) {
    int closings = 0;
    auto* panel = testsupport::ClosingNode::create(&closings);
    // The raw pointer is of no use once the panel is destroyed, so its end is observed through a
    // weak reference.
    WeakRef<testsupport::ClosingNode> weak(panel);
    scene->addChild(panel);
    button->addTargetWithActionForControlEvents(panel, cccontrol_selector(&testsupport::ClosingNode::onControlEvent),
                                                ControlEvent::TOUCH_UP_INSIDE);
    step();  // drains the pool: the scene holds the only reference
    app.touchBegan(1, Vec2(200, 200));
    app.touchEnded(1, Vec2(200, 200));
    EXPECT_EQ(closings, 1);
    EXPECT_EQ(weak.get(), nullptr);  // gone once the handler returned
    app.touchBegan(2, Vec2(200, 200));
    app.touchEnded(2, Vec2(200, 200));
    EXPECT_EQ(closings, 1);
}

// Registering does not keep a target alive. After the release the pool owns the last reference,
// and step() drops it. The remaining listener still gets both events, so a dead entry does not
// block the others.
TEST_F(ControlButtonTest, GoneTargetsAreNotCalled) {
    Listener* shortLived = Listener::create();
    shortLived->retain();
    button->addTargetWithActionForControlEvents(shortLived, cccontrol_selector(&Listener::onEvent),
                                                ControlEvent::TOUCH_UP_INSIDE);
    shortLived->release();
    step();  // destroyed now
    app.touchBegan(1, Vec2(200, 200));
    app.touchEnded(1, Vec2(200, 200));
    EXPECT_EQ(listener->log, (Strings{"TOUCH_DOWN", "TOUCH_UP_INSIDE"}));
}

TEST_F(ControlButtonTest, SizesToPreferredSizeOrToTheLabelPlusMargins) {
    // Needed for plate.png. TearDown restores the saved paths.
    FileUtils::getInstance()->addSearchPath(ROBOLANE_TEST_DATA_DIR, true);
    LabelTTF* label = LabelTTF::create("あいう", "fonts/FOT-RodinNTLGPro-EB.ttf", 20);  // 60 x 25
    Scale9Sprite* plate = Scale9Sprite::create("text/plate.png");
    ASSERT_NE(plate, nullptr);
    ControlButton* b = ControlButton::create(label, plate);
    ASSERT_NE(b, nullptr);
    // Three full-width characters of 20 make the label 60 x 25, and the margins add 48 and 24 in
    // total. The plate is stretched to the same 108 x 49 and the label is centred at half of that.
    EXPECT_EQ(b->getContentSize(), Size(60 + 48, 25 + 24));
    EXPECT_EQ(plate->getContentSize(), Size(108, 49));
    EXPECT_EQ(label->getPosition(), Vec2(54, 24.5f));
    // A preferred size larger than the label plus margins sets the size directly, with no margins
    // added, and the plate follows.
    b->setPreferredSize(Size(200, 80));
    EXPECT_EQ(b->getContentSize(), Size(200, 80));
    EXPECT_EQ(plate->getContentSize(), Size(200, 80));

    // picture at its own size; disabled picture replaces it, highlighted falls back to normal
    Scale9Sprite* normal = Scale9Sprite::create("text/plate.png");
    Scale9Sprite* disabled = Scale9Sprite::create("text/plate.png");
    ControlButton* pic = ControlButton::create(normal);
    pic->setPreferredSize(normal->getOriginalSize());
    pic->setBackgroundSpriteForState(disabled, ControlState::DISABLED);
    EXPECT_EQ(pic->getContentSize(), Size(30, 30));
    EXPECT_EQ(pic->getBackgroundSprite(), normal);
    pic->setHighlighted(true);
    // With no picture set for HIGHLIGHTED the normal one stays. DISABLED has its own, so below the
    // two trade visibility and just one is shown.
    EXPECT_EQ(pic->getBackgroundSprite(), normal);
    pic->setHighlighted(false);
    pic->setEnabled(false);
    EXPECT_EQ(pic->getBackgroundSprite(), disabled);
    EXPECT_TRUE(disabled->isVisible());
    EXPECT_FALSE(normal->isVisible());

    ControlButton* text = ControlButton::create("OK", "fonts/none.ttf", 20);
    // The fake face makes Latin letters half as wide, so "OK" is 2 x 10. This button has no
    // picture, and no margins are added.
    EXPECT_EQ(text->getContentSize(), Size(20, 25));
    text->setTitleForState("はい", ControlState::NORMAL);
    // Titles fall back to the normal state as pictures do. The new title also resizes the button
    // at once: two full-width characters of 20 give 40.
    EXPECT_EQ(text->getTitleForState(ControlState::HIGHLIGHTED), "はい");
    EXPECT_EQ(text->getContentSize(), Size(40, 25));
}
