// The pause menu over a battle: while it is open touches reach only the
// menu (nothing below it sorties, dashes or pauses again); its switches are
// kept in the settings; the information lists what the battle collected and
// the difficulty; the back key closes the give-up question first, then the
// menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Battle/BattlePauseLayer.h"
#include "BattleEndTestSupport.h"
#include "Data/QuestStatusManager.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/misc.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/ui/ControlButton.h"

namespace {

using battleendtest::BattleEndFixture;

const BattleQuestKey kFirstQuest{1, 1, 1, 1, 1, 1};

class BattlePauseTest : public BattleEndFixture {
protected:
    void TearDown() override {
        misc::setBgmEnabled(true);
        misc::setSeEnabled(true);
        engine::Director::getInstance()->resume();
        BattleEndFixture::TearDown();
    }
    void openAndFight() {
        enterAndOpen(kFirstQuest);
        battle = layer();
        ASSERT_NE(battle, nullptr);
        ASSERT_TRUE(stepUntil([&] { return battle->model().phase() == battle::BattlePhase::Fight; }, 60 * 10));
    }
    std::vector<BattlePauseLayer*> menus() const {
        std::vector<BattlePauseLayer*> out;
        for (engine::Node* node : env.app->findAllByClass("BattlePauseLayer"))
            if (auto* menu = dynamic_cast<BattlePauseLayer*>(node)) out.push_back(menu);
        return out;
    }
    BattlePauseLayer* menu() const {
        auto all = menus();
        return all.empty() ? nullptr : all.front();
    }
    static engine::Vec2 centreOf(engine::Node* node) {
        engine::Rect box = node->boundingBox();
        engine::Vec2 mid(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2);
        return node->getParent() ? node->getParent()->convertToWorldSpace(mid) : mid;
    }
    BattleLayer* battle = nullptr;
};

// F21: the menu takes every touch before the battle's buttons and the battle layer.
TEST_F(BattlePauseTest, WhileOpenTouchesReachOnlyTheMenu) {
    openAndFight();
    battle::BattleModel& model = battle->model();
    const engine::Vec2 pauseButton = centreOf(battle->pauseButton());
    env.app->tap(pauseButton);
    env.app->stepFrame();
    ASSERT_EQ(menus().size(), 1u);
    EXPECT_TRUE(model.m_isPaused);
    EXPECT_TRUE(battle->isPaused());
    EXPECT_TRUE(engine::Director::getInstance()->isPaused());
    const int frames = model.frameCount();
    // The pause button, a party panel and the dash button below the menu do nothing.
    env.app->tap(pauseButton);
    ASSERT_NE(battle->panel(0), nullptr);
    env.app->tap(centreOf(battle->panel(0)));
    env.app->touchBegan(1, centreOf(battle->dashButton()));
    env.app->touchEnded(1, centreOf(battle->dashButton()));
    env.app->runFrames(3);
    EXPECT_EQ(menus().size(), 1u);
    EXPECT_EQ(model.frameCount(), frames);
    EXPECT_TRUE(model.deckUnit(0)->m_isStandby);
    EXPECT_FALSE(model.m_isDash);
    // The give-up button asks; the question's buttons answer touches over the menu.
    ASSERT_NE(menu(), nullptr);
    env.app->tap(centreOf(menu()->giveupButton()));
    env.app->stepFrame();
    auto* question = dynamic_cast<DialogLayer*>(env.app->findByClass("DialogLayer"));
    ASSERT_NE(question, nullptr);
    EXPECT_FALSE(menu()->isActive());
    engine::ControlButton* no = question->getFirstButton();
    engine::ControlButton* yes = question->getSecondButton();
    ASSERT_NE(no, nullptr);
    ASSERT_NE(yes, nullptr);
    if (centreOf(yes).x < centreOf(no).x) std::swap(yes, no);
    env.app->tap(centreOf(no));
    env.app->runFrames(2);
    EXPECT_EQ(env.app->findByClass("DialogLayer"), nullptr);
    ASSERT_NE(menu(), nullptr);
    EXPECT_TRUE(menu()->isActive());
    EXPECT_FALSE(model.isOver());
    // The close button goes on with the battle.
    env.app->tap(centreOf(menu()->closeButton()));
    env.app->runFrames(2);
    EXPECT_TRUE(menus().empty());
    EXPECT_FALSE(model.m_isPaused);
    EXPECT_FALSE(engine::Director::getInstance()->isPaused());
    EXPECT_GT(model.frameCount(), frames);
}

TEST_F(BattlePauseTest, TheSwitchesAreKeptInTheSettings) {
    openAndFight();
    battle->onClickPause(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    BattlePauseLayer* m = menu();
    ASSERT_NE(m, nullptr);
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    settings->setBoolForKey(BattlePauseLayer::kVideoKey, false);
    struct Case {
        int tag;
        const char* key;
        std::function<bool()> now;
    };
    const Case cases[] = {
        {BattlePauseLayer::kTagBgm, BattlePauseLayer::kBgmKey, [] { return misc::getBgmEnabled(); }},
        {BattlePauseLayer::kTagSe, BattlePauseLayer::kSeKey, [] { return misc::getSeEnabled(); }},
        {BattlePauseLayer::kTagVideo, nullptr, [&] { return m->isRecording(); }},
    };
    for (const Case& c : cases) {
        const bool before = c.now();
        engine::ControlButton* toggle = m->button(c.tag);
        ASSERT_NE(toggle, nullptr) << c.tag;
        env.app->tap(centreOf(toggle));
        EXPECT_EQ(c.now(), !before) << c.tag;
        if (c.key) EXPECT_EQ(settings->getBoolForKey(c.key, before), !before) << c.key;
        // The toggle was made again with the other picture, in the same place.
        ASSERT_NE(m->button(c.tag), nullptr);
    }
    // Recording is stored when the menu goes.
    m->onPushedClose();
    env.app->runFrames(2);
    EXPECT_TRUE(settings->getBoolForKey(BattlePauseLayer::kVideoKey, false));
}

TEST_F(BattlePauseTest, TheInformationListsTheDifficultyAndOnlyTheRewardsCollected) {
    openAndFight();
    struct Case {
        int grade;
        int rewards[4];
        std::vector<std::string> expected;
    };
    const std::string elements = "ファイアはアイスに強く\nアイスはショックに強く\nショックはファイアに強く\nライトとダークは相関";
    const Case cases[] = {
        {1, {0, 0, 0, 0}, {"経過時間", "TIME", elements, "難易度", "ノーマル"}},
        {4, {3, 0, 12, 0}, {"経過時間", "TIME", elements, "難易度", "エクストラハード", "スキルストーン", "3", "マテリアル", "12"}},
        {2, {0, 150, 0, 1}, {"経過時間", "TIME", elements, "難易度", "ハード", "ゼルトゴールド", "150", "カスタムパーツ", "1"}},
    };
    for (const Case& c : cases) {
        QuestStatusManager::sharedInstance()->setSelectQuestGradeId(c.grade);
        BattlePauseLayer* m = BattlePauseLayer::create(c.rewards[0], c.rewards[1], c.rewards[2], c.rewards[3]);
        ASSERT_NE(m, nullptr);
        m->init2(battle);
        std::vector<std::string> expected = c.expected;
        expected[1] = battle->getBattleDisplay().getTransitTime();
        EXPECT_EQ(m->infoTexts(), expected) << c.grade;
    }
}

// The back key with the give-up question open answers no; the next one closes the menu.
TEST_F(BattlePauseTest, TheBackKeyClosesTheQuestionFirstThenTheMenu) {
    openAndFight();
    env.app->backKey();
    env.app->runFrames(2);
    BattlePauseLayer* m = menu();
    ASSERT_NE(m, nullptr);
    m->onPushedGiveup();
    ASSERT_NE(m->getDialog(), nullptr);
    EXPECT_FALSE(m->isActive());
    env.app->backKey();
    env.app->runFrames(2);
    ASSERT_EQ(menu(), m);
    EXPECT_EQ(m->getDialog(), nullptr);
    EXPECT_TRUE(m->isActive());
    EXPECT_EQ(env.app->findByClass("DialogLayer"), nullptr);
    EXPECT_TRUE(MissionReturnManager::sharedManager()->missionReturnFlg);
    env.app->backKey();
    env.app->runFrames(2);
    EXPECT_EQ(menu(), nullptr);
    EXPECT_FALSE(battle->model().m_isPaused);
    EXPECT_FALSE(battle->model().isOver());
}

// The pause button and the back key do nothing before the first wave.
TEST_F(BattlePauseTest, NothingPausesBeforeTheFirstWave) {
    enterAndOpen(kFirstQuest);
    battle = layer();
    ASSERT_NE(battle, nullptr);
    env.app->runFor(1.0f);
    battle->onClickPause(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.app->backKey();
    env.app->runFrames(2);
    EXPECT_EQ(menu(), nullptr);
    EXPECT_FALSE(engine::Director::getInstance()->isPaused());
}

}  // namespace

namespace {

// The z-order of a node among the running scene's children (its ancestor there).
int sceneZ(engine::Node* node) {
    engine::Node* scene = engine::Director::getInstance()->getRunningScene();
    while (node && node->getParent() != scene) node = node->getParent();
    return node ? node->getZOrder() : -1;
}

}  // namespace

// The menu opened while a skill's cut-in plays is drawn above the frozen
// cut-in, and the give-up question above the menu.
TEST_F(BattlePauseTest, TheMenuIsDrawnAboveAFrozenCutIn) {
    openAndFight();
    battle::BattleModel& model = battle->model();
    model.calcVq(99999);
    ASSERT_TRUE(model.tapUnitPanel(0));
    env.app->runFrames(2);
    ASSERT_TRUE(model.execSkill(0));
    engine::Node* cutIn = nullptr;
    for (int i = 0; i < 10 && !cutIn; ++i) {
        env.app->stepFrame();
        cutIn = env.app->findByClass("CommandSkillEffectLayer");
    }
    ASSERT_NE(cutIn, nullptr);
    env.app->tap(centreOf(battle->pauseButton()));
    env.app->stepFrame();
    BattlePauseLayer* m = menu();
    ASSERT_NE(m, nullptr);
    EXPECT_GT(sceneZ(m), sceneZ(cutIn));
    m->onPushedGiveup();
    ASSERT_NE(m->getDialog(), nullptr);
    EXPECT_GT(sceneZ(m->getDialog()), sceneZ(m));
}
