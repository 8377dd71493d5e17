// The battle screen over the fixture quests with the local server's party:
// what the model holds is drawn (bases, sortied units, enemies, bars,
// camera), the model is stepped at a fixed 60 a second whatever the frame
// rate, a touch reaches the model before the frame's step, and a battle that
// cannot be built ends in the error dialog that leads to the title.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Battle/BattleLayer.h"
#include "Battle/BattleUnitView.h"
#include "Battle/MissionReturnManager.h"
#include "Data/DeckManager.h"
#include "Data/UnitManager.h"
#include "BattleSceneTestSupport.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/ParticleLayer.h"
#include "Misc/misc.h"
#include "SSPlayer/SSPlayer.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/Scale9Sprite.h"

using battlescenetest::BattleEnvironment;

namespace {

const BattleQuestKey kFirstQuest{1, 1, 1, 1, 1, 1};

class BattleSceneTest : public ::testing::Test {
protected:
    void TearDown() override {
        DialogLayer::resetHooks();
        MissionReturnManager::sharedManager()->resetForTest();
    }

    BattleLayer* layer() const {
        engine::Scene* scene = env.app->runningScene();
        return scene ? dynamic_cast<BattleLayer*>(scene->getChildByTag(1)) : nullptr;
    }
    void runSeconds(float seconds) { env.app->runFor(seconds); }

    // Every unit of both sides has a view whose player stands where the unit does.
    static void expectEveryUnitDrawn(BattleLayer* layer) {
        const battle::BattleModel& model = layer->model();
        std::size_t units = 0;
        for (const auto* side : {&model.m_fieldUnits, &model.m_enemies}) {
            for (const battle::UnitRef& ref : *side) {
                ++units;
                BattleUnitView* view = layer->viewOf(ref.get());
                ASSERT_NE(view, nullptr) << "card " << ref->m_cardId;
                ASSERT_NE(view->player(), nullptr);
                EXPECT_EQ(view->player()->getParent(), layer->charaLayer());
                EXPECT_NEAR(view->player()->getPositionY(), ref->m_y, 0.01f);
                EXPECT_EQ(view->shownMotion(), ref->m_motion) << "card " << ref->m_cardId;
                EXPECT_EQ(view->player()->isFlipX(), ref->m_mirrored);
            }
        }
        EXPECT_EQ(layer->viewCount(), units);
    }

    BattleEnvironment env;
};

TEST_F(BattleSceneTest, TheFixtureBattleDrawsItsBasesPanelsSortiedUnitsAndEnemies) {
    env.loginToLocalServer();
    env.openBattle(kFirstQuest);
    BattleLayer* battle = layer();
    ASSERT_NE(battle, nullptr);
    ASSERT_FALSE(battle->isShowingError());
    const battle::BattleModel& model = battle->model();
    ASSERT_NE(model.phase(), battle::BattlePhase::Error);

    // Set-up: both bases, the background, the enemy base's bar, a panel per party unit.
    expectEveryUnitDrawn(battle);
    EXPECT_NE(battle->viewOf(model.m_playerBase.get()), nullptr);
    EXPECT_NE(battle->viewOf(model.m_enemyBase.get()), nullptr);
    EXPECT_NE(battle->backStrip(), nullptr);
    ASSERT_NE(battle->enemyBaseHpBar(), nullptr);
    EXPECT_FLOAT_EQ(battle->enemyBaseHpBar()->getScaleX(), 1.0f);
    int panels = 0;
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(battle->panel(s) != nullptr, model.deckUnit(s)->hasStats()) << "slot " << s;
        panels += battle->panel(s) ? 1 : 0;
    }
    ASSERT_GT(panels, 0);

    // The first wave starts 5 s after the set-up; its intro holds the fight.
    runSeconds(5.5f);
    EXPECT_GE(model.m_wave, 1);
    ASSERT_FALSE(model.m_isStopped);
    ASSERT_NE(battle->playerBaseHpBar(), nullptr);
    runSeconds(2.0f);

