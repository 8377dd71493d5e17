// The screens that apply a server answer themselves (quest entry and result,
// the continue's payment, unit sale and training, the automatic party, chip tuning, the shop menu's
// holding limits, the coin shop's payment), each driven through its own buttons against the local game
// server (its rules in-process, or over loopback for the coin shop's store):
// the server's real answer of the flow is taken once, then every damaged form
// of it is handed to the screen in its place. Each one shows the error
// dialog, leaves every store as it was and leaves the screen where the player
// can try again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Battle/BattleContinueLayer.h"
#include "Battle/BattleEnd.h"
#include "Data/AnswerRule.h"
#include "Data/CurrencyManager.h"
#include "Data/Deck.h"
#include "Data/DeckManager.h"
#include "Data/QuestStatusManager.h"
#include "Equipment/EquipmentListScene.h"
#include "Equipment/ForceChipReinforceLayer.h"
#include "Mission/ReadyToMissionScene.h"
#include "Network/NetworkTexts.h"
#include "Shop/PurchaseLayer.h"
#include "Shop/PurchaseList.h"
#include "Shop/PurchasePopup.h"
#include "Shop/PurchaseService.h"
#include "Title/TitleScene.h"
#include "Unit/UnitRoad.h"
#include "Unit/UnitAutoFormationLayer.h"
#include "Unit/UnitDetailLayer.h"
#include "Unit/UnitReinforceLayer.h"
#include "Unit/UnitSellLayer.h"
#include "battle_scene/BattleEndTestSupport.h"
#include "home/HomeTestSupport.h"
#include "shop/ShopTestSupport.h"
#include "engine/network/HttpBackend.h"
#include "network/DamagedAnswers.h"

