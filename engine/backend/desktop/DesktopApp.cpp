/*
 * Runs the engine in an SDL2 window with an OpenGL ES 2 context. init() creates the window,
 * context and renderer and gives the renderer to the shared Director; start() launches the
 * delegate; run() or runFrames() then alternate between draining SDL events and stepping the
 * Director's main loop. Input goes through handleEvent(), which turns positions into design
 * coordinates for the touch dispatcher. Both loops return 0 without a context, so init() has to
 * succeed first.
 */
#include "engine/backend/desktop/DesktopApp.h"

#include <SDL.h>

#include <cstdlib>

#include "engine/backend/desktop/GLRenderer.h"
#include "engine/backend/desktop/PngWriter.h"
#include "engine/base/Log.h"
#include "engine/scene/Application.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/scene/TouchDispatcher.h"

namespace engine {

namespace {
constexpr int kTouchId = 0;
}

DesktopApp::DesktopApp(const DesktopOptions& options) : m_options(options) {
    // Each side falls back on its own: 0 x 600 becomes 1280 x 600.
    if (m_options.width <= 0) m_options.width = 1280;
    if (m_options.height <= 0) m_options.height = 720;
    Director::getInstance()->reset();
}

DesktopApp::~DesktopApp() {
    if (m_textInputActive) stopTextInput();
    Director* d = Director::getInstance();
    // The renderer's destructor deletes GL objects, and GL deletes act on the current context, so
    // this window's context is made current first.
    if (m_context) SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context));
    // Scenes go before the renderer and the context they draw with.
    d->reset();
    // Only this app's own renderer is withdrawn; one that was set since stays in place.
    if (d->getRenderer() == m_renderer.get()) d->setRenderer(nullptr);
    Application::getInstance()->setDelegate(nullptr);
    // Released by hand: left to member destruction, it would make its GL calls after the context
    // is gone.
    m_renderer.reset();
    if (m_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    if (m_window) SDL_DestroyWindow(m_window);
    // The video subsystem and the GL library stay up for the rest of the
    // process (see init()).
}

bool DesktopApp::init() {
    if (m_context) return true;
    if (m_options.offscreen && !std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // Mouse clicks and touches stay apart; the first click on an unfocused window counts.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Shared by all instances in the process. It is set only after both the video subsystem and
    // the GL library are up, so a failed attempt is made again by the next init().
    static bool videoStarted = false;
    if (!videoStarted) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            m_error = std::string("no video: ") + SDL_GetError();
            return false;
        }
        // SDL reads these attributes when it creates the window and the context, so they are set
        // before either exists.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        // The renderer draws with the depth test off, so no depth buffer is asked for.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // Loaded once for the process, so the GL driver is not unloaded with
        // each window and loaded again for the next one.
        if (SDL_GL_LoadLibrary(nullptr) != 0) {
            m_error = std::string("no OpenGL ES library: ") + SDL_GetError();
            return false;
        }
        videoStarted = true;
    }

    // Clipping by masks draws through the stencil buffer.
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, m_options.stencil ? 8 : 0);
    // With high DPI allowed the drawable can have more pixels than the window has points;
    // updateFrameSize() therefore asks for both sizes.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (m_options.resizable && !m_options.offscreen) flags |= SDL_WINDOW_RESIZABLE;
    m_window = SDL_CreateWindow(m_options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                m_options.width, m_options.height, flags);
    if (!m_window) {
        m_error = std::string("no window: ") + SDL_GetError();
        return false;
    }
    SDL_GLContext context = SDL_GL_CreateContext(m_window);
    if (!context) {
        m_error = std::string("no OpenGL ES 2 context: ") + SDL_GetError();
        return false;
    }
    m_context = context;
    SDL_GL_MakeCurrent(m_window, context);
    int stencil = 0;
    // The stencil size set above is only a request. The context tells what it really got, and
    // fewer than 8 bits is logged but does not fail init().
    if (m_options.stencil && SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil) == 0 && stencil < 8) {
        logTag("Desktop", "the context has %d stencil bits; clipping may not work", stencil);
    }
    m_vsync = false;
    // SDL answers 0 when it accepts the interval. Otherwise the interval is set to 0 and run()
    // does the pacing alone.
    if (!m_options.offscreen && m_options.vsync) m_vsync = SDL_GL_SetSwapInterval(1) == 0;
    if (!m_vsync) SDL_GL_SetSwapInterval(0);

    // The constructor creates GL buffers and reads the stencil bits, so the context must already
    // be current.
    m_renderer.reset(new GLRenderer());
    Director* d = Director::getInstance();
    // Design space is 1280 x 720 whatever the window's size; updateFrameSize() then supplies the
    // real pixels to both the view and the new renderer.
    d->getOpenGLView()->setDesignResolutionSize(1280.0f, 720.0f, ResolutionPolicy::NO_BORDER);
    updateFrameSize();
    d->setRenderer(m_renderer.get());
    return true;
}

