// Shared set-up of the unit growth tests: the home tests' environment (the
// content pack, a headless application on the fixed clock, a scripted HTTP
// back end), the master data loaded, helpers to hold units, and the local
// game server started in-process for the tests that apply its real answers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Data/CurrencyManager.h"
#include "Data/ItemManager.h"
#include "Data/MasterDataLoader.h"
#include "Data/Player.h"
#include "Data/UnitManager.h"
#include "GameServer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Network/NetworkConstants.h"
#include "Network/NetworkManager.h"
#include "Network/ServerConfig.h"
#include "Platform/Constants.h"
#include "Platform/Utilities.h"
#include "Title/TitleScene.h"
#include "home/HomeTestSupport.h"
#include "support/AnswerWait.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ControlButton.h"

namespace growthtest {

using hometest::findIn;
using hometest::parse;

class GrowthEnvironment : public hometest::HomeEnvironment {
public:
    explicit GrowthEnvironment(bool headless = true) : HomeEnvironment(headless) { MasterDataLoader::loadAll(); }
    ~GrowthEnvironment() {
        if (server) {
            client()->discardPending();
            // Dropping the libcurl back end closes its kept-alive connection, so the server stops at once.
            client()->setBackend(backend);
            server.reset();
        }
        ItemManager::sharedInstance()->removeItemList();
    }

    // A scene holding a plain layer to lay the windows on, running.
    engine::Layer* stage() {
        engine::Scene* scene = engine::Scene::create();
        engine::Layer* layer = engine::Layer::create();
        scene->addChild(layer);
        run(scene);
        return layer;
    }

    static void holdGold(int gold, int stones = 0) {
        char text[256];
        std::snprintf(text, sizeof text,
                      R"([{"id":"c2","currency_id":2,"quantity":%d},{"id":"c5","currency_id":5,"quantity":%d}])", gold,
                      stones);
        CurrencyManager::sharedInstance()->initWithJsonValue(parse(text));
    }
    static void holdItems(const std::string& rows) { ItemManager::sharedInstance()->initWithJson(parse(rows)); }

    // ---- the local game server ----
    // `tutorialDone`: new accounts start with the tutorial finished (else at its first step);
    // `fixtureHoldings`: they also hold the server's fixture holdings (a unit at each rank and so on).
    void startServer(bool tutorialDone = true, bool fixtureHoldings = false) {
        robolane_server::ServerOptions options;
        options.dbPath = dataDir + "server-state.db";
        options.masterPath = dataDir + "Db/gamedata.db";
        options.tutorialDone = tutorialDone;
        options.fixtureHoldings = fixtureHoldings;
        server = std::make_unique<robolane_server::GameServer>(options);
        std::string error;
        ASSERT_TRUE(server->start(error)) << error;
        client()->discardPending();
        client()->setBackend(nullptr);  // the real transfers
        NetworkManager::sharedInstance()->resetState();
        ServerConfig::setBaseUrl(server->baseUrl());
        engine::UserDefault::getInstance()->setStringForKey(
            Constants::SESSION_ID_KEY, Utilities::getSHA1WithString("fake-vendor-id 2026/12/26  0:00:00"));
    }
    // Steps frames until `done` (at most `frames`), each once the answers on
    // their way have arrived (testsupport::waitForAnswers): what a test sees
    // depends on frames and answers, not on the time the server took.
    template <class F>
    bool runUntil(F done, int frames = 60 * 60) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            testsupport::waitForAnswers([this] { return server ? static_cast<std::size_t>(server->heldCount()) : 0u; });
            app->stepFrame();
        }
        return done();
    }
    // Waits until the request in flight has been answered and handed over.
    bool answered() {
        bool ok = runUntil([] { return !NetworkManager::sharedInstance()->isRequest(); });
        app->stepFrame();
        return ok;
    }
    // Sends one request (type 0 GET, 1 POST, 2 PUT) to the local server and waits for its answer; true when
    // the server accepted it.
    bool request(int type, const std::string& path, const std::string& body, picojson::value& answer) {
        struct Caller : engine::Ref {
            void onAnswer(engine::network::HttpClient*, engine::network::HttpResponse* r) {
                ok = NetworkManager::sharedInstance()->onNetworkRequestComplete(r);
                Utilities::httpResponseToJSON(r, body);
                answered = true;
            }
            bool ok = false;
            bool answered = false;
            picojson::value body;
        };
        Caller* caller = new Caller();
        NetworkManager::sharedInstance()->NetworkRequest(
            ServerConfig::domainUrl() + path, type, type == 0 ? "" : body, "RAW", caller,
            engine::network::httpresponse_selector(&Caller::onAnswer), false, Constants::CONTENT_TYPE_JSON);
        EXPECT_TRUE(runUntil([&] { return caller->answered; })) << path;
        bool ok = caller->ok;
        answer = caller->body;
        caller->release();
        return ok;
    }
    // Creates the device's account on the server (an account made before is kept) and logs in: the stores
    // hold the answer.
    void logIn() {
        picojson::value answer;
        EXPECT_TRUE(request(1, "account", "{}", answer)) << answer.serialize();
        EXPECT_TRUE(request(0, "account/login?load=all", "", answer)) << answer.serialize();
        TitleLayer::applyLoginAnswer(answer);
    }
    // The first held unit of a card (at a level when given), or null.
    static Unit* heldUnit(int cardId, int level = -1) {
        for (const auto& kv : UnitManager::sharedInstance()->getUnitList())
            if (kv.second->getCardId() == cardId && (level < 0 || kv.second->getLevel() == level)) return kv.second;
        return nullptr;
    }

    std::unique_ptr<robolane_server::GameServer> server;
};

// Every label text under a node, depth first.
inline void collectTexts(engine::Node* node, std::vector<std::string>& out) {
    if (!node) return;
    if (auto* label = dynamic_cast<engine::LabelTTF*>(node)) out.push_back(label->getString());
    for (engine::Node* child : node->getChildren()) collectTexts(child, out);
}
inline bool showsText(engine::Node* node, const std::string& text) {
    std::vector<std::string> texts;
    collectTexts(node, texts);
    for (const auto& t : texts)
        if (t == text) return true;
    return false;
}

}  // namespace growthtest