namespace {

using hometest::findIn;

class ScreenAnswerTest : public battleendtest::BattleEndFixture {
protected:
    void SetUp() override {
        BattleEndFixture::SetUp();
        answers = std::make_shared<hostile::AnswerSwitch>(backend);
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

    void eachDamagedAnswer(const std::string& path, const hostile::Send& send, const hostile::Check& check) {
        hostile::eachDamagedAnswer(*answers, dialogs, [this] { return settle(); }, path, send, check);
    }

    std::shared_ptr<hostile::AnswerSwitch> answers;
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
        [&](const std::vector<NetworkDialog::Request>&) {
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
        UnitReinforceLayer::kPathLevel, [&](const std::vector<NetworkDialog::Request>&) { training->onOk(); },
        [&](const std::string& name) {
            EXPECT_EQ(findIn<UnitReinforceLayer>(detail), training) << name;
            EXPECT_EQ(training->currentText(), "Lv. 1") << name;
            EXPECT_EQ(training->targetText(), target) << name;
        });
}

TEST_F(ScreenAnswerTest, AutomaticParty) {
    engine::Layer* layer = stage();
    UnitAutoFormationLayer* proposal = UnitAutoFormationLayer::create();
    ASSERT_NE(proposal, nullptr);
    layer->addChild(proposal);
    env.app->stepFrame();
    auto partyText = [] {
        std::string text;
        for (int deck = 0; deck < 3; ++deck)
            if (Deck* d = DeckManager::sharedInstance()->getDeck(deck))
                for (int slot = 0; slot < 5; ++slot) text += d->getDeckUnit(slot) + ",";
        return text;
    };
    const std::string parties = partyText();
    eachDamagedAnswer(
        "deck/organize", [&](const std::vector<NetworkDialog::Request>&) { proposal->putDeck(); },
        [&](const std::string& name) {
            EXPECT_EQ(findIn<UnitAutoFormationLayer>(layer), proposal) << name << ": the proposal stays";
            EXPECT_EQ(partyText(), parties) << name;
        });
}

TEST_F(ScreenAnswerTest, ChipTuning) {
    // The chip fitted to a unit at the start, whose parts the account holds.
    std::string chip;
    for (const auto& held : ForceChipManager::sharedInstance()->getForceChipList())
        if (!ForceChipEquipmentManager::sharedInstance()->getEquipUnit(held.first).empty()) chip = held.first;
    ASSERT_FALSE(chip.empty());
    env.app->director()->runWithScene(UnitRoad::createEquipmentListScene(1, "", 0));
    env.app->stepFrame();
    EquipmentListLayer* list = findIn<EquipmentListLayer>(env.app->runningScene());
    ASSERT_NE(list, nullptr);
    list->openTuning(chip);
    ForceChipReinforceLayer* window = findIn<ForceChipReinforceLayer>(list);
    ASSERT_NE(window, nullptr);
    window->onClickPlus();
    const std::string body = window->requestBody();
    eachDamagedAnswer(
        ForceChipReinforceLayer::kPath,
        [&](const std::vector<NetworkDialog::Request>&) { window->onClickReinforce(); },
        [&](const std::string& name) {
            EXPECT_EQ(findIn<ForceChipReinforceLayer>(list), window) << name << ": the window stays for another try";
            EXPECT_EQ(window->requestBody(), body) << name;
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
        "quest/enter", [&](const std::vector<NetworkDialog::Request>&) { ready->startMission(); },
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
        [&](const std::vector<NetworkDialog::Request>& before) {
            // The report goes once by itself; after that only from the error dialog's OK.
            if (first) battle->questOutRequest();
            else if (!before.empty()) before.back().agree();
            first = false;
        },
        [&](const std::string& name) {
            for (engine::Node* child : battle->getChildren())
                EXPECT_FALSE(child->getZOrder() == BattleEnd::kOverlayZ && child->getTag() != BattleEnd::kContinueTag)
                    << name << ": no result";
            EXPECT_EQ(MissionReturnManager::sharedManager()->missionReturnFlg, resumable) << name;
        });
}

TEST_F(ScreenAnswerTest, ContinuePayment) {
    editPlayer([](robolane_server::JObject& doc) {
        for (auto& r : doc["currencies"].get<robolane_server::JArray>())
            if (robolane_server::getInt(r, "currency_id") == 1)
                r.get<robolane_server::JObject>()["quantity"] = robolane_server::num(5);
    });
    logInAgain();
    enterAndOpen(BattleQuestKey{1, 1, 1, 1, 1, 1});
    BattleLayer* battle = layer();
    ASSERT_NE(battle, nullptr);
    // The offer of a lost fight, over the frozen battle.
    battle->model().freezeForEnd();
    BattleContinueScene* offer = BattleContinueScene::create(1000, {}, nullptr, nullptr, false);
    ASSERT_NE(offer, nullptr);
    battle->addChild(offer, BattleEnd::kOverlayZ, BattleEnd::kContinueTag);
    env.app->stepFrame();
    BattleContinueLayer* continueLayer = offer->getLayer();
    ASSERT_NE(continueLayer, nullptr);
    bool first = true;
    eachDamagedAnswer(
        "player/thinguse",
        [&](const std::vector<NetworkDialog::Request>& before) {
            // Paid once by the press; after that again only from the error dialog's OK.
            if (first) continueLayer->useZeltCoin();
            else if (!before.empty()) before.back().agree();
            first = false;
        },
        [&](const std::string& name) {
            EXPECT_EQ(battle->continueScene(), offer) << name << ": the offer stays; the fight does not go on unpaid";
        });
}

TEST_F(ScreenAnswerTest, ShopMenuUnitPlaces) {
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
        [&](const std::vector<NetworkDialog::Request>&) {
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

// The coin shop: a pack bought in the test store, its receipt posted; the
// receipt of a refused answer stays queued, and nothing is credited.
TEST(ScreenAnswerCoinShop, PaymentOfAPack) {
    shoptest::ShopEnvironment env;
    env.startShopServer();
    auto answers = std::make_shared<hostile::AnswerSwitch>(engine::network::makeCurlBackend());
    engine::network::HttpClient::getInstance()->setBackend(answers);
    engine::Layer* stage = env.stage();
    PurchaseLayer* shop = PurchaseLayer::create();
    ASSERT_NE(shop, nullptr);
    stage->addChild(shop);
    env.app->stepFrame();
    ASSERT_TRUE(env.answered());  // the month's spending
    std::size_t bought = 0;
    hostile::eachDamagedAnswer(
        *answers, env.dialogs, [&] { return env.answered(); }, "payment",
        [&](const std::vector<NetworkDialog::Request>&) {
            shop->onPushedExchangeButton(gachatest::GachaEnvironment::buttonTagged(shop, 101),
                                         engine::ControlEvent::TOUCH_UP_INSIDE);
            ASSERT_TRUE(env.agreeDialog());
            ++bought;
        },
        [&](const std::string& name) {
            EXPECT_EQ(findIn<PurchaseLayer>(stage), shop) << name;
            EXPECT_EQ(shop->getSpent(), 0) << name;
            EXPECT_EQ(PurchaseService::queuedReceipts().size(), bought) << name << ": every receipt stays queued";
        });
}

}  // namespace
