/*
 * Turns the rows of one berserk mode into a list of records; nothing is cached, so each call
 * queries the database again.
 */
#include "Data/EnemyBossBerserkRateManager.h"

#include "Data/SQLiteManager.h"

engine::Array* EnemyBossBerserkRateManager::getEnemyBossBerserkRates(int berserkId) {
    auto* list = engine::Array::create();
    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows(
        "select * from enemybossberserkrates where enemybossberserk_id == ?", {berserkId});
    if (!rows) return list;
    for (engine::Ref* object : *rows) {
        EnemyBossBerserkRate* step = EnemyBossBerserkRate::createWithDictionary(engine::as<engine::Dictionary>(object));
        if (step) list->addObject(step);
    }
    // The row array's reference is given back once the records are built.
    rows->release();
    return list;
}
