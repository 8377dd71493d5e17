// Platform events turned into engine input and application state: mouse as
// touch 0 in design coordinates, Escape as the back key, minimise and restore
// as background and foreground, closing as the director's end, text input.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DesktopTestSupport.h"
#include "engine/scene/Application.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Touch.h"
#include "engine/scene/TouchDispatcher.h"

using namespace engine;
using desktoptest::OffscreenTest;

namespace {

// Keeps phases and points in step: entry i of both vectors comes from the same callback, so a test
// can check the order of the phases first and then look up where each happened. The dispatcher is
// handed the address of a log on the test's stack, so each test removes it before returning.
struct TouchLog : public TouchDelegate {
    std::vector<std::string> phases;
    std::vector<Vec2> points;
    bool ccTouchBegan(Touch* touch, Event*) override {
        record("began", touch);
        // Claims the touch; the tests count on the moved, ended and cancelled calls that follow.
        return true;
    }
    void ccTouchMoved(Touch* touch, Event*) override { record("moved", touch); }
    void ccTouchEnded(Touch* touch, Event*) override { record("ended", touch); }
    void ccTouchCancelled(Touch* touch, Event*) override { record("cancelled", touch); }
    void record(const char* phase, Touch* touch) {
        // The id is part of the entry, so touch 0 going down is logged as "began#0" and a touch
        // under a wrong id fails the comparison.
        phases.push_back(std::string(phase) + "#" + std::to_string(touch->getID()));
        points.push_back(touch->getLocation());
    }
};

// Counts back key calls; the test must also switch the keypad on for the layer and put it in the
// running scene.
class BackKeyLayer : public Layer {
public:
    ENGINE_CREATE_FUNC(BackKeyLayer)
    void keyBackClicked() override { ++backKeys; }
    int backKeys = 0;
};

// One list for all three calls, so a comparison checks their order and that none came twice.
struct LifecycleDelegate : public ApplicationDelegate {
    std::vector<std::string> calls;
    bool applicationDidFinishLaunching() override {
        calls.push_back("launch");
        return true;
    }
    void applicationDidEnterBackground() override { calls.push_back("background"); }
    void applicationWillEnterForeground() override { calls.push_back("foreground"); }
};

// SDL_Event is a union, so it is zeroed whole before the button fields are set. A `which` of 0 is
// an ordinary mouse, not SDL_TOUCH_MOUSEID, which marks mouse events SDL makes from touches.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.button.button = button;
    e.button.which = 0;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// The mask of held buttons (`motion.state`) stays zero, so a drag can be told from a hover only by
// the button press handled before it.
SDL_Event mouseMotion(int x, int y) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.which = 0;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event key(SDL_Keycode sym, bool repeat = false) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

class DesktopInputTest : public OffscreenTest {
protected:
    // Needs a live app, as the event carries the id of the app's own window.
    SDL_Event windowEvent(Uint8 which) const {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_WINDOWEVENT;
        e.window.event = which;
        e.window.windowID = SDL_GetWindowID(app->window());
        return e;
    }
};

}  // namespace

TEST_F(DesktopInputTest, LeftMouseButtonIsTouchZeroInDesignCoordinates) {
    TouchLog log;
    TouchDispatcher* touches = Director::getInstance()->getTouchDispatcher();
    touches->addTargetedDelegate(&log, 0, true);
    // Window y runs down, design y up: window (10, 80) is design (10, 10).
    app->handleEvent(mouseMotion(5, 5));  // no button held: nothing
    app->handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 80));
    app->handleEvent(mouseMotion(30, 60));
    app->handleEvent(mouseButton(SDL_MOUSEBUTTONUP, 40, 50));
    app->handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 70, 20, SDL_BUTTON_RIGHT));  // other buttons: nothing
    // Removed before the checks: a failing ASSERT returns at once and would leave the dispatcher
    // with a pointer to a dead log.
    touches->removeDelegate(&log);
    // Comparing the whole list also shows that the hover and the right button added nothing. It is
    // an ASSERT because the lines below index three points.
    ASSERT_EQ(log.phases, (std::vector<std::string>{"began#0", "moved#0", "ended#0"}));
    EXPECT_FLOAT_EQ(log.points[0].x, 10.0f);
    EXPECT_FLOAT_EQ(log.points[0].y, 10.0f);
    // Design y is 90 minus window y in this 160x90 frame: 60 gives 30, and 50 gives 40 for the
    // release.
    EXPECT_FLOAT_EQ(log.points[1].x, 30.0f);
    EXPECT_FLOAT_EQ(log.points[1].y, 30.0f);
    EXPECT_FLOAT_EQ(log.points[2].x, 40.0f);
    EXPECT_FLOAT_EQ(log.points[2].y, 40.0f);
}

TEST_F(DesktopInputTest, EscapeIsTheBackKeyOncePerPress) {
    Scene* scene = Scene::create();
    BackKeyLayer* layer = BackKeyLayer::create();
    layer->setKeypadEnabled(true);
    scene->addChild(layer);
    Director::getInstance()->runWithScene(scene);
    // A frame is run first so that the scene is on stage before the keys arrive.
    app->runFrames(1);
    app->handleEvent(key(SDLK_ESCAPE));
    app->handleEvent(key(SDLK_ESCAPE, true));  // held down: no repeats
    app->handleEvent(key(SDLK_a));
    EXPECT_EQ(layer->backKeys, 1);
}

