// Every load and lookup over a database without the master tables: logged
// failures, empty caches, no crash.
#include <gtest/gtest.h>
#include <picojson.h>

#include "Data/CommandSkillTemplateManager.h"
#include "Data/DbUtilities.h"
#include "Data/ForceChipTemplateManager.h"
#include "Data/ItemTemplateManager.h"
#include "Data/QuestAreaManager.h"
#include "Data/QuestEnemyManager.h"
#include "Data/QuestGradeEnemySizeManager.h"
#include "Data/QuestManager.h"
#include "Data/SkillLevelupDataManager.h"
#include "Data/UnitEvolutionDataManager.h"
#include "Data/UnitLevelupDataManager.h"
#include "Data/UnitRarityManager.h"
#include "Data/UnitSkillDamage.h"
#include "Data/UnitSkillDataManager.h"
#include "Data/UnitTemplateManager.h"
#include "Data/UnitTransformationManager.h"
#include "Data/WeaponTemplateManager.h"
#include "MasterDataTestSupport.h"
#include "engine/base/Log.h"

using namespace masterdata_test;

namespace {
class LoadFailureTest : public MasterDataTest {};
}  // namespace

TEST_F(LoadFailureTest, LoadsOverMissingTablesReportAsThePattern) {
    // The one unrelated table makes this a valid database that opens normally. Each load then
    // fails at its query, with "no such table", and not at opening the file.
    useDb(buildRawDb("empty-master", "create table unrelated (x);"));
    // The capture has to exist before the loads start, because the expected message is logged
    // while they run.
    engine::Log::Capture log;
    // Dictionary caches answer true, map caches and quests false.
    EXPECT_TRUE(SkillLevelupDataManager::sharedInstance()->initWithDB());
    EXPECT_TRUE(UnitSkillDataManager::sharedInstance()->initWithDB());
    EXPECT_TRUE(CommandSkillTemplateManager::sharedInstance()->initWithDB());
    EXPECT_FALSE(UnitRarityManager::sharedInstance()->initWithDB());
    EXPECT_FALSE(UnitTemplateManager::sharedInstance()->initWithDB());
    EXPECT_FALSE(UnitTransformationManager::sharedInstance()->initWithDB());
    EXPECT_TRUE(UnitLevelupDataManager::sharedInstance()->initWithDB());
    EXPECT_TRUE(UnitEvolutionDataManager::sharedInstance()->initWithDB());
    EXPECT_FALSE(ForceChipTemplateManager::sharedInstance()->initWithDB());
    EXPECT_FALSE(WeaponTemplateManager::sharedInstance()->initWithDB());
    EXPECT_TRUE(ItemTemplateManager::sharedInstance()->initWithDB());
    EXPECT_FALSE(QuestManager::sharedInstance()->initWithDB());
    EXPECT_TRUE(log.contains("selectRows SQLError no such table: cards"));

    // The set-up had filled these caches from the fixture. Finding them empty shows that a failed
    // load drops the earlier records, even where it answers true, so stale data cannot pass for
    // current data.
    EXPECT_EQ(SkillLevelupDataManager::sharedInstance()->getSkillLevelupDataDict()->count(), 0u);
    EXPECT_EQ(CommandSkillTemplateManager::sharedInstance()->getCommandSkillTemplateDict()->count(), 0u);
    EXPECT_TRUE(UnitRarityManager::sharedInstance()->records().empty());
    EXPECT_TRUE(UnitTemplateManager::sharedInstance()->records().empty());
    EXPECT_EQ(UnitEvolutionDataManager::sharedInstance()->getUnitEvolutionDataDict()->count(), 0u);
    EXPECT_EQ(QuestManager::sharedInstance()->getQuestList()->count(), 0u);
    EXPECT_EQ(QuestManager::sharedInstance()->getMaxNormalQuestLevel(), 0);
    // With no quests loaded the highest story level is 0, and a lookup by level has to end in null
    // instead of searching on.
    EXPECT_EQ(QuestManager::sharedInstance()->getQuest(1, 1, 5), nullptr);
    // An empty list of clear records is accepted with no quests present; true means that the list
    // was processed, not that a stage was marked.
    EXPECT_TRUE(QuestManager::sharedInstance()->setStageClearedCount(picojson::value(picojson::array())));

    // The two card loads answer differently over the same missing tables. True from the unit
    // templates is therefore no proof that card 1001 was found.
    EXPECT_TRUE(UnitTemplateManager::sharedInstance()->initWithCardID(1001));
    EXPECT_FALSE(UnitTransformationManager::sharedInstance()->initWithCardID(1001));
    EXPECT_EQ(UnitSkillDamage::getUnitSkillDamage(1001), nullptr);
    EXPECT_EQ(QuestAreaManager::getQuestAreaCount(1, 1), 0);
    EXPECT_EQ(QuestAreaManager::getAreaQuestCount(1, 1, 1), 0);
    EXPECT_EQ(QuestEnemyManager::getQuestEnemyList(1, 1, 1, 1, 1, 1, 1)->count(), 0u);
    // This getter hands its array to the caller, even when the query failed and the array is
    // empty, so it has to be released. The other lists in this test are not released by the
    // caller.
    engine::Array* sizes = QuestGradeEnemySizeManager::getQuestGradeEnemySizes(1);
    EXPECT_EQ(sizes->count(), 0u);
    sizes->release();

    // The failure value follows the return type: null for the objects, empty text for a name, 0 or
    // false for numbers and flags. The day-of-week list is the exception among the objects, an
    // empty array that can be counted without a null check.
    DbUtilities* util = DbUtilities::sharedInstance();
    EXPECT_EQ(util->getActiveGacha(), nullptr);
    EXPECT_EQ(util->getPurchases(), nullptr);
    EXPECT_EQ(util->getMessage("TXT_CONST_SELECTED"), nullptr);
    EXPECT_EQ(util->convertThingToName("Card", 1001), "");
    EXPECT_FALSE(util->isInvitecodeEntry());
    EXPECT_EQ(util->getFriendGaugeMax(), 0);
    EXPECT_EQ(util->sumFactoryLevelsExp(1, 3), 0);
    EXPECT_EQ(util->getAreaNo(3), 0);
    EXPECT_EQ(util->getQuestFromDayOfWeek(1)->count(), 0u);
}

