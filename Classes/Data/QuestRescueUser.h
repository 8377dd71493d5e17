// A player offered as a rescuer for the next quest.
#pragma once

#include <string>

#include "engine/base/Values.h"

class QuestRescueUser : public engine::Ref {
public:
    // From a candidate dictionary: texts "id", "name", "playercard_id" and
    // integers "last_logined_at", "friend_count", "card_id", "level",
    // "skill_level"; not called in, not a friend. Autoreleased.
    static QuestRescueUser* createWithDicitonary(const engine::Dictionary* candidate);
    QuestRescueUser() = default;

    virtual std::string getPlayerId() const { return m_playerId; }
    virtual std::string getName() const { return m_name; }
    virtual int getLastLoginedAt() const { return m_lastLoginedAt; }
    virtual std::string getPlayerCardId() const { return m_playerCardId; }
    virtual int getFriendCount() const { return m_friendCount; }
    virtual int getCardId() const { return m_cardId; }
    virtual int getCardLevel() const { return m_cardLevel; }
    virtual int getSkillLevel() const { return m_skillLevel; }
    virtual bool getIsSally() const { return m_isSally; }
    virtual void setIsSally(bool value) { m_isSally = value; }
    virtual bool getIsFriend() const { return m_isFriend; }
    virtual void setIsFriend(bool value) { m_isFriend = value; }

protected:
    std::string m_playerId;
    std::string m_name;
    int m_lastLoginedAt = 0;
    std::string m_playerCardId;
    int m_friendCount = 0;
    int m_cardId = 0;
    int m_cardLevel = 0;
    int m_skillLevel = 0;
    bool m_isSally = false;
    bool m_isFriend = false;
};
