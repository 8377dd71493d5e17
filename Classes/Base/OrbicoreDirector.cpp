/*
 * Keeps a time in seconds for each player id and works out a level from it: the owner's grows by
 * one an hour, another player's is either 0 or full depending on the day in Japan. Times stay in
 * memory until saveToLocalStorage() writes them as JSON with the owner's id inside. Set the owner
 * before loading, because a record of a different owner is refused.
 */
#include "Base/OrbicoreDirector.h"

#include <picojson.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Platform/Utilities.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/platform/UserDefault.h"

namespace {

// Where the record of an owner other than the last one is kept.
std::string ownerKey(const std::string& owner) { return std::string(OrbicoreDirector::kStorageKey) + "_" + owner; }

bool parseTime(const std::string& text, long long& out) {
    if (text.empty() || text.size() > 20) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // The whole text must be a number from 0 to 4.0e12; trailing characters, "nan" and "inf" fail.
    // A fraction is cut off, so "30.9" gives 30. On failure out is left untouched.
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(v) || v < 0 || v > 4.0e12) return false;
    out = static_cast<long long>(v);
    return true;
}

}  // namespace

OrbicoreDirector* OrbicoreDirector::sharedInstance() {
    static OrbicoreDirector* instance = new OrbicoreDirector();
    return instance;
}

void OrbicoreDirector::setOwnerPlayerId(const std::string& playerId) {
    // The same id keeps the times. A different one drops them from memory without saving, so save
    // first if they are still needed.
    if (playerId == m_ownerPlayerId) return;
    m_ownerPlayerId = playerId;
    m_lastStopeTimes.clear();
    m_notifiedFor = -1;
}

bool OrbicoreDirector::readStored(const std::string& text, std::map<std::string, long long>& out) const {
    picojson::value stored;
    if (text.empty() || !Utilities::readIntoJSON(text, stored) || !stored.is<picojson::object>()) return false;
    const picojson::object& root = stored.get<picojson::object>();
    auto owner = root.find(kOwnerMember);
    if (owner == root.end() || !owner->second.is<std::string>() || owner->second.get<std::string>() != m_ownerPlayerId)
        return false;
    out.clear();
    for (const auto& entry : root) {
        if (entry.first == kOwnerMember) continue;
        long long t = 0;
        // An entry that isn't a valid time in text form is dropped, and the rest of the record is
        // still used.
        if (entry.second.is<std::string>() && parseTime(entry.second.get<std::string>(), t)) out[entry.first] = t;
    }
    return true;
}

void OrbicoreDirector::loadFromLocalStorage() {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    std::map<std::string, long long> loaded;
    // The main key is tried first, then the one set aside for this owner. If neither holds a
    // record of this owner, the times in memory stay as they are.
    if (readStored(settings->getStringForKey(kStorageKey, ""), loaded) ||
        readStored(settings->getStringForKey(ownerKey(m_ownerPlayerId).c_str(), ""), loaded))
        m_lastStopeTimes.swap(loaded);
}

std::string OrbicoreDirector::storedText() const {
    picojson::object root;
    for (const auto& entry : m_lastStopeTimes) {
        char text[32];
        // Times are stored as text because readStored() accepts nothing but strings.
        std::snprintf(text, sizeof text, "%lld", entry.second);
        root[entry.first] = picojson::value(std::string(text));
    }
    root[kOwnerMember] = picojson::value(m_ownerPlayerId);
    return Utilities::formatJson(picojson::value(root).serialize());
}

void OrbicoreDirector::saveToLocalStorage() {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    // Another account's record is set aside under its owner before this one takes the key.
    std::string previous = settings->getStringForKey(kStorageKey, "");
    picojson::value stored;
    if (!previous.empty() && Utilities::readIntoJSON(previous, stored) && stored.is<picojson::object>()) {
        const picojson::value& owner = stored.get(kOwnerMember);
        if (owner.is<std::string>() && owner.get<std::string>() != m_ownerPlayerId && !owner.get<std::string>().empty())
            settings->setStringForKey(ownerKey(owner.get<std::string>()).c_str(), previous);
    }
    settings->setStringForKey(kStorageKey, storedText());
    settings->flush();
}

