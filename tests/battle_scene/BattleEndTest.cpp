// The end of a battle against the local game server's rules: a win sends
// its result once and lays the result over the battle; a failed report is
// sent again only from the error dialog; a defeat offers a continue paid
// with one coin (or the coin shop), whose refusal reports the loss and
// returns to the missions; a give-up is frozen before its report.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Battle/BattleContinueLayer.h"
#include "Battle/BattleEnd.h"
#include "Battle/BattlePauseLayer.h"
#include "BattleEndTestSupport.h"
#include "Data/CurrencyManager.h"
#include "Data/Item.h"
#include "Data/ItemManager.h"
#include "Data/QuestStatusManager.h"
#include "Mission/ReadyToMissionScene.h"
#include "Battle/BattleStageLoader.h"
#include "Shop/PurchaseList.h"
#include "Misc/ZVLabel.h"
#include "Title/TitleScene.h"
#include "engine/platform/UserDefault.h"
#include "engine/ui/ControlButton.h"
#include "engine/scene/Director.h"

namespace {

using battleendtest::BattleEndFixture;

const BattleQuestKey kFirstQuest{1, 1, 1, 1, 1, 1};

class BattleEndTest : public BattleEndFixture {
protected:
    // Into the fight of the first wave.
    void openAndFight(const BattleQuestKey& key = kFirstQuest) {
        enterAndOpen(key);
        battle = layer();
        ASSERT_NE(battle, nullptr);
        ASSERT_TRUE(stepUntil([&] { return battle->model().phase() == battle::BattlePhase::Fight; }, 60 * 10));
        // The fixture's drop roll follows the battle's seed (taken from the clock): these battles drop nothing.
        battle::BattleModel& model = battle->model();
        for (auto* pool : {&model.m_cardPool, &model.m_weaponPool, &model.m_chipPool, &model.m_gotItems}) pool->clear();
        for (auto* pool : {&model.m_dropPool, &model.m_dropDue, &model.m_dropPaid}) pool->clear();
    }
    // The player base falls to the next enemy that reaches it.
    void loseTheBattle() {
        battle::BattleModel& model = battle->model();
        ASSERT_TRUE(stepUntil([&] { return model.m_enemies.size() > 1; }, 60 * 20));
        model.m_playerBaseHp = 1;
        model.m_playerBase->m_hp = 1;
        for (std::size_t i = 1; i < model.m_enemies.size(); ++i)
            model.m_enemies[i]->m_x = model.m_playerBase->m_x + 20.0f;
        ASSERT_TRUE(stepUntil([&] { return battle->continueScene() != nullptr; }, 60 * 30));
    }
    // The last wave's enemy base falls to the first party unit's next swing.
    void winTheBattle() {
        battle::BattleModel& model = battle->model();
        model.m_wave = model.m_waveMax;
        model.m_enemyBaseHp = 1;
        ASSERT_TRUE(stepUntil([&] { return model.tapUnitPanel(0); }, 60 * 5));
        for (const battle::UnitRef& unit : model.m_fieldUnits)
            if (!unit->isBase()) unit->m_x = model.m_enemyBase->m_x - 40.0f;
        ASSERT_TRUE(stepUntil([&] { return model.phase() == battle::BattlePhase::Victory; }, 60 * 20));
        // The end of battle starts 0.5 s later.
        ASSERT_TRUE(stepUntil([&] { return battle->questOutsSent() > 0; }, 60 * 2));
    }
    // The player's coins on the server, logged in again so the game holds them too.
    void setCoins(int coins) {
        editPlayer([coins](robolane_server::JObject& doc) {
            for (auto& r : doc["currencies"].get<robolane_server::JArray>())
                if (robolane_server::getInt(r, "currency_id") == 1)
                    r.get<robolane_server::JObject>()["quantity"] = robolane_server::num(coins);
        });
        robolane_server::Answer login =
            env.game->handle("GET", "account/login", {{"load", "all"}}, robolane_server::Json(), player);
        ASSERT_FALSE(login.isError());
        TitleLayer::applyLoginAnswer(login.body);
        ASSERT_EQ(CurrencyManager::sharedInstance()->getZeltCoinQuantity(), coins);
    }
    BattleContinueLayer* offer() const {
        BattleContinueScene* scene = battle->continueScene();
        return scene ? scene->getLayer() : nullptr;
    }
    std::string questKeysText() const {
        QuestStatusManager* q = QuestStatusManager::sharedInstance();
        char text[256];
        std::snprintf(text, sizeof text,
                      R"({"questcategory_id":%d,"category_type":"%s","category_id":%d,"quest_level":%d,)"
                      R"("questgrade_level":%d,)",
                      q->getSelectQuestCategoryId(), q->getSelectCategoryType().c_str(), q->getSelectCategoryId(),
                      q->getSelectQuestLevel(), q->getSelectQuestGradeId());
        return text;
    }
    // The scene laid over the battle at the result's z-order (not the continue offer).
    engine::Node* resultOverlay() const {
        for (engine::Node* child : battle->getChildren())
            if (child->getZOrder() == BattleEnd::kOverlayZ && child->getTag() != BattleEnd::kContinueTag)
                return child;
        return nullptr;
    }

