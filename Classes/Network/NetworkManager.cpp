/*
 * Sends the game's API requests one at a time and starts content file downloads beside them. A
 * request takes the single in-flight slot, goes out through send() with the account cookie, and
 * comes back to checkResend(), which repeats it or passes the answer to the caller's target.
 * Queued requests and idle waiters then get their turn in pump(). The serial of the current
 * request ties an answer to the slot, so late answers are dropped. The account password in the
 * cookie is loaded, moved or made on demand, and failed requests end in dialogs.
 */
#include "Network/NetworkManager.h"

#include <picojson.h>

#include <sys/random.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "Data/DbUtilities.h"
#include "Network/DownloadManager.h"
#include "Network/NetworkConstants.h"
#include "Network/NetworkDialog.h"
#include "Network/NetworkScreens.h"
#include "Network/NetworkTexts.h"
#include "Platform/Utilities.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/Values.h"
#include "engine/host/Digest.h"
#include "engine/host/Host.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"

using engine::network::HttpClient;
using engine::network::HttpRequest;
using engine::network::HttpResponse;

namespace {

// The URL as it may be logged: without its query (which can carry an invite code).
std::string loggableUrl(const std::string& url) {
    // Only the part before the first '?' is kept: "a/b?x=1" becomes "a/b", and a URL without a
    // query is returned whole.
    std::size_t q = url.find('?');
    return q == std::string::npos ? url : url.substr(0, q);
}

// JSON numbers arrive as doubles, and casting one outside the int range is undefined, so the value
// is clamped first. NaN becomes 0, 3e9 becomes 2147483647 and 12.9 becomes 12.
int toInt(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return 2147483647;
    if (d <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(d);
}

}  // namespace

NetworkManager* NetworkManager::sharedInstance() {
    static NetworkManager* instance = new NetworkManager();
    return instance;
}

NetworkManager::NetworkManager() {
    m_client = HttpClient::getInstance();
    m_client->retain();
}

NetworkManager::~NetworkManager() {
    if (m_client) m_client->release();
}

// The new client is retained before the old one is released. The manager owns one reference to
// whichever client it holds, and send() needs one to be set.
void NetworkManager::setHttpClient(HttpClient* client) {
    if (client == m_client) return;
    if (client) client->retain();
    if (m_client) m_client->release();
    m_client = client;
}

// The serial counter is deliberately absent from this list. An answer to a request from before the
// reset then cannot match a later one, since its number is never handed out again.
void NetworkManager::resetState() {
    m_target.reset();
    m_selector = nullptr;
    m_inFlight = false;
    m_url.clear();
    m_type = 5;
    m_body.clear();
    m_tag.clear();
    m_hash.clear();
    m_contentType.clear();
    m_resendCount = 0;
    m_activeSerial = 0;
    m_queue.clear();
    m_waiters.clear();
    m_pumping = false;
    m_exitAppObject.reset();
    m_exitAppCallFunc = nullptr;
}

// ---- envelope ----

std::string NetworkManager::digestSource() {
    std::time_t now = engine::Clock::current()->now();
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. The fields are padded with
    // spaces, not zeros, so seven o'clock is written " 7"; changing the padding changes the
    // digest.
    std::snprintf(text, sizeof text, "%4d/%2d/%2d %2d:%2d:%2d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string NetworkManager::makeDigest() { return Utilities::getSHA1WithString(digestSource()); }

namespace {

// `count` bytes from the kernel's generator, as lower-case hex; empty when it
// cannot give them.
std::string secureRandomHex(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    std::size_t got = 0;
    while (got < count) {
        // getrandom may deliver fewer bytes than asked, so the loop continues from what it has. An
        // interrupted call is repeated; any other error discards the partial result, so a short
        // password can never come out.
        ssize_t n = ::getrandom(bytes.data() + got, count - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::string();
        }
        got += static_cast<std::size_t>(n);
    }
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        // The high half of the byte comes first: 0xA7 gives "a7". Twenty bytes therefore give 40
        // characters.
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

}  // namespace

namespace {

// The settings key that lists the digests of the device ids this device made
// an account password for ("," between them). Not secret: a device id travels
// in every cookie.
constexpr const char* kKeptIdentitiesKey = "kept_identities";

// An empty result means the device has no readable id; callers test for it before they compare or
// store it.
std::string identityDigest() {
    std::string vendor = Utilities::getVendorUUID();
    return vendor.empty() ? std::string() : engine::host::sha1Hex("robolane identity " + vendor);
}

std::vector<std::string> keptIdentities() {
    std::string list = engine::UserDefault::getInstance()->getStringForKey(kKeptIdentitiesKey);
    std::vector<std::string> out;
    // Empty pieces are skipped and a missing last comma is accepted: "a,,b," and "a,b" both give a
    // and b. Setting start past the comma ends the loop once the text is used up.
    for (std::size_t start = 0; start < list.size();) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        if (comma > start) out.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

// Adds the current id to the list once; a repeated call or an unreadable id changes nothing. Older
// entries stay, because identityLost() uses them to see that this device had an account before.
void rememberIdentity() {
    std::string digest = identityDigest();
    if (digest.empty()) return;
    std::vector<std::string> kept = keptIdentities();
    for (const std::string& k : kept)
        if (k == digest) return;
    std::string list;
    for (const std::string& k : kept) list += k + ",";
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    settings->setStringForKey(kKeptIdentitiesKey, list + digest);
    settings->flush();
}

// Reads without moving or creating anything, so it can serve a plain check. A value in the
// settings wins over the one in protected storage, the same precedence accountPassword() uses.
bool keptPassword(std::string& password) {
    password = engine::UserDefault::getInstance()->getStringForKey(Constants::USER_PASSWORD_KEY);
    if (!password.empty()) return true;
    return engine::host::Host::current()->loadSecret(Constants::ACCOUNT_PASSWORD_SECRET, password) && !password.empty();
}

std::string newPassword() {
    // A new password owes nothing to the device's identifier (which travels
    // beside it in every cookie): 20 bytes of the system's secure generator,
    // as 40 hex digits like the digests.
    std::string password = secureRandomHex(20);
    if (password.empty()) {
        engine::log("NetworkManager: no secure random bytes for the account password");
        return password;
    }
    // The id is listed only after the password is stored. Listed without a stored password, it
    // would count as a lost identity at the next launch.
    if (engine::host::Host::current()->storeSecret(Constants::ACCOUNT_PASSWORD_SECRET, password))
        rememberIdentity();
    else
        engine::log("NetworkManager: protected storage unavailable; account password kept for this run only");
    return password;
}

// Lost: a known device id without its password, or a device id that never
// had one on a device that made a password before (the id changed or was lost
// under it, with or without the password). Only a device that never made one
// gets a new account unasked; an install from before the list was kept adopts
// its id on first use.
bool identityLost(bool passwordHeld) {
    std::string digest = identityDigest();
    std::vector<std::string> kept = keptIdentities();
    // A listed id is lost only when its password is missing. An unreadable id matches no entry, so
    // it counts as lost as soon as the list holds anything, even if a password was found.
    for (const std::string& k : kept)
        if (!digest.empty() && k == digest) return !passwordHeld;
    return !kept.empty();
}

}  // namespace

// Makes the same test as accountPassword() without its side effects, so a screen can ask before
// any request goes out.
bool NetworkManager::credentialsLost() {
    std::string password;
    bool held = keptPassword(password);
    return identityLost(held);
}

// Both stores must be emptied first, since a value left in the settings would be taken before the
// new one. The list of known ids is kept, and newPassword() adds the current id when its store
// succeeds. False means no random bytes were available.
bool NetworkManager::startNewIdentity() {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    settings->deleteValueForKey(Constants::USER_PASSWORD_KEY);
    settings->flush();
    engine::host::Host::current()->eraseSecret(Constants::ACCOUNT_PASSWORD_SECRET);
    engine::log("NetworkManager: a new identity for this device, at the player's choice");
    return !newPassword().empty();
}

// Returns the password for the cookie, creating one only on a device that never had an account. An
// empty result means the identity is lost or no password could be made.
std::string NetworkManager::accountPassword() {
    engine::host::Host* host = engine::host::Host::current();
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    // A value left in the settings by an older version is the kept password:
    // it moves into protected storage and out of the settings.
    std::string password = settings->getStringForKey(Constants::USER_PASSWORD_KEY);
    const bool fromSettings = !password.empty();
    if (!fromSettings) host->loadSecret(Constants::ACCOUNT_PASSWORD_SECRET, password);
    // This test must come before newPassword(): otherwise a passing failure to read protected
    // storage would replace the player's account with a fresh one.
    if (identityLost(!password.empty())) {
        engine::log("NetworkManager: the kept account identity cannot be read; no new one is made unasked");
        return std::string();
    }
    if (password.empty()) return newPassword();
    // The settings copy is deleted only once protected storage has accepted the password. If that
    // fails the copy stays, and the move is tried again at the next call.
    if (fromSettings && host->storeSecret(Constants::ACCOUNT_PASSWORD_SECRET, password)) {
        settings->deleteValueForKey(Constants::USER_PASSWORD_KEY);
        settings->flush();
        engine::log("NetworkManager: account password moved to protected storage");
    }
    // Reached only with a password in hand, so an install without a list gets its id recorded here
    // and later loss can be noticed.
    rememberIdentity();
    return password;
}

std::string NetworkManager::cookieLine(const std::string& digest) {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    auto enc = [](const std::string& s) { return Utilities::urlEncode(s); };
    // Every value is URL-encoded, so ';' or '=' in one cannot break the line.
    return "COOKIE:_zvtd=" + enc(settings->getStringForKey(Constants::SESSION_ID_KEY)) +
           ";account_uuid=" + enc(Utilities::getVendorUUID()) + ";account_password=" + enc(accountPassword()) +
           ";provider_name=" + enc(Constants::PROVIDER_NAME) +
           ";provider_uuid=" + enc(settings->getStringForKey("gameCenterId")) +
           ";user_agent=" + enc(Utilities::getUserAgent()) + ";hash=" + enc(digest) + ";";
}

// The content type constants already end in ';', so "application/json;" becomes
// "Content-Type:application/json; charset=utf-8".
std::vector<std::string> NetworkManager::headerLines(const std::string& contentType, const std::string& digest) {
    return {"Content-Type:" + contentType + " charset=utf-8", cookieLine(digest)};
}

// ---- requests ----

void NetworkManager::NetworkRequest(const std::string& url, int type, const std::string& body,
                                    const std::string& tag, engine::Ref* target, SEL_HttpResponse selector,
                                    bool resend, const std::string& contentType) {
    // A dropped request gets no callback at all, so a caller that must have its answer should use
    // NetworkRequestMustArrive() instead.
    if (m_inFlight) {
        engine::log("NetworkManager::NetworkRequest dropped %s (tag %s): another request is outstanding",
                    loggableUrl(url).c_str(), tag.c_str());
        return;
    }
    m_inFlight = true;
    // A resend skips this block and so keeps the digest, serial, target and resend count of the
    // first try. Storing its arguments would wipe the target, since checkResend() passes null for
    // it.
    if (!resend) {
        m_hash = makeDigest();
        m_url = url;
        m_type = type;
        m_body = body;
        m_tag = tag;
        m_target.reset(target);
        m_selector = selector;
        m_contentType = contentType;
        m_resendCount = 0;
        // Serials start above 0 because 0 in m_activeSerial means that no answer is awaited.
        m_activeSerial = ++m_serial;
    }
    send();
}

void NetworkManager::NetworkRequestMustArrive(const std::string& url, int type, const std::string& body,
                                              const std::string& tag, engine::Ref* target, SEL_HttpResponse selector,
                                              const std::string& contentType) {
    Queued q;
    q.url = url;
    q.type = type;
    q.body = body;
    q.tag = tag;
    q.target.reset(target);
    q.selector = selector;
    q.contentType = contentType;
    if (m_inFlight || !m_queue.empty())
        engine::log("NetworkManager: %s (tag %s) waits for the request out", loggableUrl(url).c_str(), tag.c_str());
    // Every such request passes through the queue, even when the slot is free, so they leave in
    // the order they were made; pump() then sends it at once if it can. A direct NetworkRequest()
    // does not look at the queue and may go ahead of it.
    m_queue.push_back(std::move(q));
    pump();
}

// The callback runs once, when no request is out and the queue is empty. If that is already so, it
// can run before this call returns, so the caller must be ready for it. A null target or selector
// is ignored.
void NetworkManager::whenIdle(engine::Ref* target, engine::SEL_CallFunc selector) {
    if (!target || !selector) return;
    Waiter w;
    w.target.reset(target);
    w.selector = selector;
    m_waiters.push_back(std::move(w));
    pump();
}

void NetworkManager::pump() {
    if (m_pumping) return;  // a callback below asked again: the loop sees it
    m_pumping = true;
    // Sending raises m_inFlight, which ends the loop until checkResend() or cancellRequest() calls
    // pump() again. With two queued requests and one waiter, the first goes now, the second after
    // the first answer, and the waiter runs after the second.
    while (!m_inFlight) {
        if (!m_queue.empty()) {
            Queued q = std::move(m_queue.front());
            m_queue.pop_front();
            // The request goes even when its target is gone: the server needs it.
            NetworkRequest(q.url, q.type, q.body, q.tag, q.target.get(), q.selector, false, q.contentType);
            continue;
        }
        if (m_waiters.empty()) break;
        // The waiter is taken off the list before its callback runs, so the callback may register
        // again. If it starts a request, the loop stops and the remaining waiters stay for later.
        Waiter w = std::move(m_waiters.front());
        m_waiters.pop_front();
        engine::Ref* target = w.target.get();
        if (!target) continue;
        engine::RetainScope keep(target);
        (target->*w.selector)();
    }
    m_pumping = false;
}

// Builds the request from the stored members alone, which is why a resend needs no arguments. Any
// type other than 1 or 2 goes out as GET.
void NetworkManager::send() {
    auto* request = new HttpRequest();
    switch (m_type) {
        case 1: request->setRequestType(HttpRequest::Type::POST); break;
        case 2: request->setRequestType(HttpRequest::Type::PUT); break;
        default: request->setRequestType(HttpRequest::Type::GET); break;
    }
    request->setUrl(m_url);
    request->setTag(m_tag);
    request->setRequestData(m_body);
    request->setHeaders(headerLines(m_contentType, m_hash));
    request->setResponseCallback(this, engine::network::httpresponse_selector(&NetworkManager::checkResend));
    // checkResend() compares this number with m_activeSerial to tell the current request from a
    // cancelled or overtaken one.
    request->setUserNumber(m_activeSerial);
    request->setCreatedTimeMs(Utilities::getCurrentTimeMs());
    engine::logDebug("NetworkManager::NetworkRequest %s %s tag %s%s", request->methodName(), loggableUrl(m_url).c_str(),
                m_tag.c_str(), m_resendCount > 0 ? " (resend)" : "");
    m_client->send(request);
    request->release();
}

// These four wrappers differ in type and content type only, and share the rule that a request is
// dropped while another is out. The type also decides resending: type 0 may be repeated after it
// was sent, 1 and 2 may not.
void NetworkManager::NetworkRequestGet(const std::string& url, const std::string& tag, engine::Ref* target,
                                       SEL_HttpResponse selector) {
    NetworkRequest(url, 0, std::string(), tag, target, selector, false, Constants::CONTENT_TYPE_JSON);
}

void NetworkManager::NetworkRequestPost(const std::string& url, const std::string& body, const std::string& tag,
                                        engine::Ref* target, SEL_HttpResponse selector) {
    NetworkRequest(url, 1, body, tag, target, selector, false, Constants::CONTENT_TYPE_JSON);
}

void NetworkManager::NetworkRequestPut(const std::string& url, const std::string& body, const std::string& tag,
                                       engine::Ref* target, SEL_HttpResponse selector) {
    NetworkRequest(url, 2, body, tag, target, selector, false, Constants::CONTENT_TYPE_JSON);
}

void NetworkManager::NetworkRequestPostForm(const std::string& url, const std::string& body, const std::string& tag,
                                            engine::Ref* target, SEL_HttpResponse selector) {
    NetworkRequest(url, 1, body, tag, target, selector, false, Constants::CONTENT_TYPE_FORM);
}

void NetworkManager::checkResend(HttpClient*, HttpResponse* response) {
    HttpRequest* request = response ? response->getHttpRequest() : nullptr;
    // An answer of a cancelled or overtaken request belongs to nobody.
    if (!request || request->getUserNumber() == 0 || request->getUserNumber() != m_activeSerial) return;
    // A GET can be repeated freely. A POST or PUT that left the device may already have been
    // carried out, so it is repeated only when it was never sent.
    bool maySend = m_type == 0 || !response->isRequestSent();
    // Code -1 stands for no HTTP answer. With a limit of three resends a request goes out at most
    // four times; the next -1 is passed to the caller as the result.
    if (response->getResponseCode() == -1 && m_resendCount < Constants::NETWORK_RESEND_MAX && maySend) {
        // The slot must be freed first, or NetworkRequest() would drop the resend as a second
        // request.
        m_inFlight = false;
        ++m_resendCount;
        NetworkRequest(m_url, m_type, m_body, m_tag, nullptr, nullptr, true, m_contentType);
        return;
    }
    if (response->getResponseCode() == -1 && !maySend)
        engine::log("NetworkManager: no answer to %s after it was sent; not sent again", m_tag.c_str());
    // All state is cleared, and the target and selector copied, before the callback, because the
    // handler may start its next request at once and that overwrites these members. Such a request
    // goes ahead of the queued ones.
    m_inFlight = false;
    m_resendCount = 0;
    m_activeSerial = 0;
    engine::Ref* target = m_target.get();
    SEL_HttpResponse selector = m_selector;
    if (target && selector) {
        // The extra reference keeps the target alive if its handler drops the last other one.
        target->retain();
        (target->*selector)(nullptr, response);
        target->release();
    }
    pump();
}

// Lowers the flag whichever request holds it, so a handler should call this before it starts a
// follow-up request, not after.
bool NetworkManager::onNetworkRequestComplete(HttpResponse* response) {
    m_inFlight = false;
    if (!response) return false;
    return response->isSucceed();
}

void NetworkManager::cancellRequest(const std::string& tag) {
    // A queued request of that tag still goes, but its answer reaches nobody.
    for (Queued& q : m_queue)
        if (q.tag == tag) q.target.reset();
    // Clearing the serial makes checkResend() ignore an answer that still arrives; the request
    // itself is not stopped in the client. The slot is free at once, so the next queued request
    // can go out. File downloads are not affected.
    if (tag != m_tag) return;
    m_target.reset();
    m_selector = nullptr;
    m_inFlight = false;
    m_activeSerial = 0;
    pump();
}

// ---- errors ----

bool NetworkManager::isServerErrorStatus(long status) {
    for (int s : Constants::E_NETWORK_ERROR_SERVERERROR_LIST)
        if (s == status) return true;
    return false;
}

bool NetworkManager::IsServerError(HttpResponse* response) const {
    return response && isServerErrorStatus(response->getResponseCode());
}

// The title is opened before the dialog is shown, so the default presenter measures and shows it
// after the change of screen. The dialog carries no callbacks.
void NetworkManager::showMaintenance(const std::string& message) {
    NetworkScreens::openTitle();
    NetworkDialog::Request d;
    d.text = message;
    d.kind = NetworkDialog::kReloadNews;
    d.window = Constants::DIALOG_WINDOW_MAINTENANCE;
    NetworkDialog::show(d);
}

void NetworkManager::receivedError(HttpResponse* response, const std::string& fallbackText, engine::Ref* target,
                                   engine::SEL_CallFunc selector) {
    picojson::value json;
    // A failed parse may leave something in the value, so it is reset to null, which leads the
    // other overload to the fallback text.
    if (!Utilities::httpResponseToJSON(response, json)) json = picojson::value();
    receivedError(json, response, fallbackText, target, selector);
}

void NetworkManager::receivedError(const picojson::value& json, HttpResponse* response,
                                   const std::string& fallbackText, engine::Ref* target,
                                   engine::SEL_CallFunc selector) {
    if (json.is<picojson::object>()) {
        const picojson::object& o = json.get<picojson::object>();
        auto code = o.find("errcode");
        auto msg = o.find("errmsg");
        // Both fields must be present and of the right type; an "errcode" sent as text, for
        // example, falls through to the fallback dialog.
        if (code != o.end() && code->second.is<double>() && msg != o.end() && msg->second.is<std::string>()) {
            int errcode = toInt(code->second.get<double>());
            const std::string& errmsg = msg->second.get<std::string>();
            engine::log("NetworkManager::receivedError errcode %d", errcode);
            if (errcode == Constants::ERRCODE_MAINTENANCE) {
                showMaintenance(errmsg);
                return;
            }
            NetworkDialog::Request d;
            d.text = errmsg;
            d.window = Constants::DIALOG_WINDOW_ERROR;
            // For a quest that is not open the caller's callback is left out, so agreeing does not
            // run it; the other codes here keep it.
            if (errcode == Constants::ERRCODE_QUEST_NOT_OPEN) {
                d.kind = NetworkDialog::kMission;
            } else {
                d.kind = NetworkDialog::kOk;
                d.agreeTarget.reset(target);
                d.agreeSelector = selector;
            }
            NetworkDialog::show(d);
            return;
        }
    }
    // No readable error answer (also JSON without "errcode"/"errmsg" of the right kinds).
    showErrorDialog(response, fallbackText, target, selector);
}

void NetworkManager::showErrorDialog(HttpResponse* response, const std::string& text, engine::Ref* target,
                                     engine::SEL_CallFunc selector) {
    NetworkDialog::Request d;
    d.text = text;
    // Only the listed statuses replace the caller's text: 503 shows the server-error message,
    // while 404 or -1 keeps what was passed in. The built-in text steps in when the master data
    // has no message or an empty one.
    if (IsServerError(response)) {
        engine::String* master = DbUtilities::sharedInstance()->getMessage("TXT_CONST_NETWORK_SERVERERROR");
        d.text = master && !master->getString().empty() ? master->getString()
                                                         : std::string(JP::TXT_CONST_NETWORK_SERVERERROR_FALLBACK);
    }
    d.kind = NetworkDialog::kOk;
    d.window = Constants::DIALOG_WINDOW_ERROR;
    d.agreeTarget.reset(target);
    d.agreeSelector = selector;
    NetworkDialog::show(d);
}

// Yes ends the app; no runs the stored exit callback, and does nothing if none is set or its
// target is gone.
void NetworkManager::showExitAppDialog() {
    NetworkDialog::show(NetworkDialog::errorQuestion(JP::TXT_CONST_APP_END, this,
                                                     engine::callfunc_selector(&NetworkManager::exitApp),
                                                     m_exitAppObject.get(), m_exitAppCallFunc));
}

void NetworkManager::exitApp() { Utilities::exitApp(); }

// ---- file downloads ----

void NetworkManager::NetworkRequestFile(const std::string& url, const std::string& localPath,
                                        const std::string& checksum, const std::string& tag, engine::Ref* target,
                                        SEL_HttpResponse selector) {
    auto* request = new HttpRequest();
    request->setRequestType(HttpRequest::Type::DOWNLOAD);
    request->setUrl(url);
    // For a download the request data is the local path to write to, not a body. The checksum only
    // travels along as user text and is not compared here.
    request->setRequestData(localPath);
    request->setUserText(checksum);
    request->setTag(tag);
    request->setResponseCallback(this,
                                 engine::network::httpresponse_selector(&NetworkManager::onNetworkRequestFileComplete));
    // The caller's target lives in the request rather than in the members, so several downloads
    // can be out at once and beside an API request. No headers are set, so the account cookie is
    // not added here.
    request->setCompletionCallback(target, selector);
    request->setCreatedTimeMs(Utilities::getCurrentTimeMs());
    engine::logDebug("NetworkManager::NetworkRequestFile %s tag %s", loggableUrl(url).c_str(), tag.c_str());
    m_client->send(request);
    request->release();
}

void NetworkManager::onNetworkRequestFileComplete(HttpClient*, HttpResponse* response) {
    // A download never takes the in-flight slot, so it leaves the flag alone.
    HttpRequest* request = response ? response->getHttpRequest() : nullptr;
    if (!request || !request->hasCompletion()) return;
    // The caller's target hears only of success. A failure is reported and turned into a dialog
    // instead, so the target must not wait for a callback to learn of it.
    if (response->isSucceed()) {
        engine::Ref* target = request->getCompletionTarget();
        SEL_HttpResponse selector = request->getCompletionSelector();
        if (target && selector) {
            target->retain();
            (target->*selector)(nullptr, response);
            target->release();
        }
        return;
    }
    char label[512];
    // The label is cut at 511 characters if the URL is very long, and the URL's query is left out
    // of it.
    std::snprintf(label, sizeof label, "fileUrl:%s httpResponseCode:%ld OS:%s", loggableUrl(request->getUrl()).c_str(),
                  response->getResponseCode(), Utilities::getDeviceOS().c_str());
    Utilities::googleAnalyticsSendEvent("DLC", "DLC_FAILED", label, 100);
    engine::log("NetworkManager: download failed (%ld) %s", response->getResponseCode(),
                response->getErrorBuffer().c_str());
    showDownloadFailedDialog();
}

// Yes goes back into DownloadManager::handleDLCData(); no asks the quit question next, so one
// mistaken tap does not close the app.
void NetworkManager::showDownloadFailedDialog() {
    NetworkDialog::show(NetworkDialog::errorQuestion(
        JP::TXT_DOWNLOAD_FAILED, DownloadManager::sharedManager(),
        engine::callfunc_selector(&DownloadManager::handleDLCData), this,
        engine::callfunc_selector(&NetworkManager::showExitAppDialog)));
}
