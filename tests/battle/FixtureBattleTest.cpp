// Whole battles over the fixture master database (a copy with two quests of
// this suite added): the stage loaded through the managers, the party and the
// resume store; three waves to victory, a defeat, the order of the frame
// step's stages, replays hashed once a simulated second, and a resume at a
// wave start that carries on exactly as the uninterrupted battle.
#include <gtest/gtest.h>
#include <picojson.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Battle/BattleModel.h"
#include "Battle/SsbaMotionSource.h"
#include "Battle/BattleStageLoader.h"
#include "Battle/MissionReturnManager.h"
#include "Data/DeckManager.h"
#include "Data/MasterDataLoader.h"
#include "Data/Player.h"
#include "Data/QuestStatusManager.h"
#include "Data/SQLiteManager.h"
#include "Data/UnitManager.h"
#include "Data/WeaponEquipmentManager.h"
#include "Data/WeaponManager.h"
#include "engine/platform/FileUtils.h"
#include "tools/masterdb/MasterDbBuilder.h"
#include "support/TestFolders.h"

namespace fs = std::filesystem;
using battle::BattleEventType;
using battle::BattleModel;
using battle::BattlePhase;

namespace {

// Quest 1 of category 90: three waves, a boss in the third. Quest 2: one wave
// of enemies far stronger than the party.
const char* kBattleRows = R"SQL(
INSERT INTO cards (id, base_card_id, name, cardrarity_id, cardrace_id, element_id, life_point, sp_bonus) VALUES
  (9001, 9001, 'テスト・ガンナー', 2, 1, 1, 1500, 20),
  (9002, 9002, 'テスト・ブレード', 2, 1, 2, 1800, 20),
  (9101, 9101, 'テスト・敵機', 1, 2, 3, 1000, 0);
INSERT INTO cardtransformations (id, card_id, transformation_no, name, cardweapon_id, cardprotector_id, attack_point, defense_point, attack_limit, move_speed, attack_speed, toughness, kickback, reach, critical) VALUES
  (90001, 9001, 1, 'ガンナー・ビークル', 2, 1, 260, 60, 2, 90, 1.0, 20, 20, 160, 5),
  (90002, 9001, 2, 'ガンナー・ロボ', 2, 2, 300, 80, 2, 60, 0.8, 25, 20, 180, 10),
  (90003, 9002, 1, 'ブレード・ビークル', 1, 2, 320, 90, 1, 100, 1.0, 30, 30, 110, 5),
  (90004, 9002, 2, 'ブレード・ロボ', 3, 3, 380, 100, 1, 70, 1.2, 35, 30, 120, 15),
  (90005, 9101, 1, '敵機・ビークル', 1, 1, 100, 40, 1, 50, 1.2, 10, 10, 100, 5),
  (90006, 9101, 2, '敵機・ロボ', 1, 1, 100, 40, 1, 50, 1.2, 10, 10, 100, 5);
INSERT INTO cardsettings (id, card_id, reverse_flag, motiontype, sand_flag) VALUES
  (90001, 9001, 0, 1, 1), (90002, 9002, 0, 2, 0), (90003, 9101, 1, 1, 0);
INSERT INTO quests (id, questcategory_id, category_type, category_id, area_no, stage_no, quest_no, quest_level, name, background_name, wave, cost) VALUES
  (90001, 1, 'Commontag', 90, 1, 1, 1, 1, 'テスト・三連戦', 1, 3, 0),
  (90002, 1, 'Commontag', 90, 1, 1, 2, 2, 'テスト・全滅戦', 1, 1, 0);
INSERT INTO enemies (id, name, summary, sp, life_point, attack_point, defense_point, attack_limit, move_speed, attack_speed, toughness, kickback, reach, critical) VALUES
  (9001, 'テスト兵', '', 30, 900, 120, 30, 1, 45, 1.2, 10, 10, 100, 5),
  (9002, 'テスト隊長', '', 200, 4000, 220, 60, 2, 30, 1.5, 40, 5, 140, 10),
  (9003, 'テスト重装兵', '', 10, 20000, 2500, 300, 3, 120, 0.6, 90, 5, 150, 10);
INSERT INTO enemybosses (id, enemy_id, enemybossberserk_id, pierce_attack_point, pierce_attack_rate, pierce_attack_reach, pierce_motiontype, enemyscale) VALUES
  (90001, 9002, 2, 400, 30.0, 150, 1, 1.5);
INSERT INTO quests_enemies (id, questcategory_id, category_type, category_id, area_no, stage_no, quest_no, questgrade_id, wave, sortie_time, enemy_id, card_id, transformation_no, level, enemy_count, element_id, cardweapon_id, cardprotector_id) VALUES
  (90001, 1, 'Commontag', 90, 1, 1, 1, 1, 1, 0.5, 9001, 9101, 1, 1, 1, 3, 1, 1),
  (90002, 1, 'Commontag', 90, 1, 1, 1, 1, 1, 2.0, 9001, 9101, 2, 1, 1, 3, 2, 2),
  (90003, 1, 'Commontag', 90, 1, 1, 1, 1, 1, 4.0, 9001, 9101, 1, 2, 1, 3, 3, 3),
  (90004, 1, 'Commontag', 90, 1, 1, 1, 1, 2, 0.5, 9001, 9101, 1, 3, 1, 4, 1, 2),
  (90005, 1, 'Commontag', 90, 1, 1, 1, 1, 2, 1.0, 9001, 9101, 2, 3, 1, 4, 2, 1),
  (90006, 1, 'Commontag', 90, 1, 1, 1, 1, 2, 3.0, 9001, 9101, 1, 3, 1, 4, 3, 3),
  (90007, 1, 'Commontag', 90, 1, 1, 1, 1, 2, 3.0, 9001, 9101, 2, 3, 1, 4, 1, 1),
  (90008, 1, 'Commontag', 90, 1, 1, 1, 1, 3, 0.5, 9001, 9101, 1, 5, 1, 5, 1, 1),
  (90009, 1, 'Commontag', 90, 1, 1, 1, 1, 3, 2.0, 9001, 9101, 2, 5, 1, 5, 2, 2),
  (90010, 1, 'Commontag', 90, 1, 1, 1, 1, 3, 5.0, 9002, 9101, 2, 5, 1, 2, 3, 3),
  (90011, 1, 'Commontag', 90, 1, 1, 2, 1, 1, 0.5, 9003, 9101, 1, 10, 1, 1, 3, 3),
  (90012, 1, 'Commontag', 90, 1, 1, 2, 1, 1, 1.0, 9003, 9101, 2, 10, 1, 1, 3, 3),
  (90013, 1, 'Commontag', 90, 1, 1, 2, 1, 1, 1.5, 9003, 9101, 1, 10, 1, 1, 3, 3);
INSERT INTO passiveskills (id, name, summary, passiveskillrarity_id, level_limit, parameter_type, parameter_id, selecttype, target_element_ids, effectvalue, effectvalue_limit, triggerrate, triggerrate_limit, triggertype, calculation_id, calculation_element_ids) VALUES
  (37, 'トライブレード', '', 2, 10, 'Cardstatus', 1, 'self', '', 0.1, 0.3, 0.5, 1.0, 'start', 1, ''),
  (129, 'ラストスタンド', '', 4, 5, 'Cardstatus', 1, 'all', '', 0.3, 0.3, 1.0, 1.0, 'dead', 1, '');
INSERT INTO quests_enemygenerals (id, questcategory_id, category_type, category_id, area_no, stage_no, quest_no, questgrade_id, enemygeneral_no, enemygeneral_life_point, enemygeneral_position) VALUES
  (90001, 1, 'Commontag', 90, 1, 1, 1, 1, 2, 6000, 0.9),
  (90002, 1, 'Commontag', 90, 1, 1, 2, 1, 2, 90000, 0.9);
)SQL";

