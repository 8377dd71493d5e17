#include "Data/ForceChipManager.h"

#include "Data/JsonRead.h"

ForceChipManager* ForceChipManager::sharedInstance() {
    static ForceChipManager* instance = new ForceChipManager();
    return instance;
}

ForceChipManager::~ForceChipManager() { removeForceChipList(); }

void ForceChipManager::removeForceChipList() {
    for (auto& entry : m_chips) entry.second->release();
    m_chips.clear();
}

bool ForceChipManager::initWithJsonValue(const picojson::value& rows) {
    if (!m_chips.empty()) removeForceChipList();
    const picojson::array* list = JsonRead::asArray(&rows);
    if (!list) return true;
    for (const picojson::value& row : *list) {
        if (!row.is<picojson::object>()) continue;
        std::string id = JsonRead::textOf(row, "id");
        if (m_chips.count(id)) continue;
        ForceChip* chip = ForceChip::createWithJsonValue(row);
        chip->retain();
        m_chips.emplace(std::move(id), chip);
    }
    return true;
}

bool ForceChipManager::initWithArray(const engine::Array*) { return true; }

ForceChip* ForceChipManager::getForceChip(const std::string& chipId) const {
    auto it = m_chips.find(chipId);
    return it == m_chips.end() ? nullptr : it->second;
}
