/*
 * Loads the whole weapon table into memory and answers lookups from there; until initWithDB has
 * run, a lookup finds nothing.
 */
#include "Data/WeaponTemplateManager.h"

#include "Data/SQLiteManager.h"

WeaponTemplateManager* WeaponTemplateManager::sharedInstance() {
    static WeaponTemplateManager* instance = new WeaponTemplateManager();
    return instance;
}

WeaponTemplateManager::WeaponTemplateManager() = default;

WeaponTemplateManager::~WeaponTemplateManager() { removeTempList(); }

void WeaponTemplateManager::removeTempList() {
    for (auto& entry : m_records) entry.second->release();
    m_records.clear();
}

bool WeaponTemplateManager::initWithDB() {
    if (!m_records.empty()) removeTempList();
    bool ok = SQLiteManager::sharedInstance()->forEachRecordRow("select * from passiveskills", [this](const MasterRow::Row& row) {
        WeaponTemplate* record = MasterRow::create<WeaponTemplate>(row);
        if (!record) return;
        int id = MasterRow::readInt(row, "id");
        // Only a record that entered the map gets the reference that removeTempList later drops.
        if (m_records.emplace(id, record).second) record->retain();
    });
    // A failed query may have delivered some rows already, so the partial cache is dropped.
    if (!ok) removeTempList();
    return ok;
}

WeaponTemplate* WeaponTemplateManager::getWeaponTemplate(int id) const {
    auto it = m_records.find(id);
    return it == m_records.end() ? nullptr : it->second;
}
