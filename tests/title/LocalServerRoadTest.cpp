// The title against the local game server over loopback, in-process: every
// failure of the road ends where it should, and nothing broken is installed.
#include <gtest/gtest.h>

#include <httplib.h>

#include <filesystem>
#include <fstream>

#include "support/AnswerWait.h"
#include "GameServer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Network/DownloadManager.h"
#include "Network/NetworkConstants.h"
#include "Network/NetworkDialog.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Constants.h"
#include "Title/TitleScene.h"
#include "TitleTestSupport.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/UserDefault.h"

namespace fs = std::filesystem;

namespace {

using titletest::TitleEnvironment;

// Searches depth first, testing the node itself before its children, and returns the first dialog
// found. A null node gives null, so the running scene can be passed in unchecked.
engine::Node* findDialogIn(engine::Node* node) {
    if (!node) return nullptr;
    if (dynamic_cast<DialogLayer*>(node)) return node;
    for (engine::Node* child : node->getChildren())
        if (engine::Node* found = findDialogIn(child)) return found;
    return nullptr;
}

// Each test gets its own server, state file and content folder under the environment's data
// directory. The client, managers, server address and dialog presenter are shared by the whole
// process, so SetUp puts them in a known state and TearDown undoes it.
class LocalServerRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string root = env.dataDir + "server/";
        contentDir = root + "content/";
        fs::create_directories(contentDir + "common/dlc/help");
        // The one file the server has to offer. installed() looks for the same relative path under
        // the download root.
        ASSERT_TRUE(kittest::writePng(contentDir + "common/dlc/help/cell_small.png", 8, 8));
        robolane_server::ServerOptions options;
        options.dbPath = root + "state.db";
        options.contentDir = contentDir;
        options.contentVersion = "v0.0.6";
        server = std::make_unique<robolane_server::GameServer>(options);
        std::string error;
        ASSERT_TRUE(server->start(error)) << error;

        // Requests left over from earlier work are dropped before the backend changes, so their
        // answers cannot reach this test.
        client()->discardPending();
        client()->setBackend(nullptr);  // the real transfers
        NetworkManager::sharedInstance()->resetState();
        DownloadManager::sharedManager()->resetForTests();
        ServerConfig::setBaseUrl(server->baseUrl());
        // Dialog requests are collected in a list for the tests to read. The lambda holds this
        // fixture's address, so TearDown must remove it before the fixture is destroyed.
        NetworkDialog::setPresenter([this](const NetworkDialog::Request& d) { dialogs.push_back(d); });
        env.host.storagePath = env.downloadRoot;
    }
    void TearDown() override {
        client()->discardPending();
        NetworkDialog::setPresenter(nullptr);
        ServerConfig::setBaseUrl("");
        NetworkManager::sharedInstance()->resetState();
        DownloadManager::sharedManager()->resetForTests();
        DownloadManager::setTitleHooks({});
        // TearDown also runs when an assertion in SetUp fails, possibly before the server was
        // made, hence the null check.
        if (server) server->stop();
    }
    static engine::network::HttpClient* client() { return engine::network::HttpClient::getInstance(); }

    // Changes the server's behaviour while it runs. A failed assertion here returns from this
    // helper only; the calling test is marked as failed but carries on.
    void control(const std::string& json) {
        httplib::Client http("127.0.0.1", server->port());
        // A closed connection lets the server stop at once.
        httplib::Headers headers = {{"Connection", "close"}};
        auto result = http.Post("/__control", headers, json, "application/json");
        // There is no response to read when the connection fails, so this is checked before the
        // status.
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 200) << result->body;
    }
    // Steps frames until `done` (at most `frames`), each once the answers on
    // their way have arrived: frames and answers decide, not the server's time.
    template <class F>
    bool runUntil(F done, int frames = 60 * 60) {
        // The condition is tested before each frame and once more after the last, so a result
        // produced by the final frame still counts. With a limit of 1 that means test, step, test.
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            testsupport::waitForAnswers();
            env.app->stepFrame();
        }
        return done();
    }
    // The layer belongs to the running scene, so the returned pointer is good only while that
    // scene lives.
    TitleLayer* startTitle() {
        TitleScene* scene = TitleScene::create();
        env.run(scene);
        return scene->getTitleLayer();
    }
    bool installed() const { return fs::exists(env.downloadRoot + "common/dlc/help/cell_small.png"); }
    std::string installedVersion() const {
        return engine::UserDefault::getInstance()->getStringForKey(Constants::DLC_VERSION_KEY);
    }

    // Members are destroyed in reverse order, so the environment declared first outlives the
    // server and the collected dialogs.
    TitleEnvironment env;
    std::string contentDir;
    std::unique_ptr<robolane_server::GameServer> server;
    std::vector<NetworkDialog::Request> dialogs;
};

