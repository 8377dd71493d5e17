/*
 * Answers the game's requests on one JSON document per player. handle finds the handler by method
 * and path, loads the document, runs the handler inside a store transaction, and saves the player
 * and any other players it touched, or rolls everything back when the answer is an error. Handlers
 * may therefore change the document first and refuse later. Holdings change through grant, spend
 * and pay, answers are cut from the document by playerData and othersData, and rules and prices
 * come from the master database, with the built-in catalog behind it in several places.
 * createAccount, authenticate and coinOrder are separate entry points, and the first and last of
 * them run their own transactions.
 */
#include "Game.h"

#include "Catalog.h"
#include "QuestRules.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <set>

namespace robolane_server {

namespace C = Catalog;

namespace {

// These texts are sent as "errmsg". TXT_BAD_REQUEST also serves for unknown endpoints (404) and
// for storage failures (500), so it does not by itself mean that the body was malformed.
const char* TXT_BAD_REQUEST = "リクエストが正しくありません";
const char* TXT_LOGIN_REQUIRED = "ログインしてください";
const char* TXT_NO_ACCOUNT = "アカウントが存在しません";
const char* TXT_NOT_ENOUGH_CURRENCY = "通貨が不足しています";
const char* TXT_NOT_ENOUGH_AP = "APが不足しています";
const char* TXT_LIMIT = "所持数の上限に達しています";
const char* TXT_PLACES_FULL = "これ以上枠を拡張できません";
const char* TXT_UNKNOWN = "指定されたものが見つかりません";
const char* TXT_PLAYER_NOT_FOUND = "プレイヤーが見つかりませんでした";
const char* TXT_QUEST_NOT_OPEN = "このミッションは現在プレイできません";
const char* TXT_LOTTERY_CLOSED = "このガチャは現在開催されていません";
const char* TXT_ARTICLE_CLOSED = "この商品は現在交換できません";
const char* TXT_RANK_LIMIT = "ランク上限に達しているので、交換できません";

// A missing member and one of another type both give the fallback. JSON numbers are doubles here,
// so a fraction is cut toward zero and integers are exact up to 2^53.
int64_t intOf(const JObject& o, const std::string& key, int64_t fallback = 0) {
    auto it = o.find(key);
    return it != o.end() && it->second.is<double>() ? static_cast<int64_t>(it->second.get<double>()) : fallback;
}
std::string strOf(const JObject& o, const std::string& key) {
    auto it = o.find(key);
    return it != o.end() && it->second.is<std::string>() ? it->second.get<std::string>() : std::string();
}
// A missing list gives a shared empty one, so callers can loop without a test. The reference
// points into the object otherwise and must not be kept past a change of that member.
const JArray& arrOf(const JObject& o, const std::string& key) {
    static const JArray empty;
    auto it = o.find(key);
    return it != o.end() && it->second.is<JArray>() ? it->second.get<JArray>() : empty;
}
const JObject& objOf(const JObject& o, const std::string& key) {
    static const JObject empty;
    auto it = o.find(key);
    return it != o.end() && it->second.is<JObject>() ? it->second.get<JObject>() : empty;
}
// A row that is no object is replaced in place by an empty one, so the caller can always write to
// it; the former value is lost.
JObject& rowObj(Json& v) {
    if (!v.is<JObject>()) v = Json(JObject());
    return v.get<JObject>();
}

// Reads an integer member given as a number or a decimal text.
bool looseMember(const Json& body, const std::string& key, int64_t& out) { return readIntLoose(member(body, key), out); }

// An id given as a text or a whole number, as a text.
bool idMember(const Json& v, std::string& out) {
    // A text is accepted by length alone, 1 to 32 bytes, and need not be a number. Handlers that
    // want a player id therefore run readIntLoose on the result; row ids are just compared as
    // texts.
    if (v.is<std::string>()) {
        out = v.get<std::string>();
        return !out.empty() && out.size() <= 32;
    }
    int64_t n = 0;
    if (readIntLoose(v, n)) {
        out = std::to_string(n);
        return true;
    }
    return false;
}

std::string idText(int64_t id) { return std::to_string(id); }

// Nine hours are added so that the day changes at midnight in Japan. Time 53999 gives day 0, and
// 54000, which is 15:00 UTC, gives (54000 + 32400) / 86400 = 1.
int64_t japanDay(int64_t t) { return (t + 9 * 3600) / 86400; }

// Japan time "%Y-%m-%d %H:%M:%S" of a server time, as the master data's windows are written.
std::string japanTimeText(int64_t t) {
    // The time is shifted first and then formatted as UTC, so the host's own time zone has no
    // influence. The fixed-width result sorts as text in time order, which the BETWEEN tests in
    // the queries rely on.
    std::time_t shifted = static_cast<std::time_t>(t + 9 * 3600);
    std::tm tm{};
    gmtime_r(&shifted, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

}  // namespace

Answer Answer::error(int errcode, const std::string& errmsg, int status) {
    JObject o;
    o["errcode"] = num(errcode);
    o["errmsg"] = Json(errmsg);
    return Answer{status, Json(o)};
}

// The handlers registered at the end capture `this`. A copied or moved Game would carry handlers
// that still work on the first object.
Game::Game(Store& store, const std::optional<uint64_t>& testSeed, const std::string& masterPath)
    : m_store(store), m_testSeed(testSeed.has_value()), m_masterPath(masterPath) {
    if (testSeed) {
        // Tests only: every stream follows from the given seed.
        m_rollKey = sha256Hex("robolane-test-seed:" + std::to_string(*testSeed));
    } else {
        // A secret key from the system's secure generator at each start.
        m_rollKey = systemRandomBytes(32);
    }
    registerHandlers();
}

// A fixed time above 0 replaces the clock for everything that asks here: recovery, login days,
// sale windows and raid passes.
int64_t Game::now() const {
    if (m_fixedTime > 0) return m_fixedTime;
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

uint64_t Game::roll(Stream stream) {
    // Each stream is HMAC-SHA256 under the start's secret key of the stream's name and its own persisted
    // counter: its values tell nothing of the key or of another stream, and only its own requests move it.
    static const char* const names[] = {"rng", "rng-tuning", "rng-develop"};
    // The enum value is the index, so the names must stay in the order of Stream. A name is also
    // the key of its persisted counter and part of the hashed text; renaming one restarts its
    // count and changes its values.
    const char* name = names[static_cast<int>(stream)];
    int64_t n = m_store.nextValue(name, 0);
    std::string mac = hmacSha256Hex(m_rollKey, std::string(name) + ":" + std::to_string(n));
    // The first 16 hex digits are exactly 64 bits, the most std::stoull can hold here, so the
    // conversion cannot overflow.
    return std::stoull(mac.substr(0, 16), nullptr, 16);
}

uint64_t Game::secretValue() {
    // Nothing public (invite codes, password salts, visit targets) comes from a lottery's stream: these
    // take the system's secure generator (a stream of their own under a test seed).
    if (!m_testSeed) {
        std::string bytes = systemRandomBytes(8);
        uint64_t v = 0;
        // The eight bytes are joined with the first one highest, so all 64 bits of the result are
        // filled.
        for (unsigned char c : bytes) v = (v << 8) | c;
        return v;
    }
    int64_t n = m_store.nextValue("rng-public", 0);
    std::string mac = hmacSha256Hex(m_rollKey, "rng-public:" + std::to_string(n));
    return std::stoull(mac.substr(0, 16), nullptr, 16);
}

// One counter serves cards, items, presents, friendships and the other rows of all players. Row
// ids are therefore unique across kinds, and a higher id means a later row.
std::string Game::newRowId() { return idText(m_store.nextValue("row", 1)); }

// ---------------------------------------------------------------- accounts

Answer Game::createAccount(const std::string& uuid, const std::string& password) {
    // The login data and the player document are stored separately but created in one transaction,
    // so there is no login without a player. An unknown uuid runs on to the creation below.
    Store::Account a;
    if (m_store.findAccount(uuid, a)) {
        // A repeated creation (for example a resend) succeeds when the password matches.
        if (!constantTimeEquals(passwordDigest(password, a.salt), a.digest))
            return Answer::error(C::ERR_LOGIN_REQUIRED, TXT_LOGIN_REQUIRED, 401);
        // The answer has the same shape as that of a new account, so the caller cannot and need
        // not tell a resend from a first creation.
        JObject pd;
        pd["player"] = Json(JObject{{"id", Json(idText(a.playerId))}});
        return Answer::ok(Json(JObject{{"playerdata", Json(pd)}}));
    }
    // This runs before begin(), so a rollback of the new account does not cover it.
    if (m_fixturePlayers) seedFixturePlayers();
    if (!m_store.begin()) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST, 500);
    int64_t pid = m_store.nextValue("player", C::FIRST_PLAYER_ID);
    a.playerId = pid;
    char salt[17];
    // Sixteen zero-padded hex digits and the terminating zero fill the 17 bytes exactly.
    snprintf(salt, sizeof salt, "%016llx", static_cast<unsigned long long>(secretValue()));
    a.salt = salt;
    a.digest = passwordDigest(password, a.salt);
    // newPlayer takes row ids from the store's counter. It is called inside the transaction so
    // that a failed creation does not keep those steps.
    JObject doc = newPlayer(pid);
    if (m_fixturePlayers) welcomeFromFixturePlayers(doc, pid);
    if (!m_store.createAccount(uuid, a) || !m_store.savePlayer(pid, Json(doc))) {
        m_store.rollback();
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST, 500);
    }
    m_store.commit();
    JObject pd;
    pd["player"] = Json(JObject{{"id", Json(idText(pid))}});
    return Answer::ok(Json(JObject{{"playerdata", Json(pd)}}));
}

// `playerId` is written only on success and `err` only on failure. An unknown account is named as
// such only at login; on other requests it gets the same 401 answer as a wrong password.
bool Game::authenticate(const std::string& uuid, const std::string& password, bool isLogin, int64_t& playerId,
                        Answer& err) {
    Store::Account a;
    if (!m_store.findAccount(uuid, a)) {
        err = isLogin ? Answer::error(C::ERR_NO_ACCOUNT, TXT_NO_ACCOUNT)
                      : Answer::error(C::ERR_LOGIN_REQUIRED, TXT_LOGIN_REQUIRED, 401);
        return false;
    }
    // The digest is made with the salt stored for the account, and the comparison takes no
    // shortcut at the first different character, so its duration does not show how much matched.
    if (!constantTimeEquals(passwordDigest(password, a.salt), a.digest)) {
        err = Answer::error(C::ERR_LOGIN_REQUIRED, TXT_LOGIN_REQUIRED, 401);
        return false;
    }
    playerId = a.playerId;
    return true;
}

// The order of the steps matters: grant reads the limits in "status", so that part is written
// before any holding is added. Cards come before the parties and the leader, which refer to them
// by row id.
JObject Game::newPlayer(int64_t pid) {
    int64_t t = now();
    JObject doc;
    doc["id"] = Json(idText(pid));
    doc["name"] = Json(std::string(m_tutorialDone ? C::TUTORIAL_DONE_NAME : ""));
    doc["created_at"] = num(t);
    doc["last_logined_at"] = num(t);
    doc["logged_count"] = num(0);
    doc["login_days"] = num(0);
    doc["last_login_day"] = num(0);
    doc["age"] = Json();
    // Invite codes: eight letters and digits, unique.
    static const char* alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string code;
    do {
        code.clear();
        uint64_t r = secretValue();
        // Each character takes the lowest five bits as an index into the 32 letters and digits,
        // then shifts them out, so eight characters use 40 of the 64 bits. The bits 00000 give A
        // and 11111 give 9. The loop repeats with a new value while the code belongs to another
        // player.
        for (int i = 0; i < 8; ++i, r >>= 5) code.push_back(alphabet[r & 31]);
    } while (m_store.findPlayerByInvite(code) != 0);
    doc["invitecode"] = Json(code);
    doc["profile"] = Json(std::string());
    doc["payment_amount"] = num(0);

    // grant falls back to the catalog's limits when these members are missing, but recoveredAp and
    // setAp read the action point limit without a fallback, so it must be set here.
    JObject st;
    st["level"] = num(C::START_LEVEL);
    st["exp"] = num(0);
    st["sp"] = num(C::START_SP);
    st["action_point"] = num(C::START_AP);
    st["action_point_limit"] = num(C::START_AP_LIMIT);
    st["action_point_recovered_at"] = num(t);
    st["friend_count_limit"] = num(C::FRIEND_LIMIT);
    st["card_count_limit"] = num(C::CARD_LIMIT);
    st["item_count_limit"] = num(C::ITEM_LIMIT);
    st["rune_count_limit"] = num(C::RUNE_LIMIT);
    st["deck_count_limit"] = num(C::DECK_LIMIT);
    st["general_life_point"] = num(C::GENERAL_LIFE_POINT);
    st["playercard_id"] = Json(std::string());
    doc["status"] = Json(st);

    JObject tut;
    // Progress the game reads as finished: tutorial 1 at 8 or more, tutorial 2 at 2047.
    tut["1"] = num(m_tutorialDone ? 10 : 0);
    tut["2"] = num(m_tutorialDone ? 2047 : 0);
    doc["tutorials"] = Json(tut);

    doc["cards"] = Json(JArray());
    doc["collections"] = Json(JArray());
    // Both are collected and then dropped. A starting grant that hits a limit simply leaves its
    // thing out, and the account is still created.
    JObject balance;
    Answer ignored;
    for (int card : C::startingCards()) grant(doc, "Card", card, 1, balance, ignored);
    // The first party is full from the start: the tutorial's terms of use take a party of five, and a
    // finished tutorial has handed out its first unit and its draw.
    for (int card : C::tutorialCards()) grant(doc, "Card", card, 1, balance, ignored);
    if (m_tutorialDone)
        for (int card : C::reserveCards()) grant(doc, "Card", card, 1, balance, ignored);
    // This reference stays valid while other members are added to the document, because the object
    // is a map and its values do not move.
    const JArray& cards = arrOf(doc, "cards");
    // The first granted card becomes the leader. Without any card the id stays empty and
    // leaderPart answers an empty object.
    if (!cards.empty()) objAt(doc, "status")["playercard_id"] = Json(getStr(cards.front(), "id"));

    JArray decks;
    // Only the first party is filled, in the order the cards were granted. Free places hold an
    // empty text rather than being left out, so each party has DECK_SLOTS entries.
    for (int d = 0; d < C::DECK_LIMIT; ++d) {
        JArray slots;
        for (int s = 0; s < C::DECK_SLOTS; ++s) {
            std::string id;
            if (d == 0 && s < static_cast<int>(cards.size())) id = getStr(cards[s], "id");
            slots.push_back(Json(id));
        }
        decks.push_back(Json(slots));
    }
    doc["decks"] = Json(decks);

    doc["currencies"] = Json(JArray());
    // The starting purse is written as rows directly, so the quantities are taken as listed and do
    // not pass the limit checks of grant.
    for (const auto& c : C::startingCurrencies()) {
        JObject row;
        row["id"] = Json(newRowId());
        row["currency_id"] = num(c.id);
        row["quantity"] = num(c.quantity);
        arrAt(doc, "currencies").push_back(Json(row));
    }
    doc["items"] = Json(JArray());
    for (const auto& i : C::startingItems()) grant(doc, "Item", i.id, i.quantity, balance, ignored);
    doc["passiveskills"] = Json(JArray());
    for (int w : C::startingWeapons()) grant(doc, "Passiveskill", w, 1, balance, ignored);
    doc["runes"] = Json(JArray());
    for (int r : C::startingRunes()) grant(doc, "Rune", r, 1, balance, ignored);
    doc["card_runes"] = Json(JArray());
    doc["card_passiveskills"] = Json(JArray());
    grantGrowthStarter(doc);
    grantBaseStarter(doc);
    grantEquipmentStarter(doc);
    if (m_fixtureHoldings) grantFixtureHoldings(doc);

    JArray factories;
    for (int f : C::factoryIds()) {
        // Each facility starts at level 1, the value factoryLevel also returns when a row is
        // missing.
        JObject row;
        row["id"] = Json(newRowId());
        row["factory_id"] = num(f);
        row["level"] = num(1);
        factories.push_back(Json(row));
    }
    doc["factories"] = Json(factories);
    doc["queststatuses"] = Json(JArray());
    doc["queststories"] = Json(JObject());
    doc["presents"] = Json(JArray());
    for (const auto& p : C::welcomePresents())
        addPresent(doc, p.first, p.second.id, p.second.quantity, C::welcomeSummary());
    doc["friends"] = Json(JObject());
    doc["visits"] = Json(JArray());
    doc["messages"] = Json(JArray());
    // Null means that no quest is under way. Battle items and quest results test for an object
    // here, so the member has to go back to null when a quest ends.
    doc["active_quest"] = Json();
    doc["stope"] = Json(JObject());
    doc["rescue_bonus"] = Json(JObject());
    // An account made with the tutorial finished has had the tutorial's draw and first unit.
    doc["tutorial_gacha_done"] = Json(m_tutorialDone);
    doc["tutorial_card_done"] = Json(m_tutorialDone);
    doc["friend_point"] = num(C::START_FRIEND_POINT);
    return doc;
}

// ---------------------------------------------------------------- holdings

int64_t Game::currency(const JObject& doc, int type) {
    // The first row of the type counts, and a currency without a row is a balance of 0.
    for (const auto& r : arrOf(doc, "currencies"))
        if (getInt(r, "currency_id") == type) return getInt(r, "quantity");
    return 0;
}

// The result is held between 0 and COUNT_MAX without an error: 3 minus 5 leaves 0. Callers that
// must refuse instead, such as spend and grant, test the amount before they call this. A missing
// row is created, even for a negative change, which then starts at 0.
void Game::addCurrency(JObject& doc, int type, int64_t delta) {
    for (auto& r : arrAt(doc, "currencies")) {
        JObject& row = rowObj(r);
        if (intOf(row, "currency_id") == type) {
            row["quantity"] = num(std::clamp<int64_t>(intOf(row, "quantity") + delta, 0, C::COUNT_MAX));
            return;
        }
    }
    JObject row;
    row["id"] = Json(newRowId());
    row["currency_id"] = num(type);
    row["quantity"] = num(std::clamp<int64_t>(delta, 0, C::COUNT_MAX));
    arrAt(doc, "currencies").push_back(Json(row));
}

// The balance is tested before anything changes, so a refusal leaves the document as it was and
// fills `err`. An amount equal to the balance is accepted and leaves 0.
bool Game::spend(JObject& doc, int type, int64_t amount, Answer& err) {
    if (currency(doc, type) < amount) {
        err = Answer::error(C::ERR_NOT_ENOUGH_CURRENCY, TXT_NOT_ENOUGH_CURRENCY);
        return false;
    }
    addCurrency(doc, type, -amount);
    return true;
}

// Adds the unit without looking at the card limit, which grant tests beforehand. The card's id
// also enters the collection, once, however many units of it are made.
JObject* Game::newCard(JObject& doc, int64_t cardId) {
    JObject row;
    row["id"] = Json(newRowId());
    row["card_id"] = num(cardId);
    row["level"] = num(1);
    row["skill_level"] = num(1);
    row["exp"] = num(0);
    row["vigility_count"] = num(0);
    row["created_at"] = num(now());
    row["lock"] = num(0);
    JArray& cards = arrAt(doc, "cards");
    cards.push_back(Json(row));
    JArray& coll = arrAt(doc, "collections");
    bool known = false;
    for (const auto& c : coll)
        if (c.is<double>() && static_cast<int64_t>(c.get<double>()) == cardId) known = true;
    if (!known) coll.push_back(num(cardId));
    // The pointer refers into the cards list; adding another unit may move the list and make it
    // invalid.
    return &cards.back().get<JObject>();
}

// Adds a thing of any supported type and counts it in `balance` as type, then id, then quantity,
// so one balance can collect several grants. A false result can leave the document partly changed,
// for instance when the second of three cards meets the limit. Inside a request that is harmless
// as long as the handler returns the error, because handle then discards the document.
bool Game::grant(JObject& doc, const std::string& type, int64_t id, int64_t quantity, JObject& balance, Answer& err) {
    // Zero or less counts as done: no change, no error, and no entry in the balance.
    if (quantity <= 0) return true;
    const JObject& st = objOf(doc, "status");
    // The type's object is created here, before the checks, so the balance has the member even
    // when the grant is refused afterwards.
    JObject& bal = objAt(balance, type);
    auto addBalance = [&](int64_t key, int64_t q) {
        Json& b = bal[idText(key)];
        b = num((b.is<double>() ? static_cast<int64_t>(b.get<double>()) : 0) + q);
    };
    // A holding never grows past the largest count the game reads: a grant that would carry it
    // further is refused whole.
    if (quantity > C::COUNT_MAX) goto limit;
    if (type == "Currency") {
        if (id < 1 || id > 5) goto unknown;
        // Existing amount and gift are tested together because addCurrency would cut the sum
        // silently. With COUNT_MAX - 1 held, a gift of 1 fits and a gift of 2 is refused whole.
        if (currency(doc, static_cast<int>(id)) + quantity > C::COUNT_MAX) goto limit;
        addCurrency(doc, static_cast<int>(id), quantity);
    } else if (type == "Item") {
        if (id <= 0) goto unknown;
        JArray& items = arrAt(doc, "items");
        bool found = false;
        for (auto& r : items) {
            JObject& row = rowObj(r);
            if (intOf(row, "item_id") == id) {
                if (intOf(row, "quantity") + quantity > C::COUNT_MAX) goto limit;
                row["quantity"] = num(intOf(row, "quantity") + quantity);
                found = true;
                break;
            }
        }
        if (!found) {
            // Only a new kind of item needs a free place; adding to an existing stack does not. A
            // stack at 0 still takes its place here, since empty stacks are removed after the
            // handler has run.
            if (static_cast<int64_t>(items.size()) >= intOf(st, "item_count_limit", C::ITEM_LIMIT)) goto limit;
            JObject row;
            row["id"] = Json(newRowId());
            row["item_id"] = num(id);
            row["quantity"] = num(quantity);
            items.push_back(Json(row));
        }
    } else if (type == "Card") {
        if (id <= 0) goto unknown;
        // Units are single rows, so a quantity of 3 makes three cards at level 1. The limit is
        // tested before each one, because each raises the count.
        for (int64_t k = 0; k < quantity; ++k) {
            if (static_cast<int64_t>(arrOf(doc, "cards").size()) >= intOf(st, "card_count_limit", C::CARD_LIMIT))
                goto limit;
            newCard(doc, id);
        }
    } else if (type == "Passiveskill") {
        if (id <= 0) goto unknown;
        for (int64_t k = 0; k < quantity; ++k) {
            // This limit is a constant, while those for cards, items and runes come from the
            // player's status and can differ between players.
            if (static_cast<int64_t>(arrOf(doc, "passiveskills").size()) >= C::HOLDING_MAX) goto limit;
            JObject row;
            row["id"] = Json(newRowId());
            row["passiveskill_id"] = num(id);
            row["level"] = num(1);
            row["created_at"] = num(now());
            arrAt(doc, "passiveskills").push_back(Json(row));
        }
    } else if (type == "Rune") {
        if (id <= 0) goto unknown;
        for (int64_t k = 0; k < quantity; ++k) {
            if (static_cast<int64_t>(arrOf(doc, "runes").size()) >= intOf(st, "rune_count_limit", C::RUNE_LIMIT))
                goto limit;
            JObject row;
            row["id"] = Json(newRowId());
            row["rune_id"] = num(id);
            row["level"] = num(1);
            row["power"] = num(C::RUNE_START_POWER);
            row["power_max"] = num(C::RUNE_POWER_MAX);
            row["updated_at"] = num(now());
            arrAt(doc, "runes").push_back(Json(row));
        }
    } else if (type == "Status") {
        // Status 1: full action points.
        if (id != 1) goto unknown;
        // The quantity has no effect on the result, since the points are set to the limit and not
        // added; it is still written to the balance.
        setAp(doc, intOf(objOf(doc, "status"), "action_point_limit"));
    } else {
        goto unknown;
    }
    addBalance(id, quantity);
    return true;
unknown:
    err = Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
    return false;
limit:
    err = Answer::error(C::ERR_LIMIT_REACHED, TXT_LIMIT);
    return false;
}

// Nothing is checked when a present is stored. Its type, id and the player's limits are tested by
// grant when the present is taken, so an unknown type only shows then.
void Game::addPresent(JObject& doc, const std::string& type, int64_t id, int64_t quantity, const std::string& summary) {
    JObject row;
    row["id"] = Json(newRowId());
    row["thing_type"] = Json(type);
    row["thing_id"] = num(id);
    row["quantity"] = num(quantity);
    row["summary"] = Json(summary);
    row["created_at"] = num(now());
    arrAt(doc, "presents").push_back(Json(row));
}

// ---------------------------------------------------------------- status

int64_t Game::recoveredAp(const JObject& doc) {
    // The stored points are those at the time of "action_point_recovered_at"; what has come back
    // since is worked out here and not written. Spending code must start from this result and hand
    // the new total to setAp.
    const JObject& st = objOf(doc, "status");
    int64_t ap = intOf(st, "action_point"), limit = intOf(st, "action_point_limit");
    // Points above the limit, such as after a level rise, are kept as they are and do not grow.
    if (ap >= limit) return ap;
    int64_t elapsed = now() - intOf(st, "action_point_recovered_at");
    // A clock that was set back counts as no time passed, so points never shrink through it.
    if (elapsed < 0) elapsed = 0;
    // Only whole periods count, and recovery stops at the limit. With 3 points, a limit of 10 and
    // two and a half periods gone, the result is 5.
    return std::min(limit, ap + elapsed / C::AP_RECOVERY_SECONDS);
}

// `ap` is the new total, not a change. The old points and time are read before they are
// overwritten, because they decide where the running recovery period started.
void Game::setAp(JObject& doc, int64_t ap) {
    JObject& st = objAt(doc, "status");
    int64_t old = intOf(st, "action_point"), limit = intOf(st, "action_point_limit");
    // With a period of 300 seconds, a start at 1000 and the time now 1700, the start moves to
    // 1600. The 100 seconds already waited still count toward the next point.
    int64_t at = intOf(st, "action_point_recovered_at"), t = now();
    // Keep the part of a recovery period already elapsed, so a point is not lost by spending.
    if (old < limit && t > at) at += (t - at) / C::AP_RECOVERY_SECONDS * C::AP_RECOVERY_SECONDS;
    else at = t;
    // A full bar has no period running, so recovery starts from now and not from an old time that
    // would give points back at once.
    if (old >= limit) at = t;
    // Negative totals become 0, while totals above the limit are allowed.
    st["action_point"] = num(std::max<int64_t>(0, ap));
    st["action_point_recovered_at"] = num(at);
}

// Opens the database read-only for each call and closes it again, so no connection is shared.
// Without a path, with an unreadable file or with a failing statement the result is empty, the
// same as no match; callers then use the catalog or refuse. Each value comes back as text.
std::vector<Game::Row> Game::masterRows(const char* sql, const std::vector<Json>& params) {
    std::vector<Row> rows;
    if (m_masterPath.empty()) return rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(m_masterPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            for (size_t i = 0; i < params.size(); ++i) {
                // SQL parameters are counted from 1, so the first value is ?1. A value that is
                // neither text nor number is not bound and acts as NULL.
                int k = static_cast<int>(i + 1);
                if (params[i].is<std::string>())
                    sqlite3_bind_text(st, k, params[i].get<std::string>().c_str(), -1, SQLITE_TRANSIENT);
                else if (params[i].is<double>())
                    sqlite3_bind_int64(st, k, static_cast<int64_t>(params[i].get<double>()));
            }
            while (sqlite3_step(st) == SQLITE_ROW) {
                Row r;
                for (int c = 0; c < sqlite3_column_count(st); ++c) {
                    const unsigned char* t = sqlite3_column_text(st, c);
                    // NULL becomes an empty text, so callers that must tell it from 0 test empty()
                    // before converting.
                    r.push_back(t ? reinterpret_cast<const char*>(t) : "");
                }
                rows.push_back(r);
            }
        }
        sqlite3_finalize(st);
    }
    // A handle can exist even when opening failed, so it is closed on each path.
    sqlite3_close(db);
    return rows;
}

// The function keeps `this`, so it must not outlive the Game it came from. It lets the quest rules
// query the master data through the same reading code.
MasterQuery Game::masterQuery() {
    return [this](const char* sql, const std::vector<Json>& params) { return masterRows(sql, params); };
}

static int64_t toInt(const std::string& s) {
    int64_t v = 0;
    return readIntLoose(Json(s), v) ? v : 0;
}

// The sum is the experience needed from the very start, not from the previous level. Without a
// table row it is added up: level 3 needs the steps of levels 1 and 2, and level 1 needs 0.
int64_t Game::totalExpForLevel(int64_t level) {
    auto rows = masterRows("SELECT exp_sum FROM levels WHERE level = ?1", {num(level)});
    if (!rows.empty() && !rows[0][0].empty()) return toInt(rows[0][0]);
    int64_t sum = 0;
    for (int64_t k = 1; k < level; ++k) sum += C::expForNextLevel(static_cast<int>(k));
    return sum;
}

// Sets both results on each path. If the table is missing or its top level is not above 0, the
// catalog's highest level is used, and totalExpForLevel supplies the experience for it.
void Game::topLevel(int64_t& level, int64_t& expSum) {
    auto rows = masterRows("SELECT level, exp_sum FROM levels ORDER BY level DESC LIMIT 1", {});
    level = !rows.empty() && rows[0].size() >= 2 ? toInt(rows[0][0]) : 0;
    if (level <= 0) {
        level = C::LEVEL_MAX;
        expSum = totalExpForLevel(level);
        return;
    }
    expSum = toInt(rows[0][1]);
}

// "exp" is a running total that is not reset at a new level. One gain may pass several levels: if
// levels 2 and 3 need totals of 10 and 30, a total of 35 lifts a player from level 1 to level 3.
void Game::addExp(JObject& doc, int64_t exp) {
    JObject& st = objAt(doc, "status");
    int64_t total = intOf(st, "exp") + exp, level = intOf(st, "level", 1);
    // The player level table's top row ends the climb; experience past it counts for nothing.
    int64_t top = 0, topExp = 0;
    topLevel(top, topExp);
    bool rose = false;
    while (level < top && total >= totalExpForLevel(level + 1)) {
        ++level;
        rose = true;
    }
    // At the top the total is cut to that level's sum, so it does not go on growing unseen.
    if (level >= top) total = std::min(total, topExp);
    total = std::min<int64_t>(total, C::COUNT_MAX);
    st["exp"] = num(total);
    st["level"] = num(level);
    // A level rise fills the action points to the limit. The larger value is taken, so a player
    // who already has more than the limit loses nothing.
    if (rose) setAp(doc, std::max(recoveredAp(doc), intOf(st, "action_point_limit")));
}

// Only currencies 1 to 5 and friend points can be a price; another type or id is refused as
// unknown, whatever the player holds. As in spend, nothing changes on a refusal.
bool Game::pay(JObject& doc, const std::string& type, int64_t id, int64_t amount, Answer& err) {
    if (type == "Currency" && id >= 1 && id <= 5) return spend(doc, static_cast<int>(id), amount, err);
    if (type == "Status" && id == C::STATUS_FRIEND_POINT) {
        // A document without this member counts as having the starting amount, the same fallback
        // that the rescue bonus uses.
        int64_t have = intOf(doc, "friend_point", C::START_FRIEND_POINT);
        if (have < amount) {
            err = Answer::error(C::ERR_NOT_ENOUGH_CURRENCY, TXT_NOT_ENOUGH_CURRENCY);
            return false;
        }
        doc["friend_point"] = num(have - amount);
        return true;
    }
    err = Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
    return false;
}

int64_t Game::factoryLevel(const JObject& doc, int64_t factoryId) {
    for (const auto& r : arrOf(doc, "factories"))
        if (getInt(r, "factory_id") == factoryId) return getInt(r, "level", 1);
    return 1;
}

// ---------------------------------------------------------------- answer parts

Json Game::accountPart(const JObject& doc) {
    JObject a;
    a["name"] = Json(strOf(doc, "name"));
    a["last_logined_at"] = num(intOf(doc, "last_logined_at"));
    a["logged_count"] = num(intOf(doc, "logged_count"));
    // The age is null until a birthday has been registered, and it is passed on as null instead of
    // 0.
    auto it = doc.find("age");
    a["age"] = it != doc.end() ? it->second : Json();
    a["invitecode"] = Json(strOf(doc, "invitecode"));
    return Json(a);
}

Json Game::statusPart(const JObject& doc) {
    // Works on a copy, so the friend count is counted afresh for each answer and never stored.
    // Pending requests do not count.
    JObject st = objOf(doc, "status");
    int64_t friends = 0;
    for (const auto& f : objOf(doc, "friends"))
        if (getStr(f.second, "state") == "friend") ++friends;
    st["friend_count"] = num(friends);
    return Json(st);
}

// The leader is stored as the row id of a unit, not as a card id. If no held unit has that id, the
// result is an empty object.
Json Game::leaderPart(const JObject& doc) {
    std::string leader = strOf(objOf(doc, "status"), "playercard_id");
    for (const auto& c : arrOf(doc, "cards"))
        if (getStr(c, "id") == leader) return c;
    return Json(JObject());
}

// Turns the nested lists into flat rows with numbers from 1: the first place of the second party
// becomes deck_no 2, no 1. A free place, stored as an empty text, goes out as null.
Json Game::deckRows(const JObject& doc) {
    JArray rows;
    const JArray& decks = arrOf(doc, "decks");
    for (size_t d = 0; d < decks.size(); ++d) {
        if (!decks[d].is<JArray>()) continue;
        const JArray& slots = decks[d].get<JArray>();
        for (size_t s = 0; s < slots.size(); ++s) {
            JObject row;
            row["deck_no"] = num(static_cast<int64_t>(d + 1));
            row["no"] = num(static_cast<int64_t>(s + 1));
            std::string id = slots[s].is<std::string>() ? slots[s].get<std::string>() : std::string();
            row["playercard_id"] = id.empty() ? Json() : Json(id);
            rows.push_back(Json(row));
        }
    }
    return Json(rows);
}

// Builds only the parts named; "all" stands for all of them, and a name that is not known here is
// ignored. The player's id is always included. It reads the document as it is now, so handlers
// call it after their changes.
JObject Game::playerData(const JObject& doc, const std::vector<std::string>& parts) {
    JObject pd;
    pd["player"] = Json(JObject{{"id", Json(strOf(doc, "id"))}});
    std::set<std::string> want(parts.begin(), parts.end());
    bool all = want.count("all") > 0;
    auto has = [&](const char* k) { return all || want.count(k) > 0; };
    if (has("playeraccount")) pd["playeraccount"] = accountPart(doc);
    if (has("playerstatus")) pd["playerstatus"] = statusPart(doc);
    if (has("playerprofile")) pd["playerprofile"] = Json(JObject{{"profile", Json(strOf(doc, "profile"))}});
    // An amount from an earlier month is shown as 0. The stored value is not reset here, because
    // the document is read-only in this method; monthSpent does that.
    if (has("playerpaymentage_limit"))
        pd["playerpaymentage_limit"] = Json(JObject{
            {"amount", num(intOf(doc, "payment_month") == japanMonth() ? intOf(doc, "payment_amount") : 0)}});
    if (has("playertutorials")) {
        JArray rows;
        for (const auto& t : objOf(doc, "tutorials")) {
            JObject row;
            // std::stoll throws on a text that is no number, so the writers of "tutorials" use
            // plain decimal keys.
            row["tutorial_no"] = num(std::stoll(t.first));
            row["progress"] = t.second;
            rows.push_back(Json(row));
        }
        pd["playertutorials"] = Json(rows);
    }
    if (has("playercard")) pd["playercard"] = leaderPart(doc);
    if (has("playercards")) pd["playercards"] = Json(arrOf(doc, "cards"));
    if (has("playercardcollections")) {
        JArray rows;
        for (const auto& c : arrOf(doc, "collections")) rows.push_back(Json(JObject{{"card_id", c}}));
        pd["playercardcollections"] = Json(rows);
    }
    if (has("playerdecks")) pd["playerdecks"] = deckRows(doc);
    // One stored map holds friends and open requests, keyed by the other player's id. It is split
    // by state here, and asking for either name delivers both lists.
    if (has("friends") || has("friend_confirmations")) {
        JArray friends, confirmations;
        for (const auto& f : objOf(doc, "friends")) {
            JObject row;
            row["id"] = Json(getStr(f.second, "id"));
            row["player_id"] = Json(strOf(doc, "id"));
            row["to_player_id"] = Json(f.first);
            std::string state = getStr(f.second, "state");
            if (state == "friend") {
                friends.push_back(Json(row));
            } else {
                // For entries that are not yet friends the state is sent along, so the client can
                // tell a request it sent from one it received.
                row["request"] = Json(state);
                confirmations.push_back(Json(row));
            }
        }
        pd["friends"] = Json(friends);
        pd["friend_confirmations"] = Json(confirmations);
    }
    if (has("playerrunes")) pd["playerrunes"] = Json(arrOf(doc, "runes"));
    if (has("playerpassiveskills")) pd["playerpassiveskills"] = Json(arrOf(doc, "passiveskills"));
    if (has("playercurrencies")) pd["playercurrencies"] = Json(arrOf(doc, "currencies"));
    if (has("playeritems")) pd["playeritems"] = Json(arrOf(doc, "items"));
    if (has("playercards_playerrunes")) pd["playercards_playerrunes"] = Json(arrOf(doc, "card_runes"));
    if (has("playercards_playerpassiveskills"))
        pd["playercards_playerpassiveskills"] = Json(arrOf(doc, "card_passiveskills"));
    if (has("playerfactory")) pd["playerfactory"] = Json(arrOf(doc, "factories"));
    if (has("playerqueststatuses")) pd["playerqueststatuses"] = Json(arrOf(doc, "queststatuses"));
    return pd;
}

// Loads another player's document once per request and then returns the same copy, so several
// changes to it add up. handle saves these copies after the handler succeeded. It skips the
// requesting player's own id there, so changes to oneself belong in `doc` and not in a copy from
// here.
JObject* Game::otherDoc(int64_t id) {
    auto it = m_others.find(id);
    if (it == m_others.end()) {
        Json d;
        if (!m_store.loadPlayer(id, d)) return nullptr;
        it = m_others.emplace(id, d).first;
    }
    return &it->second.get<JObject>();
}

// An id without a player is skipped. Of the status just the leader, friend count and level go out,
// so other players do not see points or limits.
Json Game::othersData(const std::vector<int64_t>& ids) {
    JArray players, accounts, statuses, cards;
    for (int64_t id : ids) {
        JObject* d = otherDoc(id);
        if (!d) continue;
        players.push_back(Json(JObject{{"id", Json(idText(id))}}));
        JObject a = accountPart(*d).get<JObject>();
        a["player_id"] = Json(idText(id));
        accounts.push_back(Json(a));
        JObject s;
        s["player_id"] = Json(idText(id));
        s["playercard_id"] = Json(strOf(objOf(*d, "status"), "playercard_id"));
        s["friend_count"] = statusPart(*d).get<JObject>()["friend_count"];
        s["level"] = num(intOf(objOf(*d, "status"), "level"));
        statuses.push_back(Json(s));
        Json leader = leaderPart(*d);
        // A player without a leader is missing from this list, so its positions need not match
        // those of the other three.
        if (leader.is<JObject>() && !leader.get<JObject>().empty()) cards.push_back(leader);
    }
    JObject o;
    o["players"] = Json(players);
    o["playeraccounts"] = Json(accounts);
    o["playerstatuses"] = Json(statuses);
    o["playercards"] = Json(cards);
    return Json(o);
}

// ---------------------------------------------------------------- dispatch

void Game::registerHandlers() {
    // The key is method, a space and the path. Registering a key twice replaces the earlier
    // handler, so the groups registered at the end would win over the ones here.
    auto bind = [this](const std::string& key, Handler h) { m_handlers[key] = std::move(h); };
    // Each wrapper passes on just what its method needs. Those that leave the document unnamed do
    // not work on the requester's loaded document.
    bind("GET account/login", [this](JObject& d, const Query& q, const Json&, int64_t) { return login(d, q); });
    bind("PUT stope/update", [this](JObject& d, const Query&, const Json& b, int64_t p) { return stopeUpdate(d, b, p); });
    bind("GET player/profile", [this](JObject&, const Query& q, const Json&, int64_t p) { return profile(q, p, false); });
    bind("GET player/invitecode_profile",
         [this](JObject&, const Query& q, const Json&, int64_t p) { return profile(q, p, true); });
    bind("POST gachashop", [this](JObject& d, const Query&, const Json& b, int64_t) { return lottery(d, b, false); });
    bind("POST tutorial/gacha", [this](JObject& d, const Query&, const Json& b, int64_t) { return lottery(d, b, true); });
    bind("PUT friend/update", [this](JObject& d, const Query&, const Json& b, int64_t p) { return friendUpdate(d, b, p); });
    bind("GET friend", [this](JObject& d, const Query&, const Json&, int64_t) { return friendList(d); });
    bind("GET player/visitedlogs", [this](JObject& d, const Query& q, const Json&, int64_t) { return visitedLogs(d, q); });
    bind("GET present", [this](JObject& d, const Query& q, const Json&, int64_t) { return presentList(d, q); });
    bind("PUT present/update", [this](JObject& d, const Query&, const Json& b, int64_t) { return presentUpdate(d, b); });
    bind("POST rareshop", [this](JObject& d, const Query&, const Json& b, int64_t) { return rareshop(d, b); });
    bind("PUT player/update_profile",
         [this](JObject& d, const Query&, const Json& b, int64_t) { return updateProfile(d, b); });
    bind("PUT player/update_name", [this](JObject& d, const Query&, const Json& b, int64_t) { return updateName(d, b); });
    bind("POST quest/enter", [this](JObject& d, const Query&, const Json& b, int64_t p) { return questEnter(d, b, p); });
    bind("PUT quest/out", [this](JObject& d, const Query&, const Json& b, int64_t p) { return questOut(d, b, p); });
    bind("GET message", [this](JObject& d, const Query& q, const Json&, int64_t) { return messageList(d, q); });
    bind("POST message", [this](JObject& d, const Query&, const Json& b, int64_t p) { return messagePost(d, b, p); });
    bind("PUT tutorial/update", [this](JObject& d, const Query&, const Json& b, int64_t) { return tutorialUpdate(d, b); });
    bind("PUT deck/organize", [this](JObject& d, const Query&, const Json& b, int64_t) { return deckOrganize(d, b); });
    bind("PUT card/update", [this](JObject& d, const Query&, const Json& b, int64_t) { return cardUpdate(d, b); });
    bind("PUT player/thinguse", [this](JObject& d, const Query&, const Json& b, int64_t) { return thingUse(d, b); });
    bind("GET payment", [this](JObject& d, const Query&, const Json&, int64_t) { return paymentLimit(d); });
    bind("POST payment", [this](JObject& d, const Query&, const Json& b, int64_t p) { return payment(d, b, p); });
    bind("PUT player/update_birthday", [this](JObject& d, const Query&, const Json& b, int64_t) { return updateBirthday(d, b); });
    bind("GET quest/cleared_areas.json", [this](JObject& d, const Query& q, const Json&, int64_t) { return clearedQuests(d, q, false); });
    bind("GET raid/info", [this](JObject& d, const Query& q, const Json&, int64_t p) { return raidInfo(d, q, p); });
    bind("GET gamelog", [this](JObject&, const Query&, const Json&, int64_t p) { return gameLog(p); });
    bind("GET raid/raidbosses", [this](JObject& d, const Query&, const Json&, int64_t p) { return raidBosses(d, p); });
    bind("GET quest/cleared_stages.json", [this](JObject& d, const Query& q, const Json&, int64_t) { return clearedQuests(d, q, true); });
    // These groups add further keys to the same map and run under the same transaction rules in
    // handle.
    registerUnitGrowthHandlers();
    registerFriendsHandlers();
    registerBaseHandlers();
    registerTutorialHandlers();
    registerEquipmentHandlers();
}

// The caller supplies a player id it has already authenticated; credentials are not looked at
// here. Unknown endpoints and malformed bodies are turned away before anything is loaded or a
// transaction is opened.
Answer Game::handle(const std::string& method, const std::string& path, const Query& query, const Json& body,
                    int64_t playerId, const std::string& digest) {
    auto it = m_handlers.find(method + " " + path);
    if (it == m_handlers.end()) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST, 404);
    if ((method == "POST" || method == "PUT") && !body.is<JObject>())
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);

    // Copies from an earlier request are dropped, so this one does not work on old data of other
    // players.
    m_others.clear();
    Json docValue;
    if (!m_store.loadPlayer(playerId, docValue)) return Answer::error(C::ERR_LOGIN_REQUIRED, TXT_LOGIN_REQUIRED, 401);
    if (!m_store.begin()) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST, 500);
    // A reference into `docValue`: what the handler changes through it is what savePlayer stores
    // below.
    JObject& doc = docValue.get<JObject>();
    // Requests that charge: the last one of each path is kept with its answer, so the same request
    // delivered twice (a resend of the transport) is answered as the first time and never charged twice.
    const bool repeatable = method == "POST" && (path == "gachashop" || path == "tutorial/gacha" || path == "payment");
    std::string signature;
    if (repeatable && !digest.empty()) {
        // The signature covers the caller's digest and the whole body. A second draw that differs
        // in either is a new request; just the latest one per path is remembered, so an older
        // repeat is not recognised.
        signature = sha256Hex(digest + "\n" + body.serialize());
        const JObject& last = objOf(objOf(doc, "last_requests"), path);
        auto answer = last.find("answer");
        if (strOf(last, "signature") == signature && answer != last.end()) {
            // Nothing has been changed yet, so this simply ends the transaction opened above.
            m_store.rollback();
            return Answer::ok(answer->second);
        }
    }
    Answer a = it->second(doc, query, body, playerId);
    // Empty stacks are removed before the answer is stored, so a repeated request gets exactly the
    // answer that was sent first.
    if (!a.isError()) dropEmptyStacks(doc, a.body);
    if (!a.isError() && !signature.empty())
        objAt(doc, "last_requests")[path] = Json(JObject{{"signature", Json(signature)}, {"answer", a.body}});
    if (a.isError()) {
        // Nothing of a refused request is kept (the id and draw counters included).
        m_store.rollback();
        m_others.clear();
        return a;
    }
    // The player and the others are saved in one transaction. After the first failure the rest is
    // not tried and all of it is rolled back, so a friendship or a message never exists on one
    // side only.
    bool saved = m_store.savePlayer(playerId, docValue);
    for (const auto& o : m_others)
        if (o.first != playerId) saved = saved && m_store.savePlayer(o.first, o.second);
    if (!saved) {
        m_store.rollback();
        m_others.clear();
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST, 500);
    }
    m_store.commit();
    m_others.clear();
    return a;
}