    BattleLayer* battle = nullptr;
};

TEST_F(BattleEndTest, AWinSendsItsResultOnceAndLaysTheResultOverTheBattle) {
    openAndFight();
    winTheBattle();
    battle->endBattle();
    ASSERT_TRUE(settle());
    battle->endBattle();
    battle->useItemRequest();
    battle->questOutRequest();
    ASSERT_TRUE(settle());
    // No item was used: no item report.
    EXPECT_TRUE(backend->sentTo("player/thinguse").empty());
    auto outs = backend->sentTo("quest/out");
    ASSERT_EQ(outs.size(), 1u);
    EXPECT_EQ(outs[0].method, "PUT");
    EXPECT_EQ(outs[0].body, questKeysText() + R"("victory":"win","things":{},"player_ids":[]})");
    EXPECT_TRUE(dialogs.empty());
    // The server's answer is applied and the result lies over the frozen battle.
    EXPECT_NE(resultOverlay(), nullptr);
    EXPECT_TRUE(battle->model().isOver());
    EXPECT_TRUE(battle->model().m_isStopped);
    EXPECT_FALSE(MissionReturnManager::sharedManager()->missionReturnFlg);
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("haveSeenFlg", -1), 0);
    // Neither the battle nor its buttons take a touch under the result.
    EXPECT_FALSE(battle->isTouchEnabled());
    for (engine::ControlButton* button : {battle->pauseButton(), battle->dashButton(), battle->vqButton()})
        if (button) EXPECT_FALSE(button->isTouchEnabled());
}

TEST_F(BattleEndTest, AFailedResultIsSentAgainOnlyFromTheErrorDialog) {
    openAndFight();
    backend->failNext(1);
    winTheBattle();
    ASSERT_TRUE(settle());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(backend->sentTo("quest/out").size(), 1u);
    EXPECT_EQ(resultOverlay(), nullptr);
    // The save survives a report whose answer did not arrive.
    EXPECT_TRUE(MissionReturnManager::sharedManager()->missionReturnFlg);
    battle->endBattle();
    ASSERT_TRUE(settle());
    EXPECT_EQ(backend->sentTo("quest/out").size(), 1u);
    dialogs[0].agree();
    ASSERT_TRUE(settle());
    auto outs = backend->sentTo("quest/out");
    ASSERT_EQ(outs.size(), 2u);
    EXPECT_EQ(outs[1].body, outs[0].body);
    EXPECT_NE(resultOverlay(), nullptr);
}

