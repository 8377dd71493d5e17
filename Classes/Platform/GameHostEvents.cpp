/*
 * Passes platform reports on to the parts of the game that wait for them. Purchase results are
 * wrapped in a counted argument for the store bridge, a player id is written to the settings at
 * once, and the end of a video resumes what was paused.
 */
#include "Platform/GameHostEvents.h"

#include "Platform/Constants.h"
#include "Platform/JniCallbackArg.h"
#include "Platform/StoreKitForAndroid.h"
#include "engine/audio/AudioEngine.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"

// The host is given a plain pointer, so the listener is a static object; repeated calls install
// the same one.
GameHostEvents* GameHostEvents::install() {
    static GameHostEvents listener;
    engine::host::Host::setEvents(&listener);
    return &listener;
}

void GameHostEvents::purchaseSucceeded(const std::string& purchaseData) {
    // Starts with one reference, given up after the call. That is early enough, as the store
    // bridge copies the text into a new string before calling the handler.
    auto* arg = new zv::JniCallbackArg(purchaseData);
    zv::StoreKitForAndroid::sharedStoreKitForAndroid()->purchaseItemCallbackSucceeded(arg);
    arg->release();
}

void GameHostEvents::purchaseFailed(const std::string& message) {
    auto* arg = new zv::JniCallbackArg(message);
    zv::StoreKitForAndroid::sharedStoreKitForAndroid()->purchaseItemCallbackFailed(arg);
    arg->release();
}

void GameHostEvents::signInSucceeded(const std::string& playerId) {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    settings->setStringForKey(Constants::GAME_CENTER_ID_KEY, playerId);
    settings->flush();
}

// Nothing is stored, so while the id is still empty the next launch asks for sign-in again.
void GameHostEvents::signInFailed() {}

void GameHostEvents::movieFinished() {
    engine::AudioEngine::getInstance()->resumeBackgroundMusic();
    engine::Director* director = engine::Director::getInstance();
    if (director->isPaused()) director->resume();
}
