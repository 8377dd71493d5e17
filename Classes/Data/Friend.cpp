/*
 * Builds entries for other players from a JSON row or a rescue candidate. A JSON row carries only
 * ids and status, so the display values start as placeholders for FriendManager to fill in.
 */
#include "Data/Friend.h"

#include <climits>

#include "Data/JsonRead.h"
#include "Data/PlayerDataTexts.h"
#include "Data/QuestRescueUser.h"

Friend* Friend::createWithJson(const picojson::value& row) {
    Friend* f = new Friend();
    f->m_name = JP::TXT_FRIEND_NAME_UNKNOWN;
    f->m_cardId = 0;
    f->m_level = 1;
    f->m_skillLevel = 1;
    f->m_id = JsonRead::textOf(row, "id");
    f->m_toPlayerId = JsonRead::textOf(row, "to_player_id");
    // Any text other than these two, or none, leaves the status at kFriendStatusFriend.
    std::string request = JsonRead::textOf(row, "request");
    if (request == "send") {
        f->m_friendStatus = kFriendStatusRequestSent;
    } else if (request == "receive") {
        f->m_friendStatus = kFriendStatusRequestReceived;
    }
    f->autorelease();
    return f;
}

Friend* Friend::createWithRescueUser(const QuestRescueUser* user) {
    Friend* f = new Friend();
    // A null user gives a record of the field defaults, with levels 0 and not 1.
    if (user) {
        f->m_id = user->getPlayerId();
        f->m_name = user->getName();
        f->m_lastLoginedAt = user->getLastLoginedAt();
        f->m_cardId = user->getCardId();
        f->m_level = user->getCardLevel();
        f->m_skillLevel = user->getSkillLevel();
    }
    f->autorelease();
    return f;
}

void Friend::setLast_logined_at(long time) {
    // Held within the int range: where long has 64 bits, 3000000000 becomes 2147483647 and does
    // not wrap to a negative time.
    m_lastLoginedAt = time > INT_MAX ? INT_MAX : (time < INT_MIN ? INT_MIN : static_cast<int>(time));
}