// Item stacks spent down to nothing are no holdings: every endpoint's result leaves them out, in the
// player's document and in the answer it sends.
void Game::dropEmptyStacks(JObject& doc, Json& answer) {
    // remove_if moves the rows to keep to the front in their old order, and erase cuts off the
    // rest.
    auto prune = [](JArray& rows) {
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [](const Json& r) { return r.is<JObject>() && getInt(r, "quantity") <= 0; }),
                   rows.end());
    };
    auto items = doc.find("items");
    if (items != doc.end() && items->second.is<JArray>()) prune(items->second.get<JArray>());
    // Many answers carry no item list, so each level is tested before going deeper, and the answer
    // stays as it is when one is missing.
    if (!answer.is<JObject>()) return;
    auto pd = answer.get<JObject>().find("playerdata");
    if (pd == answer.get<JObject>().end() || !pd->second.is<JObject>()) return;
    auto rows = pd->second.get<JObject>().find("playeritems");
    if (rows != pd->second.get<JObject>().end() && rows->second.is<JArray>()) prune(rows->second.get<JArray>());
}

// ---------------------------------------------------------------- login

Json Game::loginAnswer(JObject& doc, const std::string& load) {
    // Splits the comma-separated list and skips empty parts, so "playercards,,friends" gives two
    // names. Names are not trimmed; one with a space around it matches no part.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= load.size()) {
        size_t comma = load.find(',', start);
        std::string p = load.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!p.empty()) parts.push_back(p);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, parts));
    bool all = std::find(parts.begin(), parts.end(), "all") != parts.end();
    // The public switches go out only with a full load, since partial loads just refresh single
    // parts.
    if (all) {
        JArray switches;
        for (const auto& s : C::publicSwitches()) {
            JObject row;
            row["id"] = Json(std::string(s.id));
            row["publiccategory_id"] = num(s.category);
            row["publictype"] = Json(std::string(s.type));
            row["ios"] = Json(std::string());
            row["android"] = Json(std::string());
            switches.push_back(Json(row));
        }
        answer["publicswitches"] = Json(switches);
    }
    return Json(answer);
}

