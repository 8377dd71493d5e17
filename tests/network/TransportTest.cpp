// The server transport: envelope, one request in flight, resends, cancel,
// weak targets, error dialogs and the secrets kept out of the log.
#include "NetworkTestSupport.h"

#include "Network/NetworkConstants.h"
#include "Network/NetworkTexts.h"
#include "Platform/Utilities.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/LowerLayerLinks.h"
#include "Network/NetworkScreens.h"
#include "Title/TitleScene.h"
#include "engine/scene/Scene.h"
#include "engine/base/Log.h"
#include "engine/host/Digest.h"

using namespace nettest;
using engine::host::sha1Hex;

namespace {

// Field values of a cookie line "COOKIE:a=1;b=2;".
std::vector<std::pair<std::string, std::string>> cookieFields(const std::string& line) {
    std::vector<std::pair<std::string, std::string>> out;
    std::string rest = line.substr(std::string("COOKIE:").size());
    std::size_t start = 0;
    // For "a=1;b=2;" the first round takes 0 to 3 and moves start to 4, the second takes 4 to 7
    // and moves it to 8, the size. The closing semicolon therefore adds no empty pair.
    while (start < rest.size()) {
        std::size_t end = rest.find(';', start);
        if (end == std::string::npos) end = rest.size();
        std::string part = rest.substr(start, end - start);
        std::size_t eq = part.find('=');
        // Splits at the first '=', so later ones stay in the value. A part without '=' needs its
        // own case: npos + 1 wraps to 0 and would return the whole part as the value.
        out.emplace_back(part.substr(0, eq), eq == std::string::npos ? "" : part.substr(eq + 1));
        start = end + 1;
    }
    return out;
}

}  // namespace

class TransportTest : public NetFixture {};

TEST_F(TransportTest, HeaderLinesCarryContentTypeAndCookieWithEncodedValues) {
    // The semicolon and the equals sign are the cookie line's own separators. Sent unencoded, this
    // value would split into two fields.
    settings()->setStringForKey("sessionID", "sess;ion=1");
    host->userAgentValue = "Dalvik/2.1.0 (Linux; U; Android 12)";
    host->vendorIdValue = "vendor 01";
    clock.set(1798243200 + 3 * 3600 + 4 * 60 + 5);  // 2026-12-26 03:04:05 UTC

    backend->answer("GET", "http://game.test/api/player", 200, "{}");
    net()->NetworkRequestGet("http://game.test/api/player", "player", receiver, answerSel());
    deliverAll();
    ASSERT_EQ(backend->requestCount(), 1u);
    auto rec = backend->requests()[0];
    ASSERT_EQ(rec.headers.size(), 2u);
    EXPECT_EQ(rec.headers[0], "Content-Type:application/json; charset=utf-8");
    const std::string& cookie = rec.headers[1];
    ASSERT_EQ(cookie.rfind("COOKIE:", 0), 0u);
    EXPECT_EQ(cookie.back(), ';');

    // Hours, minutes and seconds below ten are padded with a space, not a zero: 03:04:05 becomes "
    // 3: 4: 5". One different character would give another digest.
    std::string digest = sha1Hex("2026/12/26  3: 4: 5");
    EXPECT_EQ(NetworkManager::digestSource(), "2026/12/26  3: 4: 5");
    auto fields = cookieFields(cookie);
    std::vector<std::pair<std::string, std::string>> expected = {
        {"_zvtd", "sess%3bion%3d1"},
        {"account_uuid", "vendor%2001"},
        {"account_password", NetworkManager::accountPassword()},
        {"provider_name", "google"},
        {"provider_uuid", ""},
        {"user_agent", Utilities::urlEncode("Dalvik/2.1.0 (Linux; U; Android 12)")},
        {"hash", digest},
    };
    EXPECT_EQ(fields, expected);
    // cookieFields returns an empty value for "provider_uuid" as well as for "provider_uuid=", so
    // the raw line is searched to prove that the equals sign is sent.
    EXPECT_NE(cookie.find(";provider_uuid=;"), std::string::npos);
    // The saved hash must be the one that went out in the cookie, not one made from a later time.
    EXPECT_EQ(net()->getSavedHash(), digest);
    EXPECT_EQ(receiver->calls, 1);
    EXPECT_TRUE(receiver->ok);
}

