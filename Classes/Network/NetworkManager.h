// The server transport: the only road from the game to its servers.
//
// Callers hand it a method, a URL, a body, a tag and a (target, selector);
// it adds the header lines (content type, and the cookie line naming the
// session, the device, the account and the request), carries one request at a
// time, sends it again when no HTTP answer came, and offers the error dialogs
// every answer handler uses.
//
// Two kinds of request, one rule each:
//  * Presses (NetworkRequest, NetworkRequestGet/Post/Put/PostForm): what a
//    person asks for with a tap (a purchase, a draw, a rename). Sent at once
//    when the transport is free; while another request is out a press is
//    refused (logged, its callback never runs), so a second press can never
//    buy twice. A screen tests isRequest() first; a press that should not be
//    lost to an unrelated request (the game's own progress report, say) waits
//    with whenIdle() under the screen's cover and then sends.
//  * Must-arrive requests (NetworkRequestMustArrive): what the game itself
//    needs the server to hear: tutorial progress, the tutorial's draw and
//    gifts, battle result reports, the give-back of lent units. Never
//    refused: when the transport is busy the request waits in a queue, and
//    the queued requests go one after the other, in the order made, each when
//    the answer before it has reached its handler. Its (target, selector) is
//    kept with it; an answer whose target has gone meanwhile reaches nobody,
//    but the request is still sent. Only resetState() forgets the queue.
//    A press made under the screen's loading cover (which takes every further
//    tap, so it cannot be pressed twice) goes the same way rather than be lost
//    to a request the game made meanwhile: a training, a sale, a rename.
//  whenIdle() callbacks run once the transport is free and the queue empty,
//  in the order asked; queued requests go before them.
//
// Resends: a request without any HTTP answer is sent again up to three times
// with the same digest, except a POST or PUT whose bytes may already have
// reached the server (a time-out after sending): that one is handed to its
// caller as failed at once, so a draw or a purchase is never applied twice.
// Targets are held weakly: an answer whose target is gone reaches nobody.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"

class NetworkManager : public engine::Ref {
public:
    using HttpClient = engine::network::HttpClient;
    using HttpRequest = engine::network::HttpRequest;
    using HttpResponse = engine::network::HttpResponse;
    using SEL_HttpResponse = engine::network::SEL_HttpResponse;

    static NetworkManager* sharedInstance();

    // ---- requests ----
    // type: 0 GET, 1 POST, 2 PUT.
    void NetworkRequest(const std::string& url, int type, const std::string& body, const std::string& tag,
                        engine::Ref* target, SEL_HttpResponse selector, bool resend,
                        const std::string& contentType);
    void NetworkRequestGet(const std::string& url, const std::string& tag, engine::Ref* target,
                           SEL_HttpResponse selector);
    void NetworkRequestPost(const std::string& url, const std::string& body, const std::string& tag,
                            engine::Ref* target, SEL_HttpResponse selector);
    void NetworkRequestPut(const std::string& url, const std::string& body, const std::string& tag,
                           engine::Ref* target, SEL_HttpResponse selector);
    // A request the game needs: sent now when the transport is free, otherwise
    // queued behind the one out (and any queued before it); never dropped.
    void NetworkRequestMustArrive(const std::string& url, int type, const std::string& body, const std::string& tag,
                                  engine::Ref* target, SEL_HttpResponse selector,
                                  const std::string& contentType = "application/json;");
    // Calls (target, selector) once the transport is free and nothing is
    // queued: at once when it is free now. A press waits this way.
    void whenIdle(engine::Ref* target, engine::SEL_CallFunc selector);
    // Must-arrive requests waiting for their turn.
    std::size_t queuedCount() const { return m_queue.size(); }
    // A form post (content type application/x-www-form-urlencoded).
    void NetworkRequestPostForm(const std::string& url, const std::string& body, const std::string& tag,
                                engine::Ref* target, SEL_HttpResponse selector);
    // Download into `localPath` (never resent, does not take the in-flight slot);
    // (target, selector) receives (null, response) of a successful transfer.
    void NetworkRequestFile(const std::string& url, const std::string& localPath, const std::string& checksum,
                            const std::string& tag, engine::Ref* target, SEL_HttpResponse selector);

