// Shared set-up of the mission tests: the kit environment with the Android
// screen profile and the placeholder content pack as the package, a private
// copy of the fixture master database, the local game server in-process
// over loopback with a logged-in player, and helpers to find and tap nodes.
#pragma once

#include <gtest/gtest.h>

#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <picojson.h>

#include "Data/QuestManager.h"
#include "Data/SQLiteManager.h"
#include "GameServer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Network/NetworkConstants.h"
#include "Network/NetworkDialog.h"
#include "Network/NetworkManager.h"
#include "Network/ServerConfig.h"
#include "Platform/Utilities.h"
#include "Store.h"
#include "Title/TitleScene.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/network/FakeHttpBackend.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "kit/KitTestSupport.h"
#include "support/AnswerWait.h"

namespace missiontest {

inline std::string contentDir() { return std::string(ROBOLANE_BINARY_DIR) + "/content/"; }
inline engine::network::HttpClient* client() { return engine::network::HttpClient::getInstance(); }

// The first node under `node` (itself included) of type T passing `pick`.
template <class T>
T* find(engine::Node* node, const std::function<bool(T*)>& pick = nullptr) {
    if (!node) return nullptr;
    if (auto* t = dynamic_cast<T*>(node))
        if (!pick || pick(t)) return t;
    for (engine::Node* child : node->getChildren())
        if (T* found = find<T>(child, pick)) return found;
    return nullptr;
}

// The world point at the middle of a node.
inline engine::Vec2 centreOf(engine::Node* node) {
    engine::Rect box = node->boundingBox();
    engine::Vec2 mid(box.origin.x + box.size.width * 0.5f, box.origin.y + box.size.height * 0.5f);
    return node->getParent() ? node->getParent()->convertToWorldSpace(mid) : mid;
}

// The content pack as the package, a private copy of its master database as
// the downloaded one, the quests loaded, tips and the main tutorial seen.
inline void useContentPack(kittest::KitEnvironment& env) {
    kittest::KitEnvironment::useAndroidScreen();
    engine::FileUtils::getInstance()->setPackageRoot(contentDir());
    engine::FileUtils::getInstance()->setSearchPaths({"common/"});
    std::string downloadRoot = env.dataDir + "download/";
    std::filesystem::create_directories(downloadRoot + "Db");
    std::filesystem::copy_file(contentDir() + "Db/gamedata.db", downloadRoot + "Db/gamedata.db");
    engine::UserDefault::getInstance()->setStringForKey("dlcAndroidWriteablePath", downloadRoot);
    SQLiteManager::sharedInstance()->setDatabasePath(downloadRoot + "Db/gamedata.db");
    QuestManager::sharedInstance()->initWithDB();
    TutorialDirector::sharedInstance()->setProgress(10, 2047);
}

class MissionEnvironment : public kittest::KitEnvironment {
public:
    MissionEnvironment() {
        useContentPack(*this);
        app = std::make_unique<engine::HeadlessApp>();
        app->setClock(&clock);
    }
    ~MissionEnvironment() {
        app.reset();
        TutorialDirector::sharedInstance()->setProgress(0, 0);
        engine::AutoreleasePool::getInstance()->clear();
    }
    std::unique_ptr<engine::HeadlessApp> app;
};

// The local game server with one logged-in player.
class LocalServer {
public:
    explicit LocalServer(MissionEnvironment& env, bool tutorialDone = true)
        : LocalServer(env, [&env] { env.app->stepFrame(); }, tutorialDone) {}
    // `step` runs one frame of whichever back end the test uses.
    LocalServer(kittest::KitEnvironment& env, std::function<void()> step, bool tutorialDone)
        : m_step(std::move(step)) {
        std::string root = env.dataDir + "server/";
        std::filesystem::create_directories(root + "content");
        robolane_server::ServerOptions options;
        options.dbPath = root + "state.db";
        options.contentDir = root + "content";
        options.masterPath = contentDir() + "Db/gamedata.db";
        options.tutorialDone = tutorialDone;
        statePath = options.dbPath;
        // The server keeps its own clock: the game's clock follows it, so time-based recovery agrees.
        env.clock.set(std::time(nullptr));
        server = std::make_unique<robolane_server::GameServer>(options);
        std::string error;
        started = server->start(error);
        EXPECT_TRUE(started) << error;
        client()->discardPending();
        client()->setBackend(nullptr);  // the real transfers
        NetworkManager::sharedInstance()->resetState();
        ServerConfig::setBaseUrl(server->baseUrl());
        NetworkDialog::setPresenter([this](const NetworkDialog::Request& d) { dialogs.push_back(d); });
        engine::UserDefault::getInstance()->setStringForKey(
            Constants::SESSION_ID_KEY, Utilities::getSHA1WithString("fake-vendor-id 2026/12/26  0:00:00"));
    }
    ~LocalServer() {
        client()->discardPending();
        // Dropping the libcurl back end closes its kept-alive connection, so the server stops at once.
        client()->setBackend(std::make_shared<engine::network::FakeHttpBackend>());
        client()->setBackend(nullptr);
        NetworkDialog::setPresenter(nullptr);
        ServerConfig::setBaseUrl("");
        NetworkManager::sharedInstance()->resetState();
        if (server) server->stop();
    }

