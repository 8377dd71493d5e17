#include "Base/OrbicoreDirector.h"

#include <picojson.h>

#include <cmath>

#include "Platform/Utilities.h"
#include "engine/base/Clock.h"
#include "engine/platform/UserDefault.h"

OrbicoreDirector* OrbicoreDirector::sharedInstance() {
    static OrbicoreDirector* instance = new OrbicoreDirector();
    return instance;
}

void OrbicoreDirector::setOwnerPlayerId(const std::string& playerId) { m_ownerPlayerId = playerId; }

void OrbicoreDirector::loadFromLocalStorage() {
    std::string text = engine::UserDefault::getInstance()->getStringForKey(kStorageKey, "");
    picojson::value stored;
    if (text.empty() || !Utilities::readIntoJSON(text, stored) || !stored.is<picojson::object>()) return;
    const picojson::object& root = stored.get<picojson::object>();
    auto owner = root.find("owner");
    if (owner == root.end() || !owner->second.is<std::string>() || owner->second.get<std::string>() != m_ownerPlayerId)
        return;
    auto times = root.find("times");
    if (times == root.end() || !times->second.is<picojson::object>()) return;
    std::map<std::string, std::time_t> loaded;
    for (const auto& entry : times->second.get<picojson::object>()) {
        if (!entry.second.is<double>()) continue;
        double t = entry.second.get<double>();
        if (!std::isfinite(t) || t < 0 || t > 4.0e12) continue;
        loaded[entry.first] = static_cast<std::time_t>(t);
    }
    m_collectedAt.swap(loaded);
}

void OrbicoreDirector::debugLog() const {
    for (const auto& entry : m_collectedAt) (void)entry;
}

int OrbicoreDirector::getLevel(const std::string& playerId) const {
    auto it = m_collectedAt.find(playerId);
    if (it == m_collectedAt.end()) return 0;
    std::time_t now = engine::Clock::current()->now();
    if (now <= it->second) return 0;
    long long hours = static_cast<long long>(now - it->second) / 3600;
    return hours >= kMaxLevel ? kMaxLevel : static_cast<int>(hours);
}

void OrbicoreDirector::setCollectedAt(const std::string& playerId, std::time_t when) { m_collectedAt[playerId] = when; }

void OrbicoreDirector::reset() {
    m_ownerPlayerId.clear();
    m_collectedAt.clear();
}
