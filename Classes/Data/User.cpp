#include "Data/User.h"

#include "Data/JsonRead.h"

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

void User::setStatusWithJson(const picojson::value& status) {
    m_level = JsonRead::intOf(status, "level");
    JsonRead::readText(JsonRead::member(status, "playercard_id"), m_playerCardId);
    m_friendCount = JsonRead::intOf(status, "friend_count");
}
