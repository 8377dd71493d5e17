// Account and status of a player as other players see it: identity, name,
// level, leader unit and the rescue bonus of the last login.
#pragma once

#include <string>

#include <picojson.h>

#include "engine/base/Ref.h"

class User : public engine::Ref {
public:
    User();
    ~User() override;

    virtual std::string getUserId() const { return m_userId; }
    virtual std::string getName() const { return m_name; }
    virtual void setName(std::string name) { m_name = std::move(name); }
    virtual int getLastLoginedAt() const { return m_lastLoginedAt; }
    virtual int getLoggedCount() const { return m_loggedCount; }
    virtual int getAge() const { return m_age; }
    virtual std::string getInvitecode() const { return m_invitecode; }
    virtual int getLevel() const { return m_level; }
    virtual void setLevel(int level) { m_level = level; }
    virtual int getFriendCount() const { return m_friendCount; }
    virtual void setFriendCount(int count) { m_friendCount = count; }
    virtual std::string getplayerCardId() const { return m_playerCardId; }
    virtual void setplayerCardId(std::string id) { m_playerCardId = std::move(id); }
    virtual int getLeaderCardId() const { return m_leaderCardId; }
    virtual void setLeaderCardId(int cardId) { m_leaderCardId = cardId; }
    virtual std::string getRescuerName() const { return m_rescuerName; }
    virtual void setRescuerName(std::string name) { m_rescuerName = std::move(name); }
    virtual int getRescuerFrindCount() const { return m_rescuerFriendCount; }
    virtual void setRescuerFrindCount(int count) { m_rescuerFriendCount = count; }
    virtual int getRescuerOtherCount() const { return m_rescuerOtherCount; }
    virtual void setRescuerOtherCount(int count) { m_rescuerOtherCount = count; }

    // "player", "playeraccount" and "playerstatus" of a "playerdata" object,
    // read with this class's readers only; true.
    bool initWithJson(const picojson::value& playerdata);
    // Name, last login, login count; age only when it is a number, invite
    // code only when it is a text.
    void setAccountWithJson(const picojson::value& account);
    // Level and friend count; the player card id only when it is a text. A
    // level past the top of the player level table is held at the top.
    void setStatusWithJson(const picojson::value& status);

    // The top row of the player level table ("levels"): its level and the
    // experience that reaches it. False when the table holds no row.
    static bool topLevel(int& level, int& expSum);

protected:
    // What setStatusWithJson reads, with the top level of the level table
    // (0 when it is unknown: the level is then taken as it is).
    void readStatus(const picojson::value& status, int top);

    std::string m_userId;
    std::string m_name;
    int m_lastLoginedAt = 0;
    int m_loggedCount = 0;
    int m_age = -1;
    std::string m_invitecode;
    int m_level = 0;
    int m_friendCount = 0;
    std::string m_playerCardId;
    int m_leaderCardId = 0;
    std::string m_rescuerName;
    int m_rescuerFriendCount = 0;
    int m_rescuerOtherCount = 0;
};
