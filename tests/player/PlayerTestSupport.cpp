/*
 * Prepares one small master database per test process and puts the shared singletons into a known
 * state around each test. A global environment, registered during static initialisation, creates
 * the run folder, builds the database and gives its path to SQLiteManager before the first test
 * starts. Each PlayerTest then installs its own clock and host, seeds the random numbers, loads
 * the master data and empties the stores. The stores live as long as the process, so what one test
 * leaves in them would reach the next; that is why the reset runs both before and after a test.
 */
#include "PlayerTestSupport.h"

#include <unistd.h>

#include <filesystem>

#include "Data/CurrencyManager.h"
#include "Data/DeckManager.h"
#include "Data/ForceChipEquipmentManager.h"
#include "Data/ForceChipManager.h"
#include "Data/ForceChipTemplateManager.h"
#include "Data/FriendManager.h"
#include "Data/ItemManager.h"
#include "Data/MasterDataLoader.h"
#include "Data/Player.h"
#include "Data/PlayerFactory.h"
#include "Data/PresentManager.h"
#include "Data/PublicSwitchManager.h"
#include "Data/QuestRescueUserManager.h"
#include "Data/QuestStatusManager.h"
#include "Data/SQLiteManager.h"
#include "Data/UnitLevelupDataManager.h"
#include "Data/UnitManager.h"
#include "Data/UnitRarityManager.h"
#include "Data/UnitTemplateManager.h"
#include "Data/UnitTransformationManager.h"
#include "Data/WeaponEquipmentManager.h"
#include "Data/WeaponManager.h"
#include "Data/WeaponTemplateManager.h"
#include "engine/base/Ref.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "tools/masterdb/MasterDbBuilder.h"
#include "support/TestFolders.h"

namespace fs = std::filesystem;