// p2 has a vigility_count of 1 and p1 has 0, which gives the loader one awakened unit and one that
// is not.
const char* kPlayerCards = R"([
  {"id": "p1", "card_id": 9001, "level": 10, "skill_level": 1, "exp": 0, "vigility_count": 0},
  {"id": "p2", "card_id": 9002, "level": 10, "skill_level": 1, "exp": 0, "vigility_count": 1}
])";
// Deck places count from 1 and the stage's party slots from 0, so p1 ends up in slot 0 and p2 in
// slot 1.
const char* kPlayerDecks = R"([
  {"deck_no": 1, "no": 1, "playercard_id": "p1"},
  {"deck_no": 1, "no": 2, "playercard_id": "p2"}
])";

// The path is worked out once, on the first call, so set-up and tear-down are bound to use the
// same folder.
const std::string& runDir() {
    static const std::string dir = [] {
        // The folder of this process (made in the suite's set-up, outside any test).
        std::string d = testsupport::testFolder();
        return d;
    }();
    return dir;
}

// The parser's error text is dropped, so the literals passed in have to be valid JSON.
picojson::value json(const char* text) {
    picojson::value v;
    picojson::parse(v, text);
    return v;
}

// The database is built once for the suite, while SetUp() rewinds the shared managers before each
// test. Those managers are singletons, so whatever a test changes in them beyond what SetUp() sets
// again, such as weapons, it has to put back itself.
class FixtureBattle : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The file name is appended without a separator, so runDir() has to end in one for the
        // copy to lie inside the folder.
        std::string path = runDir() + "battle.db";
        // The rows below go into a copy, which leaves the fixture database unchanged for other
        // suites. Overwriting allows for a file left behind by an earlier run.
        fs::copy_file(ROBOLANE_FIXTURE_DB, path, fs::copy_options::overwrite_existing);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_TRUE(masterdb::exec(db, kBattleRows));
        // The connection is closed before the manager is given the path, so the rows are complete
        // in the file when loadAll() reads it.
        sqlite3_close(db);
        SQLiteManager::sharedInstance()->setDatabasePath(path);
        engine::FileUtils::getInstance()->setWritablePath(runDir());
        MasterDataLoader::loadAll();
        engine::AutoreleasePool::getInstance()->clear();
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        // With an error_code a failed removal is not thrown, so a file still in use cannot break
        // the tear-down.
        fs::remove_all(runDir(), ec);
    }

    // Also called by hand in the middle of a test to get back to the valid player, deck and quest
    // 1.
    void SetUp() override {
        UnitManager::sharedInstance()->setUnitDataWithJson(json(kPlayerCards));
        DeckManager::sharedInstance()->initWithArray(DeckManager::jsonToCcarray(json(kPlayerDecks)));
        Player::sharedInstance()->setSp(800);
        Player::sharedInstance()->setGeneralLifePoint(4000);
        // Without this, a resume saved by an earlier test could make the loader start the stage at
        // a later wave.
        MissionReturnManager::sharedManager()->resetForTest();
        select(1);
        engine::AutoreleasePool::getInstance()->clear();
    }
    void TearDown() override { engine::AutoreleasePool::getInstance()->clear(); }

    // The two added quests have a level equal to their number, so one argument sets both. The
    // loader reads this selection, so call it before loadStage().
    static void select(int questNo) {
        QuestStatusManager* q = QuestStatusManager::sharedInstance();
        q->setSelectQuestCategoryId(1);
        q->setSelectCategoryType("Commontag");
        q->setSelectCategoryId(90);
        q->setSelectAreaNo(1);
        q->setSelectStageNo(1);
        q->setSelectQuestNo(questNo);
        q->setSelectQuestGradeId(1);
        q->setSelectQuestLevel(questNo);
    }

    static battle::BattleStage loadStage() {
        battle::BattleStage stage;
        std::string error;
        // This is an EXPECT because the ASSERT macros need a function that returns void. On
        // failure the caller still gets the stage, in whatever state the loader left it.
        EXPECT_TRUE(battle::BattleStageLoader::load(stage, error)) << error;
        return stage;
    }
};