    // A tap on the first panel reaches the model at once, before the next
    // frame's step; the frame then draws the sortied unit.
    const battle::BattleUnit* first = model.deckUnit(0);
    ASSERT_TRUE(first->m_isStandby);
    engine::Node* panel = battle->panel(0);
    engine::Vec2 inside = panel->getPosition() + engine::Vec2(10, 10);
    env.app->tap(inside);
    EXPECT_FALSE(first->m_isStandby);
    EXPECT_EQ(battle->viewOf(first), nullptr);
    env.app->stepFrame();
    ASSERT_NE(battle->viewOf(first), nullptr);

    // Enemies come; every unit stays drawn where the model puts it, and the
    // character layer follows the model's camera.
    runSeconds(8.0f);
    EXPECT_GT(model.m_enemies.size(), 1u);
    expectEveryUnitDrawn(battle);
    EXPECT_NEAR(battle->charaLayer()->getPositionX(), -(model.m_cameraX - 0.5f * misc::getScreenWD()), 0.01f);
}

TEST_F(BattleSceneTest, TheModelStepsSixtyTimesASecondWhateverTheFrameRate) {
    env.loginToLocalServer();
    env.openBattle(kFirstQuest);
    BattleLayer* battle = layer();
    ASSERT_NE(battle, nullptr);
    struct Case {
        const char* name;
        float dt;
        int frames;
        int steps;
    } cases[] = {
        {"60 Hz", 1.0f / 60, 60, 60},
        {"30 Hz", 1.0f / 30, 30, 60},
        {"120 Hz", 1.0f / 120, 120, 60},
        {"144 Hz", 1.0f / 144, 144, 60},
        {"a stalled frame runs at most 8 steps", 1.0f, 1, BattleLayer::kMaxStepsPerFrame},
    };
    for (const Case& c : cases) {
        int before = battle->stepsRun();
        for (int i = 0; i < c.frames; ++i) env.app->stepFrame(c.dt);
        EXPECT_NEAR(battle->stepsRun() - before, c.steps, 1) << c.name;
    }
}

