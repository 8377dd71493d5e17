// End to end against the local game server started in-process: the real
// libcurl back end, the transport's envelope as the server checks it, the
// content download, refusals, maintenance and the no-resend rule.
#include "NetworkTestSupport.h"

#include <httplib.h>
#include <picojson.h>

#include <chrono>
#include <thread>

#include "GameServer.h"
#include "Network/NetworkConstants.h"
#include "Network/NetworkTexts.h"
#include "Platform/Constants.h"
#include "Platform/Utilities.h"

using namespace nettest;

// Runs the game's network client over real libcurl against a game server started in the same
// process for each test. SetUp fills a server folder with small fixture files, starts the server
// on it, points the game's base URL and content folder at this run, and records title state
// changes in `states`. Tests then send through the game client and wait for `receiver`, `dialogs`
// or `states` to change. A second, plain HTTP client steers the server and reads its request log
// through /__control, apart from the client under test. TearDown undoes this in order: pending
// requests, time-out, back end, server.
class LocalServerTest : public NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        serverDir = root + "server/";
        writeFile(serverDir + "content/dlc/help/cell_small.png", std::string("\x89PNG fixture", 12));
        writeFile(serverDir + "content/dlc/story/1_1_1.txt", "story line\n");
        writeFile(serverDir + "content/common/se/9006.mp3", std::string(3000, 'm'));
        writeFile(serverDir + "master.db", "fixture master database bytes");
        robolane_server::ServerOptions o;
        o.dbPath = serverDir + "state.db";
        o.contentDir = serverDir + "content";
        o.masterPath = serverDir + "master.db";
        // This name is on the server's removal list, so a test can put the file in the game's
        // folder first and see the download delete it.
        o.removeBase = {"dlc/old/obsolete.png"};
        server = std::make_unique<robolane_server::GameServer>(o);
        std::string error;
        // A fatal failure here ends SetUp and the test body is skipped, but TearDown still runs.
        // The base URL below is read only once the server has started.
        ASSERT_TRUE(server->start(error)) << error;
        ServerConfig::setBaseUrl(server->baseUrl());
        client()->setBackend(nullptr);  // libcurl
        content = root + "content/";
        // The game's content folder is made apart from the server's own `content` folder. Files
        // found here after a download must therefore have come through the client.
        std::filesystem::create_directories(content);
        settings()->setStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH, content);
        DownloadManager::TitleHooks h;
        h.titleRunning = [] { return true; };
        h.changeState = [this](int s) { states.push_back(s); };
        DownloadManager::setTitleHooks(h);
    }
    void TearDown() override {
        // Requests left over from a test that ended early are dropped first, so that none of them
        // runs on into the teardown of the back end and the server.
        client()->discardPending();
        // The time-out test lowers this limit to 1 second; it is put back here even when that test
        // stops at a failed assertion.
        client()->setTimeoutForRead(60);
        // Dropping the libcurl back end closes its kept-alive connection, so the server stops at once.
        client()->setBackend(backend);
        server.reset();
        NetFixture::TearDown();
    }
    // A failed ASSERT leaves only this helper, not the test that called it; the test is marked
    // failed but goes on. Each call makes its own client, so nothing here passes through the
    // game's transport.
    void control(const std::string& json) {
        httplib::Client c("127.0.0.1", server->port());
        auto r = c.Post("/__control", json, "application/json");
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200) << r->body;
    }
    // Gives a null value when the request fails, without failing the test by itself. The
    // "requests" member is the server's log, which the tests search by path.
    picojson::value serverState() {
        httplib::Client c("127.0.0.1", server->port());
        auto r = c.Get("/__control");
        picojson::value v;
        if (r) picojson::parse(v, r->body);
        return v;
    }
    // `calls` is the running total of answers since the test began, not the number of new ones: a
    // test with three requests waits for 1, then 2, then 3. Waiting for 1 again would return on
    // the old answer.
    bool waitAnswer(int calls = 1) { return runUntil([&] { return receiver->calls >= calls; }); }
    // Ends at state 6 or at the first dialog, so true means only that the run is over; callers
    // look at `dialogs` to tell success from refusal. Clear `states` and `dialogs` before a second
    // run, or an old entry ends the wait at once.
    bool runDownload() {
        return runUntil([this] { return (!states.empty() && states.back() == 6) || !dialogs.empty(); });
    }

    std::unique_ptr<robolane_server::GameServer> server;
    std::string serverDir, content;
    std::vector<int> states;
};