TEST_F(TransportTest, FormPostsSayFormContentType) {
    backend->answer("POST", "*", 200, "{}");
    // The form body is passed as ready text and must arrive unchanged, without a JSON wrapping or
    // a second encoding.
    net()->NetworkRequestPostForm("http://game.test/zv/Coin/OrderI", "a=1", "ORDER", receiver, answerSel());
    deliverAll();
    ASSERT_EQ(backend->requestCount(), 1u);
    EXPECT_EQ(backend->requests()[0].headers[0], "Content-Type:application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(backend->requests()[0].body, "a=1");
}

TEST_F(TransportTest, PasswordIsMadeOnceAndKeptInProtectedStorage) {
    std::string first = NetworkManager::accountPassword();
    // Random, in the digests' form, and nothing to do with the device id that
    // travels beside it.
    ASSERT_EQ(first.size(), 40u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(first, sha1Hex(host->vendorIdValue));
    EXPECT_EQ(host->secrets[Constants::ACCOUNT_PASSWORD_SECRET], first);
    EXPECT_EQ(NetworkManager::accountPassword(), first);  // kept from then on
    // A fresh installation (no settings, no credentials) gets another password.
    host->secrets.clear();
    // Clearing the secrets alone would look like a lost password, for which accountPassword
    // returns an empty string. Removing this entry too makes the device look new.
    settings()->deleteValueForKey("kept_identities");
    std::string second = NetworkManager::accountPassword();
    EXPECT_EQ(second.size(), 40u);
    EXPECT_NE(second, first);
    // The new password goes to protected storage alone; the plain settings entry stays empty.
    EXPECT_EQ(settings()->getStringForKey(Constants::USER_PASSWORD_KEY), "");
}

// A kept identity that cannot be read is never replaced unasked: neither a
// lost password of a device that had one, nor a password whose device id
// changed under it, nor both lost at once.
TEST_F(TransportTest, ALostIdentityIsNotReplacedUnasked) {
    std::string first = NetworkManager::accountPassword();
    // The settings still remember that this device had an identity, which is what tells a loss
    // from a first start.
    host->secrets.clear();
    EXPECT_TRUE(NetworkManager::credentialsLost());
    EXPECT_EQ(NetworkManager::accountPassword(), "");
    // Asking for a lost password must have no side effect: a password stored here would turn the
    // loss into a silent change of account.
    EXPECT_TRUE(host->secrets.empty());
    host->secrets[Constants::ACCOUNT_PASSWORD_SECRET] = first;
    // The loss is worked out from what is stored now and not remembered, so a password that
    // becomes readable again is accepted without any further step.
    EXPECT_FALSE(NetworkManager::credentialsLost());
    // The password is readable here, but it was made under another device id, and the pair counts
    // as lost.
    host->vendorIdValue = "another-id";
    EXPECT_TRUE(NetworkManager::credentialsLost());
    EXPECT_EQ(NetworkManager::accountPassword(), "");
    // The player's choice makes a new one, kept from then on.
    ASSERT_TRUE(NetworkManager::startNewIdentity());
    EXPECT_FALSE(NetworkManager::credentialsLost());
    std::string made = NetworkManager::accountPassword();
    EXPECT_EQ(made.size(), 40u);
    EXPECT_NE(made, first);
    // Both the password and the device id lost: still the same device's settings, so no new account unasked.
    host->secrets.clear();
    // An empty id and then an unknown one are both tried, as neither may pass for a first start
    // while the settings remain.
    host->vendorIdValue = "";
    EXPECT_TRUE(NetworkManager::credentialsLost());
    EXPECT_EQ(NetworkManager::accountPassword(), "");
    host->vendorIdValue = "a-third-id";
    EXPECT_TRUE(NetworkManager::credentialsLost());
    EXPECT_EQ(NetworkManager::accountPassword(), "");
    EXPECT_TRUE(host->secrets.empty());
}

TEST_F(TransportTest, OldSettingsPasswordMovesIntoProtectedStorage) {
    settings()->setStringForKey(Constants::USER_PASSWORD_KEY, "transferred-password");
    // Writes the old password to disk first, so that the later search of the file proves a removal
    // and not merely that nothing had been saved.
    settings()->flush();
    EXPECT_EQ(NetworkManager::accountPassword(), "transferred-password");
    EXPECT_EQ(host->secrets[Constants::ACCOUNT_PASSWORD_SECRET], "transferred-password");
    EXPECT_EQ(settings()->getStringForKey(Constants::USER_PASSWORD_KEY), "");
    // The file itself is read, because clearing the value in memory would still leave the password
    // on disk.
    EXPECT_EQ(readFile(root + "settings/UserDefault.json").find("transferred-password"), std::string::npos);
    // The settings copy is gone by now, so this second call has to be served from protected
    // storage.
    EXPECT_EQ(NetworkManager::accountPassword(), "transferred-password");
}

TEST_F(TransportTest, SecondRequestWhileOneIsOutstandingIsDropped) {
    auto* second = new Receiver();
    backend->answer("GET", "*", 200, "{\"n\":1}");
    net()->NetworkRequestGet("http://game.test/api/a", "A", receiver, answerSel());
    // The flag is up as soon as the call returns, before any answer is delivered. That is what
    // makes the next call refuse its request.
    EXPECT_TRUE(net()->isRequest());
    net()->NetworkRequestGet("http://game.test/api/b", "B", second, answerSel());
    deliverAll();
    EXPECT_EQ(receiver->calls, 1);
    EXPECT_EQ(second->calls, 0);
    // The dropped request must not reach the backend at all; a missing callback alone would not
    // show that.
    EXPECT_EQ(backend->requestCount(), 1u);
    EXPECT_FALSE(net()->isRequest());
    second->release();
}

// Requests the game needs are never refused: they wait behind the one out
// and go in the order made, each with its own callback; a press made while
// one is out is refused, and a waiting press goes once all is answered.
TEST_F(TransportTest, MustArriveRequestsWaitTheirTurnInOrderAndKeepTheirCallbacks) {
    auto* second = new Receiver();
    auto* third = new Receiver();
    auto* press = new Receiver();
    backend->answer("GET", "http://game.test/api/a", 200, "{\"n\":1}");
    backend->answer("PUT", "http://game.test/api/b", 200, "{\"n\":2}");
    backend->answer("PUT", "http://game.test/api/c", 200, "{\"n\":3}");
    net()->NetworkRequestGet("http://game.test/api/a", "A", receiver, answerSel());
    // The 2 has to go out as PUT, since the backend holds answers for these two addresses under
    // PUT only.
    net()->NetworkRequestMustArrive("http://game.test/api/b", 2, "{\"b\":1}", "B", second, answerSel());
    net()->NetworkRequestMustArrive("http://game.test/api/c", 2, "{\"c\":1}", "C", third, answerSel());
    net()->NetworkRequestPost("http://game.test/api/x", "{}", "X", press, answerSel());  // a press: refused
    // Counts the two waiting requests. The one in flight is not part of it, and the refused press
    // was not queued.
    EXPECT_EQ(net()->queuedCount(), 2u);
    int pressWaited = 0;
    struct Waiter : engine::Ref {
        int* calls = nullptr;
        void go() { ++*calls; }
    };
    auto* waiter = new Waiter();
    waiter->calls = &pressWaited;
    net()->whenIdle(waiter, engine::callfunc_selector(&Waiter::go));
    // Registering the same target and selector again is not merged with the first: both entries
    // run, which gives the count of 2 below.
    net()->whenIdle(waiter, engine::callfunc_selector(&Waiter::go));
    // whenIdle must not call back at once while a request is out.
    EXPECT_EQ(pressWaited, 0);
    deliverAll();
    EXPECT_EQ(receiver->body, "{\"n\":1}");
    EXPECT_EQ(second->body, "{\"n\":2}");
    EXPECT_EQ(third->body, "{\"n\":3}");
    // A refused press is forgotten, not delayed: its callback stays silent even after the queue
    // has emptied.
    EXPECT_EQ(press->calls, 0);
    EXPECT_EQ(pressWaited, 2);
    auto reqs = backend->requests();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[1].url, "http://game.test/api/b");
    EXPECT_EQ(reqs[1].body, "{\"b\":1}");
    EXPECT_EQ(reqs[2].url, "http://game.test/api/c");
    // Both must be clear at the end: a leftover flag would refuse later presses, and a leftover
    // entry would mean a request that was not sent.
    EXPECT_EQ(net()->queuedCount(), 0u);
    EXPECT_FALSE(net()->isRequest());
    waiter->release();
    press->release();
    third->release();
    second->release();
}

// A queued request whose screen has gone is still sent (the server needs
// it); its answer reaches nobody, and the next one goes on.
TEST_F(TransportTest, AQueuedRequestGoesEvenWhenItsTargetIsGone) {
    auto* gone = new Receiver();
    auto* last = new Receiver();
    // One entry serves the whole test: the empty method and the star match the GET as well as the
    // queued requests.
    backend->answer("", "*", 200, "{}");
    net()->NetworkRequestGet("http://game.test/api/a", "A", receiver, answerSel());
    net()->NetworkRequestMustArrive("http://game.test/api/b", 2, "{}", "B", gone, answerSel());
    net()->NetworkRequestMustArrive("http://game.test/api/c", 2, "{}", "C", last, answerSel());
    // Released while its request is still waiting. The queue must not rely on the target being
    // alive when the request's turn comes.
    gone->release();
    deliverAll();
    EXPECT_EQ(backend->requestCount(), 3u);
    // Shows that the answer without a target did not stall the queue: the third request was sent
    // and its callback ran.
    EXPECT_EQ(last->calls, 1);
    last->release();
}

struct ResendCase {
    const char* name;
    const char* method;
    // Selects the kind of failure: true uses afterSend and ignores status, false uses status and
    // ignores afterSend.
    bool noAnswer;
    bool afterSend;
    long status;
    // Includes the first send, so 4 means one send and three resends.
    std::size_t expectedSends;
    // The status the receiver sees; -1 stands for no answer at all.
    long expectedStatus;
};

class ResendTest : public NetFixture, public ::testing::WithParamInterface<ResendCase> {};

TEST_P(ResendTest, ResendRules) {
    const ResendCase& c = GetParam();
    if (c.noAnswer) {
        backend->noAnswer(c.method, "*", c.afterSend);
    } else {
        backend->answer(c.method, "*", c.status, "<html>error</html>");
    }
    // Each case names one of these three methods, so a single request is made. The star in the
    // scripted answer lets it cover every resend as well.
    std::string m = c.method;
    if (m == "GET") net()->NetworkRequestGet("http://game.test/api/x", "X", receiver, answerSel());
    if (m == "POST") net()->NetworkRequestPost("http://game.test/api/x", "{\"a\":1}", "X", receiver, answerSel());
    if (m == "PUT") net()->NetworkRequestPut("http://game.test/api/x", "{\"a\":1}", "X", receiver, answerSel());
    deliverAll();
    EXPECT_EQ(backend->requestCount(), c.expectedSends);
    // Resends stay hidden from the caller: four sends still end in one callback, carrying the
    // final result.
    EXPECT_EQ(receiver->calls, 1);
    EXPECT_EQ(receiver->status, c.expectedStatus);
    EXPECT_FALSE(receiver->ok);
    // Every send carries the same digest.
    auto reqs = backend->requests();
    // The cookie contains a hash of the time, so a header rebuilt for a resend could differ.
    // Comparing the whole line also covers the session and account fields.
    for (const auto& r : reqs) EXPECT_EQ(r.header("COOKIE"), reqs[0].header("COOKIE"));
}

// A GET is repeated even after a time-out following the send, because reading twice changes
// nothing. A POST or PUT that was already sent may have taken effect, so it goes out once. A POST
// that found no connection is resent. An HTTP error is an answer and ends the request at once.
INSTANTIATE_TEST_SUITE_P(
    Transport, ResendTest,
    ::testing::Values(ResendCase{"GetWithoutAnswerIsResentThreeTimes", "GET", true, false, 0, 4, -1},
                      ResendCase{"GetTimedOutAfterSendIsResent", "GET", true, true, 0, 4, -1},
                      ResendCase{"PostNotConnectedIsResent", "POST", true, false, 0, 4, -1},
                      ResendCase{"PostTimedOutAfterSendIsNotResent", "POST", true, true, 0, 1, -1},
                      ResendCase{"PutTimedOutAfterSendIsNotResent", "PUT", true, true, 0, 1, -1},
                      ResendCase{"Http500IsDeliveredAtOnce", "GET", false, false, 500, 1, 500},
                      ResendCase{"Http404IsDeliveredAtOnce", "POST", false, false, 404, 1, 404}),
    [](const ::testing::TestParamInfo<ResendCase>& info) { return std::string(info.param.name); });

TEST_F(TransportTest, CancelledAnswerReachesNobodyNotEvenTheNextCaller) {
    auto* second = new Receiver();
    backend->answer("GET", "http://game.test/api/friend", 200, "{\"old\":true}");
    backend->answer("GET", "http://game.test/api/present", 200, "{\"new\":true}");
    net()->NetworkRequestGet("http://game.test/api/friend", "friend", receiver, answerSel());
    net()->cancellRequest("other");  // another tag changes nothing
    EXPECT_TRUE(net()->isRequest());
    // Cancelling frees the slot immediately, without waiting for the answer. The next request can
    // start while the old answer is still on its way.
    net()->cancellRequest("friend");
    EXPECT_FALSE(net()->isRequest());
    net()->NetworkRequestGet("http://game.test/api/present", "present", second, answerSel());
    deliverAll();
    EXPECT_EQ(receiver->calls, 0);
    EXPECT_EQ(second->calls, 1);
    // The two bodies differ so that a late answer handed to the wrong caller would show up here,
    // even though the number of calls would be right.
    EXPECT_EQ(second->body, "{\"new\":true}");
    second->release();
}

TEST_F(TransportTest, AnswerForADestroyedTargetIsDropped) {
    auto* gone = new Receiver();
    backend->answer("GET", "*", 200, "{}");
    net()->NetworkRequestGet("http://game.test/api/x", "X", gone, answerSel());
    // Drops the test's reference before delivery. The manager holds its target weakly, so the
    // object is gone when the answer arrives.
    gone->release();
    deliverAll();
    // Dropping the answer must still clear the flag. Otherwise one closed screen would block every
    // later ordinary request.
    EXPECT_FALSE(net()->isRequest());
    // The next request goes through normally.
    net()->NetworkRequestGet("http://game.test/api/y", "Y", receiver, answerSel());
    deliverAll();
    EXPECT_EQ(receiver->calls, 1);
}

TEST_F(TransportTest, ClientHandsOverOneAnswerPerFrame) {
    backend->answer("GET", "*", 200, "{}");
    // Goes straight to the client, because the manager allows one request in flight and could not
    // pile up three answers.
    for (int i = 0; i < 3; ++i) {
        auto* r = new engine::network::HttpRequest();
        r->setRequestType(engine::network::HttpRequest::Type::GET);
        r->setUrl("http://game.test/api/" + std::to_string(i));
        r->setResponseCallback(receiver, answerSel());
        client()->send(r);
        // Gives up the test's reference right after sending; the client has to keep the request
        // alive until its answer is handed over.
        r->release();
    }
    // All three answers must be ready before the first frame. Otherwise a count of one per frame
    // could come from slow arrival and not from the dispatch rule.
    ASSERT_TRUE(client()->waitForReady(3, kHangGuardMs));
    auto* scheduler = engine::Director::getInstance()->getScheduler();
    for (int frame = 1; frame <= 3; ++frame) {
        // Each update hands over one answer, so the calls equal the frame number: 1, 2, 3.
        scheduler->update(1.0f / 60.0f);
        EXPECT_EQ(receiver->calls, frame);
    }
    EXPECT_EQ(client()->pendingCount(), 0u);
}

TEST_F(TransportTest, TimeOutsOfOrdinaryRequestsAndDownloads) {
    backend->answer("GET", "*", 200, "{}");
    net()->NetworkRequestGet("http://game.test/api/x", "X", receiver, answerSel());
    deliverAll();
    EXPECT_EQ(backend->lastOptions().connectTimeoutSeconds, 30);
    EXPECT_EQ(backend->lastOptions().totalTimeoutSeconds, 60);
    EXPECT_TRUE(backend->lastOptions().verifyPeer);
    net()->NetworkRequestFile("http://game.test/f", root + "f.download", "x", "GetDlc", receiver, answerSel());
    deliverAll();
    EXPECT_EQ(backend->lastOptions().connectTimeoutSeconds, 30);
    // A download has no limit on its total time, as a large file may take longer than 60 seconds.
    // A silent server is handled by the stall rule instead.
    EXPECT_EQ(backend->lastOptions().totalTimeoutSeconds, 0);
    EXPECT_TRUE(backend->lastOptions().download);
}

struct DialogCase {
    const char* name;
    long status;  // -1: no answer
    const char* body;
    std::string text;
    int kind;
    const char* window;
    // Whether agreeing calls the caller's selector. False means the dialog's kind takes the button
    // for its own action.
    bool okCallsBack;
};

class ErrorDialogTest : public NetFixture, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(ErrorDialogTest, TextKindAndWindowFollowTheAnswer) {
    const DialogCase& c = GetParam();
    if (c.status < 0) backend->noAnswer("GET", "*");
    else backend->answer("GET", "*", c.status, c.body);
    // Keep the answer object to hand to the dialog.
    struct Keeper : engine::Ref {
        HttpResponse* response = nullptr;
        void onAnswer(HttpClient*, HttpResponse* r) {
            // The answer is needed after this callback has returned, so it takes its own
            // reference; the destructor gives it back.
            r->retain();
            response = r;
        }
        ~Keeper() override {
            if (response) response->release();
        }
    };
    auto* keeper = new Keeper();
    net()->NetworkRequestGet("http://game.test/api/x", "X", keeper,
                             engine::network::httpresponse_selector(&Keeper::onAnswer));
    deliverAll();
    ASSERT_NE(keeper->response, nullptr);
    // Holds for every case in the table: each one is an error, and callers use this result to
    // decide whether to go on to receivedError.
    EXPECT_FALSE(net()->onNetworkRequestComplete(keeper->response));
    // "caller text" is the last resort, shown when neither the answer's message nor the server
    // error text applies.
    net()->receivedError(keeper->response, "caller text", receiver, engine::callfunc_selector(&Receiver::onOk));
    ASSERT_EQ(dialogs.size(), 1u);
    const auto& d = dialogs[0];
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.window, c.window);
    d.agree();
    EXPECT_EQ(receiver->okPressed, c.okCallsBack ? 1 : 0);
    keeper->release();
}