// The login cards of the master database on the player's login day `day`:
// the beginner card for its first days only, the everyday and premium cards
// round and round. Each card's prize of its day goes to the present box.
JArray Game::loginCardPrizes(JObject& doc, int64_t day) {
    JArray rows;
    // The inner query finds each card's last day, which sets its length. The sort puts type 3
    // first, then type 1, then the rest, and both the presents and the rows follow that order.
    auto cards = masterRows(
        "SELECT p.id, p.loginbonus_type, (SELECT max(t.day) FROM login_prize_things t WHERE t.login_prize_id = p.id)"
        " FROM login_prizes p WHERE p.loginbonus_type IN (1, 2, 3)"
        " ORDER BY CASE p.loginbonus_type WHEN 3 THEN 0 WHEN 1 THEN 1 ELSE 2 END, p.id",
        {});
    for (const auto& card : cards) {
        // A card without prize rows has no last day; NULL arrives as an empty text and the card is
        // skipped.
        if (card.size() < 3 || card[2].empty()) continue;
        int64_t id = toInt(card[0]), type = toInt(card[1]), last = toInt(card[2]);
        if (last <= 0) continue;
        // A type 3 card ends after its last day, while the others start over.
        if (type == 3 && day > last) continue;
        // Days count from 1, so 1 is taken off before the remainder and added back after it. With
        // 7 days, login day 7 stays 7, day 8 becomes 1 and day 14 becomes 7; a plain remainder
        // would give day 0.
        int64_t cardDay = type == 3 ? day : (day - 1) % last + 1;
        auto things = masterRows("SELECT thing_type, thing_id, quantity FROM login_prize_things"
                                 " WHERE login_prize_id = ?1 AND day = ?2 ORDER BY id",
                                 {num(id), num(cardDay)});
        for (const auto& t : things)
            if (t.size() >= 3) addPresent(doc, t[0], toInt(t[1]), toInt(t[2]), C::loginBonusSummary());
        // The row is reported even if the card has no prize for this day, so the client can still
        // show the position.
        rows.push_back(Json(JObject{{"login_prize_id", num(id)}, {"day", num(cardDay)}}));
    }
    return rows;
}