// F3: the give-up is frozen before its report, so the fight cannot turn
// into a win while the report travels; it never offers a continue.
TEST_F(BattleEndTest, AGiveUpIsFrozenAndReportsALossWithoutAnOffer) {
    openAndFight();
    battle->onClickPause(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    auto* menu = dynamic_cast<BattlePauseLayer*>(env.app->findByClass("BattlePauseLayer"));
    ASSERT_NE(menu, nullptr);
    menu->onPushedGiveup();
    ASSERT_NE(menu->getDialog(), nullptr);
    EXPECT_TRUE(MissionReturnManager::sharedManager()->missionReturnFlg);
    menu->onAgreeGiveup();
    EXPECT_FALSE(MissionReturnManager::sharedManager()->missionReturnFlg);
    battle::BattleModel& model = battle->model();
    EXPECT_TRUE(model.isOver());
    EXPECT_TRUE(model.m_isGiveUp);
    EXPECT_FALSE(engine::Director::getInstance()->isPaused());
    // The enemy base falls meanwhile: nothing runs any more.
    model.m_enemyBaseHp = 0;
    const int wave = model.m_wave;
    ASSERT_TRUE(settle());
    env.app->runFor(1.0f);
    EXPECT_FALSE(model.m_isVictory);
    EXPECT_EQ(model.m_wave, wave);
    BattleContinueLayer* continueLayer = offer();
    ASSERT_NE(continueLayer, nullptr);
    EXPECT_TRUE(continueLayer->isGaveUp());
    EXPECT_TRUE(backend->sentTo("quest/out").empty());
    // The first touch refuses at once: no window, the loss reported.
    continueLayer->ccTouchEnded(nullptr, nullptr);
    EXPECT_EQ(continueLayer->getWindow(), nullptr);
    ASSERT_TRUE(settle());
    auto outs = backend->sentTo("quest/out");
    ASSERT_EQ(outs.size(), 1u);
    EXPECT_EQ(outs[0].body, questKeysText() + R"("victory":"lose","things":{},"player_ids":[]})");
    env.app->runFrames(2);
    EXPECT_NE(dynamic_cast<ReadyToMissionScene*>(env.app->runningScene()), nullptr);
}

TEST_F(BattleEndTest, ADefeatOffersAContinueForOneCoinThatRestartsTheFight) {
    const int coins = 3;
    setCoins(coins);
    openAndFight();
    loseTheBattle();
    battle::BattleModel& model = battle->model();
    const int restartVq = BattleEnd::continueVq(model.m_startVq, 1);
    BattleContinueLayer* continueLayer = offer();
    ASSERT_NE(continueLayer, nullptr);
    EXPECT_EQ(continueLayer->getState(), BattleContinueLayer::kStateEntered);
    EXPECT_EQ(continueLayer->getContinueVy(), restartVq);
    EXPECT_EQ(model.m_continueCount, 1);
    continueLayer->ccTouchEnded(nullptr, nullptr);
    env.app->runFor(0.5f);
    ASSERT_EQ(continueLayer->getState(), BattleContinueLayer::kStateContent);
    const std::string message = continueLayer->messageText();
    EXPECT_NE(message.find("ゼルトコイン1枚でコンティニューをしますか？"), std::string::npos) << message;
    EXPECT_NE(message.find("ミッション途中から" + BattleEnd::setComma(restartVq) + "VYで再開できます。"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("所持数：" + std::to_string(coins)), std::string::npos) << message;
    continueLayer->onContinue();
    ASSERT_TRUE(settle());
    auto paid = backend->sentTo("player/thinguse");
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0].body, BattleEnd::continuePaymentBody(CurrencyManager::sharedInstance()->getCurrencyUniqueId(1)));
    EXPECT_EQ(serverCoins(), coins - 1);
    EXPECT_EQ(CurrencyManager::sharedInstance()->getZeltCoinQuantity(), coins - 1);
    // The fight goes on from its wave with the continue's energy and a whole base.
    EXPECT_EQ(battle->continueScene(), nullptr);
    EXPECT_FALSE(model.isOver());
    EXPECT_EQ(model.phase(), battle::BattlePhase::Fight);
    EXPECT_EQ(model.m_playerBaseHp, model.m_playerBaseMaxHp);
    EXPECT_EQ(model.m_vq, restartVq);
    EXPECT_TRUE(battle->isTouchEnabled());
    EXPECT_TRUE(battle->dashButton()->isTouchEnabled());
    EXPECT_TRUE(backend->sentTo("quest/out").empty());
    const int frames = model.frameCount();
    env.app->runFor(0.5f);
    EXPECT_GT(model.frameCount(), frames);
    // A second defeat offers again, for more energy.
    loseTheBattle();
    ASSERT_NE(offer(), nullptr);
    EXPECT_EQ(offer()->getContinueVy(), BattleEnd::continueVq(model.m_startVq, 2));
}

