/*
 * Fills a player record from up to three objects of a server answer; an object that is absent or
 * of another kind leaves its fields as they were. The status part first asks the database for the
 * highest player level, so that a level past it is cut down when it is stored.
 */
#include "Data/User.h"

#include "Data/JsonRead.h"
#include "Data/MasterRow.h"
#include "Data/SQLiteManager.h"

User::User() = default;

User::~User() = default;

bool User::initWithJson(const picojson::value& playerdata) {
    const picojson::value* player = JsonRead::member(playerdata, "player");
    if (JsonRead::isObject(player)) m_userId = JsonRead::textOf(*player, "id");
    const picojson::value* account = JsonRead::member(playerdata, "playeraccount");
    if (JsonRead::isObject(account)) User::setAccountWithJson(*account);
    const picojson::value* status = JsonRead::member(playerdata, "playerstatus");
    if (JsonRead::isObject(status)) User::setStatusWithJson(*status);
    return true;
}

void User::setAccountWithJson(const picojson::value& account) {
    m_name = JsonRead::textOf(account, "name");
    m_lastLoginedAt = JsonRead::intOf(account, "last_logined_at");
    m_loggedCount = JsonRead::intOf(account, "logged_count");
    JsonRead::readInt(JsonRead::member(account, "age"), m_age);
    JsonRead::readText(JsonRead::member(account, "invitecode"), m_invitecode);
}

bool User::topLevel(int& level, int& expSum) {
    engine::Dictionary* row =
        SQLiteManager::sharedInstance()->selectSingleRow("select level, exp_sum from levels order by level desc limit 1");
    if (!row || row->count() == 0) return false;
    level = MasterRow::readInt(row, "level");
    expSum = MasterRow::readInt(row, "exp_sum");
    // A top level of 0 or less counts as unknown, although both outputs have been written by then.
    return level > 0;
}

void User::setStatusWithJson(const picojson::value& status) {
    int top = 0, expSum = 0;
    const bool known = topLevel(top, expSum);
    readStatus(status, known ? top : 0);
}

void User::readStatus(const picojson::value& status, int top) {
    m_level = JsonRead::intOf(status, "level");
    // With a top of 50 a level of 53 becomes 50; a top of 0 switches the limit off.
    if (top > 0 && m_level > top) m_level = top;
    JsonRead::readText(JsonRead::member(status, "playercard_id"), m_playerCardId);
    m_friendCount = JsonRead::intOf(status, "friend_count");
}
