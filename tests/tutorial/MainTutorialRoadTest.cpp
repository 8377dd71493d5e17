// The whole main tutorial of a new account against the local game server,
// headless, as ./run serves it: the title fetches the tutorial's content and
// logs in; the title's step (terms of use and the first quest's entry), the
// prologue story into the tutorial battle and its first sortie, the epilogue,
// the first unit, the free draw, the unit get, the nickname, the dialog back
// to the title, which fetches the rest of the content and logs in again, and
// the home's step, until the server holds the tutorial as finished and a new
// login goes straight home.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Battle/BattleLayer.h"
#include "Battle/BattleModel.h"
#include "Data/QuestManager.h"
#include "Data/QuestStatusManager.h"
#include "Data/UnitManager.h"
#include "Data/Unit.h"
#include "Gacha/GachaGetScene.h"
#include "Misc/DialogLayer/EditBoxDialogLayer.h"
#include "Network/ApiManager.h"
#include "Title/TitleScene.h"
#include "Tutorial/NameInputScene.h"
#include "Tutorial/SelectFirstUnitScene.h"
#include "Tutorial/TutorialCommand.h"
#include "Tutorial/TutorialDirector.h"
#include "Data/DeckManager.h"
#include "Data/UnitManager.h"
#include "Others/UserAgreementLayer.h"
#include "Tutorial/TutorialLayer.h"
#include "Tutorial/TutorialSerifLayer.h"
#include "engine/ui/EditBox.h"
#include "unit_detail/GrowthTestSupport.h"

namespace {

class MainTutorialRoadTest : public ::testing::Test {
protected:
    MainTutorialRoadTest() {
        TutorialDirector::sharedInstance()->forgetScripts();
        QuestManager::sharedInstance()->initWithDB();
    }
    ~MainTutorialRoadTest() override {
        TutorialLayer::hide();
        TutorialSerifLayer::hide();
        TutorialDirector::sharedInstance()->forgetScripts();
    }

    // A new account on the local server (the tutorial not done), logged in.
    void newPlayer() {
        robolane_server::ServerOptions options;
        options.dbPath = env.dataDir + "server-state.db";
        options.masterPath = env.dataDir + "Db/gamedata.db";
        // The content the title fetches (the tutorial's first, the rest once it is through): one picture.
        options.contentDir = env.dataDir + "server-content/";
        options.tutorialContentVersion = "v0.0.6";  // first installs get the tutorial's content first, as ./run serves
        std::filesystem::create_directories(options.contentDir + "common/dlc/help");
        ASSERT_TRUE(kittest::writePng(options.contentDir + "common/dlc/help/cell_small.png", 8, 8));
        env.server = std::make_unique<robolane_server::GameServer>(options);
        std::string error;
        ASSERT_TRUE(env.server->start(error)) << error;
        env.client()->discardPending();
        env.client()->setBackend(nullptr);
        NetworkManager::sharedInstance()->resetState();
        ServerConfig::setBaseUrl(env.server->baseUrl());
        engine::UserDefault::getInstance()->setStringForKey(
            Constants::SESSION_ID_KEY, Utilities::getSHA1WithString("fake-vendor-id 2026/12/26  0:00:00"));
        TutorialDirector::sharedInstance()->setProgress(0, 0);
        env.logIn();
    }
    // What the server holds of the player's tutorial (entry 1, entry 2).
    std::pair<int, int> serverProgress() {
        // A fresh login answer holds it as the game reads it.
        env.logIn();
        return {Player::sharedInstance()->getTutorialProgress(1, -1), Player::sharedInstance()->getTutorialProgress(2, -1)};
    }
    int step() const { return TutorialDirector::sharedInstance()->getCurrentScene(); }
    std::string running() const { return env.runningName(); }

