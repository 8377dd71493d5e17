// Friends and accounts on the local server: the players a new account finds
// to befriend, the visit target the server picks, invite and campaign codes
// (each taken once), and the device transfer, whose password is kept only as
// a salted digest, compared in constant time and locked after a few wrong
// tries, and which moves the account from the old device to the new one.
#include "Game.h"

#include "Catalog.h"

#include <ctime>

namespace robolane_server {

namespace C = Catalog;

namespace {

const char* TXT_BAD_REQUEST = "リクエストが正しくありません";
const char* TXT_INVITE_UNKNOWN = "招待コードが正しくありません";
const char* TXT_INVITE_OWN = "自分の招待コードは入力できません";
const char* TXT_INVITE_USED = "招待コードはすでに入力済みです";
const char* TXT_INVITE_CLOSED = "招待コードの受付期間外です";
const char* TXT_SERIAL_UNKNOWN = "シリアルコードが正しくありません";
const char* TXT_SERIAL_USED = "このシリアルコードはすでに使用されています";
const char* TXT_SERIAL_CLOSED = "このキャンペーンは現在開催されていません";
// States the 6 to 10 character range in words, while isPasscode takes its limits from the Catalog
// constants; change both together.
const char* TXT_PASSCODE_RULE = "パスワードは半角英数字6〜10文字で入力してください";
const char* TXT_PASSCODE_MISMATCH = "パスワードが一致しません";
const char* TXT_MOVE_REFUSED = "機種変更コードまたはパスワードが正しくありません";
const char* TXT_MOVE_LOCKED = "パスワードの入力回数が上限に達しました。\n元の端末でパスワードを再発行してください";

// Gives 0 when the key is missing or holds something other than a number, and drops a fraction, so
// a counter that was never written reads as zero.
int64_t intOf(const JObject& o, const std::string& key) {
    auto it = o.find(key);
    return it != o.end() && it->second.is<double>() ? static_cast<int64_t>(it->second.get<double>()) : 0;
}
std::string strOf(const JObject& o, const std::string& key) {
    auto it = o.find(key);
    return it != o.end() && it->second.is<std::string>() ? it->second.get<std::string>() : std::string();
}
// Returns a reference into o, or to one shared empty object when the key is missing or not an
// object. The static keeps that fallback valid after the return; a reference into o dies once its
// entry is erased.
const JObject& objOf(const JObject& o, const std::string& key) {
    static const JObject empty;
    auto it = o.find(key);
    return it != o.end() && it->second.is<JObject>() ? it->second.get<JObject>() : empty;
}

// The gold amount is paid to both sides of an invite, the items to the invited player alone.
constexpr int kInviteGold = 2000;
constexpr int kInviteItem = 1004001;
constexpr int kInviteItemCount = 3;
constexpr int kMoveAttempts = 5;

// Japan time "%Y-%m-%d %H:%M:%S" or "%Y/%m/%d %H:%M:%S" of a server time.
std::string japanTime(int64_t t, bool slashes) {
    // Shifting by nine hours and then formatting as UTC gives Japan time whatever time zone the
    // host is set to: t = 0 becomes 1970-01-01 09:00:00.
    std::time_t shifted = static_cast<std::time_t>(t + 9 * 3600);
    std::tm tm{};
    gmtime_r(&shifted, &tm);
    char text[32];
    std::strftime(text, sizeof text, slashes ? "%Y/%m/%d %H:%M:%S" : "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// Length is counted in bytes, which equals characters here because the loop lets through ASCII
// letters and digits alone; a full-width digit fails on its first byte.
bool isPasscode(const std::string& s) {
    if (s.size() < C::MOVE_PASSCODE_MIN || s.size() > C::MOVE_PASSCODE_MAX) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

JObject moveResult(bool ok, const std::string& message) {
    JObject move;
    move["result"] = Json(ok);
    if (!message.empty()) move["message"] = Json(message);
    return move;
}

// Wraps the result as data.move in a successful answer. A refused password thus reaches the client
// as result false with a message, while malformed requests use Answer::error.
Answer moveAnswer(JObject move) {
    return Answer::ok(Json(JObject{{"data", Json(JObject{{"move", Json(move)}})}}));
}

}  // namespace

// The lambdas hold this, so they must not outlive the Game object. The last two handlers drop the
// player id because they work on the caller's own document alone.
void Game::registerFriendsHandlers() {
    m_handlers["POST invitecode/create"] = [this](JObject& d, const Query&, const Json& b, int64_t p) {
        return inviteCode(d, b, p);
    };
    m_handlers["POST serialcode/create"] = [this](JObject& d, const Query&, const Json& b, int64_t) {
        return serialCode(d, b);
    };
    m_handlers["POST player/update_movepasscode"] = [this](JObject& d, const Query&, const Json& b, int64_t) {
        return updateMovePasscode(d, b);
    };
}

// ---------------------------------------------------------------- players to befriend

bool Game::isFixturePlayer(const JObject& doc) {
    auto it = doc.find("fixture");
    return it != doc.end() && it->second.is<bool>() && it->second.get<bool>();
}

void Game::seedFixturePlayers() {
    // The counter yields 0 on its first use, so the players are created once per store and later
    // calls return here.
    if (m_store.nextValue("fixture_players", 0) != 0) return;
    for (const auto& f : C::fixturePlayers()) {
        // Ids come from the same counter ensureRescuers uses, so a fixture player and a rescuer
        // cannot get the same one.
        int64_t pid = m_store.nextValue("player", C::FIRST_PLAYER_ID);
        JObject doc = newPlayer(pid);
        doc["fixture"] = Json(true);
        doc["name"] = Json(std::string(f.name));
        doc["invitecode"] = Json(std::string(f.inviteCode));
        doc["profile"] = Json(std::string(f.profile));
        objAt(doc, "status")["level"] = num(f.level);
        // lastLoginAgo is an age in seconds: 3600 makes the player look last seen an hour before
        // the seeding.
        doc["last_logined_at"] = num(now() - f.lastLoginAgo);
        m_store.savePlayer(pid, Json(doc));
    }
}

// Walks the stored players and lets n count the fixture players met so far, which decides what
// each one does. The new player's doc is changed in memory only, so the caller has to save it; the
// other side is saved here.
void Game::welcomeFromFixturePlayers(JObject& doc, int64_t pid) {
    std::string me = std::to_string(pid);
    int n = 0;
    for (int64_t id : m_store.playerIds()) {
        Json other;
        if (id == pid || !m_store.loadPlayer(id, other) || !other.is<JObject>() || !isFixturePlayer(other.get<JObject>()))
            continue;
        JObject& o = other.get<JObject>();
        std::string key = std::to_string(id), rowId = newRowId();
        if (n == 0) {
            // The first one asks to be friends: the approval tab has someone in it.
            objAt(doc, "friends")[key] = Json(JObject{{"id", Json(rowId)}, {"state", Json("receive")}});
            // The two documents mirror each other: same row id, each keyed by the other player's
            // id, with "send" on the asking side and "receive" on the new player's.
            objAt(o, "friends")[me] = Json(JObject{{"id", Json(rowId)}, {"state", Json("send")}});
        } else if (n == 1) {
            // The second one greets.
            JObject m;
            m["id"] = Json(rowId);
            m["from_player_id"] = Json(key);
            m["to_player_id"] = Json(me);
            m["summary"] = Json(std::string(C::fixtureGreeting()));
            m["created_at"] = num(now() - 600);
            arrAt(doc, "messages").push_back(Json(m));
        }
        // o refers into other, so saving other stores the friend entry added above.
        m_store.savePlayer(id, other);
        ++n;
    }
}

// Prefers a random player without an entry in friends, whatever that entry's state, so a pending
// request counts as known. With ids 1, 2, 3 and pid 1, a friend 2 leaves 3; if both are friends,
// the fallback is 2. Returns 0 when there is no other player.
int64_t Game::pickVisitTarget(JObject& doc, int64_t pid) {
    const JObject& friends = objOf(doc, "friends");
    int64_t fallback = 0;
    std::vector<int64_t> strangers;
    for (int64_t id : m_store.playerIds()) {
        if (id == pid) continue;
        if (!fallback) fallback = id;
        if (!friends.count(std::to_string(id))) strangers.push_back(id);
    }
    // The empty check also keeps the modulo from dividing by zero.
    if (!strangers.empty()) return strangers[secretValue() % strangers.size()];
    return fallback;
}

// ---------------------------------------------------------------- invite and campaign codes

Answer Game::inviteCode(JObject& doc, const Json& body, int64_t pid) {
    if (!hasString(body, "invitecode")) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    std::string code = getStr(body, "invitecode");
    std::string nowText = japanTime(now(), false);
    // The period is compared as text in SQL, so the date shape must match the table's columns:
    // dashes here, slashes for serialcodes.
    if (masterRows("SELECT id FROM invitecodes WHERE ?1 BETWEEN started_at AND ended_at", {Json(nowText)}).empty())
        return Answer::error(C::ERR_CODE_CLOSED, TXT_INVITE_CLOSED);
    if (code.empty() || code.size() > 16) return Answer::error(C::ERR_CODE_UNKNOWN, TXT_INVITE_UNKNOWN);
    // An empty code has to be gone by now: strOf gives an empty string for a document without a
    // code, and the two would match.
    if (code == strOf(doc, "invitecode")) return Answer::error(C::ERR_CODE_UNKNOWN, TXT_INVITE_OWN);
    if (!strOf(doc, "invited_by").empty()) return Answer::error(C::ERR_CODE_USED, TXT_INVITE_USED);
    int64_t inviter = m_store.findPlayerByInvite(code);
    JObject* o = inviter && inviter != pid ? otherDoc(inviter) : nullptr;
    if (!o) return Answer::error(C::ERR_CODE_UNKNOWN, TXT_INVITE_UNKNOWN);
    // Kept as a string because the check for an earlier invite reads it with strOf, which would
    // see a number as empty and let a second code through.
    doc["invited_by"] = Json(std::to_string(inviter));
    // The new player is paid before the inviter's limit is looked at, so an inviter who has
    // reached it costs the new player nothing.
    addPresent(doc, "Currency", C::CURRENCY_GOLD, kInviteGold, C::inviteSummary());
    addPresent(doc, "Item", kInviteItem, kInviteItemCount, C::inviteSummary());
    // The inviter's reward is bounded: at most INVITE_REWARDS_PER_INVITER accounts pay it (throwaway
    // accounts entering one code gain him nothing more).
    auto count = o->find("invite_rewards");
    int64_t rewarded = count != o->end() && count->second.is<double>() ? static_cast<int64_t>(count->second.get<double>()) : 0;
    if (rewarded < C::INVITE_REWARDS_PER_INVITER) {
        addPresent(*o, "Currency", C::CURRENCY_GOLD, kInviteGold, C::inviterSummary());
        (*o)["invite_rewards"] = num(rewarded + 1);
    }
    return Answer::ok(Json(JObject{{"result", Json("ok")}}));
}

Answer Game::serialCode(JObject& doc, const Json& body) {
    int64_t eventId = 0;
    if (!readIntLoose(member(body, "event_id"), eventId) || !hasString(body, "serialcode"))
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    std::string code = getStr(body, "serialcode");
    std::string nowText = japanTime(now(), true);
    if (masterRows("SELECT event_id FROM serialcodes WHERE event_id = ?1 AND ?2 BETWEEN started_at AND ended_at",
                   {num(eventId), Json(nowText)})
            .empty())
        return Answer::error(C::ERR_CODE_CLOSED, TXT_SERIAL_CLOSED);
    const C::SerialCode* found = nullptr;
    // Event and code must both match, so a code belonging to another event is reported as unknown.
    for (const auto& s : C::serialCodes())
        if (s.eventId == eventId && code == s.code) found = &s;
    // Unknown codes leave before the counter below is touched, so mistyped input creates no
    // counters. That counter is named by the code alone and so is shared by all players.
    if (!found) return Answer::error(C::ERR_CODE_UNKNOWN, TXT_SERIAL_UNKNOWN);
    // One use of each code in all: the counter is kept with the request, so a refused request burns nothing.
    if (m_store.nextValue("serialcode:" + code, 0) != 0) return Answer::error(C::ERR_CODE_USED, TXT_SERIAL_USED);
    addPresent(doc, found->thingType, found->thingId, found->quantity, C::serialSummary());
    return Answer::ok(Json(JObject{{"result", Json("ok")}}));
}

// ---------------------------------------------------------------- device transfer

Answer Game::updateMovePasscode(JObject& doc, const Json& body) {
    if (!hasString(body, "passcode") || !hasString(body, "confirm"))
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    std::string passcode = getStr(body, "passcode");
    // Equality is tested before the format, so two differing entries get the mismatch message even
    // when both also break the length rule.
    if (!constantTimeEquals(passcode, getStr(body, "confirm"))) return moveAnswer(moveResult(false, TXT_PASSCODE_MISMATCH));
    if (!isPasscode(passcode)) return moveAnswer(moveResult(false, TXT_PASSCODE_RULE));
    char salt[17];
    // Sixteen zero-padded hex digits plus the terminator fill the 17 bytes; a value of 255 gives
    // 00000000000000ff.
    snprintf(salt, sizeof salt, "%016llx", static_cast<unsigned long long>(secretValue()));
    JObject move;
    move["salt"] = Json(std::string(salt));
    move["digest"] = Json(passwordDigest(passcode, salt));
    move["failures"] = num(0);
    // Replaces the whole entry, so an earlier password stops working and a lock is lifted, since
    // failures starts again at 0.
    doc["move"] = Json(move);
    return moveAnswer(moveResult(true, std::string()));
}

// Finds the account by its invite code, checks the passcode against the digest left by
// updateMovePasscode, then binds the account to the uuid and password of the calling device. No
// player document is passed in, so it loads and saves the one it needs itself.
Answer Game::moveData(const std::string& uuid, const std::string& password, const Json& body) {
    if (!body.is<JObject>() || !hasString(body, "passcode") || !hasString(body, "invitecode") || uuid.empty() ||
        password.empty())
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    std::string code = getStr(body, "invitecode"), passcode = getStr(body, "passcode");
    int64_t pid = code.empty() ? 0 : m_store.findPlayerByInvite(code);
    Json docValue;
    if (!pid || !m_store.loadPlayer(pid, docValue) || !docValue.is<JObject>())
        return moveAnswer(moveResult(false, TXT_MOVE_REFUSED));
    JObject& doc = docValue.get<JObject>();
    const JObject& move = objOf(doc, "move");
    // An unknown code, an account with no transfer password, a fixture player and a wrong password
    // get the same message, so that reply does not tell which applied.
    if (move.empty() || isFixturePlayer(doc)) return moveAnswer(moveResult(false, TXT_MOVE_REFUSED));
    int64_t failures = intOf(move, "failures");
    // Checked before the digest, so once locked even the right passcode is refused until a new one
    // is set.
    if (failures >= kMoveAttempts) return moveAnswer(moveResult(false, TXT_MOVE_LOCKED));
    if (!constantTimeEquals(passwordDigest(passcode, strOf(move, "salt")), strOf(move, "digest"))) {
        objAt(doc, "move")["failures"] = num(failures + 1);
        // Saved at once so the count survives this failed request. The fifth wrong try stores 5
        // and already answers with the lock message.
        m_store.savePlayer(pid, docValue);
        return moveAnswer(moveResult(false, failures + 1 >= kMoveAttempts ? TXT_MOVE_LOCKED : TXT_MOVE_REFUSED));
    }
    // The account now belongs to this device alone; the password is used up.
    Store::Account a;
    a.playerId = pid;
    char salt[17];
    snprintf(salt, sizeof salt, "%016llx", static_cast<unsigned long long>(secretValue()));
    a.salt = salt;
    a.digest = passwordDigest(password, a.salt);
    // move refers into this entry, so it must not be read from here on. Erasing it makes the
    // passcode work for one transfer.
    doc.erase("move");
    if (!m_store.begin()) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST, 500);
    // Both writes belong in one transaction: if the account moved but the document was not saved,
    // the stored copy would still hold the used password.
    if (!m_store.moveAccount(uuid, a) || !m_store.savePlayer(pid, docValue)) {
        m_store.rollback();
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST, 500);
    }
    m_store.commit();
    JObject result = moveResult(true, std::string());
    result["player_account"] = Json(JObject{{"invitecode", Json(code)}});
    return moveAnswer(result);
}

}  // namespace robolane_server
