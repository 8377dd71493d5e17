// The local game server's fixed game data: starting holdings, lotteries,
// exchange articles, facility costs, quest defaults and error codes.
// Every master id the server hands out lives in this one file so that it
// can be aligned with the fixture master database in one place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace robolane_server {
namespace Catalog {

// ---- error codes answered in "errcode" ----
constexpr int RAID_QUEST_CATEGORY = 6;
constexpr int64_t RAID_PASS_SECONDS = 3600;  // a boss pass lasts one hour
constexpr int64_t RAID_WIN_POINTS = 150;      // event points of a won raid battle
constexpr int GAMELOG_ALERT_CATEGORY = 10001;  // shown in red
constexpr int GAMELOG_LOGINS = 5;             // logins of other players in the game log
constexpr int ERR_BAD_REQUEST = 1000001;       // body not JSON / members missing or of the wrong type
constexpr int ERR_NAME_INVALID = 1000007;      // empty name or control characters
constexpr int ERR_NO_PRESENT = 1000009;        // none of the given presents exists
constexpr int ERR_MAINTENANCE = 1000019;       // maintenance
constexpr int ERR_NAME_TOO_LONG = 1000025;     // name longer than NAME_MAX_CHARS
constexpr int ERR_NOT_ENOUGH_CURRENCY = 1002001;
constexpr int ERR_NOT_ENOUGH_AP = 1003001;
constexpr int ERR_NO_ACCOUNT = 1004001;        // no account for this device
constexpr int ERR_LIMIT_REACHED = 1005001;     // unit/item/chip holding limit
constexpr int ERR_UNKNOWN_THING = 1006001;     // unknown lottery, article, facility or unit
constexpr int ERR_ALREADY_FRIEND = 1009001;
constexpr int ERR_WAITING_APPROVAL = 1009008;
constexpr int ERR_FRIEND_LIMIT = 1009010;
constexpr int ERR_LOGIN_REQUIRED = 1010001;    // envelope or account check failed
constexpr int ERR_STOPE_COOLDOWN = 1011001;    // power core activated too recently
constexpr int ERR_PLAYER_NOT_FOUND = 1018003;
constexpr int ERR_QUEST_NOT_OPEN = 1026002;    // quest/out without a matching quest/enter
constexpr int ERR_RECEIPT_INVALID = 1030001;   // a store receipt that is not signed by the store, or not this player's
constexpr int ERR_PAYMENT_LIMIT = 1030002;     // the month's spending limit of the player's age band
constexpr int ERR_BIRTHDAY = 1030003;          // birthday out of range or given before
constexpr int ERR_FIRST_UNIT_GRANTED = 1020001;  // the tutorial's first unit was handed out already

// ---- currencies (CurrencyType) ----
constexpr int CURRENCY_COIN = 1;
constexpr int CURRENCY_GOLD = 2;
constexpr int CURRENCY_MEDAL = 3;
constexpr int CURRENCY_MATERIAL = 4;
constexpr int CURRENCY_SKILLSTONE = 5;

// ---- battle items ----
constexpr int ITEM_ENERGY_CUBE = 1004001;
constexpr int ITEM_TORNADO = 1003001;
constexpr int BATTLE_ITEM_USES = 1;  // each battle item fires at most once in one battle

// ---- a new account ----
struct Amount { int id; int quantity; };
inline const std::vector<int>& startingCards() { static const std::vector<int> v{1001, 1011, 1021}; return v; }
// The tutorial's first units to choose from (one of them is handed out, once).
inline const std::vector<int>& firstUnitCards() { static const std::vector<int> v{1, 65, 51, 2, 66, 54}; return v; }
// Units lent for the tutorial's first battles, given back after its draw.
inline const std::vector<int>& lentTutorialCards() { static const std::vector<int> v{169, 52, 84, 83, 70}; return v; }
// Units that fill a new account's first party to five (those the tutorial hands out: its first unit and its draw).
inline const std::vector<int>& tutorialCards() { static const std::vector<int> v{1031, 1041}; return v; }
// Further units of an account made with the tutorial finished, so the unit screens have every element, weapon
// type and rarity to show, sort, sell and put into parties (two copies of one card among them).
inline const std::vector<int>& reserveCards() {
    static const std::vector<int> v{1051, 1061, 1071, 1081, 1091, 1101, 1111, 1002, 1012, 1001};
    return v;
}
// A new account holds gold for the lottery and the training, and medals so that both medal exchanges can be tried.
inline const std::vector<Amount>& startingCurrencies() {
    static const std::vector<Amount> v{{CURRENCY_COIN, 0}, {CURRENCY_GOLD, 10000}, {CURRENCY_MEDAL, 300},
                                       {CURRENCY_MATERIAL, 100}, {CURRENCY_SKILLSTONE, 0}};
    return v;
}
inline const std::vector<Amount>& startingItems() {
    static const std::vector<Amount> v{{ITEM_ENERGY_CUBE, 3}, {ITEM_TORNADO, 3}};
    return v;
}
// Unit growth on a new account: a unit at its maximum level with the custom
// parts of its customisation, and skill stones for skill training.
constexpr int GROWTH_CARD = 1001;
constexpr int GROWTH_CARD_LEVEL = 20;
inline const std::vector<Amount>& growthItems() {
    static const std::vector<Amount> v{{4001, 2}, {4006, 1}};
    return v;
}
constexpr int GROWTH_SKILLSTONES = 300;
// The fixture holdings (a server switch): copies of a rare card at every rank from 1 to its limit (the
// starting copy holds rank 0), a stack of one skill booster that one sale uses up (the server sends no empty
// stack), and gold below the customisation's cost of 1000.
constexpr int FIXTURE_RANK_CARD = 1021;
constexpr int FIXTURE_USED_UP_ITEM = 1002001;
constexpr int FIXTURE_GOLD = 500;
inline const std::vector<int>& startingWeapons() { static const std::vector<int> v{3001}; return v; }
inline const std::vector<int>& startingRunes() { static const std::vector<int> v{2001}; return v; }
inline const std::vector<int>& factoryIds() { static const std::vector<int> v{1, 2, 3}; return v; }

constexpr int START_LEVEL = 1;
// The nickname of an account made with the tutorial finished (the tutorial's name input never ran).
constexpr const char* TUTORIAL_DONE_NAME = "パイロット";
constexpr int START_SP = 300;
constexpr int START_AP = 20;
constexpr int START_AP_LIMIT = 20;
constexpr int FRIEND_LIMIT = 20;
constexpr int CARD_LIMIT = 100;
constexpr int ITEM_LIMIT = 100;
constexpr int RUNE_LIMIT = 100;
constexpr int DECK_LIMIT = 7;
// The most a holding list may reach, whatever places were bought: the game refuses an answer whose
// list is longer (units, weapons, chips and item kinds 5,000, friends 500).
constexpr int HOLDING_MAX = 5000;
constexpr int FRIEND_HOLDING_MAX = 500;
constexpr int DECK_SLOTS = 5;
constexpr int GENERAL_LIFE_POINT = 1000;
constexpr int AP_RECOVERY_SECONDS = 300;
constexpr int VIGILITY_MAX = 5;
constexpr int RUNE_START_POWER = 100;
constexpr int RUNE_POWER_MAX = 1000;
constexpr int NAME_MAX_CHARS = 10;
constexpr int PROFILE_MAX_CHARS = 30;  // the profile comment, as the client's input limits it
constexpr int MESSAGE_MAX_CHARS = 200;
constexpr int RESCUE_CANDIDATES = 20;
constexpr int FIRST_PLAYER_ID = 1001;

// A welcome present in every new present box.
inline const std::vector<std::pair<std::string, Amount>>& welcomePresents() {
    static const std::vector<std::pair<std::string, Amount>> v{{"Currency", {CURRENCY_COIN, 5}},
                                                               {"Item", {ITEM_ENERGY_CUBE, 1}}};
    return v;
}
inline const char* welcomeSummary() { return "ようこそ！プレゼントをお受け取りください"; }
inline const char* loginBonusSummary() { return "ログインボーナス"; }
// The login prize of day n (1-based) is loginPrizes()[(n - 1) % size].
struct LoginPrize { int id; Amount gold; };
inline const std::vector<LoginPrize>& loginPrizes() {
    static const std::vector<LoginPrize> v{{1, {CURRENCY_GOLD, 1000}}, {2, {CURRENCY_GOLD, 2000}},
                                           {3, {CURRENCY_MATERIAL, 50}}, {4, {CURRENCY_GOLD, 3000}},
                                           {5, {CURRENCY_MEDAL, 10}}, {6, {CURRENCY_GOLD, 5000}},
                                           {7, {CURRENCY_COIN, 5}}};
    return v;
}

// ---- lotteries ("gachashop") ----
// Used when the master database has no "gachacosts" / "gachas_things" rows for the lottery.
// A cost of thing type "Status" 3 is paid in friend points.
struct Lottery { int id; std::string costType; int costId; int costPerDraw; std::vector<int> cards; };
inline const std::vector<Lottery>& lotteries() {
    static const std::vector<Lottery> v{
        {1, "Status", 3, 200, {1011, 1021, 1031, 1041, 1051, 1061}},
        {2, "Currency", CURRENCY_COIN, 5, {1021, 1031, 1041, 1051, 1061, 1071}},
    };
    return v;
}
// Relative weight of a unit of a lottery by its "gachararity_id" (1 common ... 6 rarest).
inline int lotteryWeight(int gachaRarity) {
    switch (gachaRarity) {
        case 1: return 40;
        case 2: return 30;
        case 3: return 15;
        case 4: return 9;
        case 5: return 5;
        case 6: return 1;
        default: return 10;
    }
}
constexpr int STATUS_FRIEND_POINT = 3;
constexpr int START_FRIEND_POINT = 1000;
constexpr int RESCUE_FRIEND_POINT = 10;
// The main tutorial's steps whose gifts the server hands out (the step the client last reported may lag
// one behind): the first unit up to step 4, the draw up to step 6.
constexpr int TUTORIAL_STEP_FIRST_UNIT_LAST = 4;
constexpr int TUTORIAL_STEP_DRAW_LAST = 6;
// The tutorial draw ("tutorial/gacha") gives one of these, once.
inline const std::vector<int>& tutorialLotteryCards() { static const std::vector<int> v{1031, 1041}; return v; }

// ---- medal exchange ("rareshop") ----
// Used when the master database has no "rareshoparticles" row for the article; prices in medals.
struct Article { int id; int price; std::string thingType; int thingId; int quantity; };
inline const std::vector<Article>& articles() {
    static const std::vector<Article> v{
        {1, 10, "Item", 4001, 5},
        {2, 30, "Rune", 2001, 1},
        {3, 50, "Passiveskill", 3001, 1},
        {5, 100, "Card", 1001, 1},
    };
    return v;
}

// ---- coin shop ("payment") ----
// Monthly spending limit in yen by age (under 16, 16 to 19); 20 and older: none. No age given counts as under 16.
constexpr int PAYMENT_LIMIT_UNDER16 = 5000;
constexpr int PAYMENT_LIMIT_UNDER20 = 20000;
inline int64_t paymentLimit(int64_t age) {
    if (age < 16) return PAYMENT_LIMIT_UNDER16;
    if (age < 20) return PAYMENT_LIMIT_UNDER20;
    return -1;
}
// Coin packs when the master database has no "diamondshoparticles" row for the product.
struct CoinPack { const char* product; int quantity; int addition; int price; };
inline const std::vector<CoinPack>& coinPacks() {
    static const std::vector<CoinPack> v{{"com.example.robolane.coin5", 5, 0, 120}};
    return v;
}

// ---- facilities ("factory/establish" without a master database: gold by level) ----
constexpr int FACTORY_MAX_LEVEL = 10;
inline int factoryGoldCost(int level) { return 1000 * level; }

// ---- items and the base ----
constexpr int ITEM_RANKUP_NORMAL = 1001001;
constexpr int ITEM_RANKUP_RARE = 1001002;
// A new account: rank-up items and the four development materials.
inline const std::vector<Amount>& baseStarterItems() {
    static const std::vector<Amount> v{{ITEM_RANKUP_NORMAL, 3}, {ITEM_RANKUP_RARE, 1}, {1006001, 500},
                                       {1006002, 300}, {1006003, 150}, {1006004, 5}};
    return v;
}
// The present of a full friend gauge, and what a visitor's core collection adds to the owner's gauge.
inline const std::vector<std::pair<std::string, Amount>>& friendGaugePresents() {
    static const std::vector<std::pair<std::string, Amount>> v{{"Currency", {CURRENCY_GOLD, 1000}},
                                                               {"Item", {ITEM_RANKUP_NORMAL, 1}}};
    return v;
}
inline const char* friendGaugeSummary() { return "フレンドゲージのプレゼント"; }
constexpr int FRIEND_GAUGE_VISIT_POINTS = 10;

// ---- power core ("stope/update") ----
constexpr int STOPE_LEVELS = 3;               // charge levels 0..3
constexpr int STOPE_LEVEL_SECONDS = 3600;     // one level an hour: full three hours after a collection
inline int stopeGold(int baseLevel) { return 500 + 100 * baseLevel; }
constexpr int STOPE_MATERIAL = 10;
constexpr int STOPE_VISIT_GOLD = 100;  // a visitor's share when activating another player's core

// ---- quests ----
inline int gradeCoefficient(int grade) {  // percent
    switch (grade) { case 2: return 150; case 3: return 200; case 4: return 300; default: return 100; }
}
inline int questExp(int cost, int grade) { return cost * 10 * gradeCoefficient(grade) / 100; }
// Experience needed from level n to n + 1 when the master database has no "levels" table.
inline int expForNextLevel(int level) { return 100 * level; }
// The player's top level when the master database has no "levels" table.
constexpr int LEVEL_MAX = 200;
// The largest count a holding may reach: the game reads counts as 32-bit numbers.
constexpr int64_t COUNT_MAX = 2147483647;


// ---- feature switches ----
struct Switch { const char* id; int category; const char* type; };
inline const std::vector<Switch>& publicSwitches() {
    static const std::vector<Switch> v{{"1", 7, "limited"}, {"2", 8, "limited"}};
    return v;
}


// ---- friends and accounts ----
constexpr int ERR_CODE_UNKNOWN = 1031001;  // an invite or serial code that names nothing (or the player's own)
constexpr int ERR_CODE_USED = 1031002;     // an invite code entered before, a serial code taken before
constexpr int ERR_CODE_CLOSED = 1031003;   // outside the entry window of the master data
constexpr size_t MOVE_PASSCODE_MIN = 6;    // transfer passwords: letters and digits, 6 to 10
constexpr size_t MOVE_PASSCODE_MAX = 10;
// Players of the local server a new account finds to befriend (with the server's fixture-players switch).
struct FixturePlayer { const char* name; const char* inviteCode; const char* profile; int level; int lastLoginAgo; };
inline const std::vector<FixturePlayer>& fixturePlayers() {
    static const std::vector<FixturePlayer> v{{"ミナト", "FIXT0001", "よろしくお願いします！", 12, 3 * 3600},
                                              {"アオイ", "FIXT0002", "毎日ログインしています", 25, 20 * 60},
                                              {"レン", "FIXT0003", "レイド一緒にやりましょう", 40, 2 * 86400}};
    return v;
}
inline const char* fixtureGreeting() { return "はじめまして！よろしくね"; }
struct SerialCode { int eventId; const char* code; const char* thingType; int thingId; int quantity; };
inline const std::vector<SerialCode>& serialCodes() {
    static const std::vector<SerialCode> v{{1, "ROBOLANE2026AAAA", "Currency", CURRENCY_COIN, 10},
                                           {1, "ROBOLANE2026BBBB", "Currency", CURRENCY_COIN, 10},
                                           {2, "WINTERGIFT000001", "Currency", CURRENCY_GOLD, 5000}};
    return v;
}
constexpr int INVITE_REWARDS_PER_INVITER = 5;  // accounts whose entry of one invite code rewards its owner
inline const char* inviteSummary() { return "招待コード入力特典"; }
inline const char* inviterSummary() { return "招待特典"; }
inline const char* serialSummary() { return "キャンペーン特典"; }

}  // namespace Catalog
}  // namespace robolane_server