// Only a load of "all", which is also the default, counts as a login. Partial loads come through
// here as well and must not raise counters or hand out prizes.
Answer Game::login(JObject& doc, const Query& q) {
    auto it = q.find("load");
    std::string load = it == q.end() ? "all" : it->second;
    bool full = load == "all";
    JObject logindata;
    if (full) {
        int64_t t = now();
        doc["last_logined_at"] = num(t);
        doc["logged_count"] = num(intOf(doc, "logged_count") + 1);
        // The Japanese calendar day decides, not 24 hours, so logins just before and just after
        // midnight count as two days. "login_days" counts days with a login; a missed day neither
        // adds to it nor resets it.
        if (japanDay(t) != intOf(doc, "last_login_day")) {
            int64_t day = intOf(doc, "login_days") + 1;
            doc["login_days"] = num(day);
            doc["last_login_day"] = num(japanDay(t));
            JArray rows = loginCardPrizes(doc, day);
            if (rows.empty()) {
                // A master database without login cards: one prize a day from the built-in list.
                const auto& prizes = C::loginPrizes();
                // The same wrap as for the cards, but counted from 0 because it is an index: with
                // 7 prizes, day 8 takes index 0 again.
                const auto& prize = prizes[static_cast<size_t>((day - 1) % static_cast<int64_t>(prizes.size()))];
                addPresent(doc, "Currency", prize.gold.id, prize.gold.quantity, C::loginBonusSummary());
                rows.push_back(Json(JObject{{"login_prize_id", num(prize.id)}, {"day", num(day)}}));
            }
            logindata["loginprize"] = Json(rows);
        }
        // Helpers collect this bonus while they are away. It is reported once and then emptied,
        // and since the points were credited at the time of the help, nothing is granted here.
        JObject& bonus = objAt(doc, "rescue_bonus");
        if (!bonus.empty()) {
            JObject b;
            b["sender_playeracount_name"] = Json(strOf(bonus, "name"));
            b["quantities"] = Json(JObject{{"friend", num(intOf(bonus, "friend"))}, {"other", num(intOf(bonus, "other"))}});
            logindata["questrescuebonus"] = Json(b);
            bonus.clear();
        }
    }
    // Built after the changes above, so the answer already shows the new counters and presents.
    Json answer = loginAnswer(doc, load);
    if (full) answer.get<JObject>()["logindata"] = Json(logindata);
    return Answer::ok(answer);
}

// ---------------------------------------------------------------- power core

Answer Game::stopeUpdate(JObject& doc, const Json& body, int64_t pid) {
    // Handles the player's own core and visits to others in one method; the id in the body decides
    // which. Times are kept per owner in the requester's document, so visits to different players
    // do not block each other.
    std::string ownerText;
    int64_t owner = 0;
    // The id may come as a text, so after idMember it still has to prove to be a number.
    if (!idMember(member(body, "player_id"), ownerText) || !readIntLoose(Json(ownerText), owner))
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    if (owner != pid && !otherDoc(owner)) return Answer::error(C::ERR_PLAYER_NOT_FOUND, TXT_PLAYER_NOT_FOUND);
    JObject& stope = objAt(doc, "stope");
    int64_t t = now();
    int64_t last = intOf(stope, idText(owner), 0);
    // The own core charges over three hours after each collection, one level an hour (0 to 3), and gives
    // its level's share of the full yield (the energy cube only when full); another player's core once a
    // (Japan) day.
    int64_t level = C::STOPE_LEVELS;
    // Only whole steps count, up to the maximum. A core that was never collected has no time
    // stored and keeps the full level set above.
    if (owner == pid && last > 0) level = std::min<int64_t>(C::STOPE_LEVELS, std::max<int64_t>(0, t - last) / C::STOPE_LEVEL_SECONDS);
    if (last > 0 && (owner == pid ? level == 0 : japanDay(t) == japanDay(last)))
        return Answer::error(C::ERR_STOPE_COOLDOWN, "オルビコアはしばらく活性化できません");
    // The time is set to now, not to the end of the last full step: collecting after two and a
    // half steps pays for two, and the half is gone.
    stope[idText(owner)] = num(t);
    JObject balance;
    Answer err;
    if (owner == pid) {
        // Multiplying before dividing keeps the integer result exact: 100 gold at level 2 of 3
        // gives 200 / 3 = 66, whereas 2 / 3 first would give 0. The result is not tested, so a
        // full purse does not stop the other yields.
        grant(doc, "Currency", C::CURRENCY_GOLD,
              C::stopeGold(static_cast<int>(factoryLevel(doc, 1))) * level / C::STOPE_LEVELS, balance, err);
        grant(doc, "Currency", C::CURRENCY_MATERIAL, C::STOPE_MATERIAL * level / C::STOPE_LEVELS, balance, err);
        // Unlike the currencies, the cube is required: if it cannot be added, the whole collection
        // is refused, and the time stored above is discarded with it.
        if (level == C::STOPE_LEVELS && !grant(doc, "Item", C::ITEM_ENERGY_CUBE, 1, balance, err)) return err;
    } else {
        grant(doc, "Currency", C::CURRENCY_GOLD, C::STOPE_VISIT_GOLD, balance, err);
        JObject* o = otherDoc(owner);
        JObject visit;
        // The visit is stored with the owner, where visitedLogs reads it; "to_player_id" holds the
        // visitor.
        visit["id"] = Json(newRowId());
        visit["player_id"] = Json(idText(owner));
        visit["to_player_id"] = Json(idText(pid));
        visit["created_at"] = num(t);
        arrAt(*o, "visits").push_back(Json(visit));
        addFriendGauge(*o, C::FRIEND_GAUGE_VISIT_POINTS);
    }
    // Makes sure the balance has an "Item" member even when no item was given.
    objAt(balance, "Item");
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playercurrencies", "playeritems"}));
    answer["balance"] = Json(balance);
    return Answer::ok(Json(answer));
}

// ---------------------------------------------------------------- profiles

Answer Game::profile(const Query& q, int64_t pid, bool byInvite) {
    // Three ways to name the target: an invite code, a player id, or none. A target of 0 stands
    // for nobody, and each kind of failure ends in the same answer below.
    int64_t target = pid;
    if (byInvite) {
        auto it = q.find("invitecode");
        target = it == q.end() || it->second.empty() ? 0 : m_store.findPlayerByInvite(it->second);
    } else if (q.count("player_id")) {
        int64_t id = 0;
        target = readIntLoose(Json(q.at("player_id")), id) ? id : 0;
    } else {
        // No one named: the server picks a player to visit (one who is not a friend yet when it can).
        Json me;
        // The handler's document is not passed to this method, so the player's own is read again
        // from the store.
        target = m_store.loadPlayer(pid, me) && me.is<JObject>() ? pickVisitTarget(me.get<JObject>(), pid) : 0;
    }
    JObject* d = target ? otherDoc(target) : nullptr;
    if (!d) return Answer::error(C::ERR_PLAYER_NOT_FOUND, "フレンドが見つかりませんでした。");
    // Here the parts are the top level of the answer and not wrapped in "playerdata" as in most
    // other handlers.
    JObject answer =
        playerData(*d, {"playeraccount", "playerstatus", "playerprofile", "playercard", "playerfactory"});
    return Answer::ok(Json(answer));
}

// ---------------------------------------------------------------- lottery

Answer Game::lottery(JObject& doc, const Json& body, bool tutorial) {
    // Both kinds of draw first fill `drawn` with card ids and then share the code that turns these
    // into units. The normal draw pays before it rolls; if a later step fails, handle takes back
    // the payment and the counters together.
    std::vector<int64_t> drawn;
    if (tutorial) {
        // The tutorial's draw is made once per account. Asked again (its answer was lost on the way),
        // it is answered with its first result; an account past the draw's steps gets none.
        auto it = doc.find("tutorial_gacha_done");
        if (it != doc.end() && it->second.is<bool>() && it->second.get<bool>()) {
            auto first = doc.find("tutorial_gacha_answer");
            if (first != doc.end() && first->second.is<JObject>()) return Answer::ok(first->second);
            return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
        }
        // The stored tutorial step is a second guard, for accounts that went past the draw without
        // making it.
        if (tutorialStep(doc) > C::TUTORIAL_STEP_DRAW_LAST) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
        const auto& pool = C::tutorialLotteryCards();
        drawn.push_back(pool[roll(Stream::Lottery) % pool.size()]);
        doc["tutorial_gacha_done"] = Json(true);
    } else {
        const Json& g = member(body, "gacha");
        int64_t id = 0, quantity = 0;
        // The upper bound is a coarse check on the body. Which quantities are really for sale is
        // decided by the price options further down.
        if (!looseMember(g, "id", id) || !looseMember(g, "quantity", quantity) || quantity < 1 || quantity > 11)
            return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
        const C::Lottery* lot = nullptr;
        for (const auto& l : C::lotteries())
            if (l.id == id) lot = &l;
        // The pool, its weights and the price come from the master database when it has the lottery:
        // a lottery must be open now (Japan time) and the quantity must be one of its price options.
        auto open = masterRows("SELECT ?2 BETWEEN coalesce(started_at, ?2) AND coalesce(ended_at, ?2) FROM gachas"
                               " WHERE id = ?1", {num(id), Json(japanTimeText(now()))});
        // No row means that the master data does not know the lottery, and the catalog may still
        // supply it. A missing start or end is replaced by the current time in the query, so that
        // side of the window is open.
        if (!open.empty() && open[0][0] != "1") return Answer::error(C::ERR_UNKNOWN_THING, TXT_LOTTERY_CLOSED);
        struct Entry { int64_t card; int64_t weight; };
        std::vector<Entry> pool;
        for (const auto& r : masterRows("SELECT thing_id, gachararity_id FROM gachas_things WHERE gacha_id = ?1"
                                        " AND thing_type = 'Card' ORDER BY id", {num(id)}))
            pool.push_back(Entry{toInt(r[0]), C::lotteryWeight(static_cast<int>(toInt(r[1])))});
        // Catalog cards all weigh 1, so each is equally likely.
        if (pool.empty() && lot)
            for (int card : lot->cards) pool.push_back(Entry{card, 1});
        if (pool.empty()) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
        std::string costType;
        // A cost of -1 means that no price was found. It cannot be 0, because a free draw is
        // allowed.
        int64_t costId = 0, cost = -1;
        auto options = masterRows("SELECT thing_type, thing_id, cost, quantity FROM gachacosts WHERE gacha_id = ?1"
                                  " ORDER BY id", {num(id)});
        // The first option with this quantity wins. If the lottery has options but none fits, the
        // draw is refused and the catalog price is not used.
        for (const auto& o : options)
            if (toInt(o[3]) == quantity && cost < 0) {
                costType = o[0];
                costId = toInt(o[1]);
                cost = toInt(o[2]);
            }
        if (options.empty() && lot) {
            costType = lot->costType;
            costId = lot->costId;
            cost = static_cast<int64_t>(lot->costPerDraw) * quantity;
        }
        if (cost < 0) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
        Answer err;
        if (!pay(doc, costType, costId, cost, err)) return err;
        int64_t total = 0;
        // A negative weight counts as 0 here and in the draw below; the two must agree, or a draw
        // could end without a card.
        for (const auto& e : pool) total += std::max<int64_t>(e.weight, 0);
        for (int64_t k = 0; k < quantity; ++k) {
            if (total <= 0) {
                // When all weights are 0, each card gets the same chance, which also avoids a
                // remainder by 0.
                drawn.push_back(pool[roll(Stream::Lottery) % pool.size()].card);
                continue;
            }
            // `r` is a point on a line made of the weights laid end to end. With weights 70, 25
            // and 5 and r = 80, the first card leaves 10 and the second leaves -15, so the second
            // is drawn. Since r is below the total, one card always takes it below 0.
            int64_t r = static_cast<int64_t>(roll(Stream::Lottery) % static_cast<uint64_t>(total));
            for (const auto& e : pool) {
                r -= std::max<int64_t>(e.weight, 0);
                if (r < 0) {
                    drawn.push_back(e.card);
                    break;
                }
            }
        }
    }
    JObject balance;
    JObject& cardBalance = objAt(balance, "Card");
    // Cards are handed out one after another, so if a new card comes up twice in the same draw,
    // the first makes the unit and the second raises its rank.
    for (int64_t card : drawn) {
        // A card already held raises the rank of the held unit; a new card, or one whose units are all at
        // their rarity's rank limit, becomes a new unit.
        if (JObject* held = unitToRankUp(doc, card)) {
            (*held)["vigility_count"] = num(intOf(*held, "vigility_count") + 1);
        } else {
            // This grant gets a throwaway balance, because the count below is made for new units
            // and rank rises alike; using the real one would count new units twice.
            JObject ignored;
            Answer err;
            if (!grant(doc, "Card", card, 1, ignored, err)) return err;
        }
        Json& b = cardBalance[idText(card)];
        b = num((b.is<double>() ? static_cast<int64_t>(b.get<double>()) : 0) + 1);
    }
    JObject answer;
    answer["playerdata"] =
        Json(playerData(doc, {"playercards", "playercurrencies", "playercardcollections", "playerstatus"}));
    answer["balance"] = Json(balance);
    // Kept so that a repeated tutorial request gets this same result; the copy is saved together
    // with the drawn card.
    if (tutorial) doc["tutorial_gacha_answer"] = Json(answer);
    return Answer::ok(Json(answer));
}

