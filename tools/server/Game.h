// The game rules of the local server: accounts, the login answer and the
// endpoints the client calls, applied to one JSON document per player.
#pragma once

#include "QuestRules.h"
#include "Store.h"
#include "Util.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace robolane_server {

struct Answer {
    int status = 200;
    Json body;
    static Answer ok(const Json& body) { return Answer{200, body}; }
    static Answer error(int errcode, const std::string& errmsg, int status = 400);
    bool isError() const { return status != 200; }
};

using Query = std::map<std::string, std::string>;

class Game {
public:
    // `testSeed`: tests only, every random stream follows from it; without one the streams' key comes from
    // the system's secure generator at each start.
    Game(Store& store, const std::optional<uint64_t>& testSeed, const std::string& masterPath);

    // Server time in seconds; a fixed value when set (0 clears it).
    void setFixedTime(int64_t t) { m_fixedTime = t; }
    // New accounts start with the main tutorial finished (for playing the
    // screens after login against this server without the tutorial).
    void setNewPlayersFinishedTutorial(bool done) { m_tutorialDone = done; }
    int64_t now() const;

    // POST account: creates the account of a device (idempotent for the same password).
    Answer createAccount(const std::string& uuid, const std::string& password);
    // New accounts find the fixture players (a friend request and a greeting waiting).
    void setFixturePlayers(bool on) { m_fixturePlayers = on; }
    // New accounts also hold what lets every branch of the unit and item screens be reached: copies of one
    // card at each rank up to its limit, a stack of one item that one sale uses up and a gold balance below
    // a customisation's cost.
    void setFixtureHoldings(bool on) { m_fixtureHoldings = on; }
    // POST player/move_data from a device (with or without an account of its own): with the transfer
    // code and password the account moves to this device, and the old device's login ends.
    Answer moveData(const std::string& uuid, const std::string& password, const Json& body);

    // Checks the account of a request; on failure fills `err`. `isLogin` answers the no-account code.
    bool authenticate(const std::string& uuid, const std::string& password, bool isLogin, int64_t& playerId,
                      Answer& err);

    // One API request of an authenticated player; `path` is the part after "/api/". `digest` is the
    // request's "hash": a draw or a payment sent again with the same digest and body gets the answer of
    // its first delivery, and nothing is charged or granted again.
    Answer handle(const std::string& method, const std::string& path, const Query& query, const Json& body,
                  int64_t playerId, const std::string& digest = std::string());

    // The key that signs the test store's receipts (from the server's settings; empty: payments refused).
    void setStoreKey(const std::string& key) { m_storeKey = key; }

    // Coin-order receipt from the title (form fields already decoded) of the authenticated player `pid`.
    Answer coinOrder(const std::map<std::string, std::string>& form, int64_t pid);

    int64_t receiptCount() { return m_store.receiptCount(); }

private:
    using Handler = std::function<Answer(JObject& doc, const Query& q, const Json& body, int64_t pid)>;
    void registerHandlers();

    JObject newPlayer(int64_t pid);
    // The random streams of the game's draws: the lottery's (gachashop, the tutorial draw), the tunings'
    // and the item development's. Only a request of that kind moves a stream.
    enum class Stream { Lottery = 0, Tuning = 1, Development = 2 };
    uint64_t roll(Stream stream);
    // Unpredictable values for what others see or must not guess (invite codes, salts, visit targets).
    uint64_t secretValue();
    std::string newRowId();

    // Answer parts.
    Json accountPart(const JObject& doc);
    Json statusPart(const JObject& doc);
    Json leaderPart(const JObject& doc);
    Json deckRows(const JObject& doc);
    JObject playerData(const JObject& doc, const std::vector<std::string>& parts);
    Json othersData(const std::vector<int64_t>& ids);
    Json loginAnswer(JObject& doc, const std::string& load);

    // Holdings.
    bool grant(JObject& doc, const std::string& type, int64_t id, int64_t quantity, JObject& balance, Answer& err);
    int64_t currency(const JObject& doc, int type);
    void addCurrency(JObject& doc, int type, int64_t delta);
    bool spend(JObject& doc, int type, int64_t amount, Answer& err);
    JObject* newCard(JObject& doc, int64_t cardId);
    void addPresent(JObject& doc, const std::string& type, int64_t id, int64_t quantity, const std::string& summary);