TEST_F(BattleEndTest, WithoutCoinsTheOfferLeadsToTheCoinShopAndBack) {
    setCoins(0);
    openAndFight();
    loseTheBattle();
    BattleContinueScene* scene = battle->continueScene();
    BattleContinueLayer* continueLayer = offer();
    ASSERT_NE(continueLayer, nullptr);
    continueLayer->ccTouchEnded(nullptr, nullptr);
    env.app->runFor(0.5f);
    continueLayer->onContinue();
    auto* dialog = dynamic_cast<DialogLayer*>(env.app->findByClass("DialogLayer"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getMessageLabel()->getString(), "ゼルトコインが不足しています。\nショップに移動しますか？");
    EXPECT_TRUE(backend->sentTo("player/thinguse").empty());
    dialog->onAgreeButtonClick();
    env.app->runFrames(2);
    auto* shop = dynamic_cast<PurchaseList*>(continueLayer->getCoinShop());
    ASSERT_NE(shop, nullptr);
    EXPECT_FALSE(continueLayer->isTouchEnabled());
    EXPECT_FALSE(continueLayer->getContinueButton()->isEnabled());
    // Closing the shop leaves the offer in place, answering again.
    shop->removeFromParentAndCleanup(true);
    env.app->runFrames(2);
    EXPECT_EQ(continueLayer->getCoinShop(), nullptr);
    EXPECT_TRUE(continueLayer->isTouchEnabled());
    EXPECT_TRUE(continueLayer->getContinueButton()->isEnabled());
    EXPECT_EQ(battle->continueScene(), scene);
}

// The game shows a coin the server no longer holds: the payment is refused.
// The offer comes back live (both buttons), with the server's message, the
// coins as the server holds them and the coin shop offered; nothing is sent
// again by itself, and Cancel still reports the loss.
TEST_F(BattleEndTest, ARefusedContinuePaymentGivesTheOfferBackWithTheServersMessage) {
    setCoins(1);
    openAndFight();
    editPlayer([](robolane_server::JObject& doc) {
        for (auto& r : doc["currencies"].get<robolane_server::JArray>())
            if (robolane_server::getInt(r, "currency_id") == 1)
                r.get<robolane_server::JObject>()["quantity"] = robolane_server::num(0);
    });
    loseTheBattle();
    BattleContinueLayer* continueLayer = offer();
    ASSERT_NE(continueLayer, nullptr);
    continueLayer->ccTouchEnded(nullptr, nullptr);
    env.app->runFor(0.5f);
    continueLayer->onContinue();
    ASSERT_TRUE(settle());
    EXPECT_EQ(backend->sentTo("player/thinguse").size(), 1u);
    EXPECT_TRUE(continueLayer->getContinueButton()->isEnabled());
    EXPECT_TRUE(continueLayer->getCancelButton()->isEnabled());
    auto* message = dynamic_cast<DialogLayer*>(env.app->findByClass("DialogLayer"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getMessageLabel()->getString(), "通貨が不足しています");
    message->onAgreeButtonClick();
    env.app->runFrames(2);
    auto* question = dynamic_cast<DialogLayer*>(env.app->findByClass("DialogLayer"));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->getMessageLabel()->getString(), "ゼルトコインが不足しています。\nショップに移動しますか？");
    question->onDisagreeButtonClick();
    env.app->runFrames(2);
    ASSERT_TRUE(settle());
    EXPECT_EQ(backend->sentTo("player/thinguse").size(), 1u) << "a refusal is not sent again";
    // The offer counts the coins the server holds: Continue asks about the shop, pays nothing.
    continueLayer->onContinue();
    auto* again = dynamic_cast<DialogLayer*>(env.app->findByClass("DialogLayer"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getMessageLabel()->getString(), "ゼルトコインが不足しています。\nショップに移動しますか？");
    again->onDisagreeButtonClick();
    env.app->runFrames(2);
    EXPECT_EQ(backend->sentTo("player/thinguse").size(), 1u);
    continueLayer->onCancel();
    ASSERT_TRUE(settle());
    EXPECT_EQ(backend->sentTo("quest/out").size(), 1u);
    EXPECT_EQ(serverCoins(), 0);
}

// The server took the report but its answer was lost (the game may be closed
// then, or the player presses OK): the report sent again finds it taken. The
// resume save ends either way and is never offered again; the server counts
// the clear once.
TEST_F(BattleEndTest, AReportTheServerTookAlreadyEndsTheResume) {
    openAndFight();
    MissionReturnManager* save = MissionReturnManager::sharedManager();
    save->loadMissionReturnData();
    ASSERT_TRUE(save->missionReturnFlg);
    backend->spoilNext("quest/out", true);
    winTheBattle();
    ASSERT_TRUE(settle());
    ASSERT_EQ(dialogs.size(), 1u);
    save->loadMissionReturnData();
    EXPECT_TRUE(save->missionReturnFlg) << "kept until an answer says the report is in";
    NetworkDialog::Request retry = dialogs.back();
    dialogs.clear();
    ASSERT_NE(retry.agreeTarget.get(), nullptr);
    (retry.agreeTarget.get()->*retry.agreeSelector)();
    ASSERT_TRUE(settle());
    EXPECT_EQ(backend->sentTo("quest/out").size(), 2u);
    save->loadMissionReturnData();
    EXPECT_FALSE(save->missionReturnFlg);
    // Taken already: the player is told so and led to the missions (or, when
    // the server answers the repeat with its first result, the result shows).
    const bool told = !dialogs.empty() && dialogs.back().text == BattleEnd::kAlreadyReportedText &&
                      dialogs.back().kind == NetworkDialog::kMission;
    EXPECT_TRUE(told || resultOverlay() != nullptr);
}

// Gold picked up before the game was closed is in the wave-start save, comes
// back with the resumed battle and reaches the server with its win.
TEST_F(BattleEndTest, GoldPickedUpBeforeAnInterruptionIsSavedRestoredAndReported) {
    openAndFight();
    battle::BattleModel& first = battle->model();
    ASSERT_GE(first.m_waveMax, 2);
    first.m_gotItems[2] = 123;
    first.m_wave = 2;  // the save of the next wave's start
    battle::BattleStageLoader::writeResume(first.resumeSnapshot());
    // The game is closed and started again.
    MissionReturnManager* save = MissionReturnManager::sharedManager();
    save->resetForTest();
    save->loadMissionReturnData();
    ASSERT_TRUE(save->missionReturnFlg);
    EXPECT_EQ(save->getGotItems(), (std::map<int, int>{{2, 123}}));
    engine::Scene* scene = BattleScene::create();
    ASSERT_NE(scene, nullptr);
    env.app->director()->replaceScene(scene);
    ASSERT_TRUE(stepUntil([&] { return layer() && layer() != battle; }, 10));
    battle = layer();
    ASSERT_TRUE(stepUntil([&] { return battle->model().phase() == battle::BattlePhase::Fight; }, 60 * 10));
    EXPECT_EQ(battle->model().m_wave, 2);
    EXPECT_EQ(battle->model().m_gotItems[2], 123);
    winTheBattle();
    ASSERT_TRUE(settle());
    auto reports = backend->sentTo("quest/out");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].body.find(R"("Currency":[{"id":2,"quantity":123}])"), std::string::npos) << reports[0].body;
}

