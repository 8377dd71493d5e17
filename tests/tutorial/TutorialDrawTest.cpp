// The main tutorial's free draw and the give-back of the units lent for its
// first battles, against the local server's rules in-process, with answers
// held or spoiled at chosen moments: every road ends with the draw settled
// once, the lent units gone on both sides, and the tutorial moved on.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Gacha/GachaMenuScene.h"
#include "Tutorial/TutorialCommand.h"
#include "Tutorial/TutorialDirector.h"
#include "Tutorial/TutorialLayer.h"
#include "Tutorial/TutorialSerifLayer.h"
#include "battle_scene/BattleEndTestSupport.h"
#include "network/DamagedAnswers.h"

namespace {

const int kLentCards[] = {169, 52};

class TutorialDrawTest : public battleendtest::BattleEndFixture {
protected:
    void SetUp() override {
        BattleEndFixture::SetUp();
        TutorialDirector::sharedInstance()->forgetScripts();
        TutorialLayer::setIsTutorialEnabled(true);
        // The lent units, held on the server and (after a login) by the game.
        editPlayer([](robolane_server::JObject& doc) {
            doc["tutorial_gacha_done"] = robolane_server::Json(false);
            // The account stands at the tutorial's lottery.
            robolane_server::Json& tutorials = doc["tutorials"];
            if (!tutorials.is<robolane_server::JObject>()) tutorials = robolane_server::Json(robolane_server::JObject());
            tutorials.get<robolane_server::JObject>()["1"] = robolane_server::num(kTutorialScenesGachaMenu);
            auto& cards = doc["cards"].get<robolane_server::JArray>();
            for (int card : kLentCards) {
                robolane_server::JObject row;
                row["id"] = robolane_server::Json("lent-" + std::to_string(card));
                row["card_id"] = robolane_server::num(card);
                row["level"] = robolane_server::num(1);
                row["skill_level"] = robolane_server::num(1);
                row["exp"] = robolane_server::num(0);
                row["vigility_count"] = robolane_server::num(0);
                row["created_at"] = robolane_server::num(0);
                row["lock"] = robolane_server::num(0);
                cards.push_back(robolane_server::Json(row));
            }
        });
        relogin();
        for (int card : kLentCards) ASSERT_NE(UnitManager::sharedInstance()->getUnitDataWithCardId(card), nullptr);
        TutorialDirector::sharedInstance()->setProgress(kTutorialScenesGachaMenu, 0);
    }
    void TearDown() override {
        backend->release();
        TutorialLayer::hide();
        TutorialSerifLayer::hide();
        TutorialDirector::sharedInstance()->forgetScripts();
        TutorialDirector::sharedInstance()->setProgress(0, 0);
        BattleEndFixture::TearDown();
    }
    void relogin() {
        robolane_server::Answer login =
            env.game->handle("GET", "account/login", {{"load", "all"}}, robolane_server::Json(), player);
        ASSERT_FALSE(login.isError());
        TitleLayer::applyLoginAnswer(login.body);
    }
    // The lottery screen of the tutorial, its script running.
    void openLottery() {
        GachaMenuScene* scene = GachaMenuScene::create(false);
        ASSERT_NE(scene, nullptr);
        env.app->director()->runWithScene(scene);
        env.app->stepFrame();
    }
    // Frames (closing speech lines as a player does) until `done`.
    bool playUntil(const std::function<bool()>& done, int frames = 60 * 60) {
        int frame = 0;
        return stepUntil(
            [&] {
                if (done()) return true;
                if (TutorialSerifLayer::sharedInstance() && ++frame % 3 == 0) env.app->tap(engine::Vec2(640, 360));
                return false;
            },
            frames);
    }
    static int step() { return TutorialDirector::sharedInstance()->getCurrentScene(); }
    static bool waitsForTheDraw() {
        auto* wait = dynamic_cast<TutorialWaitCommand*>(TutorialDirector::sharedInstance()->getCommand());
        return wait && wait->getTriggerEventKey() == "onRespond";
    }
    int lentOnServer() {
        int held = 0;
        editPlayer([&](robolane_server::JObject& doc) {
            for (const auto& c : doc["cards"].get<robolane_server::JArray>())
                for (int card : kLentCards)
                    if (robolane_server::getInt(c, "card_id") == card) ++held;
        });
        return held;
    }
    static int lentInTheGame() {
        int held = 0;
        for (int card : kLentCards)
            if (UnitManager::sharedInstance()->getUnitDataWithCardId(card)) ++held;
        return held;
    }
    bool serverDrew() {
        bool done = false;
        editPlayer([&](robolane_server::JObject& doc) {
            auto it = doc.find("tutorial_gacha_done");
            done = it != doc.end() && it->second.is<bool>() && it->second.get<bool>();
        });
        return done;
    }
    // Presses OK of the transport's last error dialog.
    void okOfTheErrorDialog() {
        ASSERT_FALSE(dialogs.empty());
        NetworkDialog::Request d = dialogs.back();
        dialogs.clear();
        ASSERT_NE(d.agreeTarget.get(), nullptr);
        (d.agreeTarget.get()->*d.agreeSelector)();
    }
    // The units the game holds and those the server holds: id, card and level.
    std::set<std::string> unitsInTheGame() {
        std::set<std::string> out;
        for (const auto& held : UnitManager::sharedInstance()->getUnitList())
            out.insert(held.first + " " + std::to_string(held.second->getCardId()) + " " +
                       std::to_string(held.second->getLevel()));
        return out;
    }
    std::set<std::string> unitsOnServer() {
        std::set<std::string> out;
        editPlayer([&](robolane_server::JObject& doc) {
            for (const auto& c : doc["cards"].get<robolane_server::JArray>())
                out.insert(robolane_server::getStr(c, "id") + " " + std::to_string(robolane_server::getInt(c, "card_id")) +
                           " " + std::to_string(robolane_server::getInt(c, "level")));
        });
        return out;
    }
    void expectSettled() {
        EXPECT_EQ(step(), kTutorialScenesGachaMenu + 1);
        EXPECT_TRUE(serverDrew());
        EXPECT_EQ(lentOnServer(), 0);
        EXPECT_EQ(lentInTheGame(), 0);
    }
};

// Another request is out when the script asks for the draw: the draw waits
// for it and then goes; the script's wait ends.
TEST_F(TutorialDrawTest, TheDrawWaitsForARequestStillOutAndTheTutorialGoesOn) {
    struct Catcher : engine::Ref {
        void onAnswer(engine::network::HttpClient*, engine::network::HttpResponse* response) {
            NetworkManager::sharedInstance()->onNetworkRequestComplete(response);
            done = true;
        }
        bool done = false;
    };
    auto* catcher = new Catcher();
    backend->holdNext("friend");
    openLottery();
    NetworkManager::sharedInstance()->NetworkRequestGet(ServerConfig::domainUrl() + "friend", "friend", catcher,
                                                         engine::network::httpresponse_selector(&Catcher::onAnswer));
    ASSERT_TRUE(playUntil([&] { return waitsForTheDraw(); }));
    EXPECT_TRUE(backend->sentTo("tutorial/gacha").empty());
    EXPECT_EQ(NetworkManager::sharedInstance()->queuedCount(), 1u);
    backend->release();
    ASSERT_TRUE(playUntil([&] { return step() == kTutorialScenesGachaMenu + 1; })) << "step " << step();
    EXPECT_TRUE(catcher->done);
    EXPECT_EQ(backend->sentTo("tutorial/gacha").size(), 1u);
    expectSettled();
    catcher->release();
}

// The draw was made but its answer came back unreadable: the dialog's OK
// asks again, the server's answer ("drawn already" or the first result)
// settles it, and the tutorial goes on to the give-back.
TEST_F(TutorialDrawTest, ADrawWhoseAnswerWasLostIsSettledFromTheServer) {
    backend->spoilNext("tutorial/gacha");
    openLottery();
    ASSERT_TRUE(playUntil([&] { return env.app->findByClass("DialogLayer") != nullptr; }));
    EXPECT_TRUE(serverDrew());
    EXPECT_EQ(lentOnServer(), 2);
    auto* dialog = dynamic_cast<DialogLayer*>(env.app->findByClass("DialogLayer"));
    ASSERT_NE(dialog, nullptr);
    dialog->onAgreeButtonClick();
    ASSERT_TRUE(playUntil([&] { return step() == kTutorialScenesGachaMenu + 1; })) << "step " << step();
    EXPECT_EQ(backend->sentTo("tutorial/gacha").size(), 2u);
    EXPECT_EQ(backend->sentTo("player/thinguse").size(), 1u);
    expectSettled();
}

// The give-back was done but its answer was unreadable (or lost): an error,
// not a success. Its OK reads the holdings again (a give-back of nothing) and
// the tutorial goes on once nothing lent is held; nothing is sent twice.
TEST_F(TutorialDrawTest, AGiveBackWhoseAnswerWasUnreadableIsAnErrorThenReadAgain) {
    for (bool lose : {false, true}) {
        SCOPED_TRACE(lose ? "lost" : "spoiled");
        if (lose) {
            // The first round's last reports are answered before its server
            // state goes: none is still being carried out on the worker thread.
            ASSERT_TRUE(stepUntil([] {
                return !NetworkManager::sharedInstance()->isRequest() &&
                       NetworkManager::sharedInstance()->queuedCount() == 0 &&
                       engine::network::HttpClient::getInstance()->pendingCount() == 0;
            }));
            TearDown();
            SetUp();
        }
        backend->spoilNext("player/thinguse", lose);
        openLottery();
        ASSERT_TRUE(playUntil([&] { return !dialogs.empty(); }));
        EXPECT_EQ(step(), kTutorialScenesGachaMenu) << "no success before the update";
        EXPECT_EQ(lentOnServer(), 0);
        EXPECT_EQ(lentInTheGame(), 2);
        okOfTheErrorDialog();
        ASSERT_TRUE(playUntil([&] { return step() == kTutorialScenesGachaMenu + 1; })) << "step " << step();
        auto givebacks = backend->sentTo("player/thinguse");
        ASSERT_EQ(givebacks.size(), 2u);
        EXPECT_EQ(givebacks[1].body, R"({"things":{"Card":[]}})");
        expectSettled();
    }
}

// A give-back answered with a damaged form of the server's answer (the server
// did not see it) changes no store: the error dialog, then the holdings are
// read again and the lent units given back.
TEST_F(TutorialDrawTest, ADamagedGiveBackAnswerChangesNoStoreAndTheHoldingsAreReadAgain) {
    // The server's answer of a give-back of nothing: the shape of the damaged forms.
    robolane_server::Answer real = serverRequest("PUT", "player/thinguse", R"({"things":{"Card":[]}})");
    ASSERT_FALSE(real.isError()) << real.body.serialize();
    bool first = true;
    for (const hostile::Damaged& damaged : hostile::damagedAnswers(real.body)) {
        SCOPED_TRACE(damaged.name);
        if (!first) {
            ASSERT_TRUE(stepUntil([] {
                return !NetworkManager::sharedInstance()->isRequest() &&
                       NetworkManager::sharedInstance()->queuedCount() == 0 &&
                       engine::network::HttpClient::getInstance()->pendingCount() == 0;
            }));
            TearDown();
            SetUp();
        }
        first = false;
        auto answers = std::make_shared<hostile::AnswerSwitch>(backend);
        engine::network::HttpClient::getInstance()->setBackend(answers);
        answers->answerNext("player/thinguse", damaged.body);
        openLottery();
        ASSERT_TRUE(playUntil([&] { return !dialogs.empty(); }));
        ASSERT_TRUE(answers->hit());
        EXPECT_EQ(step(), kTutorialScenesGachaMenu);
        EXPECT_EQ(unitsInTheGame(), unitsOnServer()) << "the game holds what the server holds";
        EXPECT_EQ(lentInTheGame(), 2);
        okOfTheErrorDialog();
        ASSERT_TRUE(playUntil([&] { return step() == kTutorialScenesGachaMenu + 1; })) << "step " << step();
        expectSettled();
    }
}

// A give-back the server refuses with a reason: the tutorial goes on at the
// name input.
TEST_F(TutorialDrawTest, ARefusedGiveBackLeadsToTheNameInput) {
    backend->refuseNext("player/thinguse", R"({"errcode":1000001,"errmsg":"リクエストが正しくありません"})");
    openLottery();
    ASSERT_TRUE(playUntil([&] { return step() == kTutorialScenesNameInput; })) << "step " << step();
    EXPECT_TRUE(serverDrew());
    EXPECT_EQ(backend->sentTo("player/thinguse").size(), 1u);
    EXPECT_FALSE(TutorialLayer::isFound());
}

}  // namespace
