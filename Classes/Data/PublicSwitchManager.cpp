/*
 * Holds one switch per category in a shared store that initWithJson refills from the server's rows
 * and isPublic consults.
 */
#include "Data/PublicSwitchManager.h"

#include "Data/JsonRead.h"
#include "Platform/Utilities.h"

PublicSwitchManager* PublicSwitchManager::sharedInstance() {
    static auto* instance = new PublicSwitchManager();
    return instance;
}

void PublicSwitchManager::removePublicSwitchList() { m_switches.clear(); }

bool PublicSwitchManager::initWithJson(const picojson::value& rows) {
    const picojson::array* list = JsonRead::asArray(&rows);
    if (!list) return false;
    // Cleared after the array check, so a malformed answer keeps the old switches, while an empty
    // array removes them all.
    m_switches.clear();
    for (const picojson::value& row : *list) {
        if (!row.is<picojson::object>()) continue;
        PublicSwitch* s = PublicSwitch::createWithJson(row);
        m_switches.addIfAbsent(s->getCategoryId(), s);
    }
    return true;
}

PublicSwitch* PublicSwitchManager::getPublicSwitch(int categoryId) const {
    return m_switches.find(categoryId);
}

bool PublicSwitchManager::isPublic(int categoryId) const {
    PublicSwitch* s = getPublicSwitch(categoryId);
    if (!s) return false;
    // Tested before the type, so even a "public" switch is off for the app version it names.
    if (Utilities::getBundleVersion() == s->getVersion_Android()) return false;
    return s->getType() == PublicSwitch::kTypePublic;
}
