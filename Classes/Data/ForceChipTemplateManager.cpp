/*
 * Loads the whole chip table into a map in one pass and answers lookups from memory.
 * getChipTemplate runs no query, so it finds nothing until initWithDB has succeeded.
 */
#include "Data/ForceChipTemplateManager.h"

#include "Data/SQLiteManager.h"

ForceChipTemplateManager* ForceChipTemplateManager::sharedInstance() {
    static ForceChipTemplateManager* instance = new ForceChipTemplateManager();
    return instance;
}

ForceChipTemplateManager::ForceChipTemplateManager() = default;

ForceChipTemplateManager::~ForceChipTemplateManager() { removeChipList(); }

void ForceChipTemplateManager::removeChipList() {
    // Released at once, not autoreleased: whoever keeps a record past a reload needs a retain of
    // their own.
    for (auto& entry : m_records) entry.second->release();
    m_records.clear();
}

bool ForceChipTemplateManager::initWithDB() {
    if (!m_records.empty()) removeChipList();
    bool ok = SQLiteManager::sharedInstance()->forEachRecordRow("select * from runes", [this](const MasterRow::Row& row) {
        ForceChipTemplate* record = MasterRow::create<ForceChipTemplate>(row);
        if (!record) return;
        int id = MasterRow::readInt(row, "id");
        // The map takes a reference only when the insert succeeds; a second row with id 7 gets
        // none.
        if (m_records.emplace(id, record).second) record->retain();
    });
    // Drops the rows read before the failure, so no partial cache remains.
    if (!ok) removeChipList();
    return ok;
}

ForceChipTemplate* ForceChipTemplateManager::getChipTemplate(int id) const {
    auto it = m_records.find(id);
    return it == m_records.end() ? nullptr : it->second;
}
