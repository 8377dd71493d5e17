/*
 * Drives the frame: mainLoop() switches to a waiting scene, updates the scheduler, draws and then
 * clears the autorelease pool. Actions advance through the scheduler too, so one pause flag holds
 * both. A scene is retained when it is queued; that reference moves with it from m_nextScene to
 * m_runningScene and is released when the scene has left. reset() puts the director back to its
 * starting values after letting the running scene and the notification node exit.
 */
#include "engine/scene/Director.h"

#include "engine/base/Clock.h"
#include "engine/base/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/GLView.h"
#include "engine/scene/KeypadDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"
#include "engine/scene/TouchDispatcher.h"

namespace engine {

Director* Director::getInstance() {
    // Lives for the whole process (nodes reach it from their destructors).
    static Director* instance = new Director();
    return instance;
}

namespace {
// The shared services exist from start-up, so counts of live engine objects
// taken at any time (leak checks) already include them.
Director* const g_eagerDirector = Director::getInstance();
}  // namespace

Director::Director()
    : m_scheduler(new Scheduler()),
      m_actionManager(new ActionManager()),
      m_touchDispatcher(new TouchDispatcher()),
      m_keypadDispatcher(new KeypadDispatcher()),
      m_defaultView(new GLView()) {
    m_view = m_defaultView.get();
    ShaderProgram::getProgram(ShaderProgram::kPositionColor);  // sets up the shared programs
    ActionManager* manager = m_actionManager;
    m_scheduler->scheduleUpdate(
        manager, [manager](float dt) { manager->update(dt); }, kSchedulerPrioritySystem, false);
}

Director::~Director() {}

void Director::runWithScene(Scene* scene) { replaceScene(scene); }

void Director::replaceScene(Scene* scene) {
    // The last call before the next frame wins. Queuing the same scene twice is ignored, which
    // keeps it at one reference for m_nextScene.
    if (!scene || scene == m_nextScene) return;
    scene->retain();
    if (m_nextScene) m_nextScene->release();
    m_nextScene = scene;
}

void Director::setNextScene() {
    Scene* next = m_nextScene;
    // Cleared before the callbacks, so a replaceScene() made from onEnter() or onExit() is kept
    // for the next frame.
    m_nextScene = nullptr;
    Scene* old = m_runningScene;
    if (next == old) {
        // The running scene was queued again and holds two references by now; the extra one goes
        // and no callbacks run.
        if (next) next->release();
        return;
    }
    if (old) {
        old->onExitTransitionDidStart();
        old->onExit();
        old->cleanup();
    }
    m_runningScene = next;
    if (next) {
        next->onEnter();
        next->onEnterTransitionDidFinish();
    }
    if (old) old->release();
}

void Director::pause() { m_paused = true; }

void Director::resume() {
    if (!m_paused) return;
    m_paused = false;
    // The first frame after a pause advances by 0 seconds, so none of the waiting time reaches the
    // scheduler.
    m_nextDeltaTimeZero = true;
}

void Director::stopAnimation() { m_animating = false; }

void Director::startAnimation() {
    if (!m_animating) m_nextDeltaTimeZero = true;
    m_animating = true;
}

void Director::end() { m_ended = true; }

void Director::setNotificationNode(Node* node) {
    if (node == m_notificationNode) return;
    if (node) node->retain();
    Node* old = m_notificationNode;
    m_notificationNode = node;
    if (old) {
        if (old->isRunning()) {
            old->onExitTransitionDidStart();
            old->onExit();
        }
        old->cleanup();
        old->release();
    }
    if (node && !node->isRunning()) {
        node->onEnter();
        node->onEnterTransitionDidFinish();
    }
}

Size Director::getWinSize() const { return m_view->getDesignResolutionSize(); }
Size Director::getVisibleSize() const { return m_view->getVisibleSize(); }
Vec2 Director::getVisibleOrigin() const { return m_view->getVisibleOrigin(); }

// Null selects the built-in view, so m_view is never null and the size getters need no check.
void Director::setOpenGLView(GLView* view) { m_view = view ? view : m_defaultView.get(); }

void Director::drawScene() {
    if (!m_renderer) return;
    m_renderer->beginFrame();
    AffineTransform identity = AffineTransform::identity();
    if (m_runningScene) m_runningScene->visit(*m_renderer, identity);
    if (m_notificationNode) m_notificationNode->visit(*m_renderer, identity);
    m_renderer->endFrame();
}

void Director::mainLoop(float dt) {
    if (!m_animating) return;
    if (m_nextDeltaTimeZero) {
        dt = 0.0f;
        m_nextDeltaTimeZero = false;
    }
    if (dt < 0.0f) dt = 0.0f;
    m_deltaTime = dt;
    // Comes before the update, so the new scene is already the running one for this frame's update
    // and drawing.
    if (m_nextScene) setNextScene();
    // A pause stops only the scheduler; scene changes and drawing go on.
    if (!m_paused) m_scheduler->update(dt);
    drawScene();
    ++m_totalFrames;
    // Comes last, so objects autoreleased in this frame are not dropped by the loop until it has
    // been drawn.
    AutoreleasePool::getInstance()->clear();
}

void Director::mainLoop() {
    long long now = static_cast<long long>(Clock::current()->steadyMs());
    // A negative value marks that there is no previous frame and gives 0; readings of 1000 and
    // 1016 give 0.016 seconds.
    float dt = m_lastFrameMs < 0 ? 0.0f : static_cast<float>(now - m_lastFrameMs) / 1000.0f;
    if (!m_animating) {
        // Forgets the last time, so the stopped stretch is not measured on restart.
        m_lastFrameMs = -1;
        return;
    }
    m_lastFrameMs = now;
    mainLoop(dt);
}

void Director::dispatchBackKey() { m_keypadDispatcher->dispatchBackKey(); }
void Director::dispatchMenuKey() { m_keypadDispatcher->dispatchMenuKey(); }

void Director::reset() {
    if (m_nextScene) {
        m_nextScene->release();
        m_nextScene = nullptr;
    }
    if (m_runningScene) {
        Scene* old = m_runningScene;
        m_runningScene = nullptr;
        old->onExitTransitionDidStart();
        old->onExit();
        old->cleanup();
        old->release();
    }
    setNotificationNode(nullptr);
    m_touchDispatcher->cancelAllTouches();
    m_touchDispatcher->removeAllDelegates();
    m_keypadDispatcher->removeAllDelegates();
    m_scheduler->unscheduleAll();
    m_scheduler->setTimeScale(1.0f);
    m_scheduler->discardMainThreadQueue();
    m_actionManager->removeAllActions();
    m_paused = false;
    m_animating = true;
    m_ended = false;
    m_nextDeltaTimeZero = false;
    m_totalFrames = 0;
    m_deltaTime = 0.0f;
    m_lastFrameMs = -1;
    m_animationInterval = 1.0 / 60.0;
    m_displayStats = false;
    m_defaultView.reset(new GLView());
    // Set again at once, since m_view may have pointed to the view that was just destroyed.
    m_view = m_defaultView.get();
    AutoreleasePool::getInstance()->clear();
}

}  // namespace engine
