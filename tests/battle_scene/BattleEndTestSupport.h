// The battle's end against the local game server's rules in-process: an
// HTTP back end that hands each request to the server's Game (its real
// answers, its own checks and state) and keeps every request's method, path
// and body text; a fixture that logs a player in, opens a fixture battle and
// steps it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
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
#include "support/AnswerWait.h"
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
        std::unique_lock<std::mutex> lock(m_mutex);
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
        if (!m_holdPath.empty() && sent.path == m_holdPath) {
            // Held on the worker thread until release(): the request stays out.
            m_holdPath.clear();
            m_holding = true;
            m_holdCv.notify_all();
            m_holdCv.wait(lock, [this] { return !m_holding; });
        }
        long status = 200;
        std::string text;
        if (m_failNext > 0) {
            --m_failNext;
            status = 500;
        } else if (!m_refusePath.empty() && sent.path == m_refusePath) {
            m_refusePath.clear();
            status = 400;
            text = m_refuseBody;
        } else {
            robolane_server::Json body;
            if (!sent.body.empty()) robolane_server::parseJson(sent.body, body);
            robolane_server::Answer answer = m_game.handle(sent.method, sent.path, query, body, m_player);
            status = answer.status;
            text = answer.body.serialize();
        }
        if (!m_spoilPath.empty() && sent.path == m_spoilPath) {
            // The server has done it; what comes back cannot be read.
            m_spoilPath.clear();
            if (m_spoilLoses) {
                response.setRequestSent(true);
                response.setResponseCode(-1);
                return;
            }
            text = text.substr(0, text.size() / 2);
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

    // The next request to `path` is carried out by the server, but its answer
    // is spoiled (a 200 with half its text) or lost (no HTTP answer after it
    // was sent).
    void spoilNext(const std::string& path, bool lose = false) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_spoilPath = path;
        m_spoilLoses = lose;
    }
    // The next request to `path` is refused with this JSON answer (the server does nothing).
    void refuseNext(const std::string& path, const std::string& answer) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_refusePath = path;
        m_refuseBody = answer;
    }
    // The next request to `path` stays out (held on the worker thread) until
    // release(); then the server carries it out and answers as usual.
    void holdNext(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdPath = path;
    }
    bool isHolding() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_holding;
    }
    void release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holding = false;
        m_holdCv.notify_all();
    }

private:
    robolane_server::Game& m_game;
    int64_t m_player;
    std::mutex m_mutex;
    std::vector<Sent> m_sent;
    int m_failNext = 0;
    std::string m_refusePath, m_refuseBody;
    std::string m_spoilPath;
    bool m_spoilLoses = false;
    std::string m_holdPath;
    bool m_holding = false;
    std::condition_variable m_holdCv;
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
        // Nothing may still be carried out on the worker thread against this
        // test's server state once it goes: held requests go, and every
        // request out is waited for before the rest is dropped.
        if (backend) backend->release();
        testsupport::waitForAnswers();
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
        testsupport::waitForAnswers([this] { return backend && backend->isHolding() ? 1u : 0u; });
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
        // Never beside a request the worker thread is carrying out on the same state.
        testsupport::waitForAnswers([this] { return backend && backend->isHolding() ? 1u : 0u; });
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
            // time (however loaded the machine); one the back end holds on
            // purpose is not waited for.
            testsupport::waitForAnswers([this] { return backend && backend->isHolding() ? 1u : 0u; });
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
