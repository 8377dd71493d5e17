// The power-core timer: when each player's power core was last collected on
// this device, and how far it has charged since. The own core charges one
// level an hour up to 3 and asks for a local notification when it will be
// full; another player's core reads 0 on the Japan day it was collected here
// (the day the server allows one collection of it) and 3 otherwise. The times live in the settings store under their owner.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <string>

#include "engine/base/Ref.h"

class OrbicoreDirector : public engine::Ref {
public:
    static constexpr const char* kStorageKey = "OrbicoreDirector_JSON";
    static constexpr const char* kOwnerMember = "m_ownerPlayerId";
    static constexpr const char* kNotificationKey = "orbi_max";
    static constexpr const char* kNotificationText = "オルビコアが活性化したようです。戦士よ、力を受け取るのだ！";
    static constexpr int kMaxLevel = 3;
    static constexpr long long kFullSeconds = 10800;

    static OrbicoreDirector* sharedInstance();

    // A new owner starts from that owner's own record, never from another account's times.
    void setOwnerPlayerId(const std::string& playerId);
    const std::string& getOwnerPlayerId() const { return m_ownerPlayerId; }
    // Takes the stored times when they were stored for the current owner.
    void loadFromLocalStorage();
    // Writes the times under the current owner and flushes the store.
    void saveToLocalStorage();
    void setLastStopeTime(const std::string& playerId);
    void setLastStopeTime(const std::string& playerId, long long time);
    // Charge level 0 to 3 of a player's core now, or at `now`.
    int getLevel(const std::string& playerId);
    int getLevel(const std::string& playerId, long long now);
    // Walks the entries; prints nothing.
    void debugLog() const;
    // A self-check of the level rules (nothing in the program calls it).
    void test();

    // The stored form of the current entries.
    std::string storedText() const;
    bool hasEntry(const std::string& playerId) const { return m_lastStopeTimes.count(playerId) > 0; }
    long long lastStopeTime(const std::string& playerId) const;
    // Two times on the same calendar day of Japan time (UTC+9), the server's day, whatever the
    // device's time zone.
    static bool sameJapanDay(long long a, long long b);

    // Tests: the old names of a recorded collection, and a clean director.
    void setCollectedAt(const std::string& playerId, std::time_t when) { setLastStopeTime(playerId, when); }
    void reset();

private:
    OrbicoreDirector() = default;
    // Reads a stored form for `owner`; false when it is another owner's or unreadable.
    bool readStored(const std::string& text, std::map<std::string, long long>& out) const;

    std::string m_ownerPlayerId;
    std::map<std::string, long long> m_lastStopeTimes;
    // The collection time the pending notification was asked for (-1: none asked).
    long long m_notifiedFor = -1;
};
