// The mission road closed on the headless back end against the local game
// server over loopback: home, area map, mission list, preparation, the
// battle played, its result and back to the missions; and a battle left by
// killing the program, offered at the next login and resumed at its wave.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Battle/BattleLayer.h"
#include "Battle/BattlePauseLayer.h"
#include "Battle/BattleResultGetItemLayer.h"
#include "Battle/BattleResultScene.h"
#include "Battle/BattleScene.h"
#include "Battle/MissionReturnManager.h"
#include "Data/Player.h"
#include "Data/QuestStatusManager.h"
#include "Data/MasterDataLoader.h"
#include "Home/MypageScene.h"
#include "Home/SelectAreaScene.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LoadingScene.h"
#include "Mission/MissionSelectionScene.h"
#include "Mission/MissionTVC.h"
#include "Mission/ReadyToMissionScene.h"
#include "Story/StoryScene.h"
#include "Title/TitleScene.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/TableView.h"
#include "mission/MissionTestSupport.h"
#include "support/SceneName.h"

namespace {

using namespace missiontest;

bool contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
        if (l == text) return true;
    return false;
}

engine::Scene* running() { return engine::Director::getInstance()->getRunningScene(); }
template <class T>
T* runningAs() {
    return dynamic_cast<T*>(running());
}

class ClosingRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        MasterDataLoader::loadAll();  // what the title loads before any battle
        MissionReturnManager::sharedManager()->resetForTest();
        MissionSelectionScene::clearCache();
        ReadyToMissionScene::clearCache();
    }
    void TearDown() override {
        MissionSelectionScene::clearCache();
        ReadyToMissionScene::clearCache();
        MissionReturnManager::sharedManager()->resetForTest();
    }
    void tap(LocalServer& server, engine::Node* node) { roadTap(env, server, node); }
    // Frames until the running scene is a T, answering requests on the way.
    template <class T>
    T* until(LocalServer& server, int frames = 600) {
        return roadUntil<T>(env, server, frames);
    }
    BattleLayer* battleLayer() { return find<BattleLayer>(running()); }

    // Home, the footer's mission button, the pin of stage 1, quest 1, start,
    // the opening story tapped through, the loading scene: the battle.
    void walkIntoTheBattle(LocalServer& server) {
        env.app->director()->runWithScene(MypageScene::create());
        env.app->stepFrame();
        ASSERT_TRUE(server.settle());
        // The day's login bonus first: a tap leads home.
        HeaderFooterLayer* footer = nullptr;
        for (int i = 0; i < 600 && !footer; ++i) {
            if (runningAs<MypageScene>()) footer = find<HeaderFooterLayer>(running());
            if (!footer && i % 10 == 9) env.app->tap(engine::Vec2(640.0f, 360.0f));
            env.app->stepFrame();
            if (NetworkManager::sharedInstance()->isRequest()) server.settle();
        }
        ASSERT_NE(footer, nullptr);
        footer->onGotoStory();
        SelectAreaScene* map = until<SelectAreaScene>(server);
        ASSERT_NE(map, nullptr);
        server.settle();
        env.app->runFrames(5);
        tap(server, map->getLayer()->getPinLayer()->getChildByTag(1));
        ASSERT_NE(until<MissionSelectionScene>(server), nullptr);
        env.app->runFrames(40);
        tap(server, runningAs<MissionSelectionScene>()->getLayer()->getTableView()->cellAtIndex(0));
        ReadyToMissionScene* ready = until<ReadyToMissionScene>(server);
        ASSERT_NE(ready, nullptr);
        env.app->runFrames(40);
        tap(server, ready->getLayer()->getWindow()->getChildByTag(ReadyToMissionLayer::kStartButtonTag));
        for (int i = 0; i < 3000 && !runningAs<LoadingScene>() && !runningAs<BattleScene>(); ++i) {
            if (i % 4 == 0) env.app->tap(engine::Vec2(640.0f, 400.0f));
            env.app->stepFrame();
            if (NetworkManager::sharedInstance()->isRequest()) server.settle();
        }
        ASSERT_NE(until<BattleScene>(server, 900), nullptr);
        ASSERT_NE(battleLayer(), nullptr);
    }
    // Sends every unit whenever the energy allows, for at most `seconds`,
    // until `done`.
    bool play(LocalServer& server, const std::function<bool()>& done, int seconds) {
        for (int frame = 0; frame < 60 * seconds; ++frame) {
            if (done()) return true;
            BattleLayer* battle = battleLayer();
            if (!battle && frame > 60 * 5) return false;
            if (battle && frame % 30 == 0)
                for (int slot = 0; slot < 5; ++slot) battle->model().tapUnitPanel(slot);
            env.app->stepFrame();
            if (NetworkManager::sharedInstance()->isRequest()) server.settle();
        }
        return done();
    }

    MissionEnvironment env;
};