void OrbicoreDirector::setLastStopeTime(const std::string& playerId) {
    setLastStopeTime(playerId, static_cast<long long>(engine::Clock::current()->now()));
}

void OrbicoreDirector::setLastStopeTime(const std::string& playerId, long long time) { m_lastStopeTimes[playerId] = time; }

long long OrbicoreDirector::lastStopeTime(const std::string& playerId) const {
    auto it = m_lastStopeTimes.find(playerId);
    // -1 means no record, which differs from a stored 0.
    return it == m_lastStopeTimes.end() ? -1 : it->second;
}

bool OrbicoreDirector::sameJapanDay(long long a, long long b) {
    constexpr long long kJapanOffset = 9 * 3600, kDay = 86400;
    auto day = [](long long t) {
        long long shifted = t + kJapanOffset;
        // Division in C++ rounds towards zero, so negative values are shifted to round down: -1
        // gives day -1, not 0. The Japanese day changes at 15:00 UTC: 53999 falls on day 0 and
        // 54000 on day 1.
        return shifted >= 0 ? shifted / kDay : (shifted - kDay + 1) / kDay;
    };
    return day(a) == day(b);
}

int OrbicoreDirector::getLevel(const std::string& playerId) {
    return getLevel(playerId, static_cast<long long>(engine::Clock::current()->now()));
}

int OrbicoreDirector::getLevel(const std::string& playerId, long long now) {
    auto it = m_lastStopeTimes.find(playerId);
    if (it == m_lastStopeTimes.end()) return kMaxLevel;
    long long stored = it->second;
    // If the clock is behind the stored time, that time counts as now, so the elapsed time is 0
    // and not negative.
    if (stored > now) now = stored;
    // With 88200 stored, 93600 is still the same day in Japan and gives 0, while 174600 is the
    // next day and gives the full level.
    if (playerId != m_ownerPlayerId) return sameJapanDay(stored, now) ? 0 : kMaxLevel;
    // A stored 0 counts as full. Otherwise 30 stored and 7230 now make 7200 seconds, which is
    // level 2 before the cap.
    long long elapsed = stored == 0 ? kFullSeconds : now - stored;
    if (elapsed < kFullSeconds && m_notifiedFor != stored) {
        // Once per collection: the footer and the base read the level again and again.
        Utilities::setLocalNotification(kNotificationText, static_cast<double>(kFullSeconds - elapsed), kNotificationKey);
        m_notifiedFor = stored;
    }
    long long level = elapsed / 3600;
    if (level < 0) level = 0;
    return level > kMaxLevel ? kMaxLevel : static_cast<int>(level);
}

void OrbicoreDirector::debugLog() const {
    for (const auto& entry : m_lastStopeTimes) (void)entry;
}

void OrbicoreDirector::test() {
    std::string owner = m_ownerPlayerId;
    std::map<std::string, long long> times = m_lastStopeTimes;
    setOwnerPlayerId("OWNER");
    setLastStopeTime("OWNER", 30);
    for (long long at : {30LL, 3630LL, 7230LL, 10830LL, 14430LL}) engine::log("orbicore OWNER %lld: %d", at, getLevel("OWNER", at));
    engine::log("orbicore FRIEND 86400: %d", getLevel("FRIEND", 86400));
    setLastStopeTime("FRIEND", 88200);
    for (long long at : {93600LL, 174600LL}) engine::log("orbicore FRIEND %lld: %d", at, getLevel("FRIEND", at));
    saveToLocalStorage();
    debugLog();
    loadFromLocalStorage();
    debugLog();
    // The owner goes back first, because changing it clears the times. Memory alone is restored
    // here; what was saved above stays in storage.
    setOwnerPlayerId(owner);
    m_lastStopeTimes = times;
}

// Clears memory only; the stored records remain and can be loaded once an owner is set again.
void OrbicoreDirector::reset() {
    m_ownerPlayerId.clear();
    m_lastStopeTimes.clear();
    m_notifiedFor = -1;
}