// Looks up the limit through the card's rarity. If the card or its limit is missing, the catalog's
// maximum holds; a negative limit counts as 0, which allows no rank rise.
int64_t Game::rankLimit(int64_t cardId) {
    auto rows = masterRows("SELECT r.vigility_limit FROM cards c JOIN cardrarities r ON r.id = c.cardrarity_id"
                           " WHERE c.id = ?1",
                           {num(cardId)});
    if (rows.empty() || rows[0].empty() || rows[0][0].empty()) return C::VIGILITY_MAX;
    return std::max<int64_t>(0, toInt(rows[0][0]));
}

JObject* Game::unitToRankUp(JObject& doc, int64_t cardId) {
    // The last held unit of the card in id order whose rank is below its rarity's limit.
    const int64_t limit = rankLimit(cardId);
    JObject* held = nullptr;
    int64_t heldId = -1;
    for (auto& c : arrAt(doc, "cards")) {
        JObject& row = rowObj(c);
        // Row ids are texts, and as texts "10" would come before "9", so they are compared as
        // numbers. A row without a readable id gets 0 and can still be chosen.
        int64_t id = toInt(strOf(row, "id"));
        if (intOf(row, "card_id") == cardId && intOf(row, "vigility_count") < limit && id > heldId) {
            held = &row;
            heldId = id;
        }
    }
    // Null when no unit of the card is held or all are at the limit. The pointer refers into the
    // cards list, so it must be used before a card is added.
    return held;
}

int64_t Game::tutorialStep(const JObject& doc) { return intOf(objOf(doc, "tutorials"), "1"); }

// ---------------------------------------------------------------- friends

Answer Game::friendUpdate(JObject& doc, const Json& body, int64_t pid) {
    // Friendship is stored on both sides under the other's id. An open request reads "send" with
    // the sender and "receive" with the other, and "friend" on both once accepted. Entries are
    // handled in order, and an error in a later one refuses the earlier ones too, since handle
    // then saves nothing.
    const Json& list = member(body, "friends");
    if (!list.is<JArray>() || list.get<JArray>().empty()) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    for (const auto& entry : list.get<JArray>()) {
        std::string otherText;
        int64_t other = 0;
        std::string request = getStr(entry, "request");
        if (!idMember(member(entry, "player_id"), otherText) || !readIntLoose(Json(otherText), other) ||
            other == pid || (request != "ok" && request != "cancel"))
            return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
        JObject* o = otherDoc(other);
        if (!o) return Answer::error(C::ERR_PLAYER_NOT_FOUND, TXT_PLAYER_NOT_FOUND);
        // The first map belongs to the requester, the second to the loaded copy of the other
        // player; each change below has to be made in both.
        JObject& mine = objAt(doc, "friends");
        JObject& theirs = objAt(*o, "friends");
        std::string key = idText(other), me = idText(pid);
        // count is asked first because [] would create an empty entry for a player who has no
        // relation yet.
        std::string state = mine.count(key) ? getStr(mine[key], "state") : std::string();
        // Cancelling covers taking back a request, refusing one and ending a friendship. If there
        // is nothing between the two, it passes without an error.
        if (request == "cancel") {
            mine.erase(key);
            theirs.erase(me);
            continue;
        }
        if (state == "friend") return Answer::error(C::ERR_ALREADY_FRIEND, "すでに友達になっています");
        if (state == "send") return Answer::error(C::ERR_WAITING_APPROVAL, "承認待ちのプレイヤーです");
        auto friendCount = [](const JObject& fs) {
            int64_t n = 0;
            for (const auto& f : fs)
                if (getStr(f.second, "state") == "friend") ++n;
            return n;
        };
        // An "ok" from the player who received the request accepts it. Friends are counted on both
        // sides, because either list may have filled up since the request was sent.
        if (state == "receive") {
            if (friendCount(mine) >= intOf(objOf(doc, "status"), "friend_count_limit", C::FRIEND_LIMIT) ||
                friendCount(theirs) >= intOf(objOf(*o, "status"), "friend_count_limit", C::FRIEND_LIMIT))
                return Answer::error(C::ERR_FRIEND_LIMIT, "フレンド数が上限に達しています");
            // The friendship keeps the row id of the request, the same on both sides.
            std::string rowId = getStr(mine[key], "id");
            mine[key] = Json(JObject{{"id", Json(rowId)}, {"state", Json("friend")}});
            theirs[me] = Json(JObject{{"id", Json(rowId)}, {"state", Json("friend")}});
        } else {
            std::string rowId = newRowId();
            // The local server's fixture players accept a request at once, as long as both have room.
            bool accepted = isFixturePlayer(*o) &&
                            friendCount(mine) < intOf(objOf(doc, "status"), "friend_count_limit", C::FRIEND_LIMIT) &&
                            friendCount(theirs) < intOf(objOf(*o, "status"), "friend_count_limit", C::FRIEND_LIMIT);
            mine[key] = Json(JObject{{"id", Json(rowId)}, {"state", Json(accepted ? "friend" : "send")}});
            theirs[me] = Json(JObject{{"id", Json(rowId)}, {"state", Json(accepted ? "friend" : "receive")}});
        }
    }
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"friends", "playerstatus"}));
    return Answer::ok(Json(answer));
}

Answer Game::friendList(JObject& doc) {
    // The ids include open requests, not just friends, so the client can show who is asking.
    std::vector<int64_t> ids;
    for (const auto& f : objOf(doc, "friends")) {
        int64_t id = 0;
        if (readIntLoose(Json(f.first), id)) ids.push_back(id);
    }
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"friends"}));
    answer["othersdata"] = othersData(ids);
    return Answer::ok(Json(answer));
}

static void paging(const Query& q, int64_t defaultPage, int64_t defaultPer, int64_t firstPage, size_t& from,
                   size_t& count) {
    // Turns page and size into an offset and a count. Sizes below 1 become the default and those
    // above 200 become 200; a page before the first becomes the first. `firstPage` says whether
    // the caller counts pages from 0 or from 1.
    int64_t page = defaultPage, per = defaultPer;
    if (q.count("page")) readIntLoose(Json(q.at("page")), page);
    if (q.count("per")) readIntLoose(Json(q.at("per")), per);
    if (per < 1) per = defaultPer;
    if (per > 200) per = 200;
    if (page < firstPage) page = firstPage;
    // Far past any list, and small enough that the offset cannot overflow.
    constexpr int64_t kLastPage = 1000000000;
    if (page - firstPage > kLastPage) page = firstPage + kLastPage;
    // With pages from 1, page 3 of 20 starts at (3 - 1) * 20 = 40; with pages from 0, page 2 of
    // 100 starts at 200.
    from = static_cast<size_t>((page - firstPage) * per);
    count = static_cast<size_t>(per);
}

// One page of a list read newest first, and the distinct player ids of its
// entries' `idKey` member in page order (for "othersdata").
static JArray newestFirstPage(const JArray& all, size_t from, size_t count, const char* idKey,
                              std::vector<int64_t>& ids) {
    JArray page;
    // New entries are appended, so the list is read from its end. Of five entries, a page of two
    // starting at 0 takes indexes 4 and 3. A start past the end gives an empty page.
    for (size_t k = from; k < all.size() && page.size() < count; ++k) {
        const Json& entry = all[all.size() - 1 - k];
        page.push_back(entry);
        int64_t id = 0;
        if (readIntLoose(member(entry, idKey), id) && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    return page;
}

Answer Game::visitedLogs(JObject& doc, const Query& q) {
    size_t from = 0, count = 0;
    paging(q, 1, 20, 1, from, count);
    std::vector<int64_t> ids;
    // "to_player_id" names the visitor in these entries, so those are the players sent in
    // "othersdata".
    JArray page = newestFirstPage(arrOf(doc, "visits"), from, count, "to_player_id", ids);
    JObject pd = playerData(doc, {});
    pd["othervisitedlogs"] = Json(page);
    JObject answer;
    answer["playerdata"] = Json(pd);
    answer["othersdata"] = othersData(ids);
    return Answer::ok(Json(answer));
}

// ---------------------------------------------------------------- presents

Answer Game::presentList(JObject& doc, const Query& q) {
    // Unlike visits and messages, presents are listed oldest first. "total" counts the whole box,
    // so the client can work out the number of pages.
    size_t from = 0, count = 0;
    paging(q, 1, 50, 1, from, count);
    const JArray& presents = arrOf(doc, "presents");
    JArray page;
    for (size_t k = from; k < presents.size() && page.size() < count; ++k) page.push_back(presents[k]);
    JObject data;
    data["playerpresents"] = Json(page);
    data["total"] = num(static_cast<int64_t>(presents.size()));
    JObject answer;
    answer["data"] = Json(data);
    return Answer::ok(Json(answer));
}

Answer Game::presentUpdate(JObject& doc, const Json& body) {
    const Json& ids = member(body, "playerpresent_ids");
    if (!ids.is<JArray>()) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    // A set, so an id sent twice takes its present once. Entries that are no valid id are skipped,
    // not refused.
    std::set<std::string> wanted;
    for (const auto& v : ids.get<JArray>()) {
        std::string id;
        if (idMember(v, id)) wanted.insert(id);
    }
    JArray& presents = arrAt(doc, "presents");
    JObject balance;
    JArray kept;
    int received = 0;
    // grant changes other members of the document but not "presents", so the loop can go on over
    // the list meanwhile.
    for (auto& p : presents) {
        if (!wanted.count(getStr(p, "id"))) {
            kept.push_back(p);
            continue;
        }
        Answer err;
        // One present that does not fit refuses the whole request, including those already granted
        // in this loop, and the box stays as it was.
        if (!grant(doc, getStr(p, "thing_type"), getInt(p, "thing_id"), getInt(p, "quantity"), balance, err))
            return err;
        ++received;
    }
    // Ids that match nothing are ignored as long as at least one present was taken.
    if (received == 0) return Answer::error(C::ERR_NO_PRESENT, "プレゼントがありません");
    doc["presents"] = Json(kept);
    JObject answer;
    answer["playerdata"] = Json(playerData(
        doc, {"playeraccount", "playerstatus", "playercurrencies", "playeritems", "playercards", "playerrunes",
              "playerpassiveskills", "playercardcollections"}));
    answer["balance"] = Json(balance);
    return Answer::ok(Json(answer));
}

// ---------------------------------------------------------------- exchange and facilities

Answer Game::rareshop(JObject& doc, const Json& body) {
    // Finds the article, takes the price for the whole count, then hands out each of its things.
    // The price is taken first; a refusal in the later steps is undone by handle.
    const Json& r = member(body, "rare");
    int64_t id = 0, quantity = 0;
    if (!looseMember(r, "id", id) || !looseMember(r, "quantity", quantity) || quantity < 1 || quantity > 99)
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    // Articles of the master database, else of the catalog; prices are in medals.
    struct Thing { std::string type; int64_t id, quantity; };
    // -1 marks an article that was not found; a price of 0 is allowed.
    int64_t price = -1;
    std::vector<Thing> things;
    // Articles of shop 2 are sold for the Zelt coin, the others for medals.
    int currencyType = C::CURRENCY_MEDAL;
    auto rows = masterRows("SELECT price, rareshop_id, ?2 BETWEEN coalesce(started_at, ?2) AND coalesce(ended_at, ?2)"
                           " FROM rareshoparticles WHERE id = ?1",
                           {num(id), Json(japanTimeText(now()))});
    // Once the master data knows the article, the catalog is not asked, so a closed window cannot
    // be got round through an entry with the same id there.
    if (!rows.empty()) {
        // Articles are sold only inside their sale window (Japan time).
        if (rows[0].size() < 3 || rows[0][2] != "1") return Answer::error(C::ERR_UNKNOWN_THING, TXT_ARTICLE_CLOSED);
        price = toInt(rows[0][0]);
        if (toInt(rows[0][1]) == 2) currencyType = C::CURRENCY_COIN;
        for (const auto& row : masterRows("SELECT thing_type, thing_id, quantity FROM rareshoparticlethings"
                                          " WHERE rareshoparticle_id = ?1 ORDER BY id", {num(id)}))
            things.push_back(Thing{row[0], toInt(row[1]), toInt(row[2])});
    } else {
        for (const auto& a : C::articles())
            if (a.id == id) {
                price = a.price;
                things.push_back(Thing{a.thingType, a.thingId, a.quantity});
            }
    }
    // An article without things is refused as well, before any payment.
    if (price < 0 || things.empty()) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
    // The medal screens send the quantity of the thing their row shows (one row per thing of an
    // article): that is one article. The shop menu (shop 2) sends a count of articles.
    if (currencyType == C::CURRENCY_MEDAL)
        for (const auto& t : things)
            if (quantity == t.quantity) {
                // If the article's thing is 10 of an item and the request says 10, that is one
                // article. Without this step the player would pay ten prices and get 100.
                quantity = 1;
                break;
            }
    Answer err;
    if (!spend(doc, currencyType, price * quantity, err)) return err;
    JObject balance;
    for (const auto& t : things) {
        if (t.type != "Card") {
            if (!grant(doc, t.type, t.id, t.quantity * quantity, balance, err)) return err;
            continue;
        }
        // A unit already held is ranked up (within its rarity's limit) instead of copied; one held at the
        // limit cannot be exchanged.
        bool heldBefore = false;
        // Looked up once, before the loop, because the first new unit changes the answer for those
        // after it.
        for (const auto& c : arrOf(doc, "cards"))
            if (getInt(c, "card_id") == t.id) heldBefore = true;
        // Two of a card that is not held give one new unit and then one rank rise on it.
        for (int64_t k = 0; k < t.quantity * quantity; ++k) {
            if (!heldBefore) {
                if (!grant(doc, "Card", t.id, 1, balance, err)) return err;
                heldBefore = true;
                continue;
            }
            // At the limit null comes back and the exchange is refused. A further copy is not
            // made, unlike in the lottery, which then adds a new unit.
            JObject* unit = unitToRankUp(doc, t.id);
            if (!unit) return Answer::error(C::ERR_LIMIT_REACHED, TXT_RANK_LIMIT);
            (*unit)["vigility_count"] = num(intOf(*unit, "vigility_count") + 1);
            Json& b = objAt(balance, "Card")[idText(t.id)];
            b = num((b.is<double>() ? static_cast<int64_t>(b.get<double>()) : 0) + 1);
        }
    }
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playerstatus", "playercurrencies", "playeritems", "playercards",
                                                 "playercardcollections", "playerrunes", "playerpassiveskills"}));
    answer["balance"] = Json(balance);
    return Answer::ok(Json(answer));
}

