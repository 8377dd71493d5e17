/*
 * Serves enemy records from a map filled on demand. A lookup first compares the database
 * generation with the one the map was filled under and empties the map when they differ, so
 * records of a replaced file are not handed out.
 */
#include "Data/EnemyManager.h"

#include "Data/SQLiteManager.h"

EnemyManager* EnemyManager::sharedInstance() {
    static EnemyManager* instance = new EnemyManager();
    return instance;
}

EnemyManager::EnemyManager() = default;

EnemyManager::~EnemyManager() { clearCache(); }

void EnemyManager::clearCache() {
    // Holders that did not retain a record keep it until the frame ends.
    for (auto& entry : m_enemies) entry.second->autorelease();
    m_enemies.clear();
}

Enemy* EnemyManager::getEnemy(int enemyId) { return sharedInstance()->find(enemyId); }

Enemy* EnemyManager::find(int enemyId) {
    unsigned generation = SQLiteManager::sharedInstance()->generation();
    if (generation != m_generation) {
        clearCache();
        m_generation = generation;
    }
    auto it = m_enemies.find(enemyId);
    if (it != m_enemies.end()) return it->second;
    engine::Dictionary* row =
        SQLiteManager::sharedInstance()->selectSingleRow("select * from enemies where id == ?", {enemyId});
    Enemy* enemy = Enemy::createWithDictionary(row);
    if (!enemy) return nullptr;
    // The map's own reference, which clearCache later gives up through autorelease.
    enemy->retain();
    m_enemies.emplace(enemyId, enemy);
    return enemy;
}
