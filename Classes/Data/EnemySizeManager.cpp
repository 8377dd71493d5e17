/*
 * Keeps one shared record per size id and reads the table only for ids not yet in the map. The
 * generation check comes before the map lookup, as a hit would otherwise return a record of the
 * old database file.
 */
#include "Data/EnemySizeManager.h"

#include "Data/SQLiteManager.h"

EnemySizeManager* EnemySizeManager::sharedInstance() {
    static EnemySizeManager* instance = new EnemySizeManager();
    return instance;
}

EnemySizeManager::EnemySizeManager() = default;

EnemySizeManager::~EnemySizeManager() { clearCache(); }

void EnemySizeManager::clearCache() {
    // Holders that did not retain a record keep it until the frame ends.
    for (auto& entry : m_sizes) entry.second->autorelease();
    m_sizes.clear();
}

EnemySize* EnemySizeManager::getEnemySize(int sizeId) { return sharedInstance()->find(sizeId); }

EnemySize* EnemySizeManager::find(int sizeId) {
    unsigned generation = SQLiteManager::sharedInstance()->generation();
    if (generation != m_generation) {
        clearCache();
        m_generation = generation;
    }
    auto it = m_sizes.find(sizeId);
    if (it != m_sizes.end()) return it->second;
    engine::Dictionary* row =
        SQLiteManager::sharedInstance()->selectSingleRow("select * from enemysizes where id == ?", {sizeId});
    // An id without a row gives a record of defaults, which is cached like any other and not
    // queried again until the cache is emptied.
    EnemySize* size = EnemySize::createWithDictionary(row);
    if (!size) return nullptr;
    size->retain();
    m_sizes.emplace(sizeId, size);
    return size;
}
