// Desktop application: an SDL2 window (or an offscreen surface) with an
// OpenGL ES 2 context on Mesa, the GL renderer, and the platform events
// turned into engine input:
//   - the left mouse button is touch 0, fingers on a touch screen are
//     touches 1, 2, ..., all in design coordinates;
//   - Escape (and the Android back key) is the back key;
//   - minimising the window sends the application to the background,
//     restoring it brings it back; closing the window ends the director;
//   - SDL text input reaches the text handlers while text input is on.
// Owns the director for its lifetime, as the headless app does: the director
// is reset when the app is created and when it is destroyed.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"

union SDL_Event;
struct SDL_Window;

namespace engine {

class ApplicationDelegate;
class GLRenderer;

struct DesktopOptions {
    int width = 1280;
    int height = 720;
    std::string title = "robolane";
    // No window: SDL's offscreen video driver (a GL ES context on Mesa without
    // a display), unless SDL_VIDEODRIVER names another driver.
    bool offscreen = false;
    bool resizable = true;
    // Wait for the display's refresh between frames (windows only).
    bool vsync = true;
    // A stencil buffer for clipping by masks (Renderer::beginStencilMask).
    // Without one, masks do not clip; a software rasterizer draws every
    // frame faster without one.
    bool stencil = true;
};

class DesktopApp {
public:
    explicit DesktopApp(const DesktopOptions& options = DesktopOptions());
    ~DesktopApp();
    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;

    // Opens the window and the GL context; false (with lastError()) when
    // that is not possible here.
    bool init();
    bool isInitialised() const { return m_context != nullptr; }
    const std::string& lastError() const { return m_error; }

    // Sets the delegate on the application and calls applicationDidFinishLaunching.
    bool start(ApplicationDelegate* delegate);

    // The interactive loop, frames timed by the engine clock, until the
    // director ends or the window closes. Answers the number of frames drawn.
    int run();
    // `frames` frames of a fixed dt, events handled between them (the same
    // scene gives the same pictures). Stops early when the director ends.
    int runFrames(int frames, float dt = 1.0f / 60.0f);
    // Handles the pending platform events; false once the program should stop.
    bool pollEvents();
    // One platform event (the loop's own handler; tests feed events here).
    void handleEvent(const SDL_Event& event);
    bool isQuitRequested() const { return m_quit; }

    // Keeps the pixels of the next frame drawn (see lastFrame...()).
    void captureNextFrame();
    // Pixels of the captured frame (RGBA8, top row first), or of the frame
    // buffer as it is now when nothing was captured.
    std::vector<unsigned char> lastFramePixels();
    int frameWidth() const { return m_frameWidth; }
    int frameHeight() const { return m_frameHeight; }
    // Writes the captured (or current) frame as an opaque PNG.
    bool saveScreenshot(const std::string& path);

    // Text input for edit boxes: committed text (UTF-8) and the text being
    // composed by an input method (with the cursor position).
    void setTextInputHandler(std::function<void(const std::string&)> handler) { m_textInput = std::move(handler); }
    void setTextEditingHandler(std::function<void(const std::string&, int cursor)> handler) {
        m_textEditing = std::move(handler);
    }
    void startTextInput();
    void stopTextInput();
    bool isTextInputActive() const { return m_textInputActive; }
    // Key presses (SDL key codes, repeats included) before the app's own
    // handling; a handler answering true keeps the key for itself.
    void setKeyHandler(std::function<bool(int key)> handler) { m_keyHandler = std::move(handler); }
    // Called after every frame drawn by run() and runFrames().
    void setFrameHandler(std::function<void()> handler) { m_frameHandler = std::move(handler); }

    GLRenderer* renderer() const { return m_renderer.get(); }
    SDL_Window* window() const { return m_window; }
    bool isInBackground() const { return m_background; }

    // Window point (pixels from the top-left of the window) to design space.
    Vec2 windowToDesign(int x, int y) const;

private:
    void updateFrameSize();
    void enterBackground();
    void enterForeground();
    void swap();

    DesktopOptions m_options;
    std::string m_error;
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    std::unique_ptr<GLRenderer> m_renderer;
    bool m_vsync = false;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    int m_windowWidth = 0;
    int m_windowHeight = 0;
    bool m_quit = false;
    bool m_background = false;
    bool m_mouseDown = false;
    std::map<long long, int> m_fingers;  // SDL finger id -> touch id
    bool m_textInputActive = false;
    std::function<void(const std::string&)> m_textInput;
    std::function<void(const std::string&, int)> m_textEditing;
    std::function<bool(int)> m_keyHandler;
    std::function<void()> m_frameHandler;
};

}  // namespace engine
