/*
 * Runs the engine without a window by driving the shared Director and Application directly.
 * Construction resets the director and gives it the recording renderer; start() then launches the
 * delegate, and stepping frames moves the game on. Input goes straight to the touch dispatcher
 * between frames, and look-ups read whichever scene is running at that moment. As the director is
 * shared, two of these objects alive at once would disturb each other.
 */
#include "engine/backend/headless/HeadlessApp.h"

#include "engine/base/Clock.h"
#include "engine/base/Ref.h"
#include "engine/scene/Application.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TouchDispatcher.h"

namespace engine {

HeadlessApp::HeadlessApp() {
    Director* d = Director::getInstance();
    d->reset();
    d->getOpenGLView()->setFrameSize(kFrameWidth, kFrameHeight);
    // Design and frame sizes are equal, so the scale is 1 and NO_BORDER has nothing to crop.
    d->getOpenGLView()->setDesignResolutionSize(kFrameWidth, kFrameHeight, ResolutionPolicy::NO_BORDER);
    d->setRenderer(&m_renderer);
}

HeadlessApp::~HeadlessApp() {
    Director* d = Director::getInstance();
    d->reset();
    // The renderer is a member and dies with this object, so the director must not keep pointing
    // to it. One installed by someone else is left in place.
    if (d->getRenderer() == &m_renderer) d->setRenderer(nullptr);
    Application* app = Application::getInstance();
    app->setDelegate(nullptr);
}

bool HeadlessApp::start(ApplicationDelegate* delegate) {
    Application* app = Application::getInstance();
    app->setDelegate(delegate);
    return app->didFinishLaunching();
}

Director* HeadlessApp::director() const { return Director::getInstance(); }

Scene* HeadlessApp::runningScene() const { return Director::getInstance()->getRunningScene(); }

void HeadlessApp::stepFrame(float dt) {
    // The clock moves first, so code run in this frame reads the time at its end. Game code sees
    // this clock only if it was also installed with Clock::setCurrent.
    if (m_clock) m_clock->advance(dt);
    Director::getInstance()->mainLoop(dt);
}

void HeadlessApp::runFrames(int frames, float dt) {
    for (int i = 0; i < frames; ++i) stepFrame(dt);
}

void HeadlessApp::runFor(float seconds, float dt) {
    // A step of zero or less would never reach the end of the loop.
    if (dt <= 0.0f) dt = 1.0f / 60.0f;
    double done = 0.0;
    do {
        stepFrame(dt);
        // The slack absorbs float rounding: for 0.3 s in steps of 0.1, three steps sum to just
        // under 0.3f, and without it a fourth frame would run.
        done += dt;
    } while (done + 1e-6 < seconds);
}

void HeadlessApp::touchBegan(int id, const Vec2& point) {
    Director::getInstance()->getTouchDispatcher()->touchBegan(id, point);
}

void HeadlessApp::touchMoved(int id, const Vec2& point) {
    Director::getInstance()->getTouchDispatcher()->touchMoved(id, point);
}

void HeadlessApp::touchEnded(int id, const Vec2& point) {
    Director::getInstance()->getTouchDispatcher()->touchEnded(id, point);
}

void HeadlessApp::touchCancelled(int id, const Vec2& point) {
    Director::getInstance()->getTouchDispatcher()->touchCancelled(id, point);
}

void HeadlessApp::tap(const Vec2& point) {
    touchBegan(0, point);
    touchEnded(0, point);
}

void HeadlessApp::backKey() { Director::getInstance()->dispatchBackKey(); }

void HeadlessApp::enterBackground() {
    Director* d = Director::getInstance();
    // Touches are cancelled before the application hears of the switch, so none is still held
    // while it is in the background.
    d->getTouchDispatcher()->cancelAllTouches();
    Application::getInstance()->didEnterBackground();
}

void HeadlessApp::enterForeground() { Application::getInstance()->willEnterForeground(); }

Node* HeadlessApp::findByTagPath(std::initializer_list<int> tags) const {
    return findNodeByTagPath(runningScene(), tags);
}

Node* HeadlessApp::findByClass(const std::string& className) const {
    return findNodeByClassName(runningScene(), className);
}

std::vector<Node*> HeadlessApp::findAllByClass(const std::string& className) const {
    return findNodesByClassName(runningScene(), className);
}

std::string HeadlessApp::describe() const {
    Scene* scene = runningScene();
    return scene ? scene->describe() : std::string();
}

}  // namespace engine