TEST(BattleSceneErrorTest, ABattleThatCannotBeBuiltShowsTheErrorDialogThatLeadsToTheTitle) {
    struct Case {
        const char* name;
        bool login;
        const char* sql;  // run on the master database before the battle
    } cases[] = {
        {"no party unit", false, nullptr},
        {"no enemy base row", true, "delete from quests_enemygenerals"},
        {"no enemy row of the schedule", true, "delete from enemies"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BattleEnvironment local;
        // No party from an earlier login.
        UnitManager::sharedInstance()->removeUnitList();
        DeckManager::sharedInstance()->initWithArray(engine::Array::create());
        if (c.login) {
            local.loginToLocalServer();
            if (::testing::Test::HasFatalFailure()) return;
        }
        if (c.sql) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open((local.downloadRoot + "Db/gamedata.db").c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
            MasterDataLoader::loadAll();
        }
        bool titleAsked = false;
        DialogLayer::hooks().titleScene = [&titleAsked]() -> engine::Scene* {
            titleAsked = true;
            return engine::Scene::create();
        };
        local.openBattle(kFirstQuest);
        local.app->runFrames(3);
        auto* dialog = dynamic_cast<DialogLayer*>(local.app->findByClass("DialogLayer"));
        ASSERT_NE(dialog, nullptr);
        engine::Scene* scene = local.app->runningScene();
        auto* battle = dynamic_cast<BattleLayer*>(scene->getChildByTag(1));
        ASSERT_NE(battle, nullptr);
        EXPECT_TRUE(battle->isShowingError());
        EXPECT_EQ(battle->stepsRun(), 0);  // nothing of the fight runs
        dialog->onAgreeButtonClickReDLC();
        local.app->runFrames(2);
        EXPECT_TRUE(titleAsked);
        EXPECT_NE(local.app->runningScene(), scene);
        DialogLayer::resetHooks();
        MissionReturnManager::sharedManager()->resetForTest();
    }
}

TEST_F(BattleSceneTest, QuestKeysOfTheDevelopmentOption) {
    struct Case {
        const char* text;
        bool ok;
        BattleQuestKey key;
    } cases[] = {
        {"1,1,1,1,1", true, {1, 1, 1, 1, 1, 1}},
        {"2,1,3,1,1,4", true, {2, 1, 3, 1, 1, 4}},
        {"1,1,1,1", false, {}},
        {"1,1,1,1,1,1,1", false, {}},
        {"1,1,x,1,1", false, {}},
        {"1,1,0,1,1", false, {}},
        {"1,,1,1,1", false, {}},
        {"1,1,1,1,-1", false, {}},
        {"1,1,1,1,99999999999", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        BattleQuestKey key;
        EXPECT_EQ(BattleQuestEntry::parseKey(c.text, key), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(key.questCategoryId, c.key.questCategoryId) << c.text;
        EXPECT_EQ(key.areaNo, c.key.areaNo) << c.text;
        EXPECT_EQ(key.questNo, c.key.questNo) << c.text;
        EXPECT_EQ(key.questGradeId, c.key.questGradeId) << c.text;
    }
    // A key the master data does not hold selects nothing.
    EXPECT_FALSE(BattleQuestEntry::prepare(BattleQuestKey{1, 1, 9, 9, 9, 1}));
    EXPECT_FALSE(MissionReturnManager::sharedManager()->missionReturnFlg);
    EXPECT_TRUE(BattleQuestEntry::prepare(kFirstQuest));
    EXPECT_TRUE(MissionReturnManager::sharedManager()->missionReturnFlg);
}

}  // namespace

namespace {

class BattlePresentationTest : public BattleSceneTest {};

// The SSPlayer children of a node playing the same animation as `like`.
int playersLike(engine::Node* parent, const SSPlayer* like) {
    int count = 0;
    for (engine::Node* child : parent->getChildren()) {
        auto* player = dynamic_cast<SSPlayer*>(child);
        if (player && like && player->getAnimation() == like->getAnimation()) ++count;
    }
    return count;
}

TEST_F(BattlePresentationTest, TheWaveIntroShowsBattleAndTheWaveThenGoes) {
    env.loginToLocalServer();
    env.openBattle(kFirstQuest);
    BattleLayer* battle = layer();
    ASSERT_NE(battle, nullptr);
    auto words = [&] { return env.app->findAllByClass("LabelBMFont").size(); };
    EXPECT_EQ(words(), 0u);
    // The wave starts 5 s after the set-up and its intro 0.1 s later.
    runSeconds(5.3f);
    EXPECT_EQ(battle->model().phase(), battle::BattlePhase::WaveIntro);
    EXPECT_EQ(words(), 1u);
    runSeconds(2.0f);
    EXPECT_EQ(battle->model().phase(), battle::BattlePhase::Fight);
    EXPECT_EQ(words(), 0u);
}

// One endless paralysis effect a paralysed unit, however many seconds it
// lasts, taken off when the paralysis ends (the effect used to be started
// again every second and never stopped).
TEST_F(BattlePresentationTest, AParalysedUnitHasOneParalysisEffectUntilItEnds) {
    env.loginToLocalServer();
    env.openBattle(kFirstQuest);
    BattleLayer* battle = layer();
    ASSERT_NE(battle, nullptr);
    runSeconds(9.0f);
    battle::BattleModel& model = battle->model();
    ASSERT_GT(model.m_enemies.size(), 1u);
    battle::BattleUnit* enemy = model.m_enemies[1].get();
    enemy->m_debuffs[65].shown = true;
    engine::Node* ui = ParticleLayer::sharedUI();
    battle->addPlayerEffect();
    SSPlayer* effect = nullptr;
    for (engine::Node* child : ui->getChildren())
        if (auto* player = dynamic_cast<SSPlayer*>(child)) effect = player;
    ASSERT_NE(effect, nullptr);
    for (int i = 0; i < 4; ++i) battle->addPlayerEffect();
    EXPECT_EQ(playersLike(ui, effect), 1);
    enemy->m_debuffs.erase(65);
    battle->addPlayerEffect();
    EXPECT_EQ(playersLike(ui, effect), 0);
}

}  // namespace

namespace {

// The field's status-up particle system, or null before its first effect.
engine::ParticleSystem* statusUpSystem() {
    for (engine::Node* child : ParticleLayer::shared()->getChildren()) {
        auto* system = dynamic_cast<engine::ParticleSystem*>(child);
        if (system && system->getSourceFile().find("effect_status_up") != std::string::npos) return system;
    }
    return nullptr;
}

// The once-a-second effects run on the battle's second clock: in exactly the
// frames whose step passes a second of frame time, so they wait while a
// skill scene holds the field, follow on its first free frame, and come
// twice as often while dashing; their particles are read ahead, so those
// frames read no file.
TEST_F(BattlePresentationTest, TheOnceASecondEffectsFollowTheSecondClockAndReadNoFile) {
    env.loginToLocalServer();
    env.openBattle(kFirstQuest);
    BattleLayer* battle = layer();
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();
    runSeconds(9.0f);
    ASSERT_EQ(model.phase(), battle::BattlePhase::Fight);
    ASSERT_GT(model.m_enemies.size(), 1u);
    battle::BattleUnit* enemy = model.m_enemies[1].get();
    enemy->m_buffs[1].shown = true;  // its buff mark: the status-up particle every second

    struct Stretch {
        int frames;
        bool effectPaused;
        bool dash;
        int effects;  // once-a-second effects in the stretch
    };
    // 1/60 s frames: the clock passes 1 s every 60th or 61st frame (every
    // 30th or 31st while dashing); 90 frames under a skill scene leave it
    // above 1.5 s for the first free frame.
    const Stretch stretches[] = {
        {183, false, false, 3},
        {90, true, false, 0},
        {1, false, false, 1},
        {124, false, true, 4},
    };
    // From the frame in which the clock passes a second (the particle's first).
    for (int frame = 0; frame < 70; ++frame) {
        const float clock = model.m_secondTimer;
        const std::size_t read = engine::FileUtils::getInstance()->filesRead();
        env.app->stepFrame();
        if (model.m_secondTimer < clock) {
            ASSERT_NE(statusUpSystem(), nullptr);
            EXPECT_EQ(engine::FileUtils::getInstance()->filesRead(), read);
            break;
        }
    }
    for (const Stretch& stretch : stretches) {
        model.m_isEffectPaused = stretch.effectPaused;
        model.m_isDash = model.m_dashLocked = stretch.dash;
        int effects = 0;
        for (int frame = 0; frame < stretch.frames; ++frame) {
            engine::ParticleSystem* system = statusUpSystem();
            const bool idle = !system || !system->isActive();
            const float clock = model.m_secondTimer;
            const std::size_t read = engine::FileUtils::getInstance()->filesRead();
            env.app->stepFrame();
            const bool secondPassed = model.m_secondTimer < clock;
            system = statusUpSystem();
            const bool started = idle && system && system->isActive();
            EXPECT_EQ(started, secondPassed) << "frame " << frame << " of " << stretch.frames;
            if (secondPassed) {
                ++effects;
                EXPECT_EQ(engine::FileUtils::getInstance()->filesRead(), read) << "frame " << frame;
            }
        }
        EXPECT_EQ(effects, stretch.effects) << stretch.frames << " frames";
    }
}

}  // namespace
