#include "Data/PresentManager.h"

#include "Data/JsonRead.h"

PresentManager* PresentManager::sharedInstance() {
    static PresentManager* instance = new PresentManager();
    return instance;
}

PresentManager::~PresentManager() { removePresentList(); }

void PresentManager::addPresentWithJson(const picojson::value& row) {
    if (!row.is<picojson::object>()) return;
    std::string id = JsonRead::textOf(row, "id");
    if (m_presents.count(id)) return;
    Present* present = Present::createWithJson(row);
    present->retain();
    m_presents.emplace(std::move(id), present);
}

void PresentManager::addPresentsWithJson(const picojson::value& rows) {
    const picojson::array* list = JsonRead::asArray(&rows);
    if (!list) return;
    for (const picojson::value& row : *list) addPresentWithJson(row);
}

engine::Array* PresentManager::getPresentListAsCcarray() const {
    engine::Array* list = engine::Array::createWithCapacity(m_presents.size());
    for (const auto& entry : m_presents) list->addObject(entry.second);
    return list;
}

Present* PresentManager::getPresentInfo(const std::string& id) const {
    auto it = m_presents.find(id);
    return it == m_presents.end() ? nullptr : it->second;
}

void PresentManager::removePresent(const std::string& id) {
    auto it = m_presents.find(id);
    if (it == m_presents.end()) return;
    it->second->release();
    m_presents.erase(it);
}

void PresentManager::removePresentList() {
    for (auto& entry : m_presents) entry.second->release();
    m_presents.clear();
}