// ---------------------------------------------------------------- profile texts

Answer Game::updateProfile(JObject& doc, const Json& body) {
    // An empty profile is accepted, which clears the text. The length is taken from utf8Length and
    // not from the byte count, as one Japanese character takes three bytes.
    if (!hasString(body, "profile")) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    std::string text = getStr(body, "profile");
    int len = utf8Length(text);
    if (len < 0 || len > C::PROFILE_MAX_CHARS) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    doc["profile"] = Json(text);
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playerprofile"}));
    return Answer::ok(Json(answer));
}

Answer Game::updateName(JObject& doc, const Json& body) {
    // Unlike the profile, a name must not be empty. Too long a name has its own error code, so the
    // client can tell the two cases apart.
    if (!hasString(body, "name")) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    std::string name = getStr(body, "name");
    int len = utf8Length(name);
    if (len <= 0 || hasControlChars(name)) return Answer::error(C::ERR_NAME_INVALID, "この名前は使用できません");
    if (len > C::NAME_MAX_CHARS) return Answer::error(C::ERR_NAME_TOO_LONG, "名前が長すぎます");
    doc["name"] = Json(name);
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playeraccount"}));
    return Answer::ok(Json(answer));
}

Answer Game::tutorialUpdate(JObject& doc, const Json& body) {
    int64_t no = 0, progress = 0;
    // The number and progress are bounded, but not compared with the stored progress.
    if (!looseMember(body, "tutorial_no", no) || !looseMember(body, "progress", progress) || no < 1 || no > 100 ||
        progress < 0 || progress > 0x7fffffff)
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    // Overwrites the earlier value, so progress may also go down. The keys stay between "1" and
    // "100", which bounds the size of the map.
    objAt(doc, "tutorials")[idText(no)] = num(progress);
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playertutorials"}));
    return Answer::ok(Json(answer));
}

// ---------------------------------------------------------------- parties and items

Answer Game::deckOrganize(JObject& doc, const Json& body) {
    const Json& decks = member(body, "decks");
    if (!decks.is<JArray>() || decks.get<JArray>().empty()) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    // The ids of the units held, gathered once so that each place can be checked quickly.
    std::set<std::string> owned;
    for (const auto& c : arrOf(doc, "cards")) owned.insert(getStr(c, "id"));
    // Only the parties named in the request are replaced, and their number is fixed by the stored
    // list; a request cannot add one.
    JArray& stored = arrAt(doc, "decks");
    for (const auto& d : decks.get<JArray>()) {
        int64_t no = 0;
        if (!looseMember(d, "deck_no", no) || no < 1 || no > static_cast<int64_t>(stored.size()))
            return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
        const Json& ids = member(d, "playercard_ids");
        if (!ids.is<JObject>()) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
        // The party starts out empty, so a place that is left out of the request becomes free and
        // does not keep its old unit.
        JArray slots(C::DECK_SLOTS, Json(std::string()));
        std::set<std::string> seen;
        for (const auto& kv : ids.get<JObject>()) {
            int64_t s = 0;
            // Places are keys from 1 to DECK_SLOTS, while the list counts from 0, so place 1 goes
            // to index 0.
            if (!readIntLoose(Json(kv.first), s) || s < 1 || s > C::DECK_SLOTS)
                return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
            std::string id;
            // An empty text or null clears the place; otherwise an id is needed, as text or
            // number.
            if (kv.second.is<std::string>()) id = kv.second.get<std::string>();
            else if (!kv.second.is<picojson::null>() && !idMember(kv.second, id))
                return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
            // insert reports false for an id already seen in this party. `seen` is new for each
            // party, so one unit may stand in several parties but only once in each.
            if (!id.empty() && (!owned.count(id) || !seen.insert(id).second))
                return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
            slots[static_cast<size_t>(s - 1)] = Json(id);
        }
        // The first party is the one battles take: it keeps at least one unit.
        if (no == 1 && std::all_of(slots.begin(), slots.end(),
                                [](const Json& v) { return !v.is<std::string>() || v.get<std::string>().empty(); }))
            return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
        // Stored after all checks on this party have passed. An error in a later party still drops
        // this change, because the request is refused as a whole.
        stored[static_cast<size_t>(no - 1)] = Json(slots);
    }
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playerdecks"}));
    return Answer::ok(Json(answer));
}

// Lock and leader of one held unit. The leader place is only ever handed
// over: "leader": 0 for the current leader leaves it the leader.
Answer Game::cardUpdate(JObject& doc, const Json& body) {
    // Both flags are required and must be 0 or 1, so a client that changes one has to send the
    // other's present value too.
    std::string id;
    int64_t lock = 0, leader = 0;
    if (!idMember(member(body, "playercard_id"), id) || !looseMember(body, "lock", lock) ||
        !looseMember(body, "leader", leader) || (lock != 0 && lock != 1) || (leader != 0 && leader != 1))
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    // Stays null when no held unit has the id, so the player cannot make a unit leader that is not
    // his.
    JObject* card = nullptr;
    for (auto& c : arrAt(doc, "cards"))
        if (c.is<JObject>() && getStr(c, "id") == id) card = &c.get<JObject>();
    if (!card) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
    (*card)["lock"] = num(lock);
    if (leader == 1) objAt(doc, "status")["playercard_id"] = Json(id);
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playercards", "playerstatus", "playercard"}));
    return Answer::ok(Json(answer));
}

Answer Game::thingUse(JObject& doc, const Json& body) {
    // One endpoint serves three uses. A single currency entry with usetype 0 continues a battle,
    // other currency lists go to apRecovery, and an item list reports items used in battle.
    const Json& coins = member(member(body, "things"), "Currency");
    if (coins.is<JArray>() && coins.get<JArray>().size() == 1 && getInt(coins.get<JArray>()[0], "usetype", -1) == 0)
        return battleContinue(doc, body);
    if (coins.is<JArray>()) return apRecovery(doc, body);
    const Json& items = member(member(body, "things"), "Item");
    if (!items.is<JArray>()) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    // Battle items are reported by the battle of the quest under way: the energy cube and the tornado,
    // each fired at most once in one battle.
    auto active = doc.find("active_quest");
    if (active == doc.end() || !active->second.is<JObject>())
        return Answer::error(C::ERR_QUEST_NOT_OPEN, TXT_QUEST_NOT_OPEN);
    JArray& held = arrAt(doc, "items");
    // Uses are counted on a copy and written back after all entries passed. The count lives with
    // the active quest, so it starts at none with each new entry.
    JObject used = objOf(active->second.get<JObject>(), "items_used");
    for (const auto& e : items.get<JArray>()) {
        std::string id;
        int64_t quantity = 0;
        if (!idMember(member(e, "id"), id) || !looseMember(e, "quantity", quantity) || quantity < 1)
            return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
        bool found = false;
        for (auto& r : held) {
            JObject& row = rowObj(r);
            // The client names the stack by its row id and not by the item's id.
            if (strOf(row, "id") != id) continue;
            int64_t item = intOf(row, "item_id");
            if (item != C::ITEM_ENERGY_CUBE && item != C::ITEM_TORNADO)
                return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
            // Earlier reports of the same battle and earlier entries of this request count
            // together, so splitting the uses over several requests does not get past the limit.
            int64_t total = intOf(used, idText(item)) + quantity;
            if (intOf(row, "quantity") < quantity || total > C::BATTLE_ITEM_USES)
                return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
            used[idText(item)] = num(total);
            // A stack may go down to 0 here; handle removes it afterwards from the document and
            // the answer.
            row["quantity"] = num(intOf(row, "quantity") - quantity);
            found = true;
        }
        if (!found) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
    }
    objAt(doc, "active_quest")["items_used"] = Json(used);
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playeritems"}));
    return Answer::ok(Json(answer));
}

// ---------------------------------------------------------------- quests