void DesktopApp::updateFrameSize() {
    if (!m_window) return;
    SDL_GetWindowSize(m_window, &m_windowWidth, &m_windowHeight);
    SDL_GL_GetDrawableSize(m_window, &m_frameWidth, &m_frameHeight);
    // The view and the renderer keep their last usable size while the drawable has no area.
    if (m_frameWidth <= 0 || m_frameHeight <= 0) return;  // minimised
    Director::getInstance()->getOpenGLView()->setFrameSize(static_cast<float>(m_frameWidth),
                                                           static_cast<float>(m_frameHeight));
    if (m_renderer) m_renderer->setFrameSize(m_frameWidth, m_frameHeight);
}

bool DesktopApp::start(ApplicationDelegate* delegate) {
    Application* app = Application::getInstance();
    app->setDelegate(delegate);
    return app->didFinishLaunching();
}

// SDL gives mouse positions in window points, the view expects frame pixels. With a 640 x 360
// window over a 1280 x 720 drawable both factors are 2, so (100, 50) becomes (200, 100) before
// frameToDesign(). A window size not known yet gives a factor of 1.
Vec2 DesktopApp::windowToDesign(int x, int y) const {
    float sx = m_windowWidth > 0 ? static_cast<float>(m_frameWidth) / static_cast<float>(m_windowWidth) : 1.0f;
    float sy = m_windowHeight > 0 ? static_cast<float>(m_frameHeight) / static_cast<float>(m_windowHeight) : 1.0f;
    return Director::getInstance()->getOpenGLView()->frameToDesign(
        Vec2(static_cast<float>(x) * sx, static_cast<float>(y) * sy));
}

void DesktopApp::enterBackground() {
    // Minimising can send both a minimised and a hidden event; the flag lets the application hear
    // of it once.
    if (m_background) return;
    m_background = true;
    Director::getInstance()->getTouchDispatcher()->cancelAllTouches();
    // With these cleared, a button or finger released later is ignored instead of ending a touch
    // that was already cancelled.
    m_mouseDown = false;
    m_fingers.clear();
    Application::getInstance()->didEnterBackground();
}

void DesktopApp::enterForeground() {
    if (!m_background) return;
    m_background = false;
    Application::getInstance()->willEnterForeground();
}