    // First call of every answer handler: clears the in-flight flag, answers success.
    bool onNetworkRequestComplete(HttpResponse* response);
    // Error dialog of a failed answer; OK of an ordinary error calls (target, selector).
    void receivedError(HttpResponse* response, const std::string& fallbackText, engine::Ref* target,
                       engine::SEL_CallFunc selector);
    // The same, from the answer the handler has already read (null when it
    // could not be read): the text is not read a second time.
    void receivedError(const picojson::value& answer, HttpResponse* response, const std::string& fallbackText,
                       engine::Ref* target, engine::SEL_CallFunc selector);
    // Dialog of a failure without a readable error answer.
    void showErrorDialog(HttpResponse* response, const std::string& text, engine::Ref* target,
                         engine::SEL_CallFunc selector);
    bool IsServerError(HttpResponse* response) const;
    static bool isServerErrorStatus(long status);
    // Forgets the outstanding request when it carries this tag: its answer reaches nobody.
    void cancellRequest(const std::string& tag);
    bool isRequest() const { return m_inFlight; }

    // Maintenance: the title scene, then the server's text in the reload dialog.
    static void showMaintenance(const std::string& message);

    void showExitAppDialog();
    // "Download failed: again?" yes retries the content download's current
    // file, no asks whether to quit.
    void showDownloadFailedDialog();
    void exitApp();

    // ---- accessors ----
    virtual HttpClient* getHttpClient() { return m_client; }
    virtual void setHttpClient(HttpClient* client);
    virtual engine::Ref* getExitAppObject() { return m_exitAppObject.get(); }
    virtual void setExitAppObject(engine::Ref* object) { m_exitAppObject.reset(object); }
    virtual engine::SEL_CallFunc getExitAppCallFunc() { return m_exitAppCallFunc; }
    virtual void setExitAppCallFunc(engine::SEL_CallFunc f) { m_exitAppCallFunc = f; }

    // ---- envelope (public for tests) ----
    // SHA-1 text of the local time "%4d/%2d/%2d %2d:%2d:%2d".
    static std::string makeDigest();
    static std::string digestSource();
    // The account password, from protected storage (made and stored on first use;
    // an old settings value is moved there and erased from the settings).
    // Empty while the kept identity is lost (credentialsLost): no new
    // password is made behind the player's back.
    static std::string accountPassword();
    // True when this device kept an account identity that can no longer be
    // read: the password of a device id that had one is missing or
    // unreadable, or a password is kept for a device id that never had one
    // (the device id itself was lost).
    static bool credentialsLost();
    // A new identity for this device, at the player's choice (a new account,
    // or the password the device transfer binds the old account to).
    static bool startNewIdentity();
    static std::string cookieLine(const std::string& digest);
    static std::vector<std::string> headerLines(const std::string& contentType, const std::string& digest);

    const std::string& getSavedTag() const { return m_tag; }
    const std::string& getSavedHash() const { return m_hash; }
    int getResendCount() const { return m_resendCount; }
    // Forgets everything outstanding (tests).
    void resetState();

private:
    NetworkManager();
    ~NetworkManager() override;
    void send();
    void checkResend(HttpClient* client, HttpResponse* response);
    void onNetworkRequestFileComplete(HttpClient* client, HttpResponse* response);
    void retryDownload();
    // Sends the next queued request when the transport is free, then the waiters.
    void pump();

    struct Queued {
        std::string url;
        int type = 0;
        std::string body;
        std::string tag;
        engine::WeakRef<engine::Ref> target;
        SEL_HttpResponse selector = nullptr;
        std::string contentType;
    };
    struct Waiter {
        engine::WeakRef<engine::Ref> target;
        engine::SEL_CallFunc selector = nullptr;
    };
    std::deque<Queued> m_queue;
    std::deque<Waiter> m_waiters;
    bool m_pumping = false;

    engine::WeakRef<engine::Ref> m_target;
    SEL_HttpResponse m_selector = nullptr;
    bool m_inFlight = false;
    std::string m_url;
    int m_type = 5;
    std::string m_body;
    std::string m_tag;
    std::string m_hash;
    std::string m_contentType;
    int m_resendCount = 0;
    uint64_t m_serial = 0;        // last request made
    uint64_t m_activeSerial = 0;  // the one whose answer is awaited; 0 none
    HttpClient* m_client = nullptr;
    engine::WeakRef<engine::Ref> m_exitAppObject;
    engine::SEL_CallFunc m_exitAppCallFunc = nullptr;
};
