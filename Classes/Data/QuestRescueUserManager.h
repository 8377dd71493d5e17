// The rescue candidates of the next quest: one per other player of the quest
// answer, friends first in the order of the friend rows.
#pragma once

#include <cstddef>

#include <picojson.h>

#include "Data/QuestRescueUser.h"
#include "engine/base/Values.h"

class QuestRescueUserManager {
public:
    static QuestRescueUserManager* sharedInstance();
    virtual ~QuestRescueUserManager();

    // At most this many candidates are made (the server offers 20; an answer
    // with more other players is refused before it gets here).
    static constexpr std::size_t kCandidateBound = 200;

    // Replaces the candidates from "playerdata"."friends" and "othersdata",
    // each list indexed by player id once (linear in the rows). True.
    bool initWithJsonValue(const picojson::value& friends, const picojson::value& others);
    // Null before the first quest answer.
    virtual engine::Array* getQuestRescueUsers() const { return m_users; }
    // New autoreleased arrays, in list order: candidates the friend store
    // holds as friends (status 0), the others, and those called in.
    engine::Array* getQuestRescueFriend() const;
    engine::Array* getQuestRescueNotFriend() const;
    engine::Array* getQuestRescuedUsers() const;
    engine::Array* getQuestRescuedFriend() const;
    engine::Array* getQuestRescuedNotFriend() const;

protected:
    QuestRescueUserManager() = default;
    engine::Array* select(bool onlyCalledIn, int friendship) const;
    engine::Array* m_users = nullptr;
};