TEST_F(LocalServerTest, VersionDocumentNeedsNoLogin) {
    // No account is created and no sessionID is stored before this request, which is what the test
    // is about.
    net()->NetworkRequestGet(DownloadManager::sharedManager()->versionRequestUrl(false), "DLC_CHECK", receiver,
                             answerSel());
    ASSERT_TRUE(waitAnswer());
    ASSERT_TRUE(receiver->ok) << receiver->status;
    picojson::value doc;
    ASSERT_TRUE(Utilities::readIntoJSON(receiver->body, doc));
    ASSERT_TRUE(doc.get("dlcversion").get("version").is<std::string>());
    EXPECT_EQ(doc.get("dlcversion").get("version").get<std::string>(), "v0.0.7");
    EXPECT_TRUE(doc.get("gameversion").get("filename").is<std::string>());
}

TEST_F(LocalServerTest, EnvelopeIsAcceptedForAccountCreationAndLogin) {
    // All three requests below go out under this one stored session. The login is refused while no
    // account exists, and the same login succeeds after the POST, so the account alone makes the
    // difference.
    settings()->setStringForKey("sessionID", Utilities::getSHA1WithString("fake-vendor-id 2026/12/26  0:00:00"));
    std::string api = ServerConfig::domainUrl();
    net()->NetworkRequestGet(api + "account/login?load=all", "LOGIN", receiver, answerSel());
    ASSERT_TRUE(waitAnswer(1));
    EXPECT_FALSE(receiver->ok);
    picojson::value err;
    ASSERT_TRUE(Utilities::readIntoJSON(receiver->body, err));
    // picojson keeps numbers as doubles, hence the comparison with 1004001.0.
    EXPECT_EQ(err.get("errcode").get<double>(), 1004001.0);
    net()->NetworkRequestPost(api + "account", "{}", "ACCOUNT", receiver, answerSel());
    ASSERT_TRUE(waitAnswer(2));
    EXPECT_TRUE(receiver->ok) << receiver->body;
    net()->NetworkRequestGet(api + "account/login?load=all", "LOGIN", receiver, answerSel());
    ASSERT_TRUE(waitAnswer(3));
    EXPECT_TRUE(receiver->ok) << receiver->body;
    picojson::value login;
    ASSERT_TRUE(Utilities::readIntoJSON(receiver->body, login));
    EXPECT_TRUE(login.get("playerdata").is<picojson::object>());
}