// The scripted player: from each wave start, sends or levels up the two
// units in turn every 40 frames and raises the income level when it can.
struct Script {
    // -1 means that no wave has started yet, and before() does nothing until then. The count
    // restarts at each wave start, so the input depends only on that count and the model. A battle
    // resumed at wave 2 therefore gets the same taps as one that played through wave 1.
    int sinceWave = -1;
    void before(BattleModel& model) {
        if (sinceWave < 0) return;
        // Slot 0 is tapped at frame 20, slot 1 at 60, slot 0 again at 100 and so on.
        if (sinceWave % 40 == 20) model.tapUnitPanel((sinceWave / 40) % 2);
        // Tried at frames 50, 147, 244 and so on; the period of 97 differs from the taps' 40, so
        // the two inputs keep shifting against each other.
        if (sinceWave % 97 == 50 && model.m_vq > 2000) model.onClickSpGetUp();
    }
    // Has to be called once after each step with all of that step's events. A missed WaveStart
    // would leave the count running, and a skipped call would shift the later taps.
    void after(const std::vector<battle::BattleEvent>& events) {
        bool waveStart = std::any_of(events.begin(), events.end(),
                                     [](const battle::BattleEvent& e) { return e.type == BattleEventType::WaveStart; });
        if (waveStart)
            sinceWave = 0;
        else if (sinceWave >= 0)
            ++sinceWave;
    }
};

