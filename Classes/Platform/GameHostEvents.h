// The game's listener for what the platform reports back: purchase results
// go to the store bridge, the game-service player id to the settings store,
// the end of a video resumes the music and the director.
#pragma once

#include <string>

#include "engine/host/Host.h"

class GameHostEvents : public engine::host::HostEvents {
public:
    // The shared listener, installed as the host's events listener.
    static GameHostEvents* install();

    void purchaseSucceeded(const std::string& purchaseData) override;
    void purchaseFailed(const std::string& message) override;
    void signInSucceeded(const std::string& playerId) override;
    void signInFailed() override;
    void movieFinished() override;
};
