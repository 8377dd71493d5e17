/*
 * Hands application life-cycle events to the delegate and remembers whether the application is in
 * the background.
 */
#include "engine/scene/Application.h"

#include "engine/scene/Director.h"

namespace engine {

Application* Application::getInstance() {
    static Application* instance = new Application();
    return instance;
}

void Application::setAnimationInterval(double interval) { Director::getInstance()->setAnimationInterval(interval); }

bool Application::didFinishLaunching() {
    m_inBackground = false;
    return m_delegate ? m_delegate->applicationDidFinishLaunching() : false;
}

void Application::didEnterBackground() {
    // Set before the delegate runs, so isInBackground() called from inside the callback already
    // answers the new state.
    m_inBackground = true;
    if (m_delegate) m_delegate->applicationDidEnterBackground();
}

void Application::willEnterForeground() {
    m_inBackground = false;
    if (m_delegate) m_delegate->applicationWillEnterForeground();
}

}  // namespace engine