struct BattleRun {
    std::vector<battle::BattleEvent> events;
    std::vector<uint64_t> hashes;          // once a simulated second, from the first wave start
    std::vector<uint64_t> hashesFromWave2;  // once a second, counted from wave 2's start
    battle::ResumeState wave2;
    bool sawWave2 = false;
    BattlePhase end = BattlePhase::Setup;
};

// Plays one battle with the scripted player until it is over or `frames` steps have passed. With
// the same stage and seed the input is the same too, so two runs can be compared hash by hash.
BattleRun play(const battle::BattleStage& stage, uint64_t seed, int frames) {
    BattleRun run;
    BattleModel model;
    battle::BattleConfig config;
    config.seed = seed;
    // The writer keeps the first state saved for wave 2 and ignores the others. It is installed
    // before init() so that no save can be missed. It refers to `run`, which is declared before
    // the model and so is still there while the model can call it.
    model.setResumeWriter([&run](const battle::ResumeState& r) {
        if (r.wave == 2 && !run.sawWave2) {
            run.wave2 = r;
            run.sawWave2 = true;
        }
    });
    EXPECT_TRUE(model.init(stage, config));
    Script script;
    int sinceStart = -1;
    int sinceWave2 = -1;
    for (int f = 0; f < frames && !model.isOver(); ++f) {
        // Input comes first, then the step, then its events. The script sees a wave start only
        // after the step that raised it, so its first input for the wave falls in the following
        // frame.
        script.before(model);
        model.step();
        auto events = model.takeEvents();
        script.after(events);
        for (const auto& e : events) {
            if (e.type == BattleEventType::WaveStart && sinceStart < 0) sinceStart = 0;
            // A WaveStart event carries the wave number in its value.
            if (e.type == BattleEventType::WaveStart && e.value == 2 && sinceWave2 < 0) sinceWave2 = 0;
        }
        // The increment comes after the test, so hashes are taken at counts 0, 60, 120 and so on,
        // the first in the very frame in which the wave starts.
        if (sinceStart >= 0 && sinceStart++ % 60 == 0) run.hashes.push_back(model.stateHash());
        // A second clock of its own: wave 2 rarely starts on a whole second of the first clock,
        // and a resumed battle has no wave 1 to count from.
        if (sinceWave2 >= 0 && sinceWave2++ % 60 == 0) run.hashesFromWave2.push_back(model.stateHash());
        run.events.insert(run.events.end(), events.begin(), events.end());
    }
    run.end = model.phase();
    return run;
}

int count(const BattleRun& run, BattleEventType type) {
    return static_cast<int>(std::count_if(run.events.begin(), run.events.end(),
                                          [type](const battle::BattleEvent& e) { return e.type == type; }));
}

}  // namespace

TEST_F(FixtureBattle, StageComesFromTheMasterDataAndTheParty) {
    battle::BattleStage stage = loadStage();
    EXPECT_EQ(stage.waveMax, 3);
    // Stops the test here if the count is off, since the lines below index the waves.
    ASSERT_EQ(stage.waves.size(), 3u);
    EXPECT_EQ(stage.waves[0].size(), 3u);
    EXPECT_EQ(stage.waves[1].size(), 4u);
    EXPECT_EQ(stage.waves[2].size(), 3u);
    // The third pop of wave 3 is enemy 9002, the one with a row in enemybosses. The pop before it
    // is a common 9001.
    EXPECT_TRUE(stage.waves[2][2].isBoss);
    EXPECT_FALSE(stage.waves[2][1].isBoss);
    EXPECT_EQ(stage.bosses.at(9002).steps.size(), 3u);
    EXPECT_EQ(stage.enemyBaseHp, 6000);
    // The sum over the waves: 3 + 4 + 3.
    EXPECT_EQ(stage.questEnemyCount, 10);
    EXPECT_TRUE(stage.party[0].present);
    EXPECT_TRUE(stage.party[1].present);
    EXPECT_FALSE(stage.party[2].present);
    EXPECT_EQ(stage.party[0].card.rarityCost, 5);
    // The robot is transformation 2 of card 9001, whose row has weapon type 2 and protector type
    // 2.
    EXPECT_EQ(stage.party[0].card.robot.weaponType, 2);
    EXPECT_EQ(stage.party[1].card.attackType, 2);
    // p2 was given a vigility_count of 1.
    EXPECT_TRUE(stage.party[1].awakened);
    EXPECT_GT(stage.party[0].hp, 1500);  // level 10
    EXPECT_EQ(stage.playerSp, 800);
    EXPECT_FALSE(stage.resume.present);
}

