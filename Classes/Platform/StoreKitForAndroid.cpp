/*
 * Connects the game's shop to the engine host. Requests go straight to the current host, while
 * results come back through one registered handler for success and one for failure. A handler is a
 * weak target plus a selector, and stays registered after a result until it is replaced or
 * cleared. The player id sent with the product list comes from a replaceable source guarded by a
 * mutex.
 */
#include "Platform/StoreKitForAndroid.h"

#include <mutex>

#include "Data/Player.h"
#include "Platform/JniCallbackArg.h"
#include "engine/base/Log.h"
#include "engine/base/Values.h"
#include "engine/host/Host.h"

using engine::host::Host;

namespace zv {

namespace {

// Guards the provider only; the handler fields of the store are not covered by it.
std::mutex g_providerMutex;
std::function<std::string()>& playerIdProvider() {
    static std::function<std::string()> provider;
    return provider;
}

std::string currentPlayerId() {
    // The source is copied under the lock and called after it is released. A source that is slow,
    // or that itself calls setPlayerIdProvider(), therefore cannot block on this mutex.
    std::function<std::string()> provider;
    {
        std::lock_guard<std::mutex> lock(g_providerMutex);
        provider = playerIdProvider();
    }
    // Without an installed source: the logged-in player of this device.
    return provider ? provider() : Player::sharedInstance()->getUserId();
}

// Both a living target and a selector are needed, otherwise the result is dropped. A null arg
// still reaches the handler, as an empty string.
void deliver(const engine::WeakRef<engine::Ref>& target, engine::SEL_CallFuncO selector, JniCallbackArg* arg) {
    engine::Ref* object = target.get();
    if (!object || !selector) return;
    engine::String* text = engine::String::create(arg ? arg->getText() : std::string());
    engine::RetainScope alive(object);  // the handler may close its own screen
    (object->*selector)(text);
}

}  // namespace

StoreKitForAndroid* StoreKitForAndroid::sharedStoreKitForAndroid() {
    // The initialiser runs once, even if several threads ask first at the same time. The reference
    // from new is never released, which keeps the instance for the whole process.
    static StoreKitForAndroid* instance = [] {
        auto* store = new StoreKitForAndroid();
        store->init();
        return store;
    }();
    return instance;
}

engine::Ref* StoreKitForAndroid::getSucceededTarget() { return m_succeededTarget.get(); }
void StoreKitForAndroid::setSucceededTarget(engine::Ref* target) { m_succeededTarget.reset(target); }
engine::SEL_CallFuncO StoreKitForAndroid::getSucceededSelector() { return m_succeededSelector; }
void StoreKitForAndroid::setSucceededSelector(engine::SEL_CallFuncO selector) { m_succeededSelector = selector; }
engine::Ref* StoreKitForAndroid::getFailedTarget() { return m_failedTarget.get(); }
void StoreKitForAndroid::setFailedTarget(engine::Ref* target) { m_failedTarget.reset(target); }
engine::SEL_CallFuncO StoreKitForAndroid::getFailedSelector() { return m_failedSelector; }
void StoreKitForAndroid::setFailedSelector(engine::SEL_CallFuncO selector) { m_failedSelector = selector; }

bool StoreKitForAndroid::init() {
    m_succeededTarget.reset();
    m_succeededSelector = nullptr;
    m_failedTarget.reset();
    m_failedSelector = nullptr;
    return true;
}

// A null array or a count of 0 or less becomes an empty list, which is still handed to the host.
void StoreKitForAndroid::setProductData(const std::string* productIds, int count) {
    std::vector<std::string> ids;
    if (productIds && count > 0) ids.assign(productIds, productIds + count);
    setProductData(ids);
}

// The player id is looked up anew on each call, so a change of player shows from the next product
// request on.
void StoreKitForAndroid::setProductData(const std::vector<std::string>& productIds) {
    setProductData(productIds, currentPlayerId());
}

void StoreKitForAndroid::setProductData(const std::vector<std::string>& productIds, const std::string& playerId) {
    Host::current()->setProductData(productIds, playerId);
}

// An empty function is allowed and brings back the device player's id.
void StoreKitForAndroid::setPlayerIdProvider(std::function<std::string()> provider) {
    std::lock_guard<std::mutex> lock(g_providerMutex);
    playerIdProvider() = std::move(provider);
}

void StoreKitForAndroid::purchaseItem(const std::string& productId) {
    engine::log("StoreKitForAndroid::purchaseItem called: %s", productId.c_str());
    Host::current()->purchaseItem(productId);
}

// Target and selector form a pair and are replaced together. There is one slot for success, so the
// latest registration wins over an earlier screen's.
void StoreKitForAndroid::setCallbackPurchaseSucceeded(engine::Ref* target, engine::SEL_CallFuncO selector) {
    setSucceededTarget(target);
    setSucceededSelector(selector);
}

void StoreKitForAndroid::setCallbackPurchaseFailed(engine::Ref* target, engine::SEL_CallFuncO selector) {
    setFailedTarget(target);
    setFailedSelector(selector);
}

// Must be called with an arg that lives until this returns; the handler gets a string of its own,
// not arg.
void StoreKitForAndroid::purchaseItemCallbackSucceeded(JniCallbackArg* arg) {
    deliver(m_succeededTarget, m_succeededSelector, arg);
}

void StoreKitForAndroid::purchaseItemCallbackFailed(JniCallbackArg* arg) {
    deliver(m_failedTarget, m_failedSelector, arg);
}

bool StoreKitForAndroid::openUrl(const std::string& url) { return Host::current()->openUrl(url); }

}  // namespace zv

// The leaderboard calls go directly to the host and need neither the store instance nor its
// handlers.
void openGooglePlayServicesLeaderBoard() { Host::current()->openLeaderBoard(); }

void postGooglePlayServicesLeaderBoard(int score) { Host::current()->postLeaderBoard(score); }