// A numeric errcode lets the server's errmsg through. An HTML 503 gets the fixed server error
// text, while 509 falls back to the caller's text although it is also above 500. An errcode sent
// as a string is not accepted: "1000019" in quotes does not start the maintenance path that the
// number 1000019 does.
INSTANTIATE_TEST_SUITE_P(
    Transport, ErrorDialogTest,
    ::testing::Values(
        DialogCase{"ServerMessage", 400, "{\"errcode\":1002001,\"errmsg\":\"コインが足りません\"}", "コインが足りません",
                   NetworkDialog::kOk, "bic/dialog/window/error.png", true},
        DialogCase{"QuestNotOpen", 400, "{\"errcode\":1026002,\"errmsg\":\"クエストが開いていません\"}",
                   "クエストが開いていません", NetworkDialog::kMission, "bic/dialog/window/error.png", false},
        DialogCase{"ServerErrorHtml503", 503, "<html>busy</html>", JP::TXT_CONST_NETWORK_SERVERERROR_FALLBACK,
                   NetworkDialog::kOk, "bic/dialog/window/error.png", true},
        DialogCase{"Status509IsNoServerError", 509, "<html>x</html>", "caller text", NetworkDialog::kOk,
                   "bic/dialog/window/error.png", true},
        DialogCase{"JsonWithoutErrcode", 400, "{\"error\":\"x\"}", "caller text", NetworkDialog::kOk,
                   "bic/dialog/window/error.png", true},
        DialogCase{"ErrcodeOfWrongType", 400, "{\"errcode\":\"1000019\",\"errmsg\":5}", "caller text",
                   NetworkDialog::kOk, "bic/dialog/window/error.png", true},
        DialogCase{"NoAnswer", -1, "", "caller text", NetworkDialog::kOk, "bic/dialog/window/error.png", true}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

TEST_F(TransportTest, MaintenanceLeadsBackToTheTitle) {
    // The JSON body takes precedence over the status: a 503 with this errcode shows the server's
    // message, not the general server error text.
    backend->answer("GET", "*", 503, "{\"errcode\":1000019,\"errmsg\":\"メンテナンス中です\"}");
    struct Keeper : engine::Ref {
        HttpResponse* response = nullptr;
        void onAnswer(HttpClient*, HttpResponse* r) {
            r->retain();
            response = r;
        }
    };
    auto* keeper = new Keeper();
    net()->NetworkRequestGet("http://game.test/api/x", "X", keeper,
                             engine::network::httpresponse_selector(&Keeper::onAnswer));
    deliverAll();
    ASSERT_NE(keeper->response, nullptr);
    net()->receivedError(keeper->response, "caller text", receiver, engine::callfunc_selector(&Receiver::onOk));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "メンテナンス中です");
    EXPECT_EQ(dialogs[0].kind, NetworkDialog::kReloadNews);
    EXPECT_EQ(dialogs[0].window, "bic/dialog/window/mente.png");
    dialogs[0].agree();
    // The maintenance dialog leads away from the current screen, so the caller's own action must
    // not run as well.
    EXPECT_EQ(receiver->okPressed, 0);
    auto* director = engine::Director::getInstance();
    // The scene change takes effect in the main loop; before this turn the old scene would still
    // be the running one.
    director->mainLoop(0.0f);
    EXPECT_NE(dynamic_cast<TitleScene*>(director->getRunningScene()), nullptr);
    // This Keeper has no destructor to release the answer, so it is done by hand, and before the
    // Keeper itself goes.
    keeper->response->release();
    keeper->release();
}

TEST_F(TransportTest, SecretsNeverReachTheLog) {
    settings()->setStringForKey("sessionID", "SESSION-SECRET-1234");
    settings()->setStringForKey("gameCenterId", "g-player-77");
    std::string password;
    {
        // Opened before the first request and kept through the password read, so lines written by
        // any of these steps are searched.
        engine::Log::Capture capture;
        backend->answer("GET", "*", 200, "{}");
        // The unanswered PUT brings the failure path into the log too, where the full address
        // could easily be printed.
        backend->noAnswer("PUT", "*");
        net()->NetworkRequestGet("http://game.test/api/player/invitecode_profile?invitecode=INVITE-9876", "p",
                                 receiver, answerSel());
        deliverAll();
        net()->NetworkRequestPut("http://game.test/api/account/transfer?code=TRANSFER-5555",
                                 "{\"password\":\"xfer\"}", "t", receiver, answerSel());
        deliverAll();
        password = NetworkManager::accountPassword();
        // An empty capture would let the loop below pass without having checked anything.
        ASSERT_FALSE(capture.lines().empty());
        for (const auto& line : capture.lines()) {
            EXPECT_EQ(line.find("SESSION-SECRET-1234"), std::string::npos) << line;
            EXPECT_EQ(line.find(password), std::string::npos) << line;
            EXPECT_EQ(line.find("INVITE-9876"), std::string::npos) << line;
            EXPECT_EQ(line.find("TRANSFER-5555"), std::string::npos) << line;
            // Searches for the header's name, which catches a logged cookie line whatever values
            // it holds.
            EXPECT_EQ(line.find("COOKIE"), std::string::npos) << line;
        }
    }
}

TEST_F(TransportTest, FailedDownloadOffersTheSameFileAgainAndLeavesTheFlagAlone) {
    backend->answer("GET", "http://game.test/never", 200, "{}");
    // The 404 comes with a body, which must not stay behind under the temporary name as if it were
    // the file.
    backend->answer("GET", "http://game.test/file.zip", 404, "missing");
    std::string temp = root + "file.zip.download";
    // An ordinary request is outstanding while the download fails.
    backend->noAnswer("GET", "http://game.test/slow", false, 0);
    net()->NetworkRequestFile("http://game.test/file.zip", temp, "abc", "GetDlc", receiver, answerSel());
    deliverAll();
    // A failed download does not reach the completion callback; the dialog takes over from there.
    EXPECT_EQ(receiver->calls, 0);
    EXPECT_FALSE(std::filesystem::exists(temp));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, JP::TXT_DOWNLOAD_FAILED);
    EXPECT_EQ(dialogs[0].kind, NetworkDialog::kYesNo);
    EXPECT_FALSE(dialogs[0].atScreenCentre);
    EXPECT_EQ(dialogs[0].position, engine::Vec2(480, 320));
    // The retry belongs to the download manager and not to the receiver, so it does not depend on
    // the screen that asked for the file.
    EXPECT_EQ(dialogs[0].agreeTarget.get(), DownloadManager::sharedManager());
    // "No" asks whether to quit; its "no" runs the retry set by the download.
    dialogs[0].disagree();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].text, JP::TXT_CONST_APP_END);
}

