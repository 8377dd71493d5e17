// The battle's end against the local game server's rules in-process: an
// HTTP back end that hands each request to the server's Game (its real
// answers, its own checks and state) and keeps every request's method, path
// and body text; a fixture that logs a player in, opens a fixture battle and
// steps it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "Battle/BattleLayer.h"
#include "Battle/MissionReturnManager.h"
#include "BattleSceneTestSupport.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Network/NetworkDialog.h"
#include "Network/NetworkManager.h"
#include "Network/ServerConfig.h"
#include "Data/DeckManager.h"
#include "Data/QuestStatusManager.h"
#include "Util.h"
#include "engine/network/HttpBackend.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"

namespace battleendtest {

class GameBackend : public engine::network::HttpBackend {
public:
    struct Sent {
        std::string method, path, body;
    };
    GameBackend(robolane_server::Game& game, int64_t player) : m_game(game), m_player(player) {}

    void perform(const engine::network::HttpRequest& request, engine::network::HttpResponse& response,
                 const engine::network::TransferOptions&, engine::network::TransferProgress*) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        Sent sent{request.methodName(), request.getUrl(), request.getRequestDataText()};
        std::size_t api = sent.path.find("/api/");
        if (api != std::string::npos) sent.path = sent.path.substr(api + 5);
        robolane_server::Query query;
        std::size_t mark = sent.path.find('?');
        if (mark != std::string::npos) {
            std::string q = sent.path.substr(mark + 1);
            sent.path = sent.path.substr(0, mark);
            for (std::size_t start = 0; start <= q.size();) {
                std::size_t end = q.find('&', start);
                if (end == std::string::npos) end = q.size();
                std::string pair = q.substr(start, end - start);
                std::size_t eq = pair.find('=');
                if (!pair.empty()) query[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
                start = end + 1;
            }
        }
        m_sent.push_back(sent);
        long status = 200;
        std::string text;
        if (m_failNext > 0) {
            --m_failNext;
            status = 500;
        } else {
            robolane_server::Json body;
            if (!sent.body.empty()) robolane_server::parseJson(sent.body, body);
            robolane_server::Answer answer = m_game.handle(sent.method, sent.path, query, body, m_player);
            status = answer.status;
            text = answer.body.serialize();
        }
        response.setRequestSent(true);
        response.setResponseCode(status);
        std::string head = "HTTP/1.1 " + std::to_string(status) + "\r\n";
        response.setResponseHeader(std::vector<char>(head.begin(), head.end()));
        response.setResponseData(std::vector<char>(text.begin(), text.end()));
    }

    std::vector<Sent> sent() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sent;
    }
    // Requests to a path ("quest/out").
    std::vector<Sent> sentTo(const std::string& path) {
        std::vector<Sent> out;
        for (const Sent& s : sent())
            if (s.path == path) out.push_back(s);
        return out;
    }
    // The next n requests fail with a server error.
    void failNext(int n) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failNext = n;
    }

private:
    robolane_server::Game& m_game;
    int64_t m_player;
    std::mutex m_mutex;
    std::vector<Sent> m_sent;
    int m_failNext = 0;
};

class BattleEndFixture : public ::testing::Test {
protected:
    void SetUp() override {
        env.loginToLocalServer();
        robolane_server::Answer refused;
        ASSERT_TRUE(env.game->authenticate("battle-device", "battle-password", false, player, refused));
        backend = std::make_shared<GameBackend>(*env.game, player);
        engine::network::HttpClient::getInstance()->setBackend(backend);
        ServerConfig::setBaseUrl("http://game.test");
        NetworkManager::sharedInstance()->resetState();
        NetworkDialog::setPresenter([this](const NetworkDialog::Request& d) { dialogs.push_back(d); });
    }
    void TearDown() override {
        engine::network::HttpClient::getInstance()->discardPending();
        engine::network::HttpClient::getInstance()->setBackend(nullptr);
        NetworkDialog::setPresenter(nullptr);
        ServerConfig::setBaseUrl("");
        NetworkManager::sharedInstance()->resetState();
        DialogLayer::resetHooks();
        MissionReturnManager::sharedManager()->resetForTest();
        // The mission screens choose parties as they show them: the first one again.
        DeckManager::sharedInstance()->getDeck(0);
    }

