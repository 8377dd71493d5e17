/*
 * Joins the JSON lists of players, accounts, statuses and cards into QuestRescueUser objects and
 * answers filtered lists of them. initWithJsonValue replaces the whole set, and until it has run
 * the filters return empty lists. Being a friend has two sources: the friends JSON sets the flag
 * and the place in the list, while the filters ask FriendManager at the time of the call.
 */
#include "Data/QuestRescueUserManager.h"

#include <string>
#include <unordered_map>
#include <utility>

#include "Data/FriendManager.h"
#include "Data/JsonRead.h"

namespace {

// Values of the friendship argument of select; kAny matches neither friend test there, so it
// filters nothing.
enum Friendship { kAny = 0, kFriendsOnly = 1, kNotFriends = 2 };

// A player unknown to FriendManager, or held there with another status, does not count as a
// friend.
bool isHeldFriend(const QuestRescueUser* user) {
    Friend* f = FriendManager::sharedInstance()->getFriendInfo(user->getPlayerId());
    return f && f->getFriendStatus() == kFriendStatusFriend;
}

}  // namespace

QuestRescueUserManager* QuestRescueUserManager::sharedInstance() {
    static auto* instance = new QuestRescueUserManager();
    return instance;
}

QuestRescueUserManager::~QuestRescueUserManager() {
    if (m_users) m_users->release();
}

// Works in three steps: note the place of each friend, index the rows that belong to the offered
// players, then build the users in player order. The new users start as not called in, so marks
// set with setIsSally on the former ones do not carry over.
bool QuestRescueUserManager::initWithJsonValue(const picojson::value& friends, const picojson::value& others) {
    if (m_users) m_users->release();
    m_users = new engine::Array();

    // Each list indexed by player id once, so the join is linear in the rows.
    std::unordered_map<std::string, std::size_t> friendPlace;  // the first row of an id
    if (const picojson::array* rows = JsonRead::asArray(&friends)) {
        std::size_t place = 0;
        for (const picojson::value& row : *rows) {
            if (!row.is<picojson::object>()) continue;
            // The place advances even when the id is already present, so ids A, A, B give A place
            // 0 and B place 2.
            friendPlace.emplace(JsonRead::textOf(row, "to_player_id"), place++);
        }
    }
    // Static, because rowsOf returns a reference that must outlive the lambda call.
    static const picojson::array kNoRows;
    auto rowsOf = [&others](const char* name) -> const picojson::array& {
        const picojson::array* rows = JsonRead::asArray(JsonRead::member(others, name));
        return rows ? *rows : kNoRows;
    };
    // Only the players offered are joined: the ids of the first rows up to
    // the bound, then each list indexed by those ids alone (of several rows of
    // one id the last wins), so the work is one pass over each list and the
    // indexes hold no more than the bound.
    using Index = std::unordered_map<std::string, const picojson::value*>;
    Index offeredIds;
    for (const picojson::value& player : rowsOf("players")) {
        if (!player.is<picojson::object>()) continue;
        // Tested before the insert, and size counts distinct ids, so repeated players do not use
        // up the bound here.
        if (offeredIds.size() == kCandidateBound) break;
        offeredIds.emplace(JsonRead::textOf(player, "id"), nullptr);
    }
    auto indexBy = [&rowsOf](const char* name, const char* key, const Index& wanted) {
        Index index;
        for (const picojson::value& row : rowsOf(name)) {
            if (!row.is<picojson::object>()) continue;
            std::string id = JsonRead::textOf(row, key);
            // The index points into the rows of the others argument, so it is only usable during
            // this call.
            if (wanted.count(id)) index[std::move(id)] = &row;
        }
        return index;
    };
    const Index accounts = indexBy("playeraccounts", "player_id", offeredIds);
    const Index statuses = indexBy("playerstatuses", "player_id", offeredIds);
    Index offeredCards;
    // Cards are reached through the status rows, so the statuses must be indexed before the wanted
    // card ids are known.
    for (const auto& status : statuses) offeredCards.emplace(JsonRead::textOf(*status.second, "playercard_id"), nullptr);
    const Index cards = indexBy("playercards", "id", offeredCards);
    auto rowOf = [](const Index& index, const std::string& id) -> const picojson::value* {
        auto it = index.find(id);
        return it == index.end() ? nullptr : it->second;
    };

    std::size_t offered = 0;
    for (const picojson::value& player : rowsOf("players")) {
        if (!player.is<picojson::object>()) continue;
        // Counts object rows, repeats included: with a bound of 3, offered is 0, 1 and 2 for the
        // accepted rows and the fourth ends the loop.
        if (offered++ == kCandidateBound) break;
        std::string id = JsonRead::textOf(player, "id");
        std::string name;
        int lastLogin = 0;
        // A player without an account, status or card row is still offered, with empty texts and
        // zeros for the part not found.
        if (const picojson::value* row = rowOf(accounts, id)) {
            name = JsonRead::textOf(*row, "name");
            lastLogin = JsonRead::intOf(*row, "last_logined_at");
        }
        std::string playerCardId;
        int friendCount = 0;
        if (const picojson::value* row = rowOf(statuses, id)) {
            playerCardId = JsonRead::textOf(*row, "playercard_id");
            friendCount = JsonRead::intOf(*row, "friend_count");
        }
        int cardId = 0, cardLevel = 0, skillLevel = 0;
        if (const picojson::value* row = rowOf(cards, playerCardId)) {
            cardId = JsonRead::intOf(*row, "card_id");
            cardLevel = JsonRead::intOf(*row, "level");
            skillLevel = JsonRead::intOf(*row, "skill_level");
        }
        engine::Dictionary* d = engine::Dictionary::create();
        d->setObject(engine::String::create(id), "id");
        d->setObject(engine::String::create(name), "name");
        d->setObject(engine::String::create(playerCardId), "playercard_id");
        d->setObject(engine::Integer::create(lastLogin), "last_logined_at");
        d->setObject(engine::Integer::create(friendCount), "friend_count");
        d->setObject(engine::Integer::create(cardId), "card_id");
        d->setObject(engine::Integer::create(cardLevel), "level");
        d->setObject(engine::Integer::create(skillLevel), "skill_level");
        QuestRescueUser* user = QuestRescueUser::createWithDicitonary(d);

        auto place = friendPlace.find(id);
        bool isFriend = place != friendPlace.end();
        std::size_t position = isFriend ? place->second : 0;
        user->setIsFriend(isFriend);
        // Friends go to their place in the friends list if the array is long enough, otherwise to
        // the end, as inserting past the end is not possible. With friends A, B and players X, B,
        // A the list grows as X, then X B (place 1), then A X B (place 0).
        if (isFriend && position <= m_users->count()) {
            m_users->insertObject(user, position);
        } else {
            m_users->addObject(user);
        }
    }
    return true;
}

