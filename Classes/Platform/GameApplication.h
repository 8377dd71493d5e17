// The application object the engine drives: the launch sequence, and what
// happens when the application goes to the background and comes back.
#pragma once

#include <functional>

#include "engine/scene/Application.h"

namespace engine {
class Scene;
}

class GameApplication : public engine::ApplicationDelegate {
public:
    // What the launch hands to the layers above this one: the kit's layout
    // sizes and sounds, and the first screen. The kit links its own at
    // start-up (misc::linkLowerLayers, called by the program's screen
    // registration); a step left empty is skipped.
    struct Presentation {
        // The display and screen sizes of the device profile, and the
        // non-retina-tablet flag (set only when true).
        std::function<void(int displayWidth, int displayHeight, int screenWidth, int screenHeight,
                           bool notRetinaIpad)>
            setLayout;
        std::function<void()> loadSounds;  // the common effects preloaded
        std::function<void(bool music, bool effects)> setSoundSwitches;
        std::function<bool()> musicOn;  // music not switched off for this run
        std::function<engine::Scene*()> firstScene;
    };
    static void setPresentation(Presentation presentation);

    GameApplication();
    ~GameApplication() override;

    // Device profile, search paths, session id, frame rate, volumes, master
    // data, the "Db" folder, sign-in, and the title scene. Answers true.
    bool applicationDidFinishLaunching() override;
    // Stops the animation and shuts the audio engine down.
    void applicationDidEnterBackground() override;
    // Restarts the animation, replays the last music and reapplies the volumes.
    void applicationWillEnterForeground() override;

protected:
    // The game-service sign-in hook, called at launch while no player id is
    // stored (it does nothing on Android: the Java side signs in by itself).
    virtual void loginGameCenter();
};
