/*
 * Loads the rarity rows into a map by id and holds one reference to each stored record until
 * removeRarityList gives it back. Lookups read the map alone, so initWithDB has to run before they
 * find anything.
 */
#include "Data/UnitRarityManager.h"

#include "Data/SQLiteManager.h"

UnitRarityManager* UnitRarityManager::sharedInstance() {
    static UnitRarityManager* instance = new UnitRarityManager();
    return instance;
}

UnitRarityManager::UnitRarityManager() = default;

UnitRarityManager::~UnitRarityManager() { removeRarityList(); }

void UnitRarityManager::removeRarityList() {
    for (auto& entry : m_records) entry.second->release();
    m_records.clear();
}

bool UnitRarityManager::initWithDB() {
    if (!m_records.empty()) removeRarityList();
    bool ok = SQLiteManager::sharedInstance()->forEachRecordRow("select * from cardrarities", [this](const MasterRow::Row& row) {
        UnitRarity* record = MasterRow::create<UnitRarity>(row);
        if (!record) return;
        int id = MasterRow::readInt(row, "id");
        // Retains only a record that really entered the map, to match the single release per entry
        // in removeRarityList.
        if (m_records.emplace(id, record).second) record->retain();
    });
    if (!ok) removeRarityList();
    return ok;
}

UnitRarity* UnitRarityManager::getUnitRarity(int id) const {
    auto it = m_records.find(id);
    return it == m_records.end() ? nullptr : it->second;
}