namespace player_test {

namespace {

// Known master rows: the formulas of the unit model are checked against them.
const char* const kRows = R"SQL(
INSERT INTO cardrarities (id, name, level_limit, cost, vigility_limit, runeslot_limit, passiveskillslot_limit, price, vigility_price) VALUES
  (1, 'ノーマル', 20, 3, 1, 1, 1, 100, 50),
  (3, 'レア', 40, 8, 3, 3, 3, 100, 50);
INSERT INTO cards (id, base_card_id, name, cardrarity_id, cardrace_id, element_id, life_point, sp_bonus) VALUES
  (5001, 5001, 'テスト甲', 3, 1, 2, 1000, 50),
  (5002, 5001, 'テスト乙', 1, 2, 1, 500, 10),
  (5003, 5003, 'テスト丙', 3, 3, 3, 1000, 50);
INSERT INTO cardattackelements (id, card_id, element_id, damage_rate) VALUES
  (1, 5001, 3, 150),
  (2, 5001, 9, 300);
INSERT INTO cardtransformations (id, card_id, transformation_no, name, cardweapon_id, cardprotector_id, attack_point, defense_point, attack_limit, move_speed, attack_speed, toughness, kickback, reach, critical) VALUES
  (1, 5001, 1, '甲V', 11, 21, 1000, 500, 99999, 2.5, 2.0, 10, 0.5, 120.0, 0.05),
  (2, 5001, 2, '甲R', 12, 22, 800, 400, 99999, 1.5, 2.0, 20, 1.5, 80.0, 0.1),
  (3, 5002, 1, '乙V', 13, 23, 300, 200, 99999, 3.5, 1.0, 5, 0.5, 150.0, 0.05),
  (4, 5002, 2, '乙R', 14, 24, 350, 250, 99999, 0.5, 1.0, 6, 1.5, 60.0, 0.05),
  (5, 5003, 1, '丙V', 15, 25, 1000, 500, 99999, 2.5, 2.0, 10, 0.5, 120.0, 0.05),
  (6, 5003, 2, '丙R', 16, 26, 800, 400, 99999, 1.5, 2.0, 20, 1.5, 80.0, 0.1);
INSERT INTO cardskills (id, name, summary, level_limit, cost, damage, damage_limit, delay, skilltype, element_ids) VALUES
  (9001, '丙技', '', 5, 100, 10, 40, 10, 'normal', 3);
INSERT INTO cards_cardskills (id, card_id, cardskill_id, cardcount) VALUES
  (9001, 5003, 9001, 1);
INSERT INTO cardlevels (id, level, exp, exp_sum) VALUES
  (1, 1, 0, 0), (2, 2, 100, 100), (5, 5, 0, 400), (10, 10, 0, 1234);
INSERT INTO runes (id, name, element_id, parameter_type, parameter_id, sale_price, summary) VALUES
  (3001, 'HP', 0, 'Cardstatus', 2, 10, ''),
  (3002, 'VQ', 0, 'Cardstatus', 1, 10, ''),
  (3003, 'ATK', 0, 'Cardstatus', 3, 10, ''),
  (3004, 'ATK水', 2, 'Cardstatus', 3, 10, ''),
  (3005, 'DEF', 0, 'Cardstatus', 4, 10, ''),
  (3006, 'SPD', 0, 'Cardstatus', 6, 10, ''),
  (3007, 'ASPD', 0, 'Cardstatus', 7, 10, ''),
  (3008, 'TGH', 0, 'Cardstatus', 8, 10, ''),
  (3009, 'CRT', 0, 'Cardstatus', 11, 10, ''),
  (3010, 'NONE', 0, 'Cardstatus', 5, 10, ''),
  (3011, 'ATK無効', 7, 'Cardstatus', 3, 10, '');
INSERT INTO quests (id, questcategory_id, category_type, category_id, area_no, stage_no, quest_no, quest_level, name, background_name, wave, cost) VALUES
  (1, 1, 'Commontag', 1, 1, 1, 1, 1, 'q1', 1, 1, 1),
  (2, 1, 'Commontag', 1, 1, 1, 2, 5, 'q5', 1, 1, 1),
  (3, 1, 'Commontag', 1, 2, 1, 1, 6, 'q6', 1, 1, 1),
  (4, 1, 'Commontag', 1, 2, 1, 2, 11, 'q11', 1, 1, 1),
  (5, 1, 'Commontag', 1, 3, 1, 1, 12, 'q12', 1, 1, 1);
)SQL";

// The lambda runs on the first call only, so the folder and its download/Db subfolder are made
// once and later calls return the same text. Callers append names directly, as in runDir() +
// "UserDefault.json", so the text has to end with a separator. create_directories accepts folders
// that exist already and throws when it can't make one.
std::string runDir() {
    static const std::string dir = [] {
        // The folder of this process (made in the global set-up, outside any test).
        std::string d = testsupport::testFolder();
        fs::create_directories(d + "download/Db");
        return d;
    }();
    return dir;
}

// Depends on the environment having given SQLiteManager its database path, which holds for tests
// because global set-up runs before them.
void loadMasterData() {
    MasterDataLoader::loadAll();
}

// Work that is needed once per process rather than once per test. The tests share the one database
// file built here, so a test that writes to it would change what later tests load.
class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        // The settings file is chosen before the first value is stored, so that
        // dlcAndroidWriteablePath goes into the file of this run's folder.
        engine::UserDefault::getInstance()->setFilePath(runDir() + "UserDefault.json");
        engine::UserDefault::getInstance()->setStringForKey("dlcAndroidWriteablePath", runDir() + "download/");
        engine::FileUtils::getInstance()->setPackageRoot(std::string(ROBOLANE_FIXTURE_CONTENT_DIR) + "/");
        engine::FileUtils::getInstance()->setSearchPaths({});
        SQLiteManager::sharedInstance();
        {
            // The inner block ends the builder's life before SQLiteManager gets the path, so the
            // two don't hold the file together. The schema runs before kRows because the inserts
            // need its tables. A failed ASSERT_TRUE returns from SetUp at once, the path is then
            // not handed over, and GoogleTest runs no tests after a fatal failure in global
            // set-up.
            masterdb::Builder builder(masterDbPath());
            ASSERT_TRUE(builder.runFile(std::string(ROBOLANE_SOURCE_DIR) + "/tools/masterdb/schema.sql"));
            ASSERT_TRUE(masterdb::exec(builder.db(), kRows));
            ASSERT_TRUE(builder.finish());
        }
        SQLiteManager::sharedInstance()->setDatabasePath(masterDbPath());
    }
    void TearDown() override {
        // With an error_code, remove_all reports failure through ec instead of throwing, so a file
        // that can't be deleted doesn't turn a passed run into a failed one.
        std::error_code ec;
        fs::remove_all(runDir(), ec);
    }
};

