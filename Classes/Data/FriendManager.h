// The player's friends and pending requests (by the other player's id) and
// the visitors of the player's base (by visit id), both in byte-wise key order.
#pragma once

#include <map>
#include <string>

#include <picojson.h>

#include "Data/Friend.h"
#include "Data/RecordList.h"
#include "engine/base/Values.h"

class FriendManager {
public:
    static FriendManager* sharedInstance();
    virtual ~FriendManager() = default;

    // Adds a friend made from the row under its "to_player_id" (an existing
    // key keeps its friend).
    void addFriendWithJson(const picojson::value& row);
    void addFriendsWithJson(const picojson::value& rows);
    // Fills name, last login, invite code and leader unit of every stored
    // friend from "othersdata"; friends without an account row are dropped.
    // False when the store is empty or there are no account rows (the store
    // is then emptied).
    bool addFriendsInfoWithJson(const picojson::value& others);
    // Rebuilds the visitors from "playerdata"."othervisitedlogs" and joins
    // "othersdata" as above. False when there are no visitors or no account rows.
    bool updateVisitorList(const picojson::value& answer);

    // New autoreleased arrays in key order.
    engine::Array* getFriendListAsCcarray(FriendStatus status) const;
    engine::Array* getVisitorListAsCcarray() const;
    Friend* getFriendInfo(const std::string& playerId) const;
    void removeFriend(const std::string& playerId);
    // A copy of the friend store (the store keeps its references).
    std::map<std::string, Friend*> getFriendList() const { return m_friends.map(); }
    const std::map<std::string, Friend*>& getVisitorList() const { return m_visitors.map(); }
    void removeFriendList();
    void removeVisitorList();

protected:
    FriendManager() = default;
    RecordMap<Friend> m_friends;
    RecordMap<Friend> m_visitors;
};
