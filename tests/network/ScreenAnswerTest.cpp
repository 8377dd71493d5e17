// The screens that apply a server answer themselves (quest entry and result,
// unit sale and training, the coin shop's holding limits), each driven
// through its own buttons against the local game server's rules in-process:
// the server's real answer of the flow is taken once, then every damaged form
// of it is handed to the screen in its place. Each one shows the error
// dialog, leaves every store as it was and leaves the screen where the player
// can try again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Battle/BattleEnd.h"
#include "Data/AnswerRule.h"
#include "Data/CurrencyManager.h"
#include "Data/QuestStatusManager.h"
#include "Mission/ReadyToMissionScene.h"
#include "Network/NetworkTexts.h"
#include "Shop/PurchaseList.h"
#include "Shop/PurchasePopup.h"
#include "Title/TitleScene.h"
#include "Unit/UnitDetailLayer.h"
#include "Unit/UnitReinforceLayer.h"
#include "Unit/UnitSellLayer.h"
#include "battle_scene/BattleEndTestSupport.h"
#include "home/HomeTestSupport.h"
#include "engine/network/HttpBackend.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "network/DamagedAnswers.h"

namespace {

// Hands every request to the server's back end, except the next one to a
// path that is switched: either carried out by the server with its real
// answer kept and a failure (status 500, no body) handed to the game, or not
// sent on and answered 200 with a given text.
class AnswerSwitch : public engine::network::HttpBackend {
public:
    explicit AnswerSwitch(std::shared_ptr<engine::network::HttpBackend> server) : m_server(std::move(server)) {}

    void keepNext(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_path = path;
        m_keep = true;
        m_hit = false;
    }
    void answerNext(const std::string& path, const std::string& text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_path = path;
        m_keep = false;
        m_text = text;
        m_hit = false;
    }
    // The real answer kept by keepNext.
    picojson::value kept() {
        std::lock_guard<std::mutex> lock(m_mutex);
        picojson::value v;
        picojson::parse(v, m_kept);
        return v;
    }
    // True once the switched request has come.
    bool hit() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_hit;
    }

    void perform(const engine::network::HttpRequest& request, engine::network::HttpResponse& response,
                 const engine::network::TransferOptions& options, engine::network::TransferProgress* progress) override {
        std::string path = request.getUrl();
        std::size_t api = path.find("/api/");
        if (api != std::string::npos) path = path.substr(api + 5);
        path = path.substr(0, path.find('?'));
        bool keep = false;
        std::string text;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_path.empty() || path != m_path) {
                m_server->perform(request, response, options, progress);
                return;
            }
            m_path.clear();
            m_hit = true;
            keep = m_keep;
            text = m_text;
        }
        long status = 200;
        if (keep) {
            m_server->perform(request, response, options, progress);
            const std::vector<char>& body = *response.getResponseData();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_kept.assign(body.begin(), body.end());
            status = 500;
            text.clear();
        }
        response.setRequestSent(true);
        response.setResponseCode(status);
        std::string head = "HTTP/1.1 " + std::to_string(status) + "\r\n";
        response.setResponseHeader(std::vector<char>(head.begin(), head.end()));
        response.setResponseData(std::vector<char>(text.begin(), text.end()));
    }

private:
    std::shared_ptr<engine::network::HttpBackend> m_server;
    std::mutex m_mutex;
    std::string m_path, m_text, m_kept;
    bool m_keep = false;
    bool m_hit = false;
};

using hometest::findIn;

class ScreenAnswerTest : public battleendtest::BattleEndFixture {
protected:
    void SetUp() override {
        BattleEndFixture::SetUp();
        answers = std::make_shared<AnswerSwitch>(backend);
        engine::network::HttpClient::getInstance()->setBackend(answers);
    }
    // Logs in again, as the title does, after the server's state was edited.
    void logInAgain() {
        robolane_server::Answer login =
            env.game->handle("GET", "account/login", {{"load", "all"}}, robolane_server::Json(), player);
        ASSERT_FALSE(login.isError());
        TitleLayer::applyLoginAnswer(login.body);
    }
    // A running scene with a plain layer to lay the screens on.
    engine::Layer* stage() {
        engine::Scene* scene = engine::Scene::create();
        engine::Layer* layer = engine::Layer::create();
        scene->addChild(layer);
        env.app->director()->runWithScene(scene);
        env.app->stepFrame();
        return layer;
    }

    // Runs the flow once for the server's real answer to `path` (the game
    // gets a failure in its place), then once for each damaged form of it:
    // `send` makes the screen send its request, `check` says whether the
    // screen is still where the player can try again.
    void eachDamagedAnswer(const std::string& path, const std::function<void()>& send,
                           const std::function<void(const std::string&)>& check) {
        answers->keepNext(path);
        send();
        ASSERT_TRUE(settle());
        ASSERT_TRUE(answers->hit()) << path << ": the screen sent nothing";
        picojson::value real = answers->kept();
        ASSERT_TRUE(AnswerRule::accept(real, {"playerdata"})) << path << ": " << real.serialize();
        for (const hostile::Damaged& damaged : hostile::damagedAnswers(real)) {
            std::string before = hostile::storesText();
            shown = dialogs;
            dialogs.clear();
            answers->answerNext(path, damaged.body);
            send();
            ASSERT_TRUE(settle()) << path << " / " << damaged.name;
            ASSERT_TRUE(answers->hit()) << path << " / " << damaged.name;
            ASSERT_EQ(dialogs.size(), 1u) << path << " / " << damaged.name;
            EXPECT_TRUE(dialogs[0].text == JP::TXT_CONST_NETWORK_FAILED || dialogs[0].text == "サーバーエラー")
                << path << " / " << damaged.name << ": " << dialogs[0].text;
            EXPECT_EQ(hostile::storesText(), before) << path << " / " << damaged.name;
            check(damaged.name);
        }
    }

