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
    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows("select * from passiveskills");
    if (!rows) return false;
    for (engine::Ref* object : *rows) {
        auto* row = engine::as<engine::Dictionary>(object);
        WeaponTemplate* record = WeaponTemplate::createWithDictionary(row);
        if (!record) continue;
        int id = row->valueForKey("id")->intValue();
        if (m_records.emplace(id, record).second) record->retain();
    }
    rows->release();
    return true;
}

WeaponTemplate* WeaponTemplateManager::getWeaponTemplate(int id) const {
    auto it = m_records.find(id);
    return it == m_records.end() ? nullptr : it->second;
}
