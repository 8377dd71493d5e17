// The director: running scene, frame loop, pause, and the shared services
// (scheduler, action manager, touch and key dispatch, view, renderer).
//
// mainLoop order: pending scene swap, scheduler tick (per-frame updates,
// actions, timers, main-thread queue; skipped while paused), drawing of the
// running scene and then the notification node, autorelease pool drain.
#pragma once

#include <memory>

#include "engine/base/Geometry.h"

namespace engine {

class ActionManager;
class GLView;
class KeypadDispatcher;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TouchDispatcher;

class Director {
public:
    static Director* getInstance();

    // Sets the first scene; it starts with the next frame (as a replacement does).
    void runWithScene(Scene* scene);
    // The replacement takes effect at the start of the next frame: code that
    // runs in this frame still sees the old scene. At the swap the old scene
    // leaves (exit hooks and cleanup) before the new one enters; then the old
    // one is released.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return m_runningScene; }
    Scene* getNextScene() const { return m_nextScene; }

    // Paused: no timers, updates or actions; drawing and touches go on.
    void pause();
    // The first frame after resuming gets dt 0.
    void resume();
    bool isPaused() const { return m_paused; }
    // Stopped: mainLoop does nothing.
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return m_animating; }
    // Asks the program loop to finish.
    void end();
    bool isEnded() const { return m_ended; }

    void setAnimationInterval(double interval) { m_animationInterval = interval; }
    double getAnimationInterval() const { return m_animationInterval; }

    Scheduler* getScheduler() const { return m_scheduler; }
    ActionManager* getActionManager() const { return m_actionManager; }
    TouchDispatcher* getTouchDispatcher() const { return m_touchDispatcher.get(); }
    KeypadDispatcher* getKeypadDispatcher() const { return m_keypadDispatcher.get(); }

    // Drawn after the running scene; survives scene changes; it is entered so
    // its actions and timers run. Retained.
    Node* getNotificationNode() const { return m_notificationNode; }
    void setNotificationNode(Node* node);

    // Design size.
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    GLView* getOpenGLView() const { return m_view; }
    // Not owned; null restores the built-in view.
    void setOpenGLView(GLView* view);

    void setDisplayStats(bool show) { m_displayStats = show; }
    bool isDisplayStats() const { return m_displayStats; }
    void setProjection2D() { m_projection2D = true; }

    // Draws the running scene and the notification node into the renderer.
    void drawScene();
    // One frame with the given dt (seconds).
    void mainLoop(float dt);
    // One frame timed by the engine clock (desktop loop).
    void mainLoop();
    unsigned getTotalFrames() const { return m_totalFrames; }
    // Dt of the last frame (after the pause reset, before the time scale).
    float getDeltaTime() const { return m_deltaTime; }

    // Not owned; null draws nothing.
    void setRenderer(Renderer* renderer) { m_renderer = renderer; }
    Renderer* getRenderer() const { return m_renderer; }

    // Back key: every keypad-enabled running layer, oldest registration first.
    void dispatchBackKey();
    void dispatchMenuKey();

    // Back to the initial state: scenes and the notification node leave and
    // are released, timers, actions, touch and key handlers are dropped,
    // pause and end are cleared, the time scale is 1, the pool is drained.
    void reset();

private:
    Director();
    ~Director();
    void setNextScene();

    Scheduler* m_scheduler = nullptr;
    ActionManager* m_actionManager = nullptr;
    std::unique_ptr<TouchDispatcher> m_touchDispatcher;
    std::unique_ptr<KeypadDispatcher> m_keypadDispatcher;
    std::unique_ptr<GLView> m_defaultView;
    GLView* m_view = nullptr;
    Renderer* m_renderer = nullptr;
    Scene* m_runningScene = nullptr;
    Scene* m_nextScene = nullptr;
    Node* m_notificationNode = nullptr;
    double m_animationInterval = 1.0 / 60.0;
    float m_deltaTime = 0.0f;
    long long m_lastFrameMs = -1;
    unsigned m_totalFrames = 0;
    bool m_paused = false;
    bool m_animating = true;
    bool m_ended = false;
    bool m_nextDeltaTimeZero = false;
    bool m_displayStats = false;
    bool m_projection2D = false;
};

}  // namespace engine
