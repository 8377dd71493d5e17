// Application object: keeps the application delegate and answers platform facts.
#pragma once

#include <string>

namespace engine {

enum class Platform { Unknown, Windows, Linux, MacOS, Android, IPhone, IPad };

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
};

class Application {
public:
    static Application* getInstance();

    void setDelegate(ApplicationDelegate* delegate) { m_delegate = delegate; }
    ApplicationDelegate* getDelegate() const { return m_delegate; }

    // The headless and desktop back ends present themselves as Android.
    Platform getTargetPlatform() const { return m_platform; }
    void setTargetPlatform(Platform platform) { m_platform = platform; }
    // Two-letter language code of the device ("ja").
    const std::string& getCurrentLanguageCode() const { return m_language; }
    void setCurrentLanguageCode(const std::string& code) { m_language = code; }

    // Forwards to the director.
    void setAnimationInterval(double interval);

    // Calls the delegate (no-ops without one). Answers the launch result.
    bool didFinishLaunching();
    void didEnterBackground();
    void willEnterForeground();
    bool isInBackground() const { return m_inBackground; }

private:
    ApplicationDelegate* m_delegate = nullptr;
    Platform m_platform = Platform::Android;
    std::string m_language = "ja";
    bool m_inBackground = false;
};

}  // namespace engine