TEST_F(LocalServerRoadTest, GoodContentIsInstalledAndTheStartButtonShows) {
    TitleLayer* title = startTitle();
    // The state is asserted because the file and version checks mean nothing until the title is
    // ready.
    ASSERT_TRUE(runUntil([&] { return title->getState() == kLoadingStateReady; }));
    EXPECT_TRUE(installed());
    EXPECT_EQ(installedVersion(), "v0.0.6");
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(LocalServerRoadTest, BrokenOrRefusedArchiveEndsInTheDownloadDialogWithNothingInstalled) {
    struct Case {
        const char* control;
        const char* text;  // the dialog the road ends in
    } cases[] = {
        {R"({"content":{"mode":"corrupt_archive"}})", JP::TXT_DOWNLOAD_FAILED},
        {R"({"content":{"mode":"bad_checksum"}})", JP::TXT_DOWNLOAD_FAILED},
        {R"({"content":{"mode":"evil_entry","entry":"../x"}})", JP::TXT_DOWNLOAD_INSTALL_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // The wait below ends as soon as the list is not empty, so a dialog from the previous case
        // would end it at once.
        dialogs.clear();
        DownloadManager::sharedManager()->resetForTests();
        // The fault is set before the title starts, so that its first download already meets it.
        control(c.control);
        TitleLayer* title = startTitle();
        ASSERT_TRUE(runUntil([&] { return !dialogs.empty(); })) << "state " << title->getState();
        EXPECT_EQ(dialogs.back().text, c.text);
        // Extra frames after the dialog give a late install or a late change to the ready state
        // time to show up.
        env.app->runFrames(20);
        EXPECT_NE(title->getState(), kLoadingStateReady);
        EXPECT_FALSE(installed());
        EXPECT_NE(installedVersion(), "v0.0.6");
        // An entry named "../x" would land one level above the folder it is unpacked in, so no
        // such file may exist in the data directory or beside the download root.
        EXPECT_FALSE(fs::exists(env.dataDir + "x"));
        EXPECT_FALSE(fs::exists(env.downloadRoot + "../x"));
    }
}

TEST_F(LocalServerRoadTest, MaintenanceStopsAtTheReloadDialog) {
    control(R"({"maintenance":{"on":true,"errmsg":"ただいまメンテナンス中です"}})");
    TitleLayer* title = startTitle();
    // This dialog is looked for as a node in the scene tree, not in the list the presenter fills.
    ASSERT_TRUE(runUntil([&] { return findDialogIn(env.running()) != nullptr; }));
    auto* dialog = dynamic_cast<DialogLayer*>(findDialogIn(env.running()));
    EXPECT_EQ(dialog->getKind(), kDialogLayerTypeReloadNews);
    EXPECT_EQ(title->getState(), kLoadingStateStart);
    // Over: the reload goes on to the start button.
    control(R"({"maintenance":false})");
    // Maintenance has to be switched off before the button is pressed, since the same title layer
    // goes on from here without a restart.
    dialog->onAgreeButtonClick();
    ASSERT_TRUE(runUntil([&] { return title->getState() == kLoadingStateReady; }));
}

TEST_F(LocalServerRoadTest, ServerGoneShowsTheNetworkFailureDialog) {
    // The base address still points at the stopped server, so requests find nobody there. TearDown
    // calls stop again, so it has to accept a second call.
    server->stop();
    TitleLayer* title = startTitle();
    // The limit is 20000 frames in place of the usual 3600, leaving the failure more time to
    // surface.
    ASSERT_TRUE(runUntil([&] { return !dialogs.empty(); }, 20000));
    EXPECT_EQ(dialogs.back().text, JP::TXT_CONST_NETWORK_FAILED);
    EXPECT_EQ(title->getState(), kLoadingStateStart);
}

// Login answers of every wrong shape end in a dialog or a screen, never a crash.
TEST_F(LocalServerRoadTest, MalformedLoginAnswersEndInADialogOrAScreen) {
    TitleLayer* title = startTitle();
    ASSERT_TRUE(runUntil([&] { return title->getState() == kLoadingStateReady; }));
    for (const char* kind : {"truncated", "empty", "not_json", "missing_members", "wrong_types", "wrong_containers",
                             "null_members"}) {
        SCOPED_TRACE(kind);
        dialogs.clear();
        // A dialog left by the previous kind would satisfy the wait below at once, so it is
        // removed first.
        if (engine::Node* dialog = findDialogIn(env.running())) static_cast<DialogLayer*>(dialog)->removeDialog();
        // If the previous answer led away from the title, the old layer pointer can no longer be
        // used, so a new title is brought to the ready state.
        if (!dynamic_cast<TitleScene*>(env.running())) {
            title = startTitle();
            ASSERT_TRUE(runUntil([&] { return title->getState() == kLoadingStateReady; }));
        }
        // For "truncated" the pieces join to
        // {"malformed":{"kind":"truncated","path":"account/login","count":5}}.
        control(std::string(R"({"malformed":{"kind":")") + kind + R"(","path":"account/login","count":5}})");
        title->onGotoMypage();
        // Three endings count: a dialog request, a dialog in the scene tree, or a scene other than
        // the title.
        bool ended = runUntil([&] {
            return !dialogs.empty() || findDialogIn(env.running()) != nullptr ||
                   dynamic_cast<TitleScene*>(env.running()) == nullptr;
        });
        // Not an assertion, so one kind that hangs is reported and the remaining kinds still run.
        EXPECT_TRUE(ended);
        EXPECT_FALSE(NetworkManager::sharedInstance()->isRequest());
        // Sets the count to 0 before the next round, which may have to start a fresh title and
        // wait for it to be ready.
        control(R"({"malformed":{"kind":"empty","count":0}})");
    }
}

}  // namespace
