/*
 * Matches logged casts against each team skill's member list. init() turns the skill records into
 * requirements, and getUniteSkillId() then asks the caller's logger about every non-zero member. A
 * successful choice changes both sides: the skill enters the used set and the log is emptied.
 * init() has to run before the first query, as an empty requirement map gives 0.
 */
#include "Battle/BattleTeamSkills.h"

#include <algorithm>
#include <cstdio>

namespace battle {

void SkillLogger::add(float time, int cardId) { m_log.emplace(time, cardId); }

bool SkillLogger::isCasted(float now, float window, int cardId) const {
    // The window stops at battle time zero: with now 2 and window 5 the search starts at 0, not
    // -3.
    float from = now - std::min(now, window);
    for (auto it = m_log.lower_bound(from); it != m_log.end() && it->first <= now; ++it) {
        if (it->second == cardId) return true;
    }
    return false;
}

std::string SkillLogger::debugLog() const {
    std::string out = "--- SkillLogger:debugLog()\n";
    char line[96];
    for (const auto& entry : m_log) {
        std::snprintf(line, sizeof line, "timestamp=%f, unitId=%d\n", static_cast<double>(entry.first),
                      entry.second);
        out += line;
    }
    out += "---";
    return out;
}

std::string UniteSkillDirector::CastReq::toString() const {
    char text[160];
    std::snprintf(text, sizeof text, "unitIds={%d, %d, %d, %d, %d}, timelimit=%f", unitIds[0], unitIds[1],
                  unitIds[2], unitIds[3], unitIds[4], static_cast<double>(timeLimit));
    return text;
}

void UniteSkillDirector::init(const std::map<int, TeamSkillRecord>& requirements) {
    m_castReqMap.clear();
    for (const auto& entry : requirements) {
        CastReq req;
        req.unitIds = entry.second.cardIds;
        // Zero slots are empty places in the set, so three filled slots give a window of 3
        // seconds.
        int members = static_cast<int>(std::count_if(req.unitIds.begin(), req.unitIds.end(),
                                                     [](int id) { return id != 0; }));
        req.timeLimit = static_cast<float>(members);
        m_castReqMap[entry.first] = req;
    }
    clear();
}

int UniteSkillDirector::getUniteSkillId(float now, SkillLogger& logger) {
    int best = 0;
    int bestMembers = 0;
    for (const auto& entry : m_castReqMap) {
        if (m_usedSet.count(entry.first)) continue;
        const CastReq& req = entry.second;
        int members = 0;
        bool met = true;
        for (int cardId : req.unitIds) {
            if (cardId == 0) continue;
            if (!logger.isCasted(now, req.timeLimit, cardId)) {
                met = false;
                break;
            }
            ++members;
        }
        // The map runs in ascending id order, so the strict comparison keeps the lower id on a
        // tie. It also passes over a set with no members, and id 0 is skipped because it is the
        // answer for none.
        if (met && entry.first != 0 && members > bestMembers) {
            best = entry.first;
            bestMembers = members;
        }
    }
    if (best != 0) {
        m_usedSet.insert(best);
        // Without this the same casts could fire a second team skill on the next query.
        logger.clear();
    }
    return best;
}

std::vector<int> UniteSkillDirector::getCastReqUnitIds(int skillId) const {
    std::vector<int> out;
    auto it = m_castReqMap.find(skillId);
    if (it == m_castReqMap.end()) return out;
    for (int id : it->second.unitIds) {
        if (id != 0) out.push_back(id);
    }
    return out;
}

std::string UniteSkillDirector::debugLog() const {
    std::string out = "--- UniteSkillDirector::debugLog() m_castReqMap=\n";
    char line[200];
    for (const auto& entry : m_castReqMap) {
        std::snprintf(line, sizeof line, "%d -> %s\n", entry.first, entry.second.toString().c_str());
        out += line;
    }
    out += "UniteSkillDirector::debugLog() m_usedSet=\n";
    for (int id : m_usedSet) {
        std::snprintf(line, sizeof line, "%d,", id);
        out += line;
    }
    out += "\n---";
    return out;
}

}  // namespace battle
