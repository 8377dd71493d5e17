// The power-core timer: when each player's power core was last collected and
// how far it has charged since. For now it keeps the owner and the stored
// collection times and reports charge levels from them.
#pragma once

#include <ctime>
#include <map>
#include <string>

class OrbicoreDirector {
public:
    static constexpr const char* kStorageKey = "OrbicoreDirector_JSON";
    static constexpr int kMaxLevel = 3;

    static OrbicoreDirector* sharedInstance();

    void setOwnerPlayerId(const std::string& playerId);
    const std::string& getOwnerPlayerId() const { return m_ownerPlayerId; }
    // Takes the stored collection times when they were stored for the
    // current owner; anything else in the settings is left unused.
    void loadFromLocalStorage();
    // Walks the entries; writes nothing.
    void debugLog() const;
    // Charge level 0 to 3 of the player's power core now: one level for each
    // hour since the last collection; 0 for a player without an entry.
    int getLevel(const std::string& playerId) const;
    // Records a collection (tests and the base screen).
    void setCollectedAt(const std::string& playerId, std::time_t when);
    void reset();

private:
    OrbicoreDirector() = default;
    std::string m_ownerPlayerId;
    std::map<std::string, std::time_t> m_collectedAt;
};
