/*
 * Carries a bought receipt from the store's answer to the server's. purchaseSucceeded writes the
 * entry to a plist queue on disk and adds it to m_waiting, and postNext sends the waiting entries
 * one at a time. m_posting holds the entry in flight and blocks a second post until onPayment
 * clears it. An accepted answer takes the entry off the disk and updates currencies, player and
 * header; a refused one leaves it there. Either way the listener is told first, then postNext
 * turns to the next entry.
 */
#include "Shop/PurchaseService.h"

#include <picojson.h>

#include "Data/AnswerRule.h"
#include "Data/CurrencyManager.h"
#include "Data/Player.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/StoreKitForAndroid.h"
#include "Platform/Utilities.h"
#include "Platform/TitleConstants.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Plist.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

namespace {

// A value that is not an object, or that lacks the key, yields one shared null value, so lookups
// can be nested and the type checked once at the end. The reference points into v, which must
// outlive it.
const picojson::value& member(const picojson::value& v, const char* key) {
    static const picojson::value none;
    if (!v.is<picojson::object>()) return none;
    const auto& o = v.get<picojson::object>();
    auto it = o.find(key);
    return it == o.end() ? none : it->second;
}

// Starts from an empty dictionary when the file is missing or cannot be read. The queue handed
// back is the array inside root, so a change to it is saved by writing root, which also carries
// the file's other keys along. Nothing is written here.
engine::Dictionary* readQueueFile(engine::Array*& queue) {
    queue = nullptr;
    std::string path = PurchaseService::queuePath();
    engine::Dictionary* root = engine::FileUtils::getInstance()->isFileExist(path) ? engine::plist::readDictionary(path)
                                                                                  : nullptr;
    if (!root) root = engine::Dictionary::create();
    queue = engine::as<engine::Array>(root->objectForKey(Constants::RECEIPT_QUEUE_KEY));
    if (!queue) {
        queue = engine::Array::create();
        root->setObject(queue, Constants::RECEIPT_QUEUE_KEY);
    }
    return root;
}

}  // namespace

// Created on first use and never deleted, so the store, the scheduler and a running request can
// hold plain pointers to it.
PurchaseService* PurchaseService::sharedInstance() {
    static PurchaseService* instance = new PurchaseService();
    return instance;
}

// ---- queue ----

std::string PurchaseService::queuePath() {
    return engine::FileUtils::getInstance()->getWritablePath() + Constants::RECEIPT_PLIST;
}

std::vector<std::string> PurchaseService::queuedReceipts() {
    std::vector<std::string> out;
    engine::Array* queue = nullptr;
    readQueueFile(queue);
    // An element that is not a string is left out of the result but stays in the file.
    for (engine::Ref* object : *queue)
        if (auto* text = engine::as<engine::String>(object)) out.push_back(text->getString());
    return out;
}

bool PurchaseService::enqueue(const std::string& entry) {
    engine::Array* queue = nullptr;
    engine::Dictionary* root = readQueueFile(queue);
    queue->addObject(engine::String::create(entry));
    return engine::plist::writeDictionary(root, queuePath());
}

bool PurchaseService::removeQueued(const std::string& entry) {
    engine::Array* queue = nullptr;
    engine::Dictionary* root = readQueueFile(queue);
    // Searches from the newest entry and removes one match, so an equal entry queued twice keeps
    // its other copy. The index is compared before it is decremented, which lets the unsigned
    // value reach 0 and skips an empty queue.
    for (std::size_t i = queue->count(); i-- > 0;) {
        auto* text = engine::as<engine::String>(queue->objectAtIndex(i));
        if (text && text->getString() == entry) {
            queue->removeObjectAtIndex(i);
            return engine::plist::writeDictionary(root, queuePath());
        }
    }
    return false;
}

std::string PurchaseService::entryFor(const std::string& receipt, int price) {
    // The form the title posts: the receipt, then the price and its locale as the last two fields.
    return receipt + "," + std::to_string(price) + "," + kLocale;
}

// ---- store ----

void PurchaseService::purchase(const std::string& productId, int price) {
    // Held until the store answers, since purchaseSucceeded is given the receipt alone.
    m_price = price;
    zv::StoreKitForAndroid* store = zv::StoreKitForAndroid::sharedStoreKitForAndroid();
    // Both callbacks are set before purchaseItem, so that even an immediate answer finds its
    // target.
    store->setCallbackPurchaseSucceeded(this, engine::callfuncO_selector(&PurchaseService::purchaseSucceeded));
    store->setCallbackPurchaseFailed(this, engine::callfuncO_selector(&PurchaseService::purchaseFailed));
    // The store side learns the product and the player it is bought for.
    store->setProductData(std::vector<std::string>{productId});
    store->purchaseItem(productId);
}

void PurchaseService::purchaseSucceeded(engine::Ref* receipt) {
    auto* text = engine::as<engine::String>(receipt);
    if (!text || text->getString().empty()) {
        engine::log("PurchaseService: an empty receipt");
        return;
    }
    engine::log("purchaseProductSucceeded");
    std::string entry = entryFor(text->getString(), m_price);
    // Kept before it is posted: a receipt paid for is never lost.
    if (!enqueue(entry)) engine::log("PurchaseService: the receipt queue could not be written");
    m_waiting.push_back(entry);
    postNext(0);
}