    // Steps frames until `done`, at most `frames`. Before each frame every
    // answer on its way has arrived, except those the server holds on purpose
    // (testsupport::waitForAnswers): where in the game an answer lands never
    // depends on the speed of the server or the machine.
    bool runUntil(const std::function<bool()>& done, int frames = 60 * 60) {
        for (int n = 0; !done(); ++n) {
            if (n >= frames) return false;
            if (!testsupport::waitForAnswers([this] { return static_cast<std::size_t>(server->heldCount()); }))
                return false;
            m_step();
        }
        return true;
    }
    // Frames until no request is in flight.
    bool settle() {
        bool ok = runUntil([] { return !NetworkManager::sharedInstance()->isRequest() && client()->pendingCount() == 0; });
        m_step();
        return ok;
    }

    // A raw request; its parsed answer.
    picojson::value request(int type, const std::string& path, const std::string& body = std::string()) {
        struct Catcher : engine::Ref {
            void onAnswer(engine::network::HttpClient*, engine::network::HttpResponse* response) {
                done = true;
                NetworkManager::sharedInstance()->onNetworkRequestComplete(response);
                Utilities::httpResponseToJSON(response, body);
            }
            bool done = false;
            picojson::value body;
        };
        auto* catcher = new Catcher();
        NetworkManager::sharedInstance()->NetworkRequest(
            ServerConfig::domainUrl() + path, type, body, "RAW", catcher,
            engine::network::httpresponse_selector(&Catcher::onAnswer), false, Constants::CONTENT_TYPE_JSON);
        EXPECT_TRUE(runUntil([&] { return catcher->done; })) << path;
        picojson::value answer = catcher->body;
        catcher->release();
        return answer;
    }
    // Creates the device's account, runs `edit` on its stored state, then logs in.
    void logIn(const std::function<void(picojson::object&)>& edit = nullptr) {
        request(1, "account", "{}");
        if (edit) editPlayer(edit);
        picojson::value login = request(0, "account/login?load=all");
        TitleLayer::applyLoginAnswer(login);
    }
    void editPlayer(const std::function<void(picojson::object&)>& edit) {
        robolane_server::Store store;
        std::string error;
        ASSERT_TRUE(store.open(statePath, error)) << error;
        std::vector<int64_t> ids = store.playerIds();
        ASSERT_FALSE(ids.empty());
        robolane_server::Json doc;
        ASSERT_TRUE(store.loadPlayer(ids[0], doc));
        edit(doc.get<picojson::object>());
        ASSERT_TRUE(store.savePlayer(ids[0], doc));
        store.close();
    }
    picojson::object player() {
        picojson::object out;
        editPlayer([&](picojson::object& doc) { out = doc; });
        return out;
    }
    // The server's control document (request log and switches).
    picojson::value control(const std::string& json = std::string()) {
        httplib::Client http("127.0.0.1", server->port());
        httplib::Headers headers = {{"Connection", "close"}};
        auto result = json.empty() ? http.Get("/__control", headers)
                                   : http.Post("/__control", headers, json, "application/json");
        picojson::value v;
        if (result) picojson::parse(v, result->body);
        return v;
    }
    // "METHOD path?query" of each request the server saw, in order.
    std::vector<std::string> requests() {
        std::vector<std::string> lines;
        picojson::value v = control();
        if (!v.is<picojson::object>() || !v.get("requests").is<picojson::array>()) return lines;
        for (const auto& r : v.get("requests").get<picojson::array>()) {
            std::string line = r.get("method").to_str() + " " + r.get("path").to_str();
            lines.push_back(line);
        }
        return lines;
    }

    std::unique_ptr<robolane_server::GameServer> server;
    std::string statePath;
    bool started = false;
    std::vector<NetworkDialog::Request> dialogs;

private:
    std::function<void()> m_step;
};

inline DialogLayer* openDialog() { return find<DialogLayer>(engine::Director::getInstance()->getRunningScene()); }

// Steps of a road test over the local server: a tap at a node's middle, one frame, then the answers;
// and frames (1/60 s steps of the headless clock) until the running scene is a T, answering the
// requests on the way (null when it is not one within `frames`).
inline void roadTap(MissionEnvironment& env, LocalServer& server, engine::Node* node) {
    ASSERT_NE(node, nullptr);
    env.app->tap(centreOf(node));
    env.app->stepFrame();
    ASSERT_TRUE(server.settle());
}
template <class T>
T* roadUntil(MissionEnvironment& env, LocalServer& server, int frames) {
    auto runningT = [] { return dynamic_cast<T*>(engine::Director::getInstance()->getRunningScene()); };
    for (int i = 0; i < frames && !runningT(); ++i) {
        env.app->stepFrame();
        if (NetworkManager::sharedInstance()->isRequest()) server.settle();
    }
    return runningT();
}

}  // namespace missiontest