TEST_F(DesktopInputTest, MinimiseAndRestoreAreBackgroundAndForeground) {
    LifecycleDelegate delegate;
    ASSERT_TRUE(app->start(&delegate));
    TouchLog log;
    TouchDispatcher* touches = Director::getInstance()->getTouchDispatcher();
    touches->addTargetedDelegate(&log, 0, true);
    app->handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));
    app->handleEvent(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    app->handleEvent(windowEvent(SDL_WINDOWEVENT_HIDDEN));  // already in the background
    EXPECT_TRUE(app->isInBackground());
    EXPECT_TRUE(Application::getInstance()->isInBackground());
    app->handleEvent(mouseButton(SDL_MOUSEBUTTONUP, 10, 10));  // the touch was cancelled
    app->handleEvent(windowEvent(SDL_WINDOWEVENT_RESTORED));
    app->handleEvent(windowEvent(SDL_WINDOWEVENT_SHOWN));
    touches->removeDelegate(&log);
    // Two window events each way, but one call each way: hidden after minimised and shown after
    // restored change nothing.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"launch", "background", "foreground"}));
    EXPECT_EQ(log.phases, (std::vector<std::string>{"began#0", "cancelled#0"}));
    EXPECT_FALSE(app->isInBackground());
}

TEST_F(DesktopInputTest, ClosingTheWindowEndsTheDirector) {
    struct Case {
        const char* name;
        bool quitEvent;
    } cases[] = {{"window close", false}, {"quit", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh app, because the one before has ended the director. A skip
        // inside open() only leaves open(), hence the null check after it.
        open(kWidth, kHeight);
        if (!app) return;
        EXPECT_TRUE(app->pollEvents());
        // Made after open(), since the window id belongs to the new window.
        SDL_Event e = windowEvent(SDL_WINDOWEVENT_CLOSE);
        if (c.quitEvent) {
            SDL_zero(e);
            e.type = SDL_QUIT;
        }
        // Goes through SDL's queue rather than handleEvent(), as the answer of pollEvents() is
        // what is tested. SDL_PushEvent gives 1 when the event was queued, 0 when a filter dropped
        // it.
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        EXPECT_FALSE(app->pollEvents());
        EXPECT_TRUE(Director::getInstance()->isEnded());
        EXPECT_EQ(app->runFrames(5), 0);
    }
}

// The same input event is sent three times, before, during and after text input, and must be
// committed once. Text still being composed reaches its own handler and stays out of the committed
// list.
TEST_F(DesktopInputTest, TextInputReachesTheHandlersOnlyWhileOn) {
    std::vector<std::string> committed;
    std::vector<std::string> composing;
    app->setTextInputHandler([&](const std::string& text) { committed.push_back(text); });
    app->setTextEditingHandler([&](const std::string& text, int) { composing.push_back(text); });
    SDL_Event input;
    SDL_zero(input);
    input.type = SDL_TEXTINPUT;
    // The event holds a fixed array; SDL_strlcpy keeps within it and ends the text with a zero.
    SDL_strlcpy(input.text.text, "ロボ", sizeof input.text.text);
    SDL_Event editing;
    SDL_zero(editing);
    editing.type = SDL_TEXTEDITING;
    SDL_strlcpy(editing.edit.text, "ろ", sizeof editing.edit.text);

    app->handleEvent(input);  // text input off
    app->startTextInput();
    EXPECT_TRUE(app->isTextInputActive());
    app->handleEvent(editing);
    app->handleEvent(input);
    app->stopTextInput();
    app->handleEvent(input);
    EXPECT_EQ(committed, (std::vector<std::string>{"ロボ"}));
    EXPECT_EQ(composing, (std::vector<std::string>{"ろ"}));
}

// SDL's finger ids are mapped to small touch ids: 501 becomes 1 and 502 becomes 2. When 501 lifts,
// 503 gets id 1 while 2 is still down, so the lowest free id is reused. Id 0 stays with the mouse.
TEST_F(DesktopInputTest, FingersAreTouchesFromOneUpAndFreeTheirIds) {
    TouchLog log;
    TouchDispatcher* touches = Director::getInstance()->getTouchDispatcher();
    touches->addTargetedDelegate(&log, 0, false);
    auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e;
        SDL_zero(e);
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;  // 0..1 across the window
        e.tfinger.y = y;  // 0..1 down the window
        return e;
    };
    app->handleEvent(finger(SDL_FINGERDOWN, 501, 0.25f, 0.5f));
    app->handleEvent(finger(SDL_FINGERDOWN, 502, 0.75f, 0.5f));
    app->handleEvent(finger(SDL_FINGERMOTION, 777, 0.5f, 0.5f));  // unknown finger: nothing
    app->handleEvent(finger(SDL_FINGERUP, 501, 0.25f, 0.5f));
    app->handleEvent(finger(SDL_FINGERDOWN, 503, 0.5f, 0.0f));  // takes the freed id 1
    app->handleEvent(finger(SDL_FINGERUP, 502, 0.75f, 0.5f));
    app->handleEvent(finger(SDL_FINGERUP, 503, 0.5f, 0.0f));
    touches->removeDelegate(&log);
    ASSERT_EQ(log.phases, (std::vector<std::string>{"began#1", "began#2", "ended#1", "began#1", "ended#2", "ended#1"}));
    // Fractions of the 160x90 window with y turned over: 0.25 * 160 = 40, (1 - 0.5) * 90 = 45,
    // 0.75 * 160 = 120. Entry 3 is finger 503 going down at the top edge, y = 90.
    EXPECT_FLOAT_EQ(log.points[0].x, 40.0f);
    EXPECT_FLOAT_EQ(log.points[0].y, 45.0f);
    EXPECT_FLOAT_EQ(log.points[1].x, 120.0f);
    EXPECT_FLOAT_EQ(log.points[3].y, 90.0f);
}