// Returns a separate list in the order of m_users, so callers can change it without disturbing the
// stored one.
engine::Array* QuestRescueUserManager::select(bool onlyCalledIn, int friendship) const {
    engine::Array* list = engine::Array::create();
    if (!m_users) return list;
    for (engine::Ref* object : *m_users) {
        // The cast needs no check because initWithJsonValue fills the array with QuestRescueUser
        // objects.
        auto* user = static_cast<QuestRescueUser*>(object);
        if (onlyCalledIn && !user->getIsSally()) continue;
        // Uses the current FriendManager state, not getIsFriend, so a friendship that changed
        // after loading moves the user between the friend and not-friend lists.
        if (friendship == kFriendsOnly && !isHeldFriend(user)) continue;
        if (friendship == kNotFriends && isHeldFriend(user)) continue;
        list->addObject(user);
    }
    return list;
}

engine::Array* QuestRescueUserManager::getQuestRescueFriend() const { return select(false, kFriendsOnly); }
engine::Array* QuestRescueUserManager::getQuestRescueNotFriend() const { return select(false, kNotFriends); }
// Empty right after loading, until setIsSally(true) has been called on some user.
engine::Array* QuestRescueUserManager::getQuestRescuedUsers() const { return select(true, kAny); }
engine::Array* QuestRescueUserManager::getQuestRescuedFriend() const { return select(true, kFriendsOnly); }
engine::Array* QuestRescueUserManager::getQuestRescuedNotFriend() const { return select(true, kNotFriends); }