TEST_F(ClosingRoadTest, FromHomeThroughABattleAndItsResultBackToTheMissions) {
    LocalServer server(env);
    server.logIn();
    int expBefore = Player::sharedInstance()->getExp();
    walkIntoTheBattle(server);
    BattleLayer* battle = battleLayer();
    battle::BattleModel& model = battle->model();
    ASSERT_TRUE(play(server, [&] { return model.phase() == battle::BattlePhase::Fight; }, 20));
    // The last wave's enemy base falls to the first unit sent.
    model.m_wave = model.m_waveMax;
    model.m_enemyBaseHp = 1;
    ASSERT_TRUE(play(server, [&] { return model.tapUnitPanel(0); }, 5));
    for (const battle::UnitRef& unit : model.m_fieldUnits)
        if (!unit->isBase()) unit->m_x = model.m_enemyBase->m_x - 40.0f;
    BattleResultLayer* result = nullptr;
    ASSERT_TRUE(play(server, [&] { return (result = find<BattleResultLayer>(battle)) != nullptr; }, 30));
    EXPECT_TRUE(contains(server.requests(), "PUT /api/quest/out"));
    // The server's answer is the player's state now; the screen counts it up.
    EXPECT_GT(Player::sharedInstance()->getExp(), expBefore);
    EXPECT_TRUE(result->isFirstClear());
    EXPECT_FALSE(MissionReturnManager::sharedManager()->missionReturnFlg);

    // The back key opens no pause menu over the result.
    env.app->backKey();
    env.app->runFrames(2);
    EXPECT_EQ(find<BattlePauseLayer>(running()), nullptr);
    EXPECT_FALSE(engine::Director::getInstance()->isPaused());

    // Taps complete the count-ups, the lists are closed, the button pressed.
    for (int i = 0; i < 60 * 30 && !result->getOkButton(); ++i) {
        if (i % 20 == 0) env.app->tap(engine::Vec2(640.0f, 360.0f));
        if (auto* popup = find<BattleResultGetItemLayer>(running())) tap(server, popup->getOkButton());
        env.app->stepFrame();
    }
    ASSERT_NE(result->getOkButton(), nullptr);
    env.app->runFrames(2);
    tap(server, result->getOkButton());
    MissionSelectionScene* list = until<MissionSelectionScene>(server);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getLayer()->getAreaNo(), 1);
    EXPECT_EQ(list->getLayer()->getStageNo(), 1);
    // The next quest of the stage is open now.
    env.app->runFrames(40);
    EXPECT_EQ(list->getLayer()->getController()->listedQuestNumbers(), std::vector<int>({1, 2}));
}

TEST_F(ClosingRoadTest, ABattleLeftByKillingTheProgramIsOfferedAtTheNextLoginAndResumesAtItsWave) {
    LocalServer server(env);
    server.logIn();
    walkIntoTheBattle(server);
    // Played until the second wave has started and rewritten the save.
    MissionReturnManager* save = MissionReturnManager::sharedManager();
    ASSERT_TRUE(play(server, [&] { return save->currentWave >= 2; }, 240))
        << testsupport::sceneName(running()) << " wave "
        << (battleLayer() ? battleLayer()->model().m_wave : -1);
    int wave = save->currentWave;
    ASSERT_TRUE(std::filesystem::exists(MissionReturnManager::filePath()));

    // The program is killed: what it held in memory is gone, the save stays.
    env.app->director()->replaceScene(engine::Scene::create());
    env.app->stepFrame();
    MissionReturnManager::sharedManager()->resetForTest();
    QuestStatusManager::sharedInstance()->setSelectQuestNo(0);

    // The next start: the title, the login, and the offer to resume.
    env.app->director()->replaceScene(TitleScene::create());
    env.app->stepFrame();
    server.settle();
    server.logIn();
    TitleLayer* title = TitleLayer::runningInstance();
    ASSERT_NE(title, nullptr);
    title->routeAfterLogin();
    env.app->stepFrame();
    DialogLayer* offer = find<DialogLayer>(running());
    ASSERT_NE(offer, nullptr);
    offer->onAgreeButtonClick();
    BattleScene* resumed = until<BattleScene>(server, 600);
    ASSERT_NE(resumed, nullptr);
    BattleLayer* battle = battleLayer();
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(QuestStatusManager::sharedInstance()->getSelectQuestNo(), 1);
    EXPECT_EQ(battle->model().m_wave, wave);
    // It goes on from there.
    ASSERT_TRUE(play(server, [&] { return battle->model().phase() == battle::BattlePhase::Fight; }, 30));
    EXPECT_EQ(battle->model().m_wave, wave);
}

}  // namespace
