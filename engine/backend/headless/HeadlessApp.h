// Headless application: frames stepped by hand, input injected in design
// coordinates, drawing recorded. Owns the director for its lifetime: the
// director is reset when the app is created and when it is destroyed.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/render/RecordingRenderer.h"

namespace engine {

class ApplicationDelegate;
class Director;
class ManualClock;
class Node;
class Scene;

class HeadlessApp {
public:
    HeadlessApp();
    ~HeadlessApp();
    HeadlessApp(const HeadlessApp&) = delete;
    HeadlessApp& operator=(const HeadlessApp&) = delete;

    static constexpr float kFrameWidth = 1280.0f;
    static constexpr float kFrameHeight = 720.0f;

    // Sets the delegate on the application and calls applicationDidFinishLaunching.
    bool start(ApplicationDelegate* delegate);

    void stepFrame(float dt = 1.0f / 60.0f);
    void runFrames(int frames, float dt = 1.0f / 60.0f);
    // Frames of dt until `seconds` have passed (at least one frame).
    void runFor(float seconds, float dt = 1.0f / 60.0f);
    // Advanced by each frame's dt when set (not owned).
    void setClock(ManualClock* clock) { m_clock = clock; }

    // Input (design coordinates).
    void touchBegan(int id, const Vec2& point);
    void touchMoved(int id, const Vec2& point);
    void touchEnded(int id, const Vec2& point);
    void touchCancelled(int id, const Vec2& point);
    // Begin and end at the same point (touch id 0), without a frame between.
    void tap(const Vec2& point);
    void backKey();
    void enterBackground();
    void enterForeground();

    Director* director() const;
    Scene* runningScene() const;
    RecordingRenderer& renderer() { return m_renderer; }

    // Look-ups from the running scene.
    Node* findByTagPath(std::initializer_list<int> tags) const;
    Node* findByClass(const std::string& className) const;
    std::vector<Node*> findAllByClass(const std::string& className) const;
    // describe() of the running scene (empty without one).
    std::string describe() const;

private:
    RecordingRenderer m_renderer;
    ManualClock* m_clock = nullptr;
};

}  // namespace engine
