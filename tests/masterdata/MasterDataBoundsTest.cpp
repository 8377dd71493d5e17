// Master-data questions whose work must stay bounded by the data, and caches
// that must follow the current records.
#include <climits>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Data/CommandSkillTemplateManager.h"
#include "Data/DbUtilities.h"
#include "Data/EnemySizeManager.h"
#include "Data/QuestAreaManager.h"
#include "Data/SQLiteManager.h"
#include "Data/UnitSkillData.h"
#include "Data/UnitSkillDataManager.h"
#include "MasterDataTestSupport.h"

namespace fs = std::filesystem;
using namespace masterdata_test;

namespace {

// The tests fill the start-up managers from small databases of their own, so the teardown loads
// the fixture again before it hands over to the base class. The base call comes last because it
// takes away the test clock, which should still be set while the managers load.
class MasterDataBoundsTest : public MasterDataTest {
protected:
    void TearDown() override {
        useFixture();
        loadAllManagers();
        MasterDataTest::TearDown();
    }
};

// Makes a link record in memory, without a database. The values are given as text under the column
// names, and the ids in the row should agree with the key under which the record is stored.
UnitSkillData* link(int id, int cardId, int skillId) {
    auto* row = engine::Dictionary::create();
    row->setObject(engine::String::create(std::to_string(id)), "id");
    row->setObject(engine::String::create(std::to_string(cardId)), "card_id");
    row->setObject(engine::String::create(std::to_string(skillId)), "cardskill_id");
    return UnitSkillData::createWithDictionary(row);
}

}  // namespace