    // Runs a server request of the player directly (set-up of the server's state).
    robolane_server::Answer serverRequest(const std::string& method, const std::string& path, const std::string& body) {
        robolane_server::Json json;
        if (!body.empty()) robolane_server::parseJson(body, json);
        return env.game->handle(method, path, {}, json, player);
    }
    // Selects the quest, enters it on the server (as mission preparation
    // does) and opens its battle.
    void enterAndOpen(const BattleQuestKey& key, const std::string& raidPass = std::string()) {
        ASSERT_TRUE(BattleQuestEntry::prepare(key));
        QuestStatusManager* quests = QuestStatusManager::sharedInstance();
        quests->setSelectQuestRaidPass(raidPass);
        char body[320];
        std::snprintf(body, sizeof body,
                      R"({"questcategory_id":%d,"category_type":"%s","category_id":%d,"quest_level":%d,)"
                      R"("questgrade_level":%d%s%s%s})",
                      quests->getSelectQuestCategoryId(), quests->getSelectCategoryType().c_str(),
                      quests->getSelectCategoryId(), quests->getSelectQuestLevel(), quests->getSelectQuestGradeId(),
                      raidPass.empty() ? "" : R"(,"raidbosspass_id":")", raidPass.c_str(), raidPass.empty() ? "" : "\"");
        robolane_server::Answer entered = serverRequest("POST", "quest/enter", body);
        ASSERT_FALSE(entered.isError()) << entered.body.serialize();
        engine::Scene* scene = BattleScene::create();
        ASSERT_NE(scene, nullptr);
        env.app->director()->runWithScene(scene);
        env.app->stepFrame();
        ASSERT_NE(layer(), nullptr);
    }
    // The player's stored state on the server, edited in place.
    void editPlayer(const std::function<void(robolane_server::JObject&)>& edit) {
        robolane_server::Json doc;
        ASSERT_TRUE(env.store.loadPlayer(player, doc));
        edit(doc.get<robolane_server::JObject>());
        ASSERT_TRUE(env.store.savePlayer(player, doc));
    }
    int64_t serverCoins() {
        int64_t coins = -1;
        editPlayer([&](robolane_server::JObject& doc) {
            for (const auto& r : doc["currencies"].get<robolane_server::JArray>())
                if (robolane_server::getInt(r, "currency_id") == 1) coins = robolane_server::getInt(r, "quantity");
        });
        return coins;
    }

    BattleLayer* layer() const {
        engine::Scene* scene = env.app->runningScene();
        return scene ? dynamic_cast<BattleLayer*>(scene->getChildByTag(1)) : nullptr;
    }
    // Steps frames until `done` (at most `frames`).
    bool stepUntil(const std::function<bool()>& done, int frames = 600) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            // An answer on its way is waited for before the frame that hands
            // it over, so no frame budget is spent on the worker thread's
            // time (however loaded the machine).
            if (engine::network::HttpClient::getInstance()->pendingCount() > 0)
                engine::network::HttpClient::getInstance()->waitForReady(1, 5000);
            env.app->stepFrame();
        }
        return done();
    }
    bool settle() {
        return stepUntil([] {
            return !NetworkManager::sharedInstance()->isRequest() &&
                   engine::network::HttpClient::getInstance()->pendingCount() == 0;
        });
    }

    battlescenetest::BattleEnvironment env;
    int64_t player = 0;
    std::shared_ptr<GameBackend> backend;
    std::vector<NetworkDialog::Request> dialogs;
};

}  // namespace battleendtest