TEST_F(TransportTest, SuccessfulDownloadWithStatus201ReachesItsCompletion) {
    backend->answer("GET", "http://game.test/file.bin", 201, "payload");
    std::string temp = root + "file.bin.download";
    net()->NetworkRequestFile("http://game.test/file.bin", temp, "abc", "GetDlc", receiver, answerSel());
    deliverAll();
    EXPECT_EQ(receiver->calls, 1);
    // The content still lies under the temporary name after the callback, so the transport itself
    // does not rename it.
    EXPECT_EQ(readFile(temp), "payload");
    EXPECT_FLOAT_EQ(client()->getProgressOfDownload(), 1.0f);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(TransportTest, DefaultPresenterPutsADialogLayerOnTheRunningScene) {
    // Removes the presenter that records dialogs for the other tests, so the default one builds a
    // real layer.
    NetworkDialog::setPresenter(nullptr);
    auto* director = engine::Director::getInstance();
    director->runWithScene(engine::Scene::create());
    director->mainLoop(0.0f);
    ASSERT_NE(director->getRunningScene(), nullptr);
    net()->showErrorDialog(nullptr, "テスト", receiver, engine::callfunc_selector(&Receiver::onOk));
    // This local count hides the fixture's list of the same name, which gets no entries without
    // its presenter.
    int dialogs = 0;
    for (engine::Node* child : director->getRunningScene()->getChildren())
        if (dynamic_cast<DialogLayer*>(child)) ++dialogs;
    EXPECT_EQ(dialogs, 1);
}

// The transport reaches the dialog layer and the title only through the links the kit installs at
// start-up; unlinked, it shows nothing, opens nothing and takes the title as not showing.
TEST_F(TransportTest, DialogsAndTheTitleGoThroughTheKitsLinks) {
    NetworkDialog::setPresenter(nullptr);
    auto* director = engine::Director::getInstance();
    director->runWithScene(engine::Scene::create());
    director->mainLoop(0.0f);
    engine::Scene* scene = director->getRunningScene();
    ASSERT_NE(scene, nullptr);
    auto dialogsOn = [](engine::Scene* s) {
        int count = 0;
        for (engine::Node* child : s->getChildren())
            if (dynamic_cast<DialogLayer*>(child)) ++count;
        return count;
    };
    // Puts the links back on every way out of the test. They are shared by the whole program, and
    // later tests would otherwise run without dialogs or title.
    struct Relink {
        ~Relink() { misc::linkLowerLayers(); }
    } relink;

    NetworkScreens::install({});
    net()->showErrorDialog(nullptr, "テスト", receiver, engine::callfunc_selector(&Receiver::onOk));
    EXPECT_EQ(dialogsOn(scene), 0);
    EXPECT_FALSE(NetworkScreens::titleShowing());
    NetworkScreens::openTitle();
    // Gives a scene change the turn it would need to take effect; without it the check below would
    // pass even if a title had been opened.
    director->mainLoop(0.0f);
    EXPECT_EQ(director->getRunningScene(), scene);

    misc::linkLowerLayers();
    net()->showErrorDialog(nullptr, "テスト", receiver, engine::callfunc_selector(&Receiver::onOk));
    // One and not two: the dialog asked for while unlinked was discarded, not kept and shown
    // later.
    EXPECT_EQ(dialogsOn(scene), 1);
    EXPECT_FALSE(NetworkScreens::titleShowing());
    // `scene` is not used after this point, since opening the title replaces it and may free it.
    NetworkScreens::openTitle();
    director->mainLoop(0.0f);
    EXPECT_NE(dynamic_cast<TitleScene*>(director->getRunningScene()), nullptr);
    EXPECT_TRUE(NetworkScreens::titleShowing());
}

TEST_F(TransportTest, ClientDropsAnAnswerWhoseTargetIsGone) {
    backend->answer("GET", "*", 200, "{}");
    auto* gone = new Receiver();
    auto* r = new engine::network::HttpRequest();
    r->setRequestType(engine::network::HttpRequest::Type::GET);
    r->setUrl("http://game.test/api/x");
    r->setResponseCallback(gone, answerSel());
    // Uses the client without the manager, so the check for a vanished target has to happen in the
    // client's own dispatch.
    client()->send(r);
    r->release();
    // Happens after the send and before the dispatch. Calling the selector now would touch freed
    // memory.
    gone->release();
    ASSERT_TRUE(client()->waitForReady(1, kHangGuardMs));
    client()->dispatchResponseCallbacks();
    // The dropped answer must leave the queue too, or it would be counted as pending for good.
    EXPECT_EQ(client()->pendingCount(), 0u);
}