TEST_F(LocalServerTest, ContentDownloadInstallsTheServersSet) {
    writeFile(content + "dlc/old/obsolete.png", "old");
    DownloadManager::sharedManager()->RequestForDLCData(false);
    ASSERT_TRUE(runDownload());
    ASSERT_TRUE(dialogs.empty()) << dialogs[0].text << " / " << DownloadManager::sharedManager()->getLastError();
    EXPECT_EQ(readFile(content + "dlc/story/1_1_1.txt"), "story line\n");
    EXPECT_EQ(readFile(content + "common/se/9006.mp3"), std::string(3000, 'm'));
    // The database is served from master.db, outside the server's content folder, and lands under
    // another name in the game's folder.
    EXPECT_EQ(readFile(content + "Db/gamedata.db"), "fixture master database bytes");
    EXPECT_FALSE(std::filesystem::exists(content + "dlc/old/obsolete.png"));
    EXPECT_EQ(settings()->getStringForKey(Constants::DLC_VERSION_KEY), "v0.0.7");

    // Installed: the next version check asks for nothing.
    states.clear();
    // Empties the server's log of the first download's requests; without this they would be
    // counted below. It has to come before the second check is started.
    control(R"({"clear_log":true})");
    DownloadManager::sharedManager()->RequestForDLCData(false);
    ASSERT_TRUE(runDownload());
    EXPECT_TRUE(dialogs.empty());
    int contentRequests = 0;
    picojson::value state = serverState();
    // rfind with position 0 tests for a prefix: "/content/dlc/a" gives 0 and is counted,
    // "/api/version/" gives npos and is not.
    for (const auto& r : state.get("requests").get<picojson::array>())
        if (r.get("path").get<std::string>().rfind("/content/", 0) == 0) ++contentRequests;
    EXPECT_EQ(contentRequests, 0);
}

// One way of spoiling the content: `control` is the JSON posted to the server, `dialogText` the
// text the player must then see. `name` becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores.
struct RefusalCase {
    const char* name;
    const char* control;
    std::string dialogText;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the one the fixture already has.
class LocalServerRefusalTest : public LocalServerTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LocalServerRefusalTest, DamagedContentIsRefusedAndNothingIsInstalled) {
    // Both files are there before the download so that an overwrite shows. An entry
    // "../victim.txt" resolved from a folder directly below the content folder would hit the
    // second one.
    writeFile(content + "Db/gamedata.db", "live master");
    writeFile(content + "victim.txt", "stays");
    control(GetParam().control);
    DownloadManager::sharedManager()->RequestForDLCData(false);
    ASSERT_TRUE(runDownload());
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs[0].text, GetParam().dialogText);
    EXPECT_EQ(readFile(content + "Db/gamedata.db"), "live master");
    EXPECT_EQ(readFile(content + "victim.txt"), "stays");
    // This file is sound on the server, yet it must be missing too: one bad part keeps the whole
    // set from being installed.
    EXPECT_FALSE(std::filesystem::exists(content + "dlc/story/1_1_1.txt"));
    EXPECT_EQ(settings()->getStringForKey(Constants::DLC_VERSION_KEY), "");
}

// The expected text varies by case, so a refusal that shows the other download text fails as well.
// The lambda names each case, giving for example
// Content/LocalServerRefusalTest.DamagedContentIsRefusedAndNothingIsInstalled/BadChecksum.
INSTANTIATE_TEST_SUITE_P(
    Content, LocalServerRefusalTest,
    ::testing::Values(
        RefusalCase{"BadChecksum", R"({"content":{"mode":"bad_checksum","target":"archive"}})", JP::TXT_DOWNLOAD_FAILED},
        RefusalCase{"CorruptArchive", R"({"content":{"mode":"corrupt_archive","target":"archive"}})",
                    JP::TXT_DOWNLOAD_FAILED},
        RefusalCase{"DamagedArchive", R"({"content":{"mode":"damaged_archive","target":"archive"}})",
                    JP::TXT_DOWNLOAD_INSTALL_FAILED},
        RefusalCase{"EvilEntry", R"({"content":{"mode":"evil_entry","entry":"../victim.txt"}})",
                    JP::TXT_DOWNLOAD_INSTALL_FAILED},
        RefusalCase{"EvilManifest", R"({"content":{"mode":"evil_manifest","entry":"../victim.txt"}})",
                    JP::TXT_DOWNLOAD_FAILED},
        RefusalCase{"DatabaseBadChecksum", R"({"content":{"mode":"bad_checksum","target":"gamedata.db"}})",
                    JP::TXT_DOWNLOAD_FAILED}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(LocalServerTest, MaintenanceAnswerShowsTheServersText) {
    control(R"({"maintenance":{"on":true,"errmsg":"ただいまメンテナンス中です。"}})");
    DownloadManager::sharedManager()->RequestForDLCData(false);
    ASSERT_TRUE(runUntil([this] { return !dialogs.empty(); }));
    EXPECT_EQ(dialogs[0].text, "ただいまメンテナンス中です。");
    EXPECT_EQ(dialogs[0].kind, NetworkDialog::kReloadNews);
}

TEST_F(LocalServerTest, ServerErrorPageShowsTheServerErrorText) {
    // The test never lifts this failure, so the retry below can succeed only because the server
    // applies it to the first request alone.
    control(R"({"fail":{"path":"/api/version/","status":502}})");
    DownloadManager::sharedManager()->RequestForDLCData(false);
    ASSERT_TRUE(runUntil([this] { return !dialogs.empty(); }));
    EXPECT_EQ(dialogs[0].text, JP::TXT_CONST_NETWORK_SERVERERROR_FALLBACK);
    // OK asks again, and the second request succeeds.
    NetworkDialog::Request shown = dialogs[0];
    // The dialog was copied first because its `agree` callback is needed after the list is
    // emptied. The list must be empty, or runDownload would return on the old dialog.
    dialogs.clear();
    shown.agree();
    ASSERT_TRUE(runDownload());
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), 6);
}