// What is picked up after a paid continue belongs to the win that follows.
TEST_F(BattleEndTest, AWinAfterAContinueReportsTheThingsHeldAtTheWin) {
    setCoins(2);
    openAndFight();
    loseTheBattle();
    BattleContinueLayer* continueLayer = offer();
    ASSERT_NE(continueLayer, nullptr);
    continueLayer->ccTouchEnded(nullptr, nullptr);
    env.app->runFor(0.5f);
    continueLayer->onContinue();
    ASSERT_TRUE(settle());
    ASSERT_EQ(battle->continueScene(), nullptr);
    battle->model().m_gotItems[2] = 500;  // gold picked up after the continue
    winTheBattle();
    ASSERT_TRUE(settle());
    auto reports = backend->sentTo("quest/out");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].body.find(R"("Currency":[{"id":2,"quantity":500}])"), std::string::npos) << reports[0].body;
}

TEST_F(BattleEndTest, ARefusedContinueReportsTheLossAndReturnsToTheMissions) {
    openAndFight();
    loseTheBattle();
    BattleContinueLayer* continueLayer = offer();
    ASSERT_NE(continueLayer, nullptr);
    continueLayer->ccTouchEnded(nullptr, nullptr);
    env.app->runFor(0.5f);
    const int64_t coins = serverCoins();
    continueLayer->onCancel();
    continueLayer->onCancel();
    EXPECT_FALSE(MissionReturnManager::sharedManager()->missionReturnFlg);
    ASSERT_TRUE(settle());
    auto outs = backend->sentTo("quest/out");
    ASSERT_EQ(outs.size(), 1u);
    EXPECT_EQ(outs[0].body, questKeysText() + R"("victory":"lose","things":{},"player_ids":[]})");
    EXPECT_TRUE(backend->sentTo("player/thinguse").empty());
    EXPECT_EQ(serverCoins(), coins);
    env.app->runFrames(2);
    EXPECT_NE(dynamic_cast<ReadyToMissionScene*>(env.app->runningScene()), nullptr);
}