TEST_F(FixtureBattle, ThreeWavesToVictory) {
    // The limit is 54000 frames, or 15 simulated minutes. A battle that gets stuck ends there in
    // another phase and fails the next line.
    BattleRun run = play(loadStage(), 7, 60 * 900);
    ASSERT_EQ(run.end, BattlePhase::Victory);
    EXPECT_EQ(count(run, BattleEventType::WaveStart), 3);
    EXPECT_EQ(count(run, BattleEventType::WaveIntroStart), 3);
    EXPECT_EQ(count(run, BattleEventType::WaveIntroEnd), 3);
    EXPECT_EQ(count(run, BattleEventType::WaveWon), 2);
    EXPECT_EQ(count(run, BattleEventType::ClearSequence), 2);
    EXPECT_EQ(count(run, BattleEventType::BossWarningStart), 1);
    EXPECT_EQ(count(run, BattleEventType::Victory), 1);
    EXPECT_EQ(count(run, BattleEventType::Defeat), 0);
    // The timeline in order: start, intro, fight (spawns), won, clear, next start ...
    std::vector<BattleEventType> order;
    // Only events that mark a step of the timeline are kept. Spawns, hits and the rest depend on
    // the course of the fight and would make the order impossible to write down.
    for (const auto& e : run.events) {
        switch (e.type) {
            case BattleEventType::WaveStart:
            case BattleEventType::WaveIntroStart:
            case BattleEventType::WaveIntroEnd:
            case BattleEventType::WaveWon:
            case BattleEventType::ClearSequence:
            case BattleEventType::Victory:
                order.push_back(e.type);
                break;
            default:
                break;
        }
    }
    std::vector<BattleEventType> expected;
    for (int wave = 1; wave <= 3; ++wave) {
        expected.insert(expected.end(), {BattleEventType::WaveStart, BattleEventType::WaveIntroStart,
                                         BattleEventType::WaveIntroEnd});
        // The last wave has neither event and goes straight to Victory, so the list holds 3 x 3 +
        // 2 x 2 + 1 = 14 entries.
        if (wave < 3) expected.insert(expected.end(), {BattleEventType::WaveWon, BattleEventType::ClearSequence});
    }
    expected.push_back(BattleEventType::Victory);
    EXPECT_EQ(order, expected);
}

TEST_F(FixtureBattle, OverwhelmingEnemiesDefeatTheParty) {
    select(2);
    BattleRun run = play(loadStage(), 7, 60 * 300);
    ASSERT_EQ(run.end, BattlePhase::Defeat);
    EXPECT_EQ(count(run, BattleEventType::Defeat), 1);
    EXPECT_EQ(count(run, BattleEventType::Victory), 0);
    // The enemies' attack of 2500 far exceeds the party's hit points, so at least one unit has to
    // fall on the way to the defeat.
    EXPECT_GE(count(run, BattleEventType::UnitDown), 1);
}

// The frame step's order as it shows: nothing runs before the wave's intro
// ends; while a skill scene holds the field the clocks of the once-a-second
// step still run but the battle time and the rest of the step do not, and
// the once-a-second step follows on the first free frame; the panel check
// sets the VY-short flag before the slot texts read it in the same frame.
TEST_F(FixtureBattle, FrameStepStagesRunInOrder) {
    BattleModel model;
    ASSERT_TRUE(model.init(loadStage(), battle::BattleConfig()));
    std::vector<std::string> trace;
    model.setTrace(&trace);
    while (model.phase() != BattlePhase::Fight) {
        model.step();
        // The phase is asked again after the step, because the step that enters the fight may
        // already write to the trace.
        if (model.phase() != BattlePhase::Fight) EXPECT_TRUE(trace.empty());  // no frame step before the intro ends
    }
    // The trace has served its purpose, and the vector is destroyed before the model, so the model
    // is made to let go of it.
    model.setTrace(nullptr);
    // Sends out the unit of slot 0, so that there is something on the field whose position can be
    // seen to stand still.
    ASSERT_TRUE(model.tapUnitPanel(0));
    model.step();
    battle::BattleUnit* unit = model.deckUnit(0);
    const float x = unit->m_x, battleTime = model.m_battleTime, second = model.m_secondTimer;
    model.m_isEffectPaused = true;
    // 90 frames are 1.5 s. The clock must gain more than the 1 s checked below, and so passes the
    // point at which the once-a-second step would normally run.
    for (int i = 0; i < 90; ++i) model.step();
    EXPECT_FLOAT_EQ(unit->m_x, x);                    // nobody moves
    EXPECT_FLOAT_EQ(model.m_battleTime, battleTime);  // the battle time stands
    EXPECT_GT(model.m_secondTimer, second + 1.0f);    // the once-a-second clock runs on
    model.m_isEffectPaused = false;
    model.step();
    // This test never takes the events, so a count of exactly 1 also shows that the step did not
    // run during the pause.
    EXPECT_EQ(std::count_if(model.pendingEvents().begin(), model.pendingEvents().end(),
                            [](const battle::BattleEvent& e) { return e.type == BattleEventType::OnceASecond; }),
              1);
    // The overdue step has also reset its clock, which would otherwise still stand above 1.
    EXPECT_LT(model.m_secondTimer, 0.5f);
    // Takes away so much that the level-up of slot 0 cannot be paid. A single step must be enough
    // for the text to change, which fails if the texts are written before the check.
    model.calcVq(-99999);
    model.step();
    EXPECT_EQ(model.m_slotText[0], "VY不足");  // its level-up costs more than nothing
}