// Runs the full start-up load twice, first over missing tables and then over the fixture, to show
// that a failed load leaves nothing behind that blocks a later one. The card's skill id is read as
// well because the record counts alone would not show that the fields came back.
TEST_F(LoadFailureTest, ReloadingFromTheFixtureRestoresEverything) {
    useDb(buildRawDb("empty-again", "create table unrelated (x);"));
    loadAllManagers();
    useFixture();
    loadAllManagers();
    EXPECT_EQ(UnitTemplateManager::sharedInstance()->records().size(), 42u);  // the fixture's 42 cards
    EXPECT_EQ(UnitTemplateManager::sharedInstance()->getUnitTemplate(1011)->getCommandSkillId(), 1002);
    EXPECT_EQ(QuestManager::sharedInstance()->getQuestList()->count(), 32u);
}

TEST_F(LoadFailureTest, RepeatedIdsKeepTheFirstRowInMapCachesAndTheLastInDictionaryCaches) {
    // The columns have no types and no key, so SQLite accepts what the normal schema might refuse:
    // repeated ids, an empty id and a NULL category.
    useDb(buildRawDb("repeated-ids",
                     "create table cardrarities (id, name, level_limit);"
                     "insert into cardrarities values (1, 'first', 10), (1, 'second', 20), ('', 'no id', 5);"
                     "create table runes (id, name);"
                     "insert into runes values (7, 'first'), (7, 'second');"
                     "create table items (id, name, itemcategory_type);"
                     "insert into items values (3, 'first', 'Itempart'), (3, 'second', 'Itemextend'), (4, 'x', NULL);"
                     "create table cardlevels (id, level, exp, exp_sum);"
                     "insert into cardlevels values (1, 1, 0, 0), (2, 2, 50, 50), (2, 2, 60, 60);"));
    UnitRarityManager* rarities = UnitRarityManager::sharedInstance();
    ASSERT_TRUE(rarities->initWithDB());
    // Three rows leave two records: both rows with id 1 share one entry and the row with the empty
    // id takes the other.
    EXPECT_EQ(rarities->records().size(), 2u);
    EXPECT_EQ(rarities->getUnitRarity(1)->getRarityName(), "first");
    EXPECT_EQ(rarities->getUnitRarity(0)->getlevelLimit(), 5);  // an empty id files under 0
    ASSERT_TRUE(ForceChipTemplateManager::sharedInstance()->initWithDB());
    EXPECT_EQ(ForceChipTemplateManager::sharedInstance()->getChipTemplate(7)->getForceChipName(), "first");
    ItemTemplateManager* items = ItemTemplateManager::sharedInstance();
    ASSERT_TRUE(items->initWithDB());
    // Three item rows leave ids 3 and 4. For id 3 the later row replaces the whole record, so both
    // its name "second" and its category, 5 for 'Itemextend', come from that row. The NULL
    // category of item 4 reads as 0.
    EXPECT_EQ(items->getItemTemplateDict()->count(), 2u);
    EXPECT_EQ(items->getName(3), "second");
    EXPECT_EQ(items->getItemCategory(3), 5);
    EXPECT_EQ(items->getItemCategory(4), 0);
    UnitLevelupDataManager* levels = UnitLevelupDataManager::sharedInstance();
    ASSERT_TRUE(levels->initWithDB());
    // Going from level 1 to 2 costs what the level 2 row says. That level appears twice, with 50
    // and then 60, and the later row wins.
    EXPECT_EQ(levels->getNeedGoldForLevelup(1, 2), 60);
    // Capturing starts only now, after the successful lookup, so the message can only come from
    // the request for level 3. That level has no row: the cost is 0, and the log is what tells it
    // from a level that is free.
    engine::Log::Capture log;
    EXPECT_EQ(levels->getNeedGoldForLevelup(1, 3), 0);
    EXPECT_TRUE(log.contains("no unit level row"));
}