// A player who sends every unit whenever the energy allows plays the fixture
// quest to its end through the scene (wave intros, fights, clear sequences or
// the fall of the base): a win sends its result once and lies under the
// result, a loss offers the continue.
TEST_F(BattleEndTest, APlayedBattleEndsInItsResultOrItsOffer) {
    openAndFight();
    battle::BattleModel& model = battle->model();
    int wavesSeen = 1;
    auto ended = [&] { return resultOverlay() != nullptr || battle->continueScene() != nullptr; };
    for (int frame = 0; frame < 60 * 300 && !ended(); ++frame) {
        if (frame % 30 == 0)
            for (int slot = 0; slot < 5; ++slot) model.tapUnitPanel(slot);
        env.app->stepFrame();
        wavesSeen = std::max(wavesSeen, model.m_wave);
        if (battle->questOutsSent() > 0) settle();
    }
    ASSERT_TRUE(ended()) << "wave " << model.m_wave << " of " << model.m_waveMax;
    EXPECT_TRUE(model.isOver());
    if (model.phase() == battle::BattlePhase::Victory) {
        // Won through every wave (the fixture party wins this quest).
        EXPECT_EQ(wavesSeen, model.m_waveMax);
        EXPECT_EQ(backend->sentTo("quest/out").size(), 1u);
        EXPECT_FALSE(MissionReturnManager::sharedManager()->missionReturnFlg);
    } else {
        EXPECT_TRUE(backend->sentTo("quest/out").empty());
        EXPECT_TRUE(MissionReturnManager::sharedManager()->missionReturnFlg);
    }
    ::testing::Test::RecordProperty("won", model.phase() == battle::BattlePhase::Victory ? 1 : 0);
}

// The server's own checks of a continue: only while a quest is played, one
// coin of the player's own record, the continue's reason; it keeps the coin
// it takes.
TEST_F(BattleEndTest, TheServerTakesOneCoinForAContinueOfTheQuestBeingPlayed) {
    setCoins(1);
    const std::string coin = CurrencyManager::sharedInstance()->getCurrencyUniqueId(1);
    auto pay = [&](const std::string& body) { return serverRequest("PUT", "player/thinguse", body); };
    auto errcode = [](const robolane_server::Answer& a) { return a.isError() ? robolane_server::getInt(a.body, "errcode") : 0; };
    const std::string good = BattleEnd::continuePaymentBody(coin);
    EXPECT_EQ(errcode(pay(good)), 1026002);  // no quest entered
    enterAndOpen(kFirstQuest);
    struct Case {
        std::string body;
        int64_t errcode;
    };
    const Case refused[] = {
        {R"({"things":{"Currency":[{"id":")" + coin + R"(","quantity":1,"usetype":0}]}})", 1000001},
        {R"({"things":{"Currency":[{"id":")" + coin + R"(","quantity":2,"usetype":0,"options":{"reason":"continue"}}]}})",
         1000001},
        {R"({"things":{"Currency":[{"id":")" + coin + R"(","quantity":1,"usetype":0,"options":{"reason":"x"}}]}})", 1000001},
        {BattleEnd::continuePaymentBody("nope"), 1006001},
        {BattleEnd::continuePaymentBody(CurrencyManager::sharedInstance()->getCurrencyUniqueId(2)), 1006001},
    };
    for (const Case& c : refused) EXPECT_EQ(errcode(pay(c.body)), c.errcode) << c.body;
    EXPECT_EQ(serverCoins(), 1);
    robolane_server::Answer paid = pay(good);
    ASSERT_FALSE(paid.isError()) << paid.body.serialize();
    EXPECT_TRUE(robolane_server::member(robolane_server::member(paid.body, "playerdata"), "playercurrencies")
                    .is<robolane_server::JArray>());
    EXPECT_EQ(serverCoins(), 0);
    EXPECT_EQ(errcode(pay(good)), 1002001);  // no coin left
}

