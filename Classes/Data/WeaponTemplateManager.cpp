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
    bool ok = SQLiteManager::sharedInstance()->forEachRow("select * from passiveskills", [this](engine::Dictionary* row) {
        WeaponTemplate* record = WeaponTemplate::createWithDictionary(row);
        if (!record) return;
        int id = row->valueForKey("id")->intValue();
        if (m_records.emplace(id, record).second) record->retain();
    });
    if (!ok) removeTempList();
    return ok;
}

WeaponTemplate* WeaponTemplateManager::getWeaponTemplate(int id) const {
    auto it = m_records.find(id);
    return it == m_records.end() ? nullptr : it->second;
}
