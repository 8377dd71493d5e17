// Another player in the friend store (a friend or a pending request) or the
// visitor store, with the display data joined in from "othersdata".
#pragma once

#include <string>

#include <picojson.h>

#include "engine/base/Ref.h"

enum FriendStatus {
    kFriendStatusFriend = 0,
    kFriendStatusRequestSent = 1,
    kFriendStatusRequestReceived = 2,
};

class QuestRescueUser;

class Friend : public engine::Ref {
public:
    // From a friendship, request or visit row: "id", "to_player_id" and the
    // status from "request" ("send" 1, "receive" 2, else 0); the name reads
    // "名前を取得できません" and the levels 1 until the details arrive.
    static Friend* createWithJson(const picojson::value& row);
    // From a rescue candidate (id := its player id, status 0).
    static Friend* createWithRescueUser(const QuestRescueUser* user);
    Friend() = default;

    virtual std::string getId() const { return m_id; }
    virtual void setId(std::string id) { m_id = std::move(id); }
    virtual std::string getToPlayerId() const { return m_toPlayerId; }
    virtual void setToPlayerId(std::string id) { m_toPlayerId = std::move(id); }
    virtual std::string getInviteCode() const { return m_inviteCode; }
    virtual void setInviteCode(std::string code) { m_inviteCode = std::move(code); }
    virtual FriendStatus getFriendStatus() const { return m_friendStatus; }
    virtual void setFriendStatus(FriendStatus status) { m_friendStatus = status; }
    virtual std::string getName() const { return m_name; }
    virtual void setName(std::string name) { m_name = std::move(name); }
    virtual int getLast_logined_at() const { return m_lastLoginedAt; }
    virtual void setLast_logined_at(long time);
    virtual int getCardId() const { return m_cardId; }
    virtual void setCardId(int id) { m_cardId = id; }
    virtual int getLevel() const { return m_level; }
    virtual void setLevel(int level) { m_level = level; }
    virtual int getSkillLevel() const { return m_skillLevel; }
    virtual void setSkillLevel(int level) { m_skillLevel = level; }

protected:
    std::string m_id;
    std::string m_toPlayerId;
    std::string m_inviteCode;
    FriendStatus m_friendStatus = kFriendStatusFriend;
    std::string m_name;
    int m_lastLoginedAt = 0;
    int m_cardId = 0;
    int m_level = 0;
    int m_skillLevel = 0;
};