    std::shared_ptr<AnswerSwitch> answers;
    std::vector<NetworkDialog::Request> shown;  // the dialogs of the round before
};

TEST_F(ScreenAnswerTest, UnitSale) {
    Unit* spare = nullptr;
    for (const auto& held : UnitManager::sharedInstance()->getUnitList())
        if (held.second->getCardId() == 1001 && held.second->getLevel() == 20) spare = held.second;
    ASSERT_NE(spare, nullptr);
    const std::string id = spare->getUniqueId();
    engine::Layer* layer = stage();
    UnitSellLayer* sale = nullptr;
    eachDamagedAnswer(
        UnitSellLayer::kPath,
        [&] {
            if (sale) sale->onClose();
            env.app->stepFrame();
            sale = UnitSellLayer::create({id});
            ASSERT_NE(sale, nullptr);
            layer->addChild(sale);
            env.app->stepFrame();
            sale->onSell();
        },
        [&](const std::string& name) {
            EXPECT_EQ(findIn<UnitSellLayer>(layer), sale) << name << ": the popup stays for another try";
            EXPECT_NE(UnitManager::sharedInstance()->getUnitData(id), nullptr) << name;
        });
}

TEST_F(ScreenAnswerTest, UnitTraining) {
    Unit* unit = nullptr;
    for (const auto& held : UnitManager::sharedInstance()->getUnitList())
        if (held.second->getCardId() == 1001 && held.second->getLevel() == 1) unit = held.second;
    ASSERT_NE(unit, nullptr);
    const std::string id = unit->getUniqueId();
    engine::Layer* layer = stage();
    UnitDetailLayer* detail = UnitDetailLayer::create(id, 0);
    ASSERT_NE(detail, nullptr);
    layer->addChild(detail);
    env.app->stepFrame();
    detail->onReinforce();
    UnitReinforceLayer* training = findIn<UnitReinforceLayer>(detail);
    ASSERT_NE(training, nullptr);
    training->onPlus();
    const std::string target = training->targetText();
    eachDamagedAnswer(
        UnitReinforceLayer::kPathLevel, [&] { training->onOk(); },
        [&](const std::string& name) {
            EXPECT_EQ(findIn<UnitReinforceLayer>(detail), training) << name;
            EXPECT_EQ(training->currentText(), "Lv. 1") << name;
            EXPECT_EQ(training->targetText(), target) << name;
        });
}

TEST_F(ScreenAnswerTest, QuestEntry) {
    engine::Scene* scene = ReadyToMissionScene::create(nullptr, 1, 1, 1, 1, 1);
    ASSERT_NE(scene, nullptr);
    env.app->director()->runWithScene(scene);
    env.app->runFrames(40);  // the window moves in
    ReadyToMissionLayer* ready = findIn<ReadyToMissionLayer>(scene);
    ASSERT_NE(ready, nullptr);
    eachDamagedAnswer(
        "quest/enter", [&] { ready->startMission(); },
        [&](const std::string& name) {
            EXPECT_FALSE(ready->isBusy()) << name << ": the start can be pressed again";
            EXPECT_FALSE(MissionReturnManager::sharedManager()->missionReturnFlg) << name << ": no resume save";
            EXPECT_EQ(env.app->runningScene(), scene) << name;
        });
}

TEST_F(ScreenAnswerTest, QuestResult) {
    enterAndOpen(BattleQuestKey{1, 1, 1, 1, 1, 1});
    BattleLayer* battle = layer();
    ASSERT_NE(battle, nullptr);
    battle->model().m_isVictory = true;
    const bool resumable = MissionReturnManager::sharedManager()->missionReturnFlg;
    bool first = true;
    eachDamagedAnswer(
        "quest/out",
        [&] {
            // The report goes once by itself; after that only from the error dialog's OK.
            if (first) battle->questOutRequest();
            else if (!shown.empty()) shown.back().agree();
            first = false;
        },
        [&](const std::string& name) {
            for (engine::Node* child : battle->getChildren())
                EXPECT_FALSE(child->getZOrder() == BattleEnd::kOverlayZ && child->getTag() != BattleEnd::kContinueTag)
                    << name << ": no result";
            EXPECT_EQ(MissionReturnManager::sharedManager()->missionReturnFlg, resumable) << name;
        });
}

TEST_F(ScreenAnswerTest, CoinShopUnitPlaces) {
    editPlayer([](robolane_server::JObject& doc) {
        for (auto& r : doc["currencies"].get<robolane_server::JArray>())
            if (robolane_server::getInt(r, "currency_id") == 1)
                r.get<robolane_server::JObject>()["quantity"] = robolane_server::num(5);
    });
    logInAgain();
    engine::Layer* layer = stage();
    PurchaseList* shop = PurchaseList::create();
    ASSERT_NE(shop, nullptr);
    layer->addChild(shop);
    env.app->stepFrame();
    ASSERT_TRUE(settle());
    const int limit = Player::sharedInstance()->getCardCountLimit();
    eachDamagedAnswer(
        "player/thinguse",
        [&] {
            PurchasePopup* popup = PurchasePopup::create(kPurchaseTypeUnit);
            ASSERT_NE(popup, nullptr);
            shop->addChild(popup);
            popup->onAgreePurchase();
        },
        [&](const std::string& name) {
            EXPECT_EQ(Player::sharedInstance()->getCardCountLimit(), limit) << name;
            EXPECT_EQ(findIn<PurchaseList>(layer), shop) << name << ": the shop stays";
        });
}

}  // namespace