Answer Game::questEnter(JObject& doc, const Json& body, int64_t pid) {
    // The quest is checked against the master data and the player's progress before anything is
    // charged. The entry is then stored as "active_quest", which is what questOut later compares
    // the result with.
    QuestKey k;
    if (!k.read(body)) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    // Only quests of the master data, open now, and story quests one after the other.
    QuestFacts quest;
    if (!QuestRules::read(masterQuery(), k, quest) || !QuestRules::openAt(masterQuery(), k, now()))
        return Answer::error(C::ERR_QUEST_NOT_OPEN, TXT_QUEST_NOT_OPEN);
    if (k.questcategory == 1) {
        // This is the highest level cleared in the category. Without a row it is 0, which opens
        // level 1 only; after clearing level 4, levels 1 to 5 are open.
        int64_t reached = 0;
        for (const auto& s : arrOf(doc, "queststatuses"))
            if (getInt(s, "questcategory_id") == 1 && getStr(s, "category_type") == k.type &&
                getInt(s, "category_id") == k.category)
                reached = getInt(s, "quest_level");
        if (k.level > reached + 1) return Answer::error(C::ERR_QUEST_NOT_OPEN, TXT_QUEST_NOT_OPEN);
    }
    // A raid battle needs a live boss pass of that event.
    if (k.questcategory == C::RAID_QUEST_CATEGORY &&
        (k.type != "Event" || !hasString(body, "raidbosspass_id") ||
         !holdsRaidPass(doc, getStr(body, "raidbosspass_id"), k.category)))
        return Answer::error(C::ERR_QUEST_NOT_OPEN, TXT_QUEST_NOT_OPEN);
    // The grade changes the cost, and the same amount is stored with the entry, since the
    // experience for winning is based on it.
    int64_t cost = gradeCost(quest.cost, k.grade);
    // The recovered points are used, not the stored ones, or a player would be refused although
    // enough points have come back.
    int64_t ap = recoveredAp(doc);
    if (ap < cost) return Answer::error(C::ERR_NOT_ENOUGH_AP, TXT_NOT_ENOUGH_AP);
    setAp(doc, ap - cost);
    JObject active = k.toJson().get<JObject>();
    if (k.questcategory == C::RAID_QUEST_CATEGORY) active["raidbosspass_id"] = Json(getStr(body, "raidbosspass_id"));
    active["cost"] = num(cost);
    // A new entry replaces one still under way; the action points paid for that one are not given
    // back.
    doc["active_quest"] = Json(active);
    // A new entry: the result of the previous one is no longer asked for.
    doc.erase("last_quest_out");
    JObject& story = objAt(objAt(doc, "queststories"), k.storyKey());
    // Starts are counted per quest key, also for battles that are lost or left. questOut counts
    // the wins in the same object.
    story["started_count"] = num(intOf(story, "started_count") + 1);
    int64_t started = intOf(story, "started_count");

    // Rescue candidates: friends first, then other players in id order.
    ensureRescuers(pid);
    std::vector<int64_t> ids;
    for (const auto& f : objOf(doc, "friends")) {
        int64_t id = 0;
        if (getStr(f.second, "state") == "friend" && readIntLoose(Json(f.first), id)) ids.push_back(id);
    }
    // Friends alone may already be more than the limit; the first in the map's order are kept.
    if (ids.size() > static_cast<size_t>(C::RESCUE_CANDIDATES)) ids.resize(C::RESCUE_CANDIDATES);
    for (int64_t id : m_store.playerIds()) {
        if (ids.size() >= static_cast<size_t>(C::RESCUE_CANDIDATES)) break;
        if (id != pid && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    JObject answer;
    answer["playerdata"] =
        Json(playerData(doc, {"playeraccount", "playerstatus", "playerqueststatuses", "friends"}));
    // The rescuers the battle may call are these candidates: kept with the entry.
    JArray candidates;
    for (int64_t id : ids) candidates.push_back(Json(idText(id)));
    // Set after the entry was stored, so it lands in the same object. questOut accepts only these
    // ids as rescuers.
    objAt(doc, "active_quest")["rescue_candidates"] = Json(candidates);
    answer["othersdata"] = othersData(ids);
    answer["playerqueststory"] = Json(JObject{{"started_count", num(started)}});
    return Answer::ok(Json(answer));
}

Answer Game::questOut(JObject& doc, const Json& body, int64_t pid) {
    // The whole report is checked before anything is granted: the quest, the drops, the rescuers
    // and the raid result. Then come rewards, progress and the helpers' bonus, for a win only, and
    // last the entry is closed and the answer kept for a repeat.
    QuestKey k;
    if (!k.read(body)) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    std::string victory = getStr(body, "victory");
    if (victory != "win" && victory != "lose") return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    auto activeIt = doc.find("active_quest");
    if (activeIt == doc.end() || !activeIt->second.is<JObject>() || !k.same(activeIt->second)) {
        // The result of an entry already taken, reported again (its answer was lost on the way, or a
        // resumed battle reports it once more): answered with the first result, nothing granted twice.
        const JObject& last = objOf(doc, "last_quest_out");
        auto answer = last.find("answer");
        if (answer != last.end() && last.count("quest") && k.same(last.at("quest"))) return Answer::ok(answer->second);
        return Answer::error(C::ERR_QUEST_NOT_OPEN, TXT_QUEST_NOT_OPEN);
    }
    // The cost comes from the stored entry and not from the report, so the experience follows from
    // what was really paid.
    int64_t cost = getInt(activeIt->second, "cost");
    QuestFacts quest;
    if (!QuestRules::read(masterQuery(), k, quest)) return Answer::error(C::ERR_QUEST_NOT_OPEN, TXT_QUEST_NOT_OPEN);

    // The drops the battle reports: each one the quest's drop rows can give at this grade, whole
    // quantities, together no more than one battle can collect. Anything else refuses the report.
    const Json& things = member(body, "things");
    if (!things.is<JObject>()) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    struct Drop { std::string type; int64_t id, quantity; };
    std::vector<Drop> drops;
    for (const auto& kv : things.get<JObject>()) {
        if (!kv.second.is<JArray>()) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
        for (const auto& e : kv.second.get<JArray>()) {
            Drop d{kv.first, 0, 0};
            if (!looseMember(e, "id", d.id) || !looseMember(e, "quantity", d.quantity) || d.quantity < 0)
                return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
            // The same drop may be listed several times, so its entries are added up: with a limit
            // of 3, two entries of 2 make 4 and are refused at the second.
            int64_t total = d.quantity;
            for (const auto& other : drops)
                if (other.type == d.type && other.id == d.id) total += other.quantity;
            // A drop the quest cannot give is expected to have a most of 0, so just an entry with
            // quantity 0 would pass for it.
            if (total > quest.most(d.type, d.id)) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
            drops.push_back(d);
        }
    }
    // Rescuers: only the candidates the entry handed out, each once, no more than a battle can call.
    const Json& rescuers = member(body, "player_ids");
    if (!rescuers.is<JArray>() || rescuers.get<JArray>().size() > static_cast<size_t>(QuestRules::RESCUES_PER_BATTLE))
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    std::vector<int64_t> rescuerIds;
    for (const auto& r : rescuers.get<JArray>()) {
        std::string idt;
        int64_t id = 0;
        if (!idMember(r, idt) || !readIntLoose(Json(idt), id)) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
        // Candidates are stored as texts, so the number is turned back into one for the
        // comparison.
        bool candidate = false;
        for (const auto& c : arrOf(activeIt->second.get<JObject>(), "rescue_candidates"))
            if (c.is<std::string>() && c.get<std::string>() == idText(id)) candidate = true;
        if (!candidate || std::find(rescuerIds.begin(), rescuerIds.end(), id) != rescuerIds.end())
            return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
        rescuerIds.push_back(id);
    }
    // Stays null for quests that are no raids, which is how the answer below decides what to send
    // as "event".
    Json raidEvent;
    if (k.questcategory == C::RAID_QUEST_CATEGORY) {
        Answer err;
        // This comes before the rewards and applies to wins and losses alike; its refusal ends the
        // report.
        if (!raidOutcome(doc, body, doc["active_quest"], victory == "win", QuestRules::mostRaidDamage(quest), raidEvent,
                         err))
            return err;
    }

    JObject& story = objAt(objAt(doc, "queststories"), k.storyKey());
    // Both members start as false and are handed to questRewards after a win, so a lost battle
    // reports false for each.
    JObject rewards{{"queststagethings", Json(false)}, {"questareaachievedthings", Json(false)}};
    if (victory == "win") {
        JObject balance;
        Answer err;
        // Drops go through grant, so a full holding refuses the result. The entry then stays
        // active, because nothing is saved, and the player can make room and report again.
        for (const auto& d : drops)
            if (!grant(doc, d.type, d.id, d.quantity, balance, err)) return err;
        addExp(doc, C::questExp(static_cast<int>(cost), static_cast<int>(k.grade)));
        bool found = false;
        for (auto& s : arrAt(doc, "queststatuses")) {
            JObject& row = rowObj(s);
            if (intOf(row, "questcategory_id") == k.questcategory && strOf(row, "category_type") == k.type &&
                intOf(row, "category_id") == k.category) {
                // The larger level is kept, so replaying an early quest does not lower the
                // progress that questEnter checks.
                row["quest_level"] = num(std::max(intOf(row, "quest_level"), k.level));
                found = true;
            }
        }
        if (!found) {
            JObject row;
            row["questcategory_id"] = num(k.questcategory);
            row["category_type"] = Json(k.type);
            row["category_id"] = num(k.category);
            row["quest_level"] = num(k.level);
            arrAt(doc, "queststatuses").push_back(Json(row));
        }
        story["cleared_count"] = num(intOf(story, "cleared_count") + 1);
        recordGradeClear(doc, k.questcategory, k.type, k.category, k.level, k.grade);
        Answer rewardErr;
        // The count was raised just above, so a value of 1 means that this is the first win of the
        // quest.
        if (!questRewards(doc, k.questcategory, k.type, k.category, k.level, intOf(story, "cleared_count") == 1, rewards,
                          rewardErr))
            return rewardErr;
        // Rescue bonus for the players who helped: friend points and the gold of the rescue rows
        // (row 1 for a friend, row 2 for another player), credited now and reported at their next login.
        std::string myName = strOf(doc, "name");
        for (int64_t id : rescuerIds) {
            JObject* o = otherDoc(id);
            if (!o) continue;
            // The friend list is the one of the player who was helped, and an open request does
            // not count as a friend.
            bool isFriend = getStr(member(Json(objOf(doc, "friends")), idText(id)), "state") == "friend";
            JObject& bonus = objAt(*o, "rescue_bonus");
            bonus["name"] = Json(myName);
            // Friends and others are counted apart, because login reports the two numbers
            // separately.
            bonus[isFriend ? "friend" : "other"] = num(intOf(bonus, isFriend ? "friend" : "other") + 1);
            (*o)["friend_point"] = num(intOf(*o, "friend_point", C::START_FRIEND_POINT) + C::RESCUE_FRIEND_POINT);
            for (const auto& row : masterRows("SELECT thing_type, thing_id, quantity FROM questrescue_things WHERE id = ?1",
                                              {num(isFriend ? 1 : 2)})) {
                // The helper's balance and errors are not reported to anyone here; a gift that no
                // longer fits a helper's purse does not spoil the player's own result.
                JObject ignored;
                Answer rescueErr;
                if (row.size() >= 3 && row[0] == "Currency")
                    grant(*o, row[0], toInt(row[1]), toInt(row[2]), ignored, rescueErr);
            }
        }
    }
    // Closed on a loss as well. From here the same result can be answered only through
    // "last_quest_out".
    doc["active_quest"] = Json();
    JObject answer;
    answer["playerdata"] = Json(playerData(
        doc, {"playeraccount", "playerstatus", "playerqueststatuses", "playercurrencies", "playeritems",
              "playercards", "playerpassiveskills", "playerrunes", "playercardcollections"}));
    answer["rewards"] = Json(rewards);
    answer["playerqueststory"] = Json(JObject{{"cleared_count", num(intOf(story, "cleared_count"))}});
    // An encounter is reported only after a win and only if the body names one above 0; the result
    // of a raid has priority.
    int64_t encounter = 0;
    if (raidEvent.is<JObject>())
        answer["event"] = raidEvent;
    else if (looseMember(body, "encounter", encounter) && encounter > 0 && victory == "win")
        answer["event"] = Json(JObject{{"event_id", num(encounter)}});
    // Kept with its quest, so the repeat check at the top can compare both. The next entry erases
    // it.
    doc["last_quest_out"] = Json(JObject{{"quest", k.toJson()}, {"answer", Json(answer)}});
    return Answer::ok(Json(answer));
}

// ---------------------------------------------------------------- messages

Answer Game::messageList(JObject& doc, const Query& q) {
    size_t from = 0, count = 0;
    // Messages count their pages from 0, unlike visits and presents. With 100 on a page, page 1
    // starts at the 101st newest message.
    paging(q, 0, 100, 0, from, count);
    std::vector<int64_t> ids;
    JArray page = newestFirstPage(arrOf(doc, "messages"), from, count, "from_player_id", ids);
    JObject answer;
    answer["messages"] = Json(page);
    answer["othersdata"] = othersData(ids);
    return Answer::ok(Json(answer));
}

Answer Game::messagePost(JObject& doc, const Json& body, int64_t pid) {
    std::string toText;
    int64_t to = 0;
    if (!idMember(member(body, "to_player_id"), toText) || !readIntLoose(Json(toText), to) || !hasString(body, "summary"))
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    std::string text = getStr(body, "summary");
    int len = utf8Length(text);
    // A message must not be empty, and a length below 0 is refused too.
    if (len <= 0 || len > C::MESSAGE_MAX_CHARS) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    // Greetings go to other players only.
    if (to == pid) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    JObject* o = otherDoc(to);
    if (!o) return Answer::error(C::ERR_PLAYER_NOT_FOUND, TXT_PLAYER_NOT_FOUND);
    JObject m;
    // One row id is made and both copies carry it, so the two sides can be matched.
    m["id"] = Json(newRowId());
    m["from_player_id"] = Json(idText(pid));
    m["to_player_id"] = Json(idText(to));
    m["summary"] = Json(text);
    m["created_at"] = num(now());
    // The recipient's document is a copy from otherDoc; handle saves it together with the
    // sender's.
    arrAt(*o, "messages").push_back(Json(m));
    // The sender keeps a copy: the greetings show both sides of an exchange.
    arrAt(doc, "messages").push_back(Json(m));
    return Answer::ok(Json(JObject{{"result", Json("ok")}}));
}

// ---------------------------------------------------------------- coin orders

Answer Game::coinOrder(const std::map<std::string, std::string>& form, int64_t pid) {
    // A form field that is missing reads as an empty text, so the checks below treat missing and
    // empty alike. This entry point does not pass through handle and must load, save and commit by
    // itself.
    auto field = [&](const char* k) {
        auto it = form.find(k);
        return it == form.end() ? std::string() : it->second;
    };
    // The form is the logged-in player's own: its user id must be the credentials' player.
    int64_t user = 0;
    if (!readIntLoose(Json(field("struserid")), user) || user != pid)
        return Answer::error(C::ERR_LOGIN_REQUIRED, TXT_LOGIN_REQUIRED, 401);
    Json doc;
    if (!m_store.loadPlayer(pid, doc)) return Answer::error(C::ERR_PLAYER_NOT_FOUND, TXT_PLAYER_NOT_FOUND);
    if (field("receipt").empty()) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    // A text that is no receipt of the store carries nothing to credit: acknowledged, nothing kept.
    if (!isStoreReceipt(field("receipt"))) return Answer::ok(Json(JObject{{"result", Json("ok")}}));
    // A receipt of the store posted again from the title: credited once, like POST payment.
    if (!m_store.begin()) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST, 500);
    Answer err;
    // On failure creditReceipt has filled `err`. The document is a local copy, so just the store's
    // transaction needs to be rolled back.
    if (!creditReceipt(doc.get<JObject>(), pid, field("receipt"), err)) {
        m_store.rollback();
        return err;
    }
    // The steps stop at the first failure. Coins and the receipt record are written in one
    // transaction, so neither is kept without the other.
    if (!m_store.savePlayer(pid, doc) ||
        !m_store.addReceipt(pid, field("struserid"), field("v"), field("receipt"), field("price"),
                            field("priceLocale"), now()) ||
        !m_store.commit()) {
        m_store.rollback();
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST, 500);
    }
    return Answer::ok(Json(JObject{{"result", Json("ok")}}));
}

// ---------------------------------------------------------------- mission road

namespace {
// Category 6, type Event, id 12, level 3 and grade 1 give "6_Event_12_3_1". recordGradeClear
// writes these keys and clearedQuests looks them up, so both must build them here.
std::string gradeClearKey(int64_t questcategory, const std::string& type, int64_t category, int64_t level,
                          int64_t grade) {
    return std::to_string(questcategory) + "_" + type + "_" + std::to_string(category) + "_" +
           std::to_string(level) + "_" + std::to_string(grade);
}
// False when the parameter is missing or is no number; callers then refuse the request.
bool queryInt(const Query& q, const char* key, int64_t& out) {
    auto it = q.find(key);
    return it != q.end() && readIntLoose(Json(it->second), out);
}
}  // namespace

int64_t Game::gradeCost(int64_t baseCost, int64_t grade) {
    // The catalog's percentage is the starting value, and a master data row replaces it if it lies
    // between 0 and 100000. A base cost of 5 at 150 percent is 7.5 and becomes 7.
    int64_t percent = C::gradeCoefficient(static_cast<int>(grade));
    auto rows = masterRows("SELECT cost_coefficient FROM questgrades WHERE questgrade_level = ?1", {num(grade)});
    if (!rows.empty() && !rows[0][0].empty()) {
        int64_t v = toInt(rows[0][0]);
        if (v >= 0 && v <= 100000) percent = v;
    }
    // The game's own formula: single precision, truncated toward zero.
    float cost = static_cast<float>(baseCost) * (static_cast<float>(percent) / 100.0f);
    // Written as a negated test so that a result that is no number is caught too. Such values and
    // very large ones give 0, as converting them to an integer would not be defined or useful.
    if (!(cost >= 0.0f) || cost > 1.0e9f) return 0;
    return static_cast<int64_t>(cost);
}

void Game::recordGradeClear(JObject& doc, int64_t questcategory, const std::string& type, int64_t category,
                            int64_t level, int64_t grade) {
    JObject& clears = objAt(doc, "questclears");
    std::string key = gradeClearKey(questcategory, type, category, level, grade);
    // A missing key reads as 0, so the first win stores 1. Keys are added for quests actually won,
    // and the map stays small for most players.
    clears[key] = num(intOf(clears, key) + 1);
}

// GET quest/cleared_areas.json and quest/cleared_stages.json: one row per
// (quest, grade) the player has cleared in the area (or the stage), in
// stage, quest and grade order.
Answer Game::clearedQuests(JObject& doc, const Query& q, bool oneStage) {
    // The quests are listed from the master data and then looked up in the player's counts, so a
    // win whose quest has left the master data is not shown. All four parameters are required, and
    // the stage as well when one stage is asked for.
    int64_t questcategory = 0, category = 0, area = 0, stage = 0;
    auto typeIt = q.find("category_type");
    if (!queryInt(q, "questcategory_id", questcategory) || !queryInt(q, "category_id", category) ||
        !queryInt(q, "area_no", area) || typeIt == q.end() || (oneStage && !queryInt(q, "stage_no", stage)))
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    const std::string& type = typeIt->second;
    // The values are bound as parameters and never put into the text, since they come from the
    // request. Their order in `params` must follow the numbers ?1 to ?5.
    std::string sql = "SELECT stage_no, quest_no, quest_level FROM quests WHERE questcategory_id = ?1"
                      " AND category_type = ?2 AND category_id = ?3 AND area_no = ?4";
    std::vector<Json> params{num(questcategory), Json(type), num(category), num(area)};
    if (oneStage) {
        sql += " AND stage_no = ?5";
        params.push_back(num(stage));
    }
    sql += " ORDER BY stage_no, quest_no";
    const JObject& clears = objOf(doc, "questclears");
    JArray rows;
    for (const auto& quest : masterRows(sql.c_str(), params)) {
        int64_t level = toInt(quest[2]);
        // Each quest is tried at grades 1 to 4, and grades never won give no row.
        for (int64_t grade = 1; grade <= 4; ++grade) {
            int64_t count = intOf(clears, gradeClearKey(questcategory, type, category, level, grade));
            if (count <= 0) continue;
            JObject row;
            row["questcategory_id"] = num(questcategory);
            row["category_id"] = num(category);
            // The area answer tells which stage each row belongs to; a stage answer leaves both
            // numbers out, since the request named them.
            if (!oneStage) {
                row["area_no"] = num(area);
                row["stage_no"] = num(toInt(quest[0]));
            }
            row["quest_level"] = num(level);
            row["questgrade_id"] = num(grade);
            row["cleared_count"] = num(count);
            rows.push_back(Json(row));
        }
    }
    JObject answer;
    answer[oneStage ? "cleared_stages" : "cleared_areas"] = Json(rows);
    return Answer::ok(Json(answer));
}

// PUT player/thinguse with one Zelt coin: every action point back.
Answer Game::apRecovery(JObject& doc, const Json& body) {
    // The three uses share one shape: a single entry that spends one coin. Usetype 1 refills
    // action points, 2 adds friend places and 3 adds unit places.
    const Json& uses = member(member(body, "things"), "Currency");
    if (!uses.is<JArray>() || uses.get<JArray>().size() != 1) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    const Json& use = uses.get<JArray>()[0];
    std::string id;
    int64_t quantity = 0, usetype = 0;
    if (!idMember(member(use, "id"), id) || !looseMember(use, "quantity", quantity) ||
        !looseMember(use, "usetype", usetype) || quantity != 1 || usetype < 1 || usetype > 3 ||
        // The raid preparation sends no "options"; when they are sent the reason must be the recovery.
        (usetype == 1 && member(use, "options").is<JObject>() &&
         getStr(member(use, "options"), "reason") != "ap_recovery"))
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    // The client names the coin by the row id of its own currency list, so the id must belong to
    // this player and to the coin.
    bool coinRow = false;
    for (const auto& r : arrOf(doc, "currencies"))
        if (getStr(r, "id") == id && getInt(r, "currency_id") == C::CURRENCY_COIN) coinRow = true;
    if (!coinRow) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
    if (usetype != 1) {
        // One coin: five more friend places (2) or unit places (3).
        JObject& st = objAt(doc, "status");
        const char* key = usetype == 2 ? "friend_count_limit" : "card_count_limit";
        // If the stored limit is missing, the catalog's value is the base for the five new places.
        const int64_t places = intOf(st, key, usetype == 2 ? C::FRIEND_LIMIT : C::CARD_LIMIT) + 5;
        // Tested before the coin is spent. A step that would pass the maximum is refused whole, so
        // with three places left to the maximum none are sold.
        if (places > (usetype == 2 ? C::FRIEND_HOLDING_MAX : C::HOLDING_MAX))
            return Answer::error(C::ERR_LIMIT_REACHED, TXT_PLACES_FULL);
        Answer paid;
        if (!spend(doc, C::CURRENCY_COIN, 1, paid)) return paid;
        st[key] = num(places);
        JObject answer;
        answer["playerdata"] = Json(playerData(doc, {"playerstatus", "playercurrencies"}));
        return Answer::ok(Json(answer));
    }
    int64_t limit = intOf(objOf(doc, "status"), "action_point_limit");
    // With a full bar nothing would be gained, so no coin is taken. The recovered value counts,
    // because the stored one may be out of date.
    if (recoveredAp(doc) >= limit) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    Answer err;
    if (!spend(doc, C::CURRENCY_COIN, 1, err)) return err;
    // setAp takes a total, so this sets the bar to full and does not add to it.
    setAp(doc, limit);
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playerstatus", "playercurrencies"}));
    return Answer::ok(Json(answer));
}


