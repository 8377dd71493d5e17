// The owner of coin purchases, for the whole run: it is the store bridge's
// target (so a store answer never reaches a closed coin shop), keeps every
// paid receipt in the receipt queue before it is posted, posts it to the game
// server (waiting while another request is outstanding, never dropping it)
// and takes it out of the queue only when the server has accepted it. A
// receipt the server did not accept stays queued and is posted again by the
// title at the next start.
//
// The coin shop only observes it: a listener (held weakly) hears when a
// payment was credited or failed.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Values.h"
#include "engine/network/HttpClient.h"

class PurchaseService : public engine::Ref {
public:
    static constexpr const char* kPaymentTag = "payment";
    static constexpr const char* kLocale = "JPY";

    static PurchaseService* sharedInstance();

    // Starts the store purchase of the product; `price` (yen) goes with its queued receipt.
    void purchase(const std::string& productId, int price);
    // The store bridge's answers (also callable directly).
    void purchaseSucceeded(engine::Ref* receipt);
    void purchaseFailed(engine::Ref* message);

    // Listener: `credited` after an accepted payment, `failed` after a refused or lost one (the
    // receipt stays queued); both optional, the target is held weakly.
    void setListener(engine::Ref* target, engine::SEL_CallFunc credited, engine::SEL_CallFunc failed);
    void clearListener(engine::Ref* target);

    // ---- the receipt queue (the file the title posts from) ----
    static std::string queuePath();
    // Queued entries "receipt,price,locale", oldest first.
    static std::vector<std::string> queuedReceipts();
    static bool enqueue(const std::string& entry);
    static bool removeQueued(const std::string& entry);
    static std::string entryFor(const std::string& receipt, int price);

    bool isPosting() const { return !m_posting.empty(); }
    const std::string& getLastError() const { return m_lastError; }
    // Forgets the state of this run (tests); the queue file stays.
    void resetForTests();

private:
    PurchaseService() = default;
    void postNext(float dt);
    void post(const std::string& entry);
    void onPayment(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void notify(bool credited);

    int m_price = 0;
    std::vector<std::string> m_waiting;  // entries to post this run, oldest first
    std::string m_posting;               // the entry whose answer is awaited
    std::string m_lastError;
    engine::WeakRef<engine::Ref> m_listener;
    engine::SEL_CallFunc m_credited = nullptr;
    engine::SEL_CallFunc m_failed = nullptr;
    bool m_scheduled = false;
};