    // Plays on: closes speech lines and taps the screen every few frames
    // until `done`, at most `frames` frames. Each frame comes once the
    // answers on their way have arrived (testsupport::waitForAnswers), so the
    // road is the same however long the server or the machine takes.
    template <class F>
    bool playUntil(F done, int frames = kPhaseFrames, bool tapScreen = true) {
        int frame = 0;
        return env.runUntil(
            [&] {
                if (done()) return true;
                ++frame;
                if (TutorialSerifLayer::sharedInstance()) {
                    if (frame % 3 == 0) env.app->tap(engine::Vec2(640, 360));
                } else if (tapScreen && frame % 5 == 0) {
                    env.app->tap(engine::Vec2(640, 400));
                }
                return false;
            },
            frames);
    }
    // A phase of the road never needs more than this (game time on the fixed clock).
    static constexpr int kPhaseFrames = 60 * 90;
    // On the title: the content checked (and fetched), the start button pressed.
    void startOnTheTitle() {
        if (env.runningName() != "TitleScene") env.run(TitleScene::create());
        TitleLayer* title = hometest::findIn<TitleLayer>(env.running());
        ASSERT_NE(title, nullptr);
        ASSERT_TRUE(playUntil([&] { return title->getState() == kLoadingStateReady; }, kPhaseFrames, false))
            << "title state " << title->getState() << " dialogs " << env.dialogs.size();
        ASSERT_NE(title->getStartButton(), nullptr);
        env.tapNode(title->getStartButton());
    }
    // The first dialog of a class on the running scene.
    template <class T>
    T* dialog() {
        return hometest::findIn<T>(env.running());
    }