TEST_F(LocalServerTest, PostThatTimedOutAfterSendingIsNotSentAgain) {
    // The server holds each first request until the client has given up on it,
    // so the time-out comes however fast or slow the machine is.
    client()->setTimeoutForRead(1);
    server->hold("/api/account", 1);
    net()->NetworkRequestPost(ServerConfig::domainUrl() + "account", "{}", "ACCOUNT", receiver, answerSel());
    ASSERT_TRUE(waitAnswer());
    EXPECT_EQ(receiver->status, -1);
    EXPECT_EQ(net()->getResendCount(), 0);
    // Lets the held POST be carried out, so that it reaches the server's log and can be counted at
    // the end.
    server->release();
    // A GET that times out is sent again and then answered. The second one has
    // the usual limit: only the held one may time out.
    server->hold("/api/version/", 1);
    net()->NetworkRequestGet(DownloadManager::sharedManager()->versionRequestUrl(false), "DLC_CHECK", receiver,
                             answerSel());
    // The first GET must have reached the server under the 1 second limit before the limit is
    // raised. Raised earlier, the held GET could take the 60 second limit and the test would wait
    // that long for its time-out.
    ASSERT_TRUE(server->waitUntilHeld(1, kHangGuardMs));
    client()->setTimeoutForRead(60);
    ASSERT_TRUE(waitAnswer(2));
    EXPECT_TRUE(receiver->ok);
    server->release();
    // The server logs a request once it has answered it; the released ones are
    // logged once they are carried out (the bound only guards against a hang).
    int posts = 0, versionGets = 0;
    // Polled until the log is complete, so both counts start from zero on each pass. It waits for
    // at least 1 POST and 2 GETs, not exactly that many, and for nothing to be held; a wrongly
    // repeated POST then shows as posts == 2 in the check below.
    auto count = [&] {
        posts = versionGets = 0;
        picojson::value state = serverState();
        if (!state.get("requests").is<picojson::array>()) return false;
        for (const auto& r : state.get("requests").get<picojson::array>()) {
            // Compared whole, so a path such as /api/account/login would not count as a POST to
            // the account.
            if (r.get("path").get<std::string>() == "/api/account") ++posts;
            if (r.get("path").get<std::string>().rfind("/api/version/", 0) == 0) ++versionGets;
        }
        return posts >= 1 && versionGets >= 2 && server->heldCount() == 0;
    };
    const auto hangBound = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangGuardMs);
    while (!count() && std::chrono::steady_clock::now() < hangBound)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(versionGets, 2);
}

