/*
 * Looks up one berserk row by id and wraps it in a record, with a new query on each call.
 */
#include "Data/EnemyBossBerserkManager.h"

#include "Data/SQLiteManager.h"

EnemyBossBerserk* EnemyBossBerserkManager::getEnemyBossBerserk(int berserkId) {
    engine::Dictionary* row =
        SQLiteManager::sharedInstance()->selectSingleRow("select * from enemybossberserks where id == ?", {berserkId});
    if (!row) return nullptr;
    return EnemyBossBerserk::createWithDictionary(row);
}