TEST_F(FixtureBattle, SeededReplaysHashAlikeAndResumeAtAWaveStartCarriesOn) {
    battle::BattleStage stage = loadStage();
    BattleRun first = play(stage, 99, 60 * 900);
    BattleRun second = play(stage, 99, 60 * 900);
    // More than 30 hashes mean over 30 simulated seconds compared. Without this, two empty lists
    // would pass as equal.
    ASSERT_GT(first.hashes.size(), 30u);
    EXPECT_EQ(first.hashes, second.hashes);
    BattleRun other = play(stage, 100, 60 * 900);
    // A different seed must show in the hashes, or the equality above would prove nothing about
    // the seed.
    EXPECT_NE(first.hashes, other.hashes);

    // Save at wave 2's start through the resume store's file, load it back,
    // and rebuild the battle from it.
    ASSERT_TRUE(first.sawWave2);
    MissionReturnManager* store = MissionReturnManager::sharedManager();
    // These fields tell the loader which quest the saved battle belongs to, and they match what
    // select(1) chose. They are filled in before writeResume() so that they reach the file with
    // the state.
    store->missionReturnFlg = true;
    store->questCategoryId = 1;
    store->categoryId = 90;
    store->questNo = 1;
    store->selectDifficulity = 1;
    battle::BattleStageLoader::writeResume(first.wave2);
    // Clears the values in memory, so whatever is found after loading can only have come from the
    // file.
    store->resetForTest();
    store->loadMissionReturnData();
    ASSERT_TRUE(store->missionReturnFlg);
    EXPECT_EQ(store->currentWave, 2);
    battle::BattleStage resumed = loadStage();
    ASSERT_TRUE(resumed.resume.present);
    EXPECT_EQ(resumed.resume.wave, 2);
    // Uses the same seed as the first run. This battle opens with wave 2, so its second clock
    // starts at once and its hashes line up with the ones the first run took from there.
    BattleRun again = play(resumed, 99, 60 * 900);
    // Guards against comparing two lists that are empty or nearly so.
    ASSERT_GT(first.hashesFromWave2.size(), 10u);
    EXPECT_EQ(again.hashesFromWave2, first.hashesFromWave2);
    EXPECT_EQ(again.end, first.end);
}

