// The application object the engine drives: the launch sequence, and what
// happens when the application goes to the background and comes back.
#pragma once

#include "engine/scene/Application.h"

class GameApplication : public engine::ApplicationDelegate {
public:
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