// A raid battle reports its points x 100 with the pass it was entered with;
// the server adds the points and answers the event's status.
TEST_F(BattleEndTest, ARaidReportsItsDamageWithItsPassAndGetsTheEventsPoints) {
    robolane_server::Answer bosses = serverRequest("GET", "raid/raidbosses", "");
    ASSERT_FALSE(bosses.isError()) << bosses.body.serialize();
    const auto& rows = robolane_server::member(bosses.body, "raid").get<robolane_server::JArray>();
    ASSERT_FALSE(rows.empty());
    const std::string pass = robolane_server::getStr(
        robolane_server::member(robolane_server::member(rows[0], "raidbosspass"), "_id"), "$oid");
    // A report of another pass is refused, and then nothing was stored.
    enterAndOpen(BattleQuestKey{6, 2, 1, 1, 1, 1}, pass);
    battle = layer();
    battle::BattleModel& model = battle->model();
    ASSERT_TRUE(stepUntil([&] { return model.m_isUpdateScheduled; }, 60 * 15));
    // The fixture's drop roll follows the battle's seed: this raid drops nothing.
    for (auto* pool : {&model.m_cardPool, &model.m_weaponPool, &model.m_chipPool, &model.m_gotItems}) pool->clear();
    for (auto* pool : {&model.m_dropPool, &model.m_dropDue, &model.m_dropPaid}) pool->clear();
    robolane_server::Answer wrong = serverRequest(
        "PUT", "quest/out", questKeysText() + R"("victory":"win","things":{},"player_ids":[],"raid":{"raidbosspass_id":"x","damage":5}})");
    EXPECT_EQ(robolane_server::getInt(wrong.body, "errcode"), 1026002);
    // The raid clock runs out (once the boss's entrance is over): a victory.
    model.m_transitTime = 0.05f;
    ASSERT_TRUE(stepUntil(
        [&] {
            if (!model.isOver()) model.m_raidPoints = 321;
            return battle->questOutsSent() > 0;
        },
        60 * 20));
    ASSERT_TRUE(settle());
    auto outs = backend->sentTo("quest/out");
    ASSERT_EQ(outs.size(), 1u);
    EXPECT_EQ(outs[0].body, questKeysText() + R"("victory":"win","things":{},"player_ids":[],"raid":{"raidbosspass_id":")" +
                                pass + R"(","damage":32100}})");
    EXPECT_NE(resultOverlay(), nullptr);
    int64_t points = 0;
    editPlayer([&](robolane_server::JObject& doc) {
        points = robolane_server::getInt(doc["raidpoints"], "2");
    });
    EXPECT_EQ(points, 150 + 321);
}

// The server's stage reward comes with the first clear of the stage's last
// quest, the area reward when the area's cleared quests reach a reward row;
// each once, with its things granted.
TEST_F(BattleEndTest, TheServerAnswersTheStageAndAreaRewardsOnce) {
    auto win = [&](int level) {
        char keys[200];
        std::snprintf(keys, sizeof keys,
                      R"({"questcategory_id":1,"category_type":"Commontag","category_id":1,"quest_level":%d,)"
                      R"("questgrade_level":1)",
                      level);
        robolane_server::Answer entered = serverRequest("POST", "quest/enter", std::string(keys) + "}");
        EXPECT_FALSE(entered.isError()) << level << " " << entered.body.serialize();
        robolane_server::Answer out =
            serverRequest("PUT", "quest/out", std::string(keys) + R"(,"victory":"win","things":{},"player_ids":[]})");
        EXPECT_FALSE(out.isError()) << level << " " << out.body.serialize();
        return robolane_server::member(out.body, "rewards");
    };
    auto currency = [&](int id) {
        int64_t quantity = 0;
        editPlayer([&](robolane_server::JObject& doc) {
            for (const auto& r : doc["currencies"].get<robolane_server::JArray>())
                if (robolane_server::getInt(r, "currency_id") == id) quantity = robolane_server::getInt(r, "quantity");
            doc["status"].get<robolane_server::JObject>()["action_point"] = robolane_server::num(99);
        });
        return quantity;
    };
    const int64_t gold = currency(2), coins = currency(1);
    for (int level : {1, 2}) {
        robolane_server::Json rewards = win(level);
        EXPECT_TRUE(robolane_server::member(rewards, "queststagethings").is<bool>()) << level;
        EXPECT_TRUE(robolane_server::member(rewards, "questareaachievedthings").is<bool>()) << level;
        currency(2);
    }
    robolane_server::Json rewards = win(3);
    EXPECT_EQ(robolane_server::member(rewards, "queststagethings").serialize(),
              R"({"area_no":1,"questcategory_id":1,"stage_no":1})");
    EXPECT_EQ(robolane_server::member(rewards, "questareaachievedthings").serialize(),
              R"({"area_no":1,"cleared_count":3,"questcategory_id":1})");
    EXPECT_EQ(currency(2), gold + 500);
    EXPECT_EQ(currency(1), coins + 10);
    // A second clear of the same quest brings neither again.
    rewards = win(3);
    EXPECT_TRUE(robolane_server::member(rewards, "queststagethings").is<bool>());
    EXPECT_TRUE(robolane_server::member(rewards, "questareaachievedthings").is<bool>());
    EXPECT_EQ(currency(1), coins + 10);
}

