#include "Data/PublicSwitchManager.h"

#include "Data/JsonRead.h"
#include "Platform/Utilities.h"

PublicSwitchManager* PublicSwitchManager::sharedInstance() {
    static auto* instance = new PublicSwitchManager();
    return instance;
}

PublicSwitchManager::~PublicSwitchManager() { removePublicSwitchList(); }

void PublicSwitchManager::removePublicSwitchList() {
    for (auto& entry : m_switches) entry.second->release();
    m_switches.clear();
}

bool PublicSwitchManager::initWithJson(const picojson::value& rows) {
    const picojson::array* list = JsonRead::asArray(&rows);
    if (!list) return false;
    if (!m_switches.empty()) removePublicSwitchList();
    for (const picojson::value& row : *list) {
        if (!row.is<picojson::object>()) continue;
        PublicSwitch* s = PublicSwitch::createWithJson(row);
        if (m_switches.emplace(s->getCategoryId(), s).second) s->retain();
    }
    return true;
}

PublicSwitch* PublicSwitchManager::getPublicSwitch(int categoryId) const {
    auto it = m_switches.find(categoryId);
    return it == m_switches.end() ? nullptr : it->second;
}

bool PublicSwitchManager::isPublic(int categoryId) const {
    PublicSwitch* s = getPublicSwitch(categoryId);
    if (!s) return false;
    if (Utilities::getBundleVersion() == s->getVersion_Android()) return false;
    return s->getType() == PublicSwitch::kTypePublic;
}