    // Status.
    int64_t recoveredAp(const JObject& doc);
    void setAp(JObject& doc, int64_t ap);
    void addExp(JObject& doc, int64_t exp);
    int64_t totalExpForLevel(int64_t level);
    // The top row of the player level table: its level and the experience reaching it.
    void topLevel(int64_t& level, int64_t& expSum);
    // Read-only query of the master database (when one is given); each row as texts, NULL as "".
    // No rows when there is no master database or the query does not fit its tables.
    using Row = std::vector<std::string>;
    std::vector<Row> masterRows(const char* sql, const std::vector<Json>& params);
    MasterQuery masterQuery();
    bool pay(JObject& doc, const std::string& type, int64_t id, int64_t amount, Answer& err);
    int64_t factoryLevel(const JObject& doc, int64_t factoryId);

    // Endpoints.
    Answer login(JObject& doc, const Query& q);
    Answer stopeUpdate(JObject& doc, const Json& body, int64_t pid);
    Answer profile(const Query& q, int64_t pid, bool byInvite);
    Answer lottery(JObject& doc, const Json& body, bool tutorial);
    // The rank limit of a card's rarity; the held unit a further copy of the card ranks up (none when
    // every held unit is at the limit, or none is held).
    int64_t rankLimit(int64_t cardId);
    JObject* unitToRankUp(JObject& doc, int64_t cardId);
    // The main tutorial's step as the client last reported it.
    static int64_t tutorialStep(const JObject& doc);
    Answer friendUpdate(JObject& doc, const Json& body, int64_t pid);
    Answer friendList(JObject& doc);
    Answer visitedLogs(JObject& doc, const Query& q);
    Answer presentList(JObject& doc, const Query& q);
    Answer presentUpdate(JObject& doc, const Json& body);
    Answer rareshop(JObject& doc, const Json& body);
    Answer updateProfile(JObject& doc, const Json& body);
    Answer updateName(JObject& doc, const Json& body);
    Answer questEnter(JObject& doc, const Json& body, int64_t pid);
    Answer questOut(JObject& doc, const Json& body, int64_t pid);
    Answer messageList(JObject& doc, const Query& q);
    Answer messagePost(JObject& doc, const Json& body, int64_t pid);
    Answer tutorialUpdate(JObject& doc, const Json& body);
    Answer deckOrganize(JObject& doc, const Json& body);
    Answer cardUpdate(JObject& doc, const Json& body);
    Answer thingUse(JObject& doc, const Json& body);
    // Coin shop: the month's spending, a store receipt, the birthday (age band of the spending limit).
    Answer paymentLimit(JObject& doc);
    Answer payment(JObject& doc, const Json& body, int64_t pid);
    Answer updateBirthday(JObject& doc, const Json& body);
    int64_t monthSpent(JObject& doc);
    // Verifies a test-store receipt (signature, player, product) and credits its coins once.
    bool creditReceipt(JObject& doc, int64_t pid, const std::string& receipt, Answer& err);
    static bool isStoreReceipt(const std::string& text);
    int64_t japanMonth();
    // Mission road: cleared quests by grade, the action-point recovery with a coin, the grade's cost.
    Answer clearedQuests(JObject& doc, const Query& q, bool oneStage);
    Answer apRecovery(JObject& doc, const Json& body);
    // Raid events: the event open now (0 when none), the boss passes.
    int64_t currentRaidEvent();
    JArray loginCardPrizes(JObject& doc, int64_t day);
    Answer gameLog(int64_t pid);
    Answer raidInfo(JObject& doc, const Query& q, int64_t pid);
    void dropExpiredRaidPasses(JObject& doc);
    Answer raidBosses(JObject& doc, int64_t pid);
    bool holdsRaidPass(JObject& doc, const std::string& passId, int64_t eventId);
    int64_t gradeCost(int64_t baseCost, int64_t grade);
    void recordGradeClear(JObject& doc, int64_t questcategory, const std::string& type, int64_t category,
                          int64_t level, int64_t grade);