    growthtest::GrowthEnvironment env;
};

TEST_F(MainTutorialRoadTest, ANewPlayerIsLedThroughTheTutorialToTheHomeScreen) {
    TutorialLayer::setIsTutorialEnabled(true);
    newPlayer();
    ASSERT_EQ(step(), 0);

    // ---- the title's step: after the content check and the login the overlay runs on the title ----
    startOnTheTitle();
    ASSERT_TRUE(playUntil([&] { return TutorialLayer::isFound(); }, kPhaseFrames, false)) << running();
    EXPECT_EQ(running(), "TitleScene");
    // Speech, the terms, the first quest entered. The terms agree only with a full first party (a party
    // of four or fewer counts as a broken installation): a new account's first party holds five units.
    DeckManager* decks = DeckManager::sharedInstance();
    Deck* party = decks->getDeck(decks->getCurrentDeckIndex());
    ASSERT_NE(party, nullptr);
    EXPECT_EQ(party->count(), 5);
    bool agreed = false;
    ASSERT_TRUE(playUntil(
        [&] {
            if (auto* terms = hometest::findIn<UserAgreementLayer>(env.running())) {
                terms->onAgree(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
                agreed = true;
            }
            return step() == 1;
        },
        kPhaseFrames, false))
        << "step " << step();
    EXPECT_TRUE(agreed);
    EXPECT_EQ(QuestStatusManager::sharedInstance()->getSelectCategoryId(), 2);
    env.app->stepFrame();
    EXPECT_EQ(running(), "StoryScene");

    // ---- the prologue leads straight into the tutorial battle ----
    ASSERT_TRUE(playUntil([&] { return TutorialLayer::isFound(); }, kPhaseFrames, false));
    ASSERT_TRUE(playUntil([&] { return running() == "BattleScene"; })) << running();
    EXPECT_EQ(step(), 2);
    ASSERT_TRUE(playUntil([&] { return TutorialLayer::isFound(); }, kPhaseFrames, false));
    // The battle's script: speech and the energy, then it points at the
    // first unit's panel and waits for its sortie.
    auto command = [] {
        TutorialCommand* c = TutorialDirector::sharedInstance()->getCommand();
        return c ? c->toScript() : std::string("the end");
    };
    auto waitsFor = [](const char* key) {
        auto* wait = dynamic_cast<TutorialWaitCommand*>(TutorialDirector::sharedInstance()->getCommand());
        return wait && wait->getTriggerEventKey() == key;
    };
    ASSERT_TRUE(playUntil([&] { return waitsFor("on_pushed_unit_button"); }, kPhaseFrames, false)) << "at " << command();
    ASSERT_NE(TutorialLayer::sharedInstance(), nullptr);
    EXPECT_NE(TutorialLayer::getRegisteredNode("total_vyrium"), nullptr);
    EXPECT_NE(TutorialLayer::getRegisteredNode("sortie_buttons"), nullptr);
    EXPECT_NE(TutorialLayer::getRegisteredNode("player_base"), nullptr);
    engine::Node* panel = TutorialLayer::getRegisteredNode("unit_button_0");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(TutorialLayer::sharedInstance()->getHighlight(), TutorialLayer::Highlight::Node);
    auto* battle = hometest::findIn<BattleLayer>(env.running());
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();
    const battle::BattleUnit* leader = model.deckUnit(0);
    ASSERT_NE(leader, nullptr);
    // A touch beside the panel is held by the overlay: nobody sorties.
    env.app->tap(engine::Vec2(640, 500));
    env.app->runFrames(3);
    EXPECT_TRUE(leader->m_isStandby);
    // The finger's panel sends its unit once the energy covers its cost.
    const engine::Vec2 centre = panel->convertToWorldSpace(
        engine::Vec2(panel->getContentSize().width / 2, panel->getContentSize().height / 2));
    int frame = 0;
    ASSERT_TRUE(env.runUntil(
        [&] {
            if (!waitsFor("on_pushed_unit_button")) return true;
            if (++frame % 20 == 0) env.app->tap(centre);
            return false;
        },
        kPhaseFrames))
        << "at " << command();
    EXPECT_FALSE(leader->m_isStandby);
    // Fought as a player fights it: the speech closed, the panels tapped
    // where the player sees them, nothing of the battle set by the test. The
    // tutorial's own waves come and go and the fight is never lost.
    bool offeredContinue = false;
    int taps = 0;
    ASSERT_TRUE(playUntil(
        [&] {
            if (battle->continueScene()) offeredContinue = true;
            if (step() == 3 || offeredContinue) return true;
            if (running() == "BattleScene" && !TutorialSerifLayer::sharedInstance() && ++taps % 30 == 0) {
                for (int slot = 0; slot < 5; ++slot) {
                    engine::Node* p = TutorialLayer::getRegisteredNode("unit_button_" + std::to_string(slot));
                    if (p) env.app->tap(p->convertToWorldSpace(
                               engine::Vec2(p->getContentSize().width / 2, p->getContentSize().height / 2)));
                }
            }
            return false;
        },
        kPhaseFrames, false))
        << "at " << command() << " on " << running();
    EXPECT_FALSE(offeredContinue) << "the tutorial battle was lost";
    ASSERT_EQ(step(), 3) << "at " << command();
    EXPECT_TRUE(model.m_isVictory);
    // The story asks for its overlay half a second after it starts; its last
    // tap tells the overlay that it has ended.
    ASSERT_TRUE(playUntil([&] { return TutorialLayer::isFound(); }, kPhaseFrames, false));

    // ---- the epilogue ----
    env.app->stepFrame();
    EXPECT_EQ(running(), "StoryScene");
    ASSERT_TRUE(playUntil([&] { return step() == 4; }))
        << "step " << step() << " on " << running() << ", overlay " << TutorialLayer::isFound() << " events "
        << (TutorialLayer::sharedInstance() ? TutorialLayer::sharedInstance()->getEvents().size() : 0) << " "
        << (TutorialLayer::sharedInstance() && !TutorialLayer::sharedInstance()->getEvents().empty()
                ? TutorialLayer::sharedInstance()->getEvents().back()
                : std::string())
        << " at "
        << (TutorialDirector::sharedInstance()->getCommand() ? TutorialDirector::sharedInstance()->getCommand()->toScript()
                                                              : std::string("the end"));
    env.app->stepFrame();
    EXPECT_EQ(running(), "SelectFirstUnitScene");

    // ---- the first unit: the front unit's profile, then its button ----
    ASSERT_TRUE(playUntil([&] {
        auto* layer = hometest::findIn<SelectFirstUnitLayer>(env.running());
        return layer && layer->getWindowLayer()->isVisible() && !layer->isCarouselMoving() &&
               !TutorialSerifLayer::sharedInstance();
    }, kPhaseFrames, false));
    auto* select = hometest::findIn<SelectFirstUnitLayer>(env.running());
    ASSERT_NE(select, nullptr);
    int chosen = select->getFrontCardId();
    EXPECT_EQ(chosen, 1);
    env.app->tap(engine::Vec2(misc::getScreenWD(0.5f), misc::getScreenHT(0.4f)));
    ASSERT_TRUE(select->isIntroductionOpen());
    // The server holds the step's progress report, so it is still out when
    // the lottery's script asks for the free draw.
    env.server->hold("tutorial/update");
    env.app->tap(engine::Vec2(misc::getScreenWD(0.5f), misc::getScreenHT(0.1f)));
    ASSERT_TRUE(playUntil([&] { return step() == 5; }, kPhaseFrames, false)) << "step " << step();
    Unit* first = UnitManager::sharedInstance()->getUnitDataWithCardId(chosen);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(PlayerModel::getLeaderUnit(), nullptr);
    EXPECT_EQ(PlayerModel::getLeaderUnit()->getUniqueId(), first->getUniqueId());

    // ---- the free draw and its units ----
    env.app->stepFrame();
    EXPECT_EQ(running(), "GachaMenuScene");
    // The draw waits behind the report still out: nothing is refused, the
    // overlay waits for the draw's answer, and both go once the report is answered.
    ASSERT_TRUE(env.server->waitUntilHeld(1, 60000));
    ASSERT_TRUE(playUntil([&] { return waitsFor("onRespond"); }, kPhaseFrames, false)) << "at " << command();
    env.app->runFrames(120);
    EXPECT_TRUE(waitsFor("onRespond")) << "at " << command();
    EXPECT_EQ(step(), 5);
    EXPECT_EQ(env.server->heldCount(), 1);
    EXPECT_GE(NetworkManager::sharedInstance()->queuedCount(), 1u);
    env.server->release();
    ASSERT_TRUE(playUntil([&] { return step() == 6; }, kPhaseFrames, false)) << "step " << step();
    env.app->stepFrame();
    EXPECT_EQ(running(), "GachaGetScene");
    ASSERT_TRUE(playUntil([&] { return step() == 7; })) << "step " << step();
    env.app->stepFrame();
    EXPECT_EQ(running(), "NameInputScene");

    // ---- the nickname ----
    ASSERT_TRUE(playUntil([&] { return dialog<EditBoxDialogLayer>() != nullptr; }, kPhaseFrames, false));
    EditBoxDialogLayer* name = dialog<EditBoxDialogLayer>();
    name->getEditBox()->setText("テスト隊長");
    name->onAgreeButtonClick();
    ASSERT_TRUE(playUntil([&] { return dialog<DialogLayer>() && !dialog<EditBoxDialogLayer>(); }, kPhaseFrames, false))
        << "name " << Player::sharedInstance()->getName() << " edit " << (dialog<EditBoxDialogLayer>() != nullptr)
        << " request " << NetworkManager::sharedInstance()->isRequest() << " error "
        << ApiManager::sharedInstance()->getPutPlayerUpdateNameErrorMessage();
    EXPECT_EQ(Player::sharedInstance()->getName(), "テスト隊長");
    ASSERT_NE(dialog<DialogLayer>()->getFirstButton(), nullptr);
    env.tapNode(dialog<DialogLayer>()->getFirstButton());
    // Away from the title the return step passes at once: the way back to
    // the title for the rest of the content.
    ASSERT_TRUE(playUntil([&] { return step() == 9; }, kPhaseFrames, false))
        << "step " << step() << " at " << command() << " events "
        << [] {
               std::string all;
               if (TutorialLayer::sharedInstance())
                   for (const std::string& e : TutorialLayer::sharedInstance()->getEvents()) all += e + ",";
               return all;
           }() << " dialog "
        << (dialog<DialogLayer>() ? dialog<DialogLayer>()->getKind() : -1);
    ASSERT_NE(dialog<DialogLayer>(), nullptr);
    EXPECT_EQ(dialog<DialogLayer>()->getKind(), kDialogLayerTypeReDlcTutorial);
    env.answered();

    // ---- back on the title (its check of the content and its login), the home's step ----
    env.tapNode(dialog<DialogLayer>()->getFirstButton());
    ASSERT_TRUE(playUntil([&] { return running() == "TitleScene"; }, kPhaseFrames, false)) << running();
    // The home's present list is held by the server while the home's script
    // runs to its end: the progress reports wait behind it and still arrive.
    env.server->hold("present");
    startOnTheTitle();
    ASSERT_TRUE(playUntil([&] { return step() == 10; }))
        << "step " << step() << " on " << running() << " dialogs " << env.dialogs.size();
    EXPECT_EQ(env.server->heldCount(), 1);
    EXPECT_EQ(NetworkManager::sharedInstance()->queuedCount(), 2u);
    env.server->release();
    ASSERT_TRUE(env.runUntil([] {
        return !NetworkManager::sharedInstance()->isRequest() && NetworkManager::sharedInstance()->queuedCount() == 0;
    }));
    env.answered();
    EXPECT_FALSE(TutorialLayer::isFound());
    EXPECT_EQ(running(), "MypageScene");
    std::pair<int, int> progress = serverProgress();
    EXPECT_EQ(progress.first, 10);

    // ---- started again: nothing of the main tutorial shows ----
    TutorialLayer::setProgressFromPlayer();
    EXPECT_TRUE(TutorialLayer::isTutorialDone(kPassiveTipsNone));
    env.run(engine::Scene::create());
    EXPECT_EQ(TutorialLayer::show(kPassiveTipsNone), nullptr);
    EXPECT_FALSE(TutorialLayer::replaceSceneToCurrentTutorial());
}

}  // namespace
