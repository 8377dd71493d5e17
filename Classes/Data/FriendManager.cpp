/*
 * Keeps two stores, friends and visitors, and completes both through the same join with
 * "othersdata". Friends come in two steps: their rows are added first, then addFriendsInfoWithJson
 * fills in names, login times and cards. Visitors are rebuilt and joined in one call. The join
 * also prunes: entries without an account row leave the store.
 */
#include "Data/FriendManager.h"

#include <unordered_map>
#include <vector>

#include "Data/JsonRead.h"

namespace {

using Store = RecordMap<Friend>;
using Index = std::unordered_map<std::string, const picojson::value*>;

// Rows of an "othersdata" list by one text member; the first row of a key wins.
Index indexBy(const picojson::value& others, const char* list, const char* key) {
    Index index;
    const picojson::array* rows = JsonRead::asArray(JsonRead::member(others, list));
    if (!rows) return index;
    for (const picojson::value& row : *rows) {
        if (!row.is<picojson::object>()) continue;
        // The index points into the JSON tree and copies no rows, so it must not outlive `others`.
        index.emplace(JsonRead::textOf(row, key), &row);
    }
    return index;
}

// Joins the display data of "othersdata" into every entry; entries whose
// player has no account row are removed. False when there are no account rows.
bool joinOthers(Store& store, const picojson::value& others) {
    Index accounts = indexBy(others, "playeraccounts", "player_id");
    if (accounts.empty()) {
        // Without account rows the whole store is emptied, not left with placeholder names.
        store.clear();
        return false;
    }
    Index statuses = indexBy(others, "playerstatuses", "player_id");
    Index cards = indexBy(others, "playercards", "id");
    // Keys are collected first and erased after the loop, as erasing the current entry would
    // invalidate the map's iterator.
    std::vector<std::string> gone;
    for (const auto& entry : store.map()) {
        Friend* f = entry.second;
        // Matched by player id and not by store key, since visitors are stored under the id of
        // their visit row.
        auto account = accounts.find(f->getToPlayerId());
        if (account == accounts.end()) {
            gone.push_back(entry.first);
            continue;
        }
        f->setName(JsonRead::textOf(*account->second, "name"));
        f->setLast_logined_at(static_cast<long>(JsonRead::int64Of(*account->second, "last_logined_at")));
        f->setInviteCode(JsonRead::textOf(*account->second, "invitecode"));
        auto status = statuses.find(f->getToPlayerId());
        // An entry without a status or card row stays, with its name updated and its card values
        // as they were.
        if (status == statuses.end()) continue;
        // The card takes two hops: player "p1" leads to a status row whose "playercard_id" is
        // "c5", and that to the card row with id "c5".
        auto card = cards.find(JsonRead::textOf(*status->second, "playercard_id"));
        if (card == cards.end()) continue;
        f->setCardId(JsonRead::intOf(*card->second, "card_id"));
        f->setLevel(JsonRead::intOf(*card->second, "level"));
        f->setSkillLevel(JsonRead::intOf(*card->second, "skill_level"));
    }
    for (const std::string& key : gone) store.erase(key);
    return true;
}

// With anyStatus true the status argument has no effect.
engine::Array* toArray(const Store& store, bool anyStatus, FriendStatus status) {
    engine::Array* list = engine::Array::createWithCapacity(store.size());
    for (const auto& entry : store.map())
        if (anyStatus || entry.second->getFriendStatus() == status) list->addObject(entry.second);
    return list;
}

}  // namespace

FriendManager* FriendManager::sharedInstance() {
    static FriendManager* instance = new FriendManager();
    return instance;
}

void FriendManager::addFriendWithJson(const picojson::value& row) {
    if (!row.is<picojson::object>()) return;
    std::string key = JsonRead::textOf(row, "to_player_id");
    // The first row of a player wins: one already stored as a friend keeps that status when a
    // request row follows. Checking here also spares building a record that would not be stored.
    if (m_friends.contains(key)) return;
    m_friends.addIfAbsent(key, Friend::createWithJson(row));
}

void FriendManager::addFriendsWithJson(const picojson::value& rows) {
    const picojson::array* list = JsonRead::asArray(&rows);
    if (!list) return;
    for (const picojson::value& row : *list) addFriendWithJson(row);
}

bool FriendManager::addFriendsInfoWithJson(const picojson::value& others) {
    // With no friends stored there is nothing to join, so the answer is not looked at.
    if (m_friends.empty()) return false;
    return joinOthers(m_friends, others);
}

bool FriendManager::updateVisitorList(const picojson::value& answer) {
    const picojson::value* logs = JsonRead::member(JsonRead::member(answer, "playerdata"), "othervisitedlogs");
    // Cleared before the new rows are checked, so an answer without visit logs leaves the list
    // empty and gives false.
    removeVisitorList();
    if (const picojson::array* rows = JsonRead::asArray(logs)) {
        for (const picojson::value& row : *rows) {
            if (!row.is<picojson::object>()) continue;
            // Keyed by the visit row's id, so two visits of one player under different ids give
            // two entries.
            std::string key = JsonRead::textOf(row, "id");
            if (m_visitors.contains(key)) continue;
            m_visitors.addIfAbsent(key, Friend::createWithJson(row));
        }
    }
    if (m_visitors.empty()) return false;
    static const picojson::value kNone;
    const picojson::value* others = JsonRead::member(answer, "othersdata");
    // A missing "othersdata" is passed as a JSON null, which has no account rows; the visitors
    // just added are then removed and the result is false.
    return joinOthers(m_visitors, others ? *others : kNone);
}

engine::Array* FriendManager::getFriendListAsCcarray(FriendStatus status) const {
    return toArray(m_friends, false, status);
}

engine::Array* FriendManager::getVisitorListAsCcarray() const {
    return toArray(m_visitors, true, kFriendStatusFriend);
}

Friend* FriendManager::getFriendInfo(const std::string& playerId) const {
    // Expects the other player's id ("to_player_id"), not the row id that Friend::getId returns.
    return m_friends.find(playerId);
}

void FriendManager::removeFriend(const std::string& playerId) {
    m_friends.erase(playerId);
}

void FriendManager::removeFriendList() { m_friends.clear(); }

void FriendManager::removeVisitorList() { m_visitors.clear(); }
