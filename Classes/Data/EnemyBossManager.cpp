/*
 * Queries one boss row per call without caching; an empty row gives null, not a record of
 * defaults.
 */
#include "Data/EnemyBossManager.h"

#include "Data/MasterRow.h"
#include "Data/SQLiteManager.h"

EnemyBoss* EnemyBossManager::getEneryBoss(int enemyId) {
    engine::Dictionary* row =
        SQLiteManager::sharedInstance()->selectSingleRow("select * from enemybosses where enemy_id == ?", {enemyId});
    if (MasterRow::isEmpty(row)) return nullptr;
    return EnemyBoss::createWithDictionary(row);
}