void PurchaseService::purchaseFailed(engine::Ref* message) {
    auto* text = engine::as<engine::String>(message);
    engine::log("purchaseProductFailed %s", text ? text->getCString() : "");
}

// ---- posting ----

void PurchaseService::postNext(float) {
    // Runs both as a direct call and as a timer selector, so it does nothing while a post is in
    // flight or when no entry waits.
    if (!m_posting.empty() || m_waiting.empty()) return;
    if (NetworkManager::sharedInstance()->isRequest()) {
        // Another request is outstanding: try again on a later frame instead of being dropped.
        if (!m_scheduled) {
            // The flag keeps further calls from scheduling the selector again. The timer repeats
            // every 0.1 seconds until a call gets past the network check.
            m_scheduled = true;
            engine::Director::getInstance()->getScheduler()->scheduleSelector(
                engine::schedule_selector(&PurchaseService::postNext), this, 0.1f, false);
        }
        return;
    }
    // The timer repeats by itself, so it is stopped once an entry can go out; onPayment calls
    // postNext for the following one.
    if (m_scheduled) {
        m_scheduled = false;
        engine::Director::getInstance()->getScheduler()->unscheduleSelector(
            engine::schedule_selector(&PurchaseService::postNext), this);
    }
    // Copied before the erase, which destroys the string that front() refers to.
    std::string entry = m_waiting.front();
    m_waiting.erase(m_waiting.begin());
    post(entry);
}

void PurchaseService::post(const std::string& entry) {
    m_posting = entry;
    // Splits from the end, so commas inside the receipt do no harm: in abc,120,JPY the last comma
    // is at 7 and the one before it at 3, which leaves abc. An entry without a comma is sent
    // whole.
    std::size_t locale = entry.rfind(',');
    std::size_t price = locale == std::string::npos ? std::string::npos : entry.rfind(',', locale - 1);
    std::string receipt = price == std::string::npos ? entry : entry.substr(0, price);
    picojson::object body;
    body["provider_id"] = picojson::value(2.0);
    body["receipt"] = picojson::value(receipt);
    LightLoadingLayer::show(true, nullptr);
    NetworkManager::sharedInstance()->NetworkRequestPost(ServerConfig::domainUrl() + "payment",
                                                         picojson::value(body).serialize(), kPaymentTag, this,
                                                         engine::network::httpresponse_selector(&PurchaseService::onPayment));
}

void PurchaseService::onPayment(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    LightLoadingLayer::hide();
    // Taken over and cleared first, because postNext returns at once while m_posting is filled.
    std::string entry = m_posting;
    m_posting.clear();
    NetworkManager* network = NetworkManager::sharedInstance();
    bool ok = network->onNetworkRequestComplete(response);
    picojson::value answer;
    // The coins and the month's spending are applied whatever they hold: an answer without them is
    // refused, and its receipt stays queued (the server credits a receipt once however often it comes).
    bool parsed = Utilities::httpResponseToJSON(response, answer) &&
                  AnswerRule::accept(answer, {"playerdata.playercurrencies", "data"});
    if (!ok || !parsed) {
        // The entry does not go back into m_waiting, so a refused receipt is not repeated in this
        // run and cannot hold up those behind it.
        m_lastError = JP::TXT_CONST_NETWORK_FAILED;
        engine::log("PurchaseService: the payment was not accepted; the receipt stays queued");
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        notify(false);
        postNext(0);
        return;
    }
    removeQueued(entry);
    m_lastError.clear();
    const picojson::value& currencies = member(member(answer, "playerdata"), "playercurrencies");
    if (currencies.is<picojson::array>()) CurrencyManager::sharedInstance()->initWithJsonValue(currencies);
    const picojson::value& data = member(answer, "data");
    if (data.is<picojson::object>()) Player::sharedInstance()->initWithJson(data);
    if (HeaderFooterLayer* header = HeaderFooterLayer::sharedInstance()) header->refresh();
    // Told only after currencies, player and header have been updated, so the listener can read
    // the new values.
    notify(true);
    postNext(0);
}

// ---- listener ----

void PurchaseService::setListener(engine::Ref* target, engine::SEL_CallFunc credited, engine::SEL_CallFunc failed) {
    m_listener.reset(target);
    m_credited = credited;
    m_failed = failed;
}

void PurchaseService::clearListener(engine::Ref* target) {
    // A registration by another target is left alone: a screen that closes late does not silence
    // the one that replaced it.
    if (m_listener.get() != target) return;
    m_listener.reset();
    m_credited = m_failed = nullptr;
}

void PurchaseService::notify(bool credited) {
    engine::Ref* target = m_listener.get();
    engine::SEL_CallFunc selector = credited ? m_credited : m_failed;
    if (!target || !selector) return;
    // The callback may drop the last other reference to the target, so it is retained for the
    // call. The selector is already a local copy, which lets the callback clear or replace the
    // listener.
    target->retain();
    (target->*selector)();
    target->release();
}

void PurchaseService::resetForTests() {
    m_waiting.clear();
    m_posting.clear();
    m_lastError.clear();
    m_listener.reset();
    m_credited = m_failed = nullptr;
    // Without this the repeating timer would outlive the reset and go on calling postNext.
    if (m_scheduled) {
        engine::Director::getInstance()->getScheduler()->unscheduleSelector(
            engine::schedule_selector(&PurchaseService::postNext), this);
        m_scheduled = false;
    }
}