    // End of battle (GameBattle.cpp): the continue paid with a coin; the raid part of a quest result
    // (checked against the quest entered; a won battle's points added; `event` filled for the answer).
    Answer battleContinue(JObject& doc, const Json& body);
    bool raidOutcome(JObject& doc, const Json& body, const Json& activeQuest, bool victory, int64_t mostDamage,
                     Json& event, Answer& err);
    bool questRewards(JObject& doc, int64_t questcategory, const std::string& type, int64_t category, int64_t level,
                      bool firstClear, JObject& rewards, Answer& err);

    // Rescuers the server keeps of its own, so that a quest always has its
    // candidates (GameField.cpp).
    void ensureRescuers(int64_t pid);

    // Unit growth and sale (GameUnits.cpp).
    void registerUnitGrowthHandlers();
    // What a new account needs to try training, customisation and sale.
    void grantGrowthStarter(JObject& doc);
    JObject* heldCard(JObject& doc, const std::string& id);
    int64_t cardMaxLevel(const JObject& card);
    int64_t cardSkillLimit(int64_t cardId);
    int64_t levelSum(const char* table, int64_t level);  // -1 when the level has no row
    int64_t cardSalePrice(const JObject& card);
    Answer cardTraining(JObject& doc, const Json& body, bool skill);
    Answer cardEvolve(JObject& doc, const Json& body);
    Answer saleUpdate(JObject& doc, const Json& body);

    // Friends and accounts (GameFriends.cpp): the players a new account finds, the visit target,
    // invite and serial codes, the transfer password.
    void registerFriendsHandlers();
    static bool isFixturePlayer(const JObject& doc);
    void seedFixturePlayers();
    void welcomeFromFixturePlayers(JObject& doc, int64_t pid);
    int64_t pickVisitTarget(JObject& doc, int64_t pid);
    Answer inviteCode(JObject& doc, const Json& body, int64_t pid);
    Answer serialCode(JObject& doc, const Json& body);
    Answer updateMovePasscode(JObject& doc, const Json& body);
    bool m_fixturePlayers = false;
    // Items and the base (GameBase.cpp).
    void registerBaseHandlers();
    void grantBaseStarter(JObject& doc);
    Answer itemSale(JObject& doc, const Json& body);
    Answer cardVigility(JObject& doc, const Json& body);
    int64_t friendGaugeLimit();
    void addFriendGauge(JObject& doc, int64_t points);
    Answer friendGauge(JObject& doc);
    Answer visitProfile(JObject& doc, const Query& q, int64_t pid);
    Answer factoryEstablish(JObject& doc, const Json& body);
    Answer itemDevelop(JObject& doc, const Json& body);
    // The tutorial's first unit and its lock and leader (GameTutorial.cpp).
    void registerTutorialHandlers();
    Answer tutorialCard(JObject& doc, const Json& body);
    // Equipment: fitting, tuning and sale of weapons and force chips (GameEquipment.cpp).
    void registerEquipmentHandlers();
    void grantEquipmentStarter(JObject& doc);
    void grantFixtureHoldings(JObject& doc);
    int64_t cardSlots(const JObject& card, bool weapons);
    Answer cardEquip(JObject& doc, const Json& body);
    Answer weaponStrengthen(JObject& doc, const Json& body);
    Answer runeStrengthen(JObject& doc, const Json& body);
    bool isEquipmentSale(const Json& body);
    Answer equipmentSale(JObject& doc, const Json& body);
    Answer giveBackLentUnits(JObject& doc, const JArray& units);

    static void dropEmptyStacks(JObject& doc, Json& answer);
    // Other players touched by the running request; saved with the actor.
    JObject* otherDoc(int64_t id);

    Store& m_store;
    bool m_testSeed = false;
    std::string m_rollKey;
    std::string m_masterPath;
    int64_t m_fixedTime = 0;
    bool m_tutorialDone = false;
    bool m_fixtureHoldings = false;
    std::string m_storeKey;
    std::map<std::string, Handler> m_handlers;  // "METHOD path"
    std::map<int64_t, Json> m_others;
};

}  // namespace robolane_server
