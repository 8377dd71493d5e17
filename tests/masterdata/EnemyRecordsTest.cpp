/*
 * Looks up enemies, bosses, berserk records and size classes by id through static getters and
 * compares the fields with known rows. Each test starts on the fixture database prepared by the
 * shared base class, and the last two switch to small databases of their own. The getters answer a
 * missing row in three ways, which the tests pin down: a zeroed record, a null pointer or an empty
 * array. Pointer equality and the service's statement counter show which answers come from a
 * cache.
 */
#include <gtest/gtest.h>

#include "Data/EnemyBossBerserkManager.h"
#include "Data/EnemyBossBerserkRateManager.h"
#include "Data/EnemyBossManager.h"
#include "Data/EnemyManager.h"
#include "Data/EnemySizeManager.h"
#include "Data/SQLiteManager.h"
#include "MasterDataTestSupport.h"

using namespace masterdata_test;

namespace {
class EnemyRecordsTest : public MasterDataTest {};
}  // namespace

// The statement counter separates a read from a cached answer: the first request for enemy 1 adds
// exactly one statement, so the start-up loads have not fetched it already, and the second adds
// none.
TEST_F(EnemyRecordsTest, EnemiesAreReadOnceAndKept) {
    unsigned long before = SQLiteManager::sharedInstance()->statementCount();
    Enemy* enemy = EnemyManager::getEnemy(1);
    ASSERT_NE(enemy, nullptr);
    unsigned long afterFirst = SQLiteManager::sharedInstance()->statementCount();
    EXPECT_EQ(afterFirst, before + 1);
    EXPECT_EQ(EnemyManager::getEnemy(1), enemy);
    EXPECT_EQ(SQLiteManager::sharedInstance()->statementCount(), afterFirst);
    EXPECT_EQ(enemy->getName(), "コルタ・量産型");
    EXPECT_EQ(enemy->getSummary(), "敵ユニット。");
    EXPECT_EQ(enemy->getSp(), 10u);
    EXPECT_EQ(enemy->getLifePoint(), 600u);
    EXPECT_EQ(enemy->getAttackPoint(), 60u);
    EXPECT_EQ(enemy->getDefensePoint(), 35u);
    EXPECT_EQ(enemy->getAttackLimit(), 99999u);
    EXPECT_EQ(enemy->getMoveSpeed(), 40u);
    EXPECT_FLOAT_EQ(enemy->getAttackSpeed(), 1.5f);
    EXPECT_EQ(enemy->getToughness(), 6u);
    EXPECT_EQ(enemy->getKickBack(), 1u);
    EXPECT_EQ(enemy->getReach(), 101u);
    EXPECT_FLOAT_EQ(enemy->getCritical(), 0.05f);
    // An id without a row still gives a record, with zero numbers and empty text. That blank
    // record is kept as well, since asking for 999 again returns the same pointer.
    Enemy* none = EnemyManager::getEnemy(999);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getLifePoint(), 0u);
    EXPECT_EQ(none->getName(), "");
    EXPECT_EQ(EnemyManager::getEnemy(999), none);
}

TEST_F(EnemyRecordsTest, BossesAndTheirBerserkSteps) {
    // The argument is the enemy's id, not the boss row's own id: 17 finds the row whose id is 2.
    // An enemy that is no boss gives null, unlike the blank record of getEnemy.
    EXPECT_EQ(EnemyBossManager::getEneryBoss(1), nullptr);
    EnemyBoss* boss = EnemyBossManager::getEneryBoss(17);
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->getid(), 2u);
    EXPECT_EQ(boss->getEnemyId(), 17u);
    EXPECT_EQ(boss->getEnemyBossBerserkId(), 2u);
    EXPECT_EQ(boss->getPierceAttackPoint(), 400u);
    EXPECT_FLOAT_EQ(boss->getPierceAttackRate(), 0.25f);
    EXPECT_EQ(boss->getPierceAttackReach(), 220u);
    EXPECT_EQ(boss->getPierceMotionType(), 2u);
    EXPECT_FLOAT_EQ(boss->getEnemyScale(), 1.8f);

    EnemyBossBerserk* berserk = EnemyBossBerserkManager::getEnemyBossBerserk(2);
    ASSERT_NE(berserk, nullptr);
    EXPECT_EQ(berserk->getId(), 2u);
    EXPECT_EQ(berserk->getSummary(), "怒りで暴走する。");
    EnemyBossBerserk* none = EnemyBossBerserkManager::getEnemyBossBerserk(9);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getId(), 0u);

    // The argument is the berserk id shared by the steps, so one call returns rows 3, 4 and 5 in
    // that order. An id without steps gives an empty array, never null here.
    engine::Array* steps = EnemyBossBerserkRateManager::getEnemyBossBerserkRates(2);
    ASSERT_EQ(steps->count(), 3u);
    auto step = [&](std::size_t i) { return static_cast<EnemyBossBerserkRate*>(steps->objectAtIndex(i)); };
    EXPECT_EQ(step(0)->getId(), 3u);
    EXPECT_EQ(step(1)->getId(), 4u);
    EXPECT_EQ(step(2)->getId(), 5u);
    EXPECT_EQ(step(0)->getEnemyBossBersekId(), 2u);
    EXPECT_FLOAT_EQ(step(2)->getHpRate(), 0.3f);
    EXPECT_FLOAT_EQ(step(2)->getAttackRate(), 2.5f);
    EXPECT_EQ(EnemyBossBerserkRateManager::getEnemyBossBerserkRates(9)->count(), 0u);
}

TEST_F(EnemyRecordsTest, SizeClassesAreKept) {
    EnemySize* large = EnemySizeManager::getEnemySize(3);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->getName(), "L");
    EXPECT_FLOAT_EQ(large->getScale(), 1.2f);
    EXPECT_FLOAT_EQ(large->getStrongRate(), 1.2f);
    EXPECT_EQ(EnemySizeManager::getEnemySize(3), large);
    EnemySize* none = EnemySizeManager::getEnemySize(9);
    ASSERT_NE(none, nullptr);
    EXPECT_FLOAT_EQ(none->getScale(), 0.0f);
}

TEST_F(EnemyRecordsTest, NewMasterDataEmptiesTheEnemyCaches) {
    Enemy* old = EnemyManager::getEnemy(1);
    // The extra reference keeps the old record alive once the cache lets go of it. Without it the
    // read of 600 below could touch freed memory, and the new record could land at the same
    // address and defeat the pointer comparison.
    old->retain();
    useDb(buildDb("enemies", "insert into enemies (id, name, life_point) values (1, '新型', 42);"
                             "insert into enemysizes (id, name, scale) values (3, 'XL', 3.0);"));
    Enemy* fresh = EnemyManager::getEnemy(1);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->getLifePoint(), 42u);
    EXPECT_EQ(old->getLifePoint(), 600u);
    EXPECT_EQ(EnemySizeManager::getEnemySize(3)->getName(), "XL");
    old->release();
}

// A failed query differs from a missing row. Berserk id 9 over the fixture gives a blank record,
// but with no table at all the same getter gives null, while the rate list stays an empty array.
TEST_F(EnemyRecordsTest, AFailedBerserkQueryGivesNothing) {
    useDb(buildRawDb("no-tables", "create table unrelated (x);"));
    EXPECT_EQ(EnemyBossBerserkManager::getEnemyBossBerserk(1), nullptr);
    EXPECT_EQ(EnemyBossManager::getEneryBoss(16), nullptr);
    EXPECT_EQ(EnemyBossBerserkRateManager::getEnemyBossBerserkRates(1)->count(), 0u);
}
