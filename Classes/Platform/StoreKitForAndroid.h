// Store bridge: product list, purchases and their results, link opening,
// and the game-service leaderboard calls, on top of the engine host.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace zv {

class JniCallbackArg;

class StoreKitForAndroid : public engine::Ref {
public:
    // The one instance, created on first use and never destroyed.
    static StoreKitForAndroid* sharedStoreKitForAndroid();

    // Handler targets are held weakly: a result that arrives after the
    // screen that registered them is gone is dropped.
    virtual engine::Ref* getSucceededTarget();
    virtual void setSucceededTarget(engine::Ref* target);
    virtual engine::SEL_CallFuncO getSucceededSelector();
    virtual void setSucceededSelector(engine::SEL_CallFuncO selector);
    virtual engine::Ref* getFailedTarget();
    virtual void setFailedTarget(engine::Ref* target);
    virtual engine::SEL_CallFuncO getFailedSelector();
    virtual void setFailedSelector(engine::SEL_CallFuncO selector);
    // Clears all four fields.
    virtual bool init();

    // Hands the product ids, in order, and the logged-in player's user id.
    void setProductData(const std::string* productIds, int count);
    void setProductData(const std::vector<std::string>& productIds);
    void setProductData(const std::vector<std::string>& productIds, const std::string& playerId);
    // Where the logged-in player's user id comes from; without an installed
    // source (or after installing none) it is the device player's user id.
    static void setPlayerIdProvider(std::function<std::string()> provider);

    void purchaseItem(const std::string& productId);

    void setCallbackPurchaseSucceeded(engine::Ref* target, engine::SEL_CallFuncO selector);
    void setCallbackPurchaseFailed(engine::Ref* target, engine::SEL_CallFuncO selector);

    // Call the handler with a new autoreleased engine string holding the
    // text of arg; nothing happens when no (living) target is set.
    void purchaseItemCallbackSucceeded(JniCallbackArg* arg);
    void purchaseItemCallbackFailed(JniCallbackArg* arg);

    // True when the platform opened the link.
    static bool openUrl(const std::string& url);

private:
    StoreKitForAndroid() = default;

    engine::WeakRef<engine::Ref> m_succeededTarget;
    engine::SEL_CallFuncO m_succeededSelector = nullptr;
    engine::WeakRef<engine::Ref> m_failedTarget;
    engine::SEL_CallFuncO m_failedSelector = nullptr;
};

}  // namespace zv

// Game-service leaderboard.
void openGooglePlayServicesLeaderBoard();
void postGooglePlayServicesLeaderBoard(int score);
