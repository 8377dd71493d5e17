// The rescue candidates of the next quest: one per other player of the quest
// answer, friends first in the order of the friend rows.
#pragma once

#include <picojson.h>

#include "Data/QuestRescueUser.h"
#include "engine/base/Values.h"

class QuestRescueUserManager {
public:
    static QuestRescueUserManager* sharedInstance();
    virtual ~QuestRescueUserManager();

    // Replaces the candidates from "playerdata"."friends" and "othersdata". True.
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
