/*
 * Keeps the present box as one shared map from id to present. Rows enter through
 * addPresentWithJson, singly or from a list, and leave by id or all at once.
 */
#include "Data/PresentManager.h"

#include "Data/JsonRead.h"

PresentManager* PresentManager::sharedInstance() {
    static PresentManager* instance = new PresentManager();
    return instance;
}

void PresentManager::addPresentWithJson(const picojson::value& row) {
    if (!row.is<picojson::object>()) return;
    std::string id = JsonRead::textOf(row, "id");
    // Checked before the record is built, so a repeated id costs no new object and the earlier
    // present stays.
    if (m_presents.contains(id)) return;
    m_presents.addIfAbsent(id, Present::createWithJson(row));
}

void PresentManager::addPresentsWithJson(const picojson::value& rows) {
    const picojson::array* list = JsonRead::asArray(&rows);
    if (!list) return;
    // A row that is not an object is skipped without stopping the rest.
    for (const picojson::value& row : *list) addPresentWithJson(row);
}

engine::Array* PresentManager::getPresentListAsCcarray() const {
    engine::Array* list = engine::Array::createWithCapacity(m_presents.size());
    for (const auto& entry : m_presents.map()) list->addObject(entry.second);
    return list;
}

Present* PresentManager::getPresentInfo(const std::string& id) const { return m_presents.find(id); }

void PresentManager::removePresent(const std::string& id) { m_presents.erase(id); }

void PresentManager::removePresentList() { m_presents.clear(); }