TEST_F(FixtureBattle, SkillsTeamSkillsAndWeaponsComeFromTheMasterData) {
    // A party of the fixture's own units 1011 and 1021 (a team skill of the two),
    // the first with two weapons fitted, one of them not held.
    UnitManager::sharedInstance()->setUnitDataWithJson(json(R"([
      {"id": "s1", "card_id": 1011, "level": 10, "skill_level": 3, "exp": 0, "vigility_count": 0},
      {"id": "s2", "card_id": 1021, "level": 10, "skill_level": 1, "exp": 0, "vigility_count": 0}])"));
    // The deck is replaced along with the units, because the one from SetUp() names p1 and p2,
    // which are no longer held.
    DeckManager::sharedInstance()->initWithArray(DeckManager::jsonToCcarray(json(R"([
      {"deck_no": 1, "no": 1, "playercard_id": "s1"}, {"deck_no": 1, "no": 2, "playercard_id": "s2"}])")));
    WeaponManager::sharedInstance()->initWithJsonValue(json(R"([
      {"id": "w1", "passiveskill_id": 37, "level": 4}, {"id": "w2", "passiveskill_id": 129, "level": 1}])"));
    // All three fittings belong to s1, but f3 points to a weapon id that is not in the list above.
    // It has to be dropped without an error, which leaves two weapons.
    WeaponEquipmentManager::sharedInstance()->initWithJson(json(R"([
      {"id": "f1", "playercard_id": "s1", "playerpassiveskill_id": "w1"},
      {"id": "f2", "playercard_id": "s1", "playerpassiveskill_id": "w2"},
      {"id": "f3", "playercard_id": "s1", "playerpassiveskill_id": "gone"}])"));
    battle::BattleStage stage = loadStage();
    // SetUp() does not touch the weapon managers. Emptying them here, ahead of the checks, means
    // that a failing ASSERT cannot leave the weapons fitted for the next test. The stage keeps its
    // own data.
    WeaponManager::sharedInstance()->removeWeaponList();
    WeaponEquipmentManager::sharedInstance()->initWithJson(json("[]"));

    const auto& party = stage.party[0];
    ASSERT_EQ(party.weapons.size(), 2u);
    EXPECT_EQ(party.weapons[0].weaponId, 37);
    EXPECT_EQ(party.weapons[0].level, 4);
    ASSERT_EQ(stage.weaponSkills.count(37), 1u);
    EXPECT_FLOAT_EQ(stage.weaponSkills.at(37).triggerRate, 0.5f);
    EXPECT_EQ(stage.weaponSkills.count(129), 1u);
    // Command skills with their rows: 1002 raises the own side's attack, 1003 has a damage row.
    ASSERT_EQ(stage.skills.count(1002), 1u);
    const battle::SkillRecord& s1 = stage.skills.at(1002);
    EXPECT_EQ(s1.cost, 350);
    EXPECT_TRUE(s1.status.present);
    EXPECT_EQ(s1.status.parameterId, 3);
    EXPECT_EQ(s1.status.target, "player");
    EXPECT_EQ(s1.status.targetElements, (std::vector<int>{0}));
    EXPECT_TRUE(stage.skills.at(1003).damageRow.present);
    // The team skills with their members, and the tutorial's.
    ASSERT_EQ(stage.teamSkills.count(1007), 1u);
    // The member list has five places, and the unused ones are 0.
    EXPECT_EQ(stage.teamSkills.at(1007).cardIds, (std::array<int, 5>{{1011, 1021, 0, 0, 0}}));
    ASSERT_EQ(stage.skills.count(1007), 1u);
    EXPECT_EQ(stage.skills.at(1007).special.specialId, 3);
    EXPECT_EQ(stage.skills.count(battle::kTutorialTeamSkillId), 1u);

    // In the battle: both skills fired together complete the team skill, which
    // follows with its own cut-in of two members.
    BattleModel model;
    ASSERT_TRUE(model.init(stage, battle::BattleConfig()));
    // 480 frames, or 8 s, leave room for the wait before the first wave and for its intro.
    for (int i = 0; i < 60 * 8 && model.phase() != BattlePhase::Fight; ++i) model.step();
    ASSERT_EQ(model.phase(), BattlePhase::Fight);
    // Weapon 37 at level 4 of 10 (k = 3: one unit of element 3 in the party).
    float v37 = BattleModel::levelValue(0.1f, 0.3f, 10, 4);
    // Weapon 37 may or may not fire, as its trigger rate is below 1 at the start of its range. The
    // test accepts both outcomes and makes the expected attack raise depend on the one that came
    // up.
    bool fired37 = false, fired129 = false;
    for (const auto& fired : model.firedWeapons()) {
        EXPECT_EQ(fired.first, 1011);
        fired37 = fired37 || fired.second == 37;
        fired129 = fired129 || fired.second == 129;
    }
    EXPECT_TRUE(fired129);  // a trigger rate of 1
    EXPECT_FLOAT_EQ(model.deckUnit(0)->m_selfAttackUp, fired37 ? v37 * 2.0f : 0.0f);
    // Weapon 129 is triggered by death, so its 0.3 is only stored at the start, under stat 0, and
    // does not show in the unit's own attack raise.
    EXPECT_FLOAT_EQ(model.deckUnit(0)->m_deathUp[0], 0.3f);
    // Gives enough energy for both sorties and both skills, so that cost cannot make a call below
    // fail.
    model.calcVq(99999);
    ASSERT_TRUE(model.tapUnitPanel(0));
    ASSERT_TRUE(model.tapUnitPanel(1));
    model.step();
    ASSERT_TRUE(model.execSkill(0));
    // Both skills are fired with no step between them, which is the condition for the team skill.
    ASSERT_TRUE(model.execSkill(1));
    std::vector<int> cutIns;
    bool teamFlag = false;
    // 900 frames, or 15 s, are enough for three cut-ins in a row. Events are taken each frame, and
    // the order of the list is part of the check.
    for (int i = 0; i < 60 * 15; ++i) {
        model.step();
        for (const auto& e : model.takeEvents()) {
            if (e.type != BattleEventType::SkillCutInStart) continue;
            cutIns.push_back(e.value);
            // For a team skill the event has its flag set and carries the number of members in
            // value2.
            if (e.value == 1007) teamFlag = e.flag && e.value2 == 2;
        }
    }
    EXPECT_EQ(cutIns, (std::vector<int>{1002, 1003, 1007}));
    EXPECT_TRUE(teamFlag);
    // 1002 raised both units' attack by its level-3 value (level limit 6).
    EXPECT_FLOAT_EQ(model.deckUnit(1)->m_buffs.at(1).amount, 18.0f);
}

TEST_F(FixtureBattle, MissingRowsAndPartyUnitsAreErrorsNotCrashes) {
    battle::BattleStage stage;
    std::string error;
    // A party slot naming a unit the player does not hold.
    DeckManager::sharedInstance()->initWithArray(DeckManager::jsonToCcarray(
        json(R"([{"deck_no": 1, "no": 1, "playercard_id": "p1"}, {"deck_no": 1, "no": 3, "playercard_id": "gone"}])")));
    EXPECT_FALSE(battle::BattleStageLoader::load(stage, error));
    // The message has to name the missing unit's id.
    EXPECT_NE(error.find("gone"), std::string::npos);
    // A quest that is not in the master data.
    SetUp();
    // The valid deck is back after SetUp(), so the unknown quest is the only reason left for the
    // load to fail.
    select(7);
    EXPECT_FALSE(battle::BattleStageLoader::load(stage, error));
    // An out-of-range stored wave starts the battle from wave 1.
    SetUp();
    MissionReturnManager::sharedManager()->currentWave = 12;
    ASSERT_TRUE(battle::BattleStageLoader::load(stage, error)) << error;
    EXPECT_FALSE(stage.resume.present);
    // A stored party number outside 0..6 reads as party 0.
    MissionReturnManager::sharedManager()->currentDeckNo = -4;
    ASSERT_TRUE(battle::BattleStageLoader::load(stage, error)) << error;
    EXPECT_TRUE(stage.party[0].present);
}

TEST_F(FixtureBattle, MotionLengthsComeFromTheMotionFiles) {
    auto* files = engine::FileUtils::getInstance();
    // The search paths belong to a shared object, so they are kept here and put back at the end of
    // the test.
    std::vector<std::string> saved = files->getSearchPaths();
    files->setPackageRoot(std::string(ROBOLANE_FIXTURE_CONTENT_DIR) + "/");
    files->setSearchPaths({std::string(ROBOLANE_FIXTURE_CONTENT_DIR) + "/common/"});
    SsbaMotionSource source;
    battle::MotionTablePtr table = source.motionsFor(1001, false);
    ASSERT_EQ(table->size(), 22);
    // The built-in lengths serve as a yardstick: a table read from files must differ from them in
    // at least one motion, or the files had no effect.
    auto defaults = battle::DefaultMotionSource::makeTable(22);
    int differing = 0;
    for (int i = 0; i < 22; ++i) {
        EXPECT_GT(table->motions[static_cast<std::size_t>(i)].length, 0.0f);
        if (table->motions[static_cast<std::size_t>(i)].length != defaults->motions[static_cast<std::size_t>(i)].length)
            ++differing;
    }
    EXPECT_GT(differing, 0);
    // Compares the pointers and not the contents, so a second table with equal lengths would fail.
    EXPECT_EQ(source.motionsFor(1001, false), table);  // read once
    // A card without files keeps the default lengths.
    battle::MotionTablePtr none = source.motionsFor(98765, true);
    // Passing true gives a table of twice the size, 44 motions instead of 22, even for a card
    // without files.
    ASSERT_EQ(none->size(), 44);
    EXPECT_FLOAT_EQ(none->motions[2].length, defaults->motions[2].length);
    files->setSearchPaths(saved);
}
