// Team skills: a team skill fires by itself when every member of its set has
// cast a command skill within a short window of battle time.
//
// SkillLogger keeps who cast at which battle time; UniteSkillDirector knows
// each team skill's members, chooses the one to fire and remembers those
// already used. The battle model owns one of each, so nothing carries over
// from one battle to the next: the used set is emptied when a battle is set
// up and after a continue, the log at every wave start and whenever a team
// skill is chosen.
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Battle/BattleRecords.h"

namespace battle {

class SkillLogger {
public:
    void init() { clear(); }
    // Logs a cast; a second cast at exactly the same time is dropped.
    void add(float time, int cardId);
    void clear() { m_log.clear(); }
    // Whether the card cast at a time t with now - min(now, window) <= t <= now.
    bool isCasted(float now, float window, int cardId) const;
    // The log as the engine log shows it.
    std::string debugLog() const;
    const std::map<float, int>& entries() const { return m_log; }

private:
    std::map<float, int> m_log;
};

class UniteSkillDirector {
public:
    struct CastReq {
        std::array<int, 5> unitIds{{0, 0, 0, 0, 0}};
        float timeLimit = 0.0f;  // one second per member
        std::string toString() const;
    };

    // Takes the requirements and empties the used set.
    void init(const std::map<int, TeamSkillRecord>& requirements);
    void clear() { m_usedSet.clear(); }
    // The team skill to fire now (0 for none): every member cast within the
    // skill's window; the most members wins, ties keep the lower id. A skill
    // chosen is marked used and the log cleared.
    int getUniteSkillId(float now, SkillLogger& logger);
    // The member card ids of a skill, in order.
    std::vector<int> getCastReqUnitIds(int skillId) const;
    // Gives a chosen skill back (it could not be paid): it may fire later.
    void unuse(int skillId) { m_usedSet.erase(skillId); }
    std::string debugLog() const;
    const std::map<int, CastReq>& castReqMap() const { return m_castReqMap; }
    const std::set<int>& usedSet() const { return m_usedSet; }

private:
    std::map<int, CastReq> m_castReqMap;
    std::set<int> m_usedSet;
};

}  // namespace battle