// The initialiser runs before main, which registers the environment ahead of RUN_ALL_TESTS.
// GoogleTest takes ownership of the object and deletes it, so nothing here may do so.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment());

}  // namespace

// The text is built on the first call and lives until the process ends, so the returned reference
// can be kept. The first call may also create the run folder through runDir().
const std::string& masterDbPath() {
    static const std::string path = runDir() + "player_master.db";
    return path;
}

// picojson::parse returns an empty text on success and the error otherwise. The check is EXPECT
// because ASSERT can't be used in a function that returns a value: after bad input the test is
// marked as failed but still goes on with whatever was parsed.
picojson::value json(const std::string& text) {
    picojson::value value;
    std::string error = picojson::parse(value, text);
    EXPECT_TRUE(error.empty()) << error << " in " << text;
    return value;
}

void resetPlayerState() {
    // The shared model's fields that the tests touch go back to their
    // initial values; tests of reading answers use models of their own.
    PlayerModel* player = Player::sharedInstance();
    player->setPlayerUnit(nullptr);
    player->setPartyInfo(nullptr);
    player->setLoginInfo(nullptr);
    player->setName("");
    player->setLevel(0);
    player->setFriendCount(0);
    player->setplayerCardId("");
    player->setLeaderCardId(0);
    player->setRescuerName("");
    player->setRescuerFrindCount(0);
    player->setRescuerOtherCount(0);
    player->setExp(0);
    player->setSp(0);
    player->setActionPoint(0);
    player->setActionPointLimit(0);
    player->setActionPointRecoveredAt(0);
    // This mode and the payment amount below have initial values other than zero: 19 and -1.
    player->setUnitSortMode(19);
    player->setPaymentAmount(-1);

    UnitManager::sharedInstance()->removeUnitList();
    CurrencyManager::sharedInstance()->removeCurrencyList();
    ItemManager::sharedInstance()->removeItemList();
    ForceChipManager::sharedInstance()->removeForceChipList();
    WeaponManager::sharedInstance()->removeWeaponList();
    ForceChipEquipmentManager::sharedInstance()->removeAll();
    WeaponEquipmentManager::sharedInstance()->removeAll();
    DeckManager::sharedInstance()->initWithArray(nullptr);
    DeckManager::sharedInstance()->getDeck(0);
    FriendManager::sharedInstance()->removeFriendList();
    FriendManager::sharedInstance()->removeVisitorList();
    PresentManager::sharedInstance()->removePresentList();
    PlayerFactory::sharedInstance()->initWithJson(picojson::value());
    // The switches are removed by their own call because initWithJson keeps the present ones when
    // its value is not an array. The quest statuses below behave the other way: a null value
    // empties their list.
    PublicSwitchManager::sharedInstance()->removePublicSwitchList();
    QuestStatusManager::sharedInstance()->setQuestStatusWithJson(picojson::value());
}

// The clock and host come first, so that code run while loading and resetting already sees the
// ones of this test.
void PlayerTest::SetUp() {
    engine::Clock::setCurrent(&m_clock);
    engine::host::Host::setCurrent(&m_host);
    // A fixed seed gives each test the same sequence of random numbers, whichever tests ran before
    // it.
    engine::Random::shared().seed(12345);
    loadMasterData();
    resetPlayerState();
    // Lets go of temporary objects left by the loading and the reset, so they don't disturb tests
    // that count live objects.
    engine::AutoreleasePool::getInstance()->clear();
    // Comes last, so the host's record holds only calls made by the test body and none from the
    // set-up.
    m_host.clearCalls();
}

// Runs in the reverse order of SetUp: the stores are emptied while the clock and host are still
// installed. Both are members of the fixture and die with it after this method, so the global
// pointers must be null by then or they would dangle.
void PlayerTest::TearDown() {
    resetPlayerState();
    engine::AutoreleasePool::getInstance()->clear();
    engine::host::Host::setCurrent(nullptr);
    engine::Clock::setCurrent(nullptr);
}

}  // namespace player_test
