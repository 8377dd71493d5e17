// Rescuers the local server keeps of its own. A quest's entry offers twenty
// rescue candidates (friends first, then other players); while the server
// holds fewer other players than that, quest/enter first adds players of its
// own: accounts nobody can log in to (a random password that is never kept),
// each with a name and a leader unit of a level of its own.
#include "Game.h"

#include <cstdio>

#include "Catalog.h"
#include "Util.h"

namespace robolane_server {

namespace C = Catalog;

namespace {
const char* const kRescuerNames[] = {"アキラ", "ミサキ", "ハヤト", "ユイ", "ソウタ", "リン", "カズマ",
                                     "ナツキ", "レン", "ヒナ", "ダイチ", "サクラ", "タクミ", "アオイ",
                                     "ケンジ", "マナ", "ショウ", "ユウナ", "ゴウ", "ミオ"};
constexpr int kRescuerNameCount = static_cast<int>(sizeof kRescuerNames / sizeof kRescuerNames[0]);
}  // namespace

void Game::ensureRescuers(int64_t pid) {
    int others = 0;
    for (int64_t id : m_store.playerIds())
        if (id != pid) ++others;
    for (int n = others; n < C::RESCUE_CANDIDATES; ++n) {
        Store::Account account;
        account.playerId = m_store.nextValue("player", C::FIRST_PLAYER_ID);
        char salt[17], secret[33];
        std::snprintf(salt, sizeof salt, "%016llx", static_cast<unsigned long long>(secretValue()));
        std::snprintf(secret, sizeof secret, "%016llx%016llx", static_cast<unsigned long long>(secretValue()),
                      static_cast<unsigned long long>(secretValue()));
        account.salt = salt;
        account.digest = passwordDigest(secret, account.salt);
        JObject doc = newPlayer(account.playerId);
        doc["name"] = Json(std::string(kRescuerNames[n % kRescuerNameCount]));
        JObject& status = objAt(doc, "status");
        status["level"] = num(5 + 3 * (n % 10));
        std::string leader = getStr(Json(status), "playercard_id");
        for (Json& card : arrAt(doc, "cards")) {
            if (!card.is<JObject>() || getStr(card, "id") != leader) continue;
            card.get<JObject>()["level"] = num(1 + (7 * n) % 20);
        }
        std::string uuid = "rescuer-" + std::to_string(account.playerId);
        if (!m_store.createAccount(uuid, account) || !m_store.savePlayer(account.playerId, Json(doc))) return;
    }
}

}  // namespace robolane_server
