#include "Data/ForceChipTemplateManager.h"

#include "Data/SQLiteManager.h"

ForceChipTemplateManager* ForceChipTemplateManager::sharedInstance() {
    static ForceChipTemplateManager* instance = new ForceChipTemplateManager();
    return instance;
}

ForceChipTemplateManager::ForceChipTemplateManager() = default;

ForceChipTemplateManager::~ForceChipTemplateManager() { removeChipList(); }

void ForceChipTemplateManager::removeChipList() {
    for (auto& entry : m_records) entry.second->release();
    m_records.clear();
}

bool ForceChipTemplateManager::initWithDB() {
    if (!m_records.empty()) removeChipList();
    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows("select * from runes");
    if (!rows) return false;
    for (engine::Ref* object : *rows) {
        auto* row = engine::as<engine::Dictionary>(object);
        ForceChipTemplate* record = ForceChipTemplate::createWithDictionary(row);
        if (!record) continue;
        int id = row->valueForKey("id")->intValue();
        if (m_records.emplace(id, record).second) record->retain();
    }
    rows->release();
    return true;
}

ForceChipTemplate* ForceChipTemplateManager::getChipTemplate(int id) const {
    auto it = m_records.find(id);
    return it == m_records.end() ? nullptr : it->second;
}