void DesktopApp::handleEvent(const SDL_Event& event) {
    Director* d = Director::getInstance();
    TouchDispatcher* touches = d->getTouchDispatcher();
    switch (event.type) {
        case SDL_QUIT:
            m_quit = true;
            d->end();
            break;
        case SDL_WINDOWEVENT:
            // Events of other windows are skipped. Without a window of its own the app takes every
            // window event.
            if (m_window && event.window.windowID != SDL_GetWindowID(m_window)) break;
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    m_quit = true;
                    d->end();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    enterBackground();
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    enterForeground();
                    // The size may have changed while the window was away, so it is read again
                    // even when the app was not in the background.
                    updateFrameSize();
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    updateFrameSize();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // The release may go to another window once focus is lost, so touches still
                    // down are cancelled here rather than left hanging.
                    if (m_mouseDown || !m_fingers.empty()) {
                        m_mouseDown = false;
                        m_fingers.clear();
                        touches->cancelAllTouches();
                    }
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // SDL_TOUCH_MOUSEID marks mouse events SDL makes from touches; the finger events
            // already carry those.
            if (event.button.button != SDL_BUTTON_LEFT || event.button.which == SDL_TOUCH_MOUSEID) break;
            if (m_background) break;
            // A second press without a release in between means the release was lost. The old
            // touch is cancelled first, so touch 0 never begins twice in a row.
            if (m_mouseDown) touches->touchCancelled(kTouchId, windowToDesign(event.button.x, event.button.y));
            m_mouseDown = true;
            touches->touchBegan(kTouchId, windowToDesign(event.button.x, event.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (!m_mouseDown || event.motion.which == SDL_TOUCH_MOUSEID) break;
            touches->touchMoved(kTouchId, windowToDesign(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT || !m_mouseDown || event.button.which == SDL_TOUCH_MOUSEID) break;
            m_mouseDown = false;
            touches->touchEnded(kTouchId, windowToDesign(event.button.x, event.button.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Moves and releases need no such check: enterBackground() emptied the map, so they
            // find no finger and stop below.
            if (m_background && event.type == SDL_FINGERDOWN) break;
            // Fingers are touches 1, 2, ... (the mouse is touch 0).
            auto found = m_fingers.find(static_cast<long long>(event.tfinger.fingerId));
            if (event.type == SDL_FINGERDOWN) {
                if (found != m_fingers.end()) break;
                // Finds the lowest free id. The map is ordered by SDL's finger id, not by touch
                // id, so the scan starts over after each hit: with 1 and 3 in use, 1 is taken,
                // then 2 matches nothing and is chosen.
                int id = 1;
                for (bool taken = true; taken;) {
                    taken = false;
                    for (const auto& f : m_fingers) {
                        if (f.second == id) {
                            taken = true;
                            ++id;
                            break;
                        }
                    }
                }
                found = m_fingers.emplace(static_cast<long long>(event.tfinger.fingerId), id).first;
            } else if (found == m_fingers.end()) {
                break;
            }
            // SDL gives finger positions as fractions of the window, so 0.5 across a window 1280
            // wide is point 640.
            Vec2 point = windowToDesign(static_cast<int>(event.tfinger.x * static_cast<float>(m_windowWidth)),
                                        static_cast<int>(event.tfinger.y * static_cast<float>(m_windowHeight)));
            if (event.type == SDL_FINGERDOWN) {
                touches->touchBegan(found->second, point);
            } else if (event.type == SDL_FINGERMOTION) {
                touches->touchMoved(found->second, point);
            } else {
                touches->touchEnded(found->second, point);
                m_fingers.erase(found);
            }
            break;
        }
        case SDL_KEYDOWN:
            // The handler comes before the repeat check, so a held key reaches it again and again,
            // while holding Escape goes back only once.
            if (m_keyHandler && m_keyHandler(static_cast<int>(event.key.keysym.sym))) break;
            if (event.key.repeat) break;
            if (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK) d->dispatchBackKey();
            break;
        case SDL_TEXTINPUT:
            if (m_textInputActive && m_textInput) m_textInput(event.text.text);
            break;
        case SDL_TEXTEDITING:
            if (m_textInputActive && m_textEditing) m_textEditing(event.edit.text, event.edit.start);
            break;
        default:
            break;
    }
}

bool DesktopApp::pollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event);
    // Checked after the whole queue is drained, so events queued behind a quit are still handled.
    // The director can also be ended without any window event.
    return !m_quit && !Director::getInstance()->isEnded();
}

void DesktopApp::swap() {
    if (m_window) SDL_GL_SwapWindow(m_window);
}

int DesktopApp::run() {
    if (!m_context) return 0;
    Director* d = Director::getInstance();
    int frames = 0;
    while (pollEvents()) {
        if (!d->isAnimating()) {
            // In the background or stopped: wait for the window to come back.
            d->mainLoop();
            // Given no event to fill, SDL leaves the one that ended the wait in the queue for the
            // next pollEvents(). The 100 ms limit keeps the main loop turning over slowly
            // meanwhile.
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }
        Uint64 start = SDL_GetPerformanceCounter();
        unsigned before = d->getTotalFrames();
        d->mainLoop();
        // The main loop may return without drawing. Swapping then would show a back buffer nobody
        // filled, so the frame counter decides.
        if (d->getTotalFrames() != before) {
            swap();
            ++frames;
            if (m_frameHandler) m_frameHandler();
        }
        // Pacing also when the swap did not wait (some drivers accept a swap
        // interval without keeping it); a waiting swap leaves nothing to sleep.
        {
            double interval = d->getAnimationInterval() > 0 ? d->getAnimationInterval() : 1.0 / 60.0;
            double spent = static_cast<double>(SDL_GetPerformanceCounter() - start) /
                           static_cast<double>(SDL_GetPerformanceFrequency());
            // With an interval of 16.7 ms and 5 ms spent, the remaining 11.7 is cut to a sleep of
            // 11 ms. A remainder of 1 ms or less is not slept at all.
            if (spent + 0.001 < interval) SDL_Delay(static_cast<Uint32>((interval - spent) * 1000.0));
        }
    }
    return frames;
}

// The fixed dt takes the place of the clock and nothing is paced, so frames run as fast as they
// are drawn. Rounds that draw nothing still count towards `frames`, so the result can be smaller.
int DesktopApp::runFrames(int frames, float dt) {
    if (!m_context) return 0;
    Director* d = Director::getInstance();
    int drawn = 0;
    for (int i = 0; i < frames; ++i) {
        if (!pollEvents()) break;
        unsigned before = d->getTotalFrames();
        d->mainLoop(dt);
        if (d->getTotalFrames() != before) {
            ++drawn;
            // The picture is read before the swap leaves the back buffer undefined.
            swap();
            if (m_frameHandler) m_frameHandler();
        }
    }
    return drawn;
}

void DesktopApp::captureNextFrame() {
    if (m_renderer) m_renderer->captureNextFrame();
}

// A capture is taken at the end of the renderer's frame, before the swap, so it stays valid
// afterwards. The fallback reads the buffer as it stands, which after a swap is undefined.
std::vector<unsigned char> DesktopApp::lastFramePixels() {
    if (!m_renderer) return {};
    if (m_renderer->hasCapture()) return m_renderer->capturedPixels();
    return m_renderer->readPixels();
}

bool DesktopApp::saveScreenshot(const std::string& path) {
    if (!m_renderer) return false;
    // The size must come from the same source as the pixels: a capture keeps its own size when the
    // window is resized after it.
    int w = m_renderer->hasCapture() ? m_renderer->capturedWidth() : m_renderer->getFrameWidth();
    int h = m_renderer->hasCapture() ? m_renderer->capturedHeight() : m_renderer->getFrameHeight();
    std::vector<unsigned char> pixels = lastFramePixels();
    // Alpha is the fourth byte of each pixel. Blending can leave it below 255, which would make
    // parts of the PNG see-through.
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    return writePngFile(path, pixels, w, h);
}

void DesktopApp::startTextInput() {
    m_textInputActive = true;
    SDL_StartTextInput();
}

void DesktopApp::stopTextInput() {
    m_textInputActive = false;
    SDL_StopTextInput();
}

}  // namespace engine