TEST_F(LocalServerTest, TwoAlikePostsInOneSecondAreBothCarriedOut) {
    settings()->setStringForKey("sessionID", Utilities::getSHA1WithString("fake-vendor-id 2026/12/26  0:00:00"));
    // Without a fixed time the two posts could fall into different seconds, and the test would
    // pass without having met the case it is for.
    control(R"({"time":1798243200})");  // one server second for the whole case
    std::string api = ServerConfig::domainUrl();
    net()->NetworkRequestPost(api + "account", "{}", "ACCOUNT", receiver, answerSel());
    ASSERT_TRUE(waitAnswer(1));
    picojson::value created;
    ASSERT_TRUE(Utilities::readIntoJSON(receiver->body, created));
    // Another player to greet (greetings go to other players only).
    httplib::Client c("127.0.0.1", server->port());
    // The second player is made by the plain client with its own cookie, which leaves the game's
    // stored session and the receiver's answer count alone.
    const std::string cookie = "_zvtd=s;account_uuid=other-device;account_password=other-password;provider_name=google;"
                               "provider_uuid=;user_agent=u;hash=" + Utilities::getSHA1WithString("other") + ";";
    auto other = c.Post("/api/account", httplib::Headers{{"COOKIE", cookie}}, "{}", "application/json");
    ASSERT_TRUE(other);
    picojson::value otherCreated;
    ASSERT_TRUE(Utilities::readIntoJSON(other->body, otherCreated)) << other->body;
    // to_str gives text whether the id came as a string or as a number.
    std::string friendId = otherCreated.get("playerdata").get("player").get("id").to_str();
    // The same message twice, with the same digest, body and second.
    std::string body = R"({"to_player_id":")" + friendId + R"(","summary":"こんにちは"})";
    // The account answer was number 1, so the rounds wait for 2 and 3, and the list below for 4.
    // Each post is answered before the next is sent, which makes the second a new request and not
    // a resend.
    for (int i = 0; i < 2; ++i) {
        net()->NetworkRequestPost(api + "message", body, "message", receiver, answerSel());
        ASSERT_TRUE(waitAnswer(2 + i));
        ASSERT_TRUE(receiver->ok) << receiver->body;
    }
    net()->NetworkRequestGet(api + "message?page=0&per=100", "message", receiver, answerSel());
    ASSERT_TRUE(waitAnswer(4));
    picojson::value list;
    ASSERT_TRUE(Utilities::readIntoJSON(receiver->body, list));
    ASSERT_TRUE(list.get("messages").is<picojson::array>()) << receiver->body;
    // Both messages must be stored: 1 would mean the second was taken for a repeat. The page size
    // of 100 leaves room for both.
    EXPECT_EQ(list.get("messages").get<picojson::array>().size(), 2u);
}

TEST_F(LocalServerTest, NoticesPageIsServedAlsoDuringMaintenance) {
    httplib::Client c("127.0.0.1", server->port());
    auto page = c.Get("/webview/notifications/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // Only the start is compared, so a charset after the type is allowed, as in "text/html;
    // charset=utf-8".
    EXPECT_EQ(page->get_header_value("Content-Type").rfind("text/html", 0), 0u);
    EXPECT_NE(page->body.find("お知らせ"), std::string::npos);
    // The word must be missing while maintenance is off, so that finding it below can come only
    // from the switch.
    EXPECT_EQ(page->body.find("メンテナンス"), std::string::npos);

    // The angle brackets are there to show that the server escapes its text before putting it in
    // the page: "<" has to arrive as "&lt;".
    control(R"({"maintenance":{"on":true,"errmsg":"ただいま<メンテナンス>中です。"}})");
    page = c.Get("/webview/notifications/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("ただいま&lt;メンテナンス&gt;中です。"), std::string::npos) << page->body;
    // The page the maintenance dialog's news button opens is this one.
    EXPECT_EQ(ServerConfig::notificationUrl(), server->baseUrl() + "/webview/notifications/");
}