// The battle items fired are reported first (the tornado, then the cube),
// once; the server takes them from the holdings; then the result is sent.
TEST_F(BattleEndTest, TheItemsUsedAreReportedOnceBeforeTheResult) {
    openAndFight();
    battle::BattleModel& model = battle->model();
    ItemManager* items = ItemManager::sharedInstance();
    const int cubes = items->getQuantity(BattleEnd::kCubeItemId), tornados = items->getQuantity(BattleEnd::kTornadoItemId);
    ASSERT_GT(cubes, 0);
    ASSERT_GT(tornados, 0);
    const std::string cubeId = items->getItemData(BattleEnd::kCubeItemId)->getUniqueId();
    const std::string tornadoId = items->getItemData(BattleEnd::kTornadoItemId)->getUniqueId();
    model.onClickItem1();
    model.onClickItem2();
    env.app->stepFrame();
    ASSERT_EQ(model.m_cubeCount, cubes - 1);
    ASSERT_EQ(model.m_tornadoCount, tornados - 1);
    winTheBattle();
    ASSERT_TRUE(settle());
    battle->endBattle();
    battle->useItemRequest();
    ASSERT_TRUE(settle());
    auto sent = backend->sent();
    std::vector<std::string> paths;
    for (const auto& s : sent)
        if (s.path == "player/thinguse" || s.path == "quest/out") paths.push_back(s.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"player/thinguse", "quest/out"}));
    auto reports = backend->sentTo("player/thinguse");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].method, "PUT");
    EXPECT_EQ(reports[0].body, R"({"things":{"Item":[{"id":")" + tornadoId + R"(","quantity":1,"usetype":0},{"id":")" +
                                   cubeId + R"(","quantity":1,"usetype":0}]}})");
    // The server's holdings and the game's copy of them.
    EXPECT_EQ(items->getQuantity(BattleEnd::kCubeItemId), cubes - 1);
    EXPECT_EQ(items->getQuantity(BattleEnd::kTornadoItemId), tornados - 1);
    EXPECT_NE(resultOverlay(), nullptr);
}

// The report must reach the server: it waits in the transport's queue for a
// request on its way, then goes.
TEST_F(BattleEndTest, AReportWaitsForARequestOnItsWay) {
    openAndFight();
    struct Catcher : engine::Ref {
        void onAnswer(engine::network::HttpClient*, engine::network::HttpResponse* response) {
            NetworkManager::sharedInstance()->onNetworkRequestComplete(response);
            done = true;
        }
        bool done = false;
    };
    auto* catcher = new Catcher();
    NetworkManager::sharedInstance()->NetworkRequestGet(
        ServerConfig::domainUrl() + "friend", "RAW", catcher,
        engine::network::httpresponse_selector(&Catcher::onAnswer));
    ASSERT_TRUE(NetworkManager::sharedInstance()->isRequest());
    battle->model().m_isVictory = true;
    battle->endBattle();
    EXPECT_EQ(backend->sentTo("quest/out").size(), 0u);
    ASSERT_TRUE(stepUntil([&] { return battle->questOutsSent() > 0; }, 120));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(catcher->done);
    EXPECT_EQ(backend->sentTo("quest/out").size(), 1u);
    EXPECT_NE(resultOverlay(), nullptr);
    catcher->release();
}

}  // namespace