// ---------------------------------------------------------------- raids

// The first current event (Japan time) that has raid quests; 0 when none.
int64_t Game::currentRaidEvent() {
    // The query makes Japan time itself by adding nine hours to the Unix time. A missing start or
    // end is replaced by the current time and so leaves that side open. Events without quests in
    // category 6 are passed over.
    auto rows = masterRows(
        "SELECT e.id FROM events e WHERE datetime(?1, 'unixepoch', '+9 hours') BETWEEN"
        " coalesce(e.started_at, datetime(?1, 'unixepoch', '+9 hours')) AND"
        " coalesce(e.ended_at, datetime(?1, 'unixepoch', '+9 hours')) AND EXISTS (SELECT 1 FROM quests q"
        " WHERE q.questcategory_id = 6 AND q.category_type = 'Event' AND q.category_id = e.id) ORDER BY e.rowid",
        {num(now())});
    return rows.empty() || rows[0].empty() ? 0 : toInt(rows[0][0]);
}

void Game::dropExpiredRaidPasses(JObject& doc) {
    JArray kept;
    int64_t t = now();
    for (const auto& pass : arrOf(doc, "raidpasses"))
        if (getInt(pass, "created_ts") + C::RAID_PASS_SECONDS > t) kept.push_back(pass);
    doc["raidpasses"] = Json(kept);
}

bool Game::holdsRaidPass(JObject& doc, const std::string& passId, int64_t eventId) {
    // Expired passes are removed first, so an old id that still stands in the document is not
    // accepted. The event must match as well, so a pass of one raid does not open another.
    dropExpiredRaidPasses(doc);
    for (const auto& pass : arrOf(doc, "raidpasses"))
        if (getStr(pass, "id") == passId && getInt(pass, "event_id") == eventId) return true;
    return false;
}

// GET raid/raidbosses: the player's live boss passes. While a raid event is
// open and the player holds no pass of it, he finds its boss now.
Answer Game::raidBosses(JObject& doc, int64_t pid) {
    // Although this is a GET request it changes the document: old passes go, and a new one may be
    // added. handle saves such changes for each successful request, whatever its method.
    dropExpiredRaidPasses(doc);
    int64_t event = currentRaidEvent();
    JArray& passes = arrAt(doc, "raidpasses");
    bool held = false;
    for (const auto& pass : passes)
        if (getInt(pass, "event_id") == event) held = true;
    if (event > 0 && !held) {
        // The serial is kept in the player's document and only grows, so an id is not used again
        // after its pass expired.
        int64_t serial = intOf(doc, "raidpass_serial") + 1;
        doc["raidpass_serial"] = num(serial);
        // Eight hex digits of the player and sixteen of the serial make 24 characters. Player 1
        // with serial 2 gives 000000010000000000000002, so two players do not share an id while
        // their lower 32 bits differ.
        char id[32];
        std::snprintf(id, sizeof id, "%08llx%016llx", static_cast<unsigned long long>(pid & 0xffffffffLL),
                      static_cast<unsigned long long>(serial));
        JObject pass;
        pass["id"] = Json(std::string(id));
        pass["event_id"] = num(event);
        pass["created_ts"] = num(now());
        pass["finder_id"] = num(pid);
        pass["finder_name"] = Json(strOf(doc, "name"));
        passes.push_back(Json(pass));
    }
    JArray raid;
    for (const auto& pass : passes) {
        // The finder's number is padded to 24 hex digits, the same length as the pass ids.
        char finder[32];
        std::snprintf(finder, sizeof finder, "%024llx", static_cast<unsigned long long>(getInt(pass, "finder_id")));
        JObject bosspass;
        // Ids are wrapped in an object with "$oid" here, while the document stores them as plain
        // texts; quest requests send the plain form back.
        bosspass["_id"] = Json(JObject{{"$oid", Json(getStr(pass, "id"))}});
        bosspass["event_id"] = num(getInt(pass, "event_id"));
        bosspass["created_ts"] = num(getInt(pass, "created_ts"));
        JObject boss;
        boss["player_id"] = Json(JObject{{"$oid", Json(std::string(finder))}});
        boss["player_name"] = Json(getStr(pass, "finder_name"));
        raid.push_back(Json(JObject{{"raidbosspass", Json(bosspass)}, {"raidboss", Json(boss)}}));
    }
    JObject answer;
    answer["raid"] = Json(raid);
    answer["server_ts"] = num(now());  // the clock the passes' created_ts count on
    return Answer::ok(Json(answer));
}

// GET raid/info?event_id=N: the player's points in the event and those of all players.
Answer Game::raidInfo(JObject& doc, const Query& q, int64_t pid) {
    // Every stored player is loaded to build the total, so the effort grows with the number of
    // players.
    int64_t event = 0;
    auto it = q.find("event_id");
    if (it == q.end() || !readIntLoose(Json(it->second), event) || event < 0)
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    std::string key = std::to_string(event);
    // The requester's points come from the loaded document, and the loop leaves that player out so
    // they are not counted twice.
    int64_t own = intOf(objOf(doc, "raidpoints"), key);
    int64_t total = own;
    for (int64_t id : m_store.playerIds()) {
        if (id == pid) continue;
        Json other;
        if (m_store.loadPlayer(id, other) && other.is<JObject>())
            total += intOf(objOf(other.get<JObject>(), "raidpoints"), key);
    }
    JObject info;
    info["event_id"] = num(event);
    info["point"] = num(own);
    info["total_point"] = num(total);
    return Answer::ok(Json(JObject{{"info", Json(info)}}));
}

// ---------------------------------------------------------------- game log

// GET gamelog: the open raid event (category 10001) and who of the other
// players logged in last (category 1), newest first.
Answer Game::gameLog(int64_t pid) {
    // Answers from all stored players, read fresh and not changed. The raid entry comes first,
    // ahead of the logins.
    JArray log;
    auto entry = [&log](const std::string& text, int64_t category) {
        log.push_back(Json(JObject{{"summary", Json(text)}, {"gamelogcategory_id", num(category)}}));
    };
    // 0 means that no raid is open, and then the entry is left out.
    if (int64_t event = currentRaidEvent()) {
        auto rows = masterRows("SELECT name FROM events WHERE id = ?1", {num(event)});
        std::string name = rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
        entry("レイドイベント「" + name + "」開催中！みんなでボスを倒そう！", C::GAMELOG_ALERT_CATEGORY);
    }
    std::vector<std::pair<int64_t, std::string>> logins;
    for (int64_t id : m_store.playerIds()) {
        if (id == pid) continue;
        Json other;
        if (!m_store.loadPlayer(id, other) || !other.is<JObject>()) continue;
        std::string name = strOf(other.get<JObject>(), "name");
        int64_t at = intOf(other.get<JObject>(), "last_logined_at");
        // Players without a name, such as those who have not finished choosing one, and players
        // without a login time are left out.
        if (!name.empty() && at > 0) logins.emplace_back(at, name);
    }
    // Sorted before it is cut, so the entries that remain are the latest logins and not the first
    // players found.
    std::sort(logins.begin(), logins.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (logins.size() > static_cast<size_t>(C::GAMELOG_LOGINS)) logins.resize(C::GAMELOG_LOGINS);
    for (const auto& l : logins) entry("[" + l.second + "]がログインしました！", 1);
    JObject data;
    data["gamelog"] = Json(log);
    return Answer::ok(Json(JObject{{"data", Json(data)}}));
}

}  // namespace robolane_server

namespace robolane_server {

// ---------------------------------------------------------------- coin shop

int64_t Game::japanMonth() {
    // Year and month are cut from fixed places of the text and joined into one number: May 2024
    // gives 202405. Such numbers compare in time order and are equal only within the same month.
    std::string t = japanTimeText(now());  // "YYYY-MM-DD ..."
    return toInt(t.substr(0, 4)) * 100 + toInt(t.substr(5, 2));
}

// Spending of the current month (Japan time); a new month starts again from 0.
int64_t Game::monthSpent(JObject& doc) {
    // The reset happens when the amount is read, so no timer is needed. It writes to the document;
    // callers have to save it, as handle does.
    if (intOf(doc, "payment_month") != japanMonth()) {
        doc["payment_month"] = num(japanMonth());
        doc["payment_amount"] = num(0);
    }
    return intOf(doc, "payment_amount");
}

Answer Game::paymentLimit(JObject& doc) {
    JObject data;
    data["playerpaymentage_limit"] = Json(JObject{{"amount", num(monthSpent(doc))}});
    return Answer::ok(Json(JObject{{"data", Json(data)}}));
}

// POST payment {"provider_id": 2, "receipt": text}. The receipt is the test store's: {"data": text,
// "signature": HMAC-SHA256 of data under the store key}, data naming the order, the product and the
// player it was bought for. An order is credited once; delivered again it is answered as accepted.
Answer Game::payment(JObject& doc, const Json& body, int64_t pid) {
    // Only provider 2 is taken. The crediting is shared with coinOrder, so both ways follow the
    // same rules and the same list of orders.
    int64_t provider = 0;
    if (!looseMember(body, "provider_id", provider) || provider != 2 || !hasString(body, "receipt"))
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    Answer err;
    // An order that was credited earlier also returns true, so the client gets its current balance
    // and can close the purchase.
    if (!creditReceipt(doc, pid, getStr(body, "receipt"), err)) return err;
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playercurrencies"}));
    JObject data;
    data["playerpaymentage_limit"] = Json(JObject{{"amount", num(monthSpent(doc))}});
    answer["data"] = Json(data);
    return Answer::ok(Json(answer));
}

bool Game::isStoreReceipt(const std::string& text) {
    // Looks at the shape alone: an object with two texts. Whether the signature is right is tested
    // in creditReceipt.
    Json receipt;
    return parseJson(text, receipt) && hasString(receipt, "data") && hasString(receipt, "signature");
}

bool Game::creditReceipt(JObject& doc, int64_t pid, const std::string& text, Answer& err) {
    const std::string invalid = "購入情報を確認できませんでした";
    // The general refusal is set in advance, so the plain false returns below need not fill it. On
    // success the caller must ignore `err`, which still holds this text.
    err = Answer::error(C::ERR_RECEIPT_INVALID, invalid);
    Json receipt;
    // Without a store key no receipt can be checked, so each is refused.
    if (m_storeKey.empty() || !parseJson(text, receipt) || !hasString(receipt, "data") ||
        !hasString(receipt, "signature"))
        return false;
    std::string data = getStr(receipt, "data");
    // The signature covers the data text exactly as received, so it is computed before that text
    // is parsed.
    std::string expected = hmacSha256Hex(m_storeKey, data);
    Json order;
    // The order is read only after the signature matched. Its player must be the one asking, so a
    // receipt bought for one player cannot be credited to another.
    if (expected.empty() || !constantTimeEquals(expected, getStr(receipt, "signature")) || !parseJson(data, order) ||
        !hasString(order, "orderId") || getStr(order, "orderId").empty() || getStr(order, "playerId") != idText(pid))
        return false;
    std::string orderId = getStr(order, "orderId");
    std::string product = getStr(order, "productId");
    // Credited orders are stored in the player's document. The coins and the order's id are saved
    // together, which is what keeps an order from being credited twice.
    JObject& orders = objAt(doc, "orders");
    if (orders.count(orderId)) return true;  // credited before: accepted again, nothing added
    // -1 shows that the product was found neither in the master data nor among the catalog's
    // packs.
    int64_t quantity = -1, addition = 0, price = 0;
    auto rows = masterRows("SELECT quantity, price, coalesce(addition, 0) FROM diamondshoparticles"
                           " WHERE product_id = ?1 ORDER BY id", {Json(product)});
    if (!rows.empty()) {
        quantity = toInt(rows[0][0]);
        price = toInt(rows[0][1]);
        addition = toInt(rows[0][2]);
    } else {
        for (const auto& p : C::coinPacks())
            if (product == p.product) {
                quantity = p.quantity;
                addition = p.addition;
                price = p.price;
            }
    }
    if (quantity < 0 || price < 0) return false;
    // The limit of the age band, checked here too: the client's check is for the player's comfort.
    auto ageIt = doc.find("age");
    // An unregistered birthday leaves the age null, which is passed on as -1; the catalog decides
    // the limit for that case.
    int64_t age = ageIt != doc.end() && ageIt->second.is<double>() ? static_cast<int64_t>(ageIt->second.get<double>()) : -1;
    int64_t limit = C::paymentLimit(age);
    int64_t spent = monthSpent(doc);
    // A negative limit means no limit. Otherwise the month may be filled exactly: with a limit of
    // 5000 and 4000 spent, a price of 1000 passes and 1001 is refused.
    if (limit >= 0 && spent + price > limit) {
        err = Answer::error(C::ERR_PAYMENT_LIMIT, "今月購入できる金額の上限に達しています。");
        return false;
    }
    // The extra coins are added to the bought ones, but only the price counts toward the monthly
    // amount.
    addCurrency(doc, C::CURRENCY_COIN, quantity + addition);
    doc["payment_amount"] = num(spent + price);
    orders[orderId] = Json(JObject{{"product", Json(product)}, {"price", num(price)}, {"at", num(now())}});
    return true;
}

// PUT player/update_birthday {"birthday": YYYYMM}: given once; the age band of the limit follows from it.
Answer Game::updateBirthday(JObject& doc, const Json& body) {
    // The number joins year and month, so 200006 is split into 2000 and 6; there is no day.
    int64_t birthday = 0;
    if (!looseMember(body, "birthday", birthday)) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    int64_t year = birthday / 100, month = birthday % 100;
    int64_t nowMonth = japanMonth();
    int64_t nowYear = nowMonth / 100;
    auto ageIt = doc.find("age");
    // An age of 0 or more means that it was given before and cannot be changed, so the spending
    // limit cannot be raised by entering another date.
    if (ageIt != doc.end() && ageIt->second.is<double>() && ageIt->second.get<double>() >= 0)
        return Answer::error(C::ERR_BIRTHDAY, "生年月日はすでに登録されています。");
    // The year must be after 1900 and before the current one.
    if (year <= 1900 || year > nowYear - 1 || month < 1 || month > 12)
        return Answer::error(C::ERR_BIRTHDAY, "生年月日を正しく入力してください。");
    // The birth month counts as reached from its first day. For 200006, May 2024 gives 2024 - 2000
    // - 1 = 23 and June 2024 gives 24. The age is stored as a number and not worked out again
    // later in this method's data.
    int64_t age = nowYear - year - 1 + (nowMonth % 100 >= month ? 1 : 0);
    doc["age"] = num(age);
    doc["birthday"] = num(birthday);
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playeraccount"}));
    return Answer::ok(Json(answer));
}

}  // namespace robolane_server