TEST_F(MasterDataBoundsTest, FactoryExperienceSumsOnlyTheTableWhateverTheRange) {
    useDb(buildDb("factory-sums", "insert into factorylevels (id, level, exp) values"
                                  " (1, 1, 10), (2, 2, 20), (3, 3, 30), (4, 4, 40);"));
    struct Case {
        int from, to, sum;
    };
    // Both ends count and levels outside the table add nothing: -5 to 1 gives 10, 3 to INT_MAX
    // gives 30 + 40 = 70, and a reversed range gives 0. The extreme ranges rule out a loop over
    // the level numbers, which would take billions of steps and overflow its counter at INT_MAX.
    const Case cases[] = {
        {2, 4, 90}, {0, 4, 100}, {-5, 1, 10}, {4, 2, 0}, {5, 100, 0}, {INT_MIN, INT_MAX, 100}, {INT_MAX, INT_MAX, 0},
        {INT_MIN, INT_MIN, 0}, {3, INT_MAX, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
        EXPECT_EQ(DbUtilities::sharedInstance()->sumFactoryLevelsExp(c.from, c.to), c.sum);
    }
    useDb(buildDb("factory-large", "insert into factorylevels (id, level, exp) values"
                                   " (1, 1, 2000000000), (2, 2, 2000000000), (3, 3, -2000000000);"));
    // Two rows of 2000000000 add up to 4000000000, more than an int holds, so the sum stops at
    // INT_MAX.
    EXPECT_EQ(DbUtilities::sharedInstance()->sumFactoryLevelsExp(1, 2), INT_MAX);
    // The limit applies after each row, not to the final total. The exact sum of the three rows
    // would be 2000000000, but the third is taken from the already limited INT_MAX, leaving
    // 147483647.
    EXPECT_EQ(DbUtilities::sharedInstance()->sumFactoryLevelsExp(1, 3), INT_MAX - 2000000000);
}

TEST_F(MasterDataBoundsTest, AreaQuestCountWalksOnlyTheStagesThatExist) {
    // Stage totals that disagree with the two stages stored for the area: negative, far too large,
    // a text beyond the int range, and one too many. Each goes into the SQL as written, quotes
    // included.
    const char* totals[] = {"-1", "100000", "'4294967295'", "3"};
    for (const char* total : totals) {
        SCOPED_TRACE(total);
        // The hash gives each total a database file of its own and keeps quotes and minus signs
        // out of the file name.
        useDb(buildDb(std::string("area-count-") + std::to_string(std::hash<std::string>()(total)),
                      std::string("insert into questareas (questcategory_id, category_id, area_no, stage_total)"
                                  " values (1, 1, 1, ") +
                          total +
                          ");"
                          "insert into queststages (questcategory_id, category_id, area_no, stage_no, quest_total)"
                          " values (1, 1, 1, 1, 3), (1, 1, 1, 2, 4), (1, 1, 2, 1, 9);"));
        unsigned long before = SQLiteManager::sharedInstance()->statementCount();
        // The answer adds the quest totals of the stages found, 3 + 4 = 7. The 9 belongs to area 2
        // and stays out.
        EXPECT_EQ(QuestAreaManager::getAreaQuestCount(1, 1, 1), 7);
        // The bound leaves room for a few queries but not for one per claimed stage, which for a
        // total of 100000 would mean 100000 statements.
        EXPECT_LE(SQLiteManager::sharedInstance()->statementCount() - before, 10u);
    }
}

TEST_F(MasterDataBoundsTest, ALinkReplacedInPlaceChangesTheCardsSkills) {
    useDb(buildDb("links-in-place", "insert into cardskills (id, skilltype) values (1, 'normal'), (2, 'normal'), (3, 'team');"
                                    "insert into cards_cardskills (id, card_id, cardskill_id) values"
                                    " (10, 7, 2), (11, 8, 3);"));
    // The skill rows are loaded along with the links because a link holds only ids. The skill type
    // decides which question it answers: skill 2 is 'normal' and becomes the command skill of card
    // 7, skill 3 is 'team' and becomes the team skill of card 8.
    CommandSkillTemplateManager::sharedInstance()->initWithDB();
    UnitSkillDataManager* links = UnitSkillDataManager::sharedInstance();
    links->initWithDB();
    EXPECT_EQ(links->getCommandSkill(7), 2);
    EXPECT_EQ(links->getTeamSkill(8), 3);
    // Same container, same count: only the records under ids 10 and 11 change.
    links->getUnitSkillDataDict()->setObject(link(10, 7, 1), static_cast<intptr_t>(10));
    links->getUnitSkillDataDict()->setObject(link(11, 9, 3), static_cast<intptr_t>(11));
    // Card 7 now links to skill 1, and the team link has moved from card 8 to card 9. An index
    // that was rebuilt only when the container or its count changed would still answer 2 and 3
    // here.
    EXPECT_EQ(links->getCommandSkill(7), 1);
    EXPECT_EQ(links->getTeamSkill(8), 0);
    EXPECT_EQ(links->getTeamSkill(9), 3);
}

TEST_F(MasterDataBoundsTest, CachesFollowTheGenerationNotTheFileOnEachLookUp) {
    // The live file is a copy under its own path, so that another file can be moved over it later
    // while the service keeps the same path.
    std::string live = runDir() + "generation-live.db";
    fs::copy_file(buildDb("generation-a", "insert into enemysizes (id, name, scale) values (1, 'a', 1.5);"), live,
                  fs::copy_options::overwrite_existing);
    useDb(live);
    SQLiteManager* db = SQLiteManager::sharedInstance();
    EnemySize* first = EnemySizeManager::getEnemySize(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getName(), "a");
    unsigned generation = db->generation();

    // A file moved over the live one without word: looking up a cached
    // record neither looks at the file nor runs a statement.
    fs::rename(buildDb("generation-b", "insert into enemysizes (id, name, scale) values (1, 'b', 2.5);"), live);
    // The count is taken after the second database is built and moved, so the comparison below
    // covers the lookup alone.
    unsigned long before = db->statementCount();
    EXPECT_EQ(EnemySizeManager::getEnemySize(1), first);
    EXPECT_EQ(db->statementCount(), before);
    EXPECT_EQ(db->generation(), generation);

    // The download reports the new file: the next look-up reads it.
    db->databaseReplaced();
    // The higher generation is what makes the cached size stale. The path is unchanged, so a cache
    // that compared paths would go on answering "a".
    EXPECT_GT(db->generation(), generation);
    EnemySize* second = EnemySizeManager::getEnemySize(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getName(), "b");
    EXPECT_FLOAT_EQ(second->getScale(), 2.5f);
}
