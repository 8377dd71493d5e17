// Unit growth on the local server: level and skill training for gold and
// skill stones, customisation for custom parts, and the sale of units. Every
// request is checked against what the player holds: the unit, the limits of
// its rarity and skill, and the currency and parts it costs.
#include "Game.h"

#include "Catalog.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace robolane_server {

namespace C = Catalog;

namespace {

// Several refusals share one error code, and the text tells them apart: ERR_LIMIT_REACHED goes out
// both for a level above the limit and for a unit not yet at its maximum level,
// ERR_NOT_ENOUGH_CURRENCY for currency and for parts.
const char* TXT_BAD_REQUEST = "リクエストが正しくありません";
const char* TXT_NOT_ENOUGH_CURRENCY = "通貨が不足しています";
const char* TXT_UNKNOWN = "指定されたものが見つかりません";
const char* TXT_OVER_LIMIT = "これ以上強化できません";
const char* TXT_NOT_ENOUGH_PARTS = "カスタムパーツが不足しています";
const char* TXT_NOT_MAX_LEVEL = "最大レベルに達していません";
const char* TXT_NOT_FOR_SALE = "売却できないユニットが含まれています";

constexpr int kSaleLimit = 10;

// The fallback covers both an absent key and a value that does not read as a whole number, so
// callers cannot tell the two apart.
int64_t intIn(const JObject& o, const std::string& key, int64_t fallback = 0) {
    auto it = o.find(key);
    int64_t v = 0;
    return it != o.end() && readIntLoose(it->second, v) ? v : fallback;
}
std::string strIn(const JObject& o, const std::string& key) {
    auto it = o.find(key);
    return it != o.end() && it->second.is<std::string>() ? it->second.get<std::string>() : std::string();
}
// Reads the first column of the first row. An empty result gives the fallback, which lets levelSum
// use -1 for "no such row" while the limits use 0.
int64_t firstInt(const std::vector<std::vector<std::string>>& rows, int64_t fallback = 0) {
    int64_t v = 0;
    if (!rows.empty() && !rows[0].empty() && readIntLoose(Json(rows[0][0]), v)) return v;
    return fallback;
}
// A playercard id given as a text or a whole number.
bool cardIdOf(const Json& v, std::string& out) {
    // Both forms end up as text because heldCard compares ids as text: the number 17 and the text
    // "17" name the same unit. An empty text or one over 32 bytes is refused.
    if (v.is<std::string>()) {
        out = v.get<std::string>();
        return !out.empty() && out.size() <= 32;
    }
    int64_t n = 0;
    if (!readIntLoose(v, n)) return false;
    out = std::to_string(n);
    return true;
}

}  // namespace

// The pointer leads into the document's own "cards" array, so writing through it changes the
// document. Adding or erasing cards can move the elements, so it must not be used after that.
JObject* Game::heldCard(JObject& doc, const std::string& id) {
    for (auto& c : arrAt(doc, "cards"))
        if (c.is<JObject>() && strIn(c.get<JObject>(), "id") == id) return &c.get<JObject>();
    return nullptr;
}

// The rarity's limit plus five levels for each vigility_count: a limit of 40 with a count of 2
// gives 50. A card the master data does not hold counts as limit 0.
int64_t Game::cardMaxLevel(const JObject& card) {
    int64_t limit = firstInt(masterRows("SELECT r.level_limit FROM cards c JOIN cardrarities r ON r.id = c.cardrarity_id"
                                        " WHERE c.id = ?1",
                                        {num(intIn(card, "card_id"))}));
    return limit + 5 * intIn(card, "vigility_count");
}

// Only the first 'normal' skill by link id decides. A card without one gets 0, which makes
// cardTraining answer that the limit is reached.
int64_t Game::cardSkillLimit(int64_t cardId) {
    return firstInt(masterRows("SELECT s.level_limit FROM cards_cardskills l JOIN cardskills s ON s.id = l.cardskill_id"
                               " WHERE l.card_id = ?1 AND s.skilltype = 'normal' ORDER BY l.id LIMIT 1",
                               {num(cardId)}));
}

// The sum of a level is the total from the start, not the step from the level before. The table
// name is joined into the statement because SQL cannot bind a table name, so callers must pass a
// fixed name and never request text. -1 means the table has no such level, as 0 may be a real sum.
int64_t Game::levelSum(const char* table, int64_t level) {
    std::string sql = std::string("SELECT exp_sum FROM ") + table + " WHERE id = ?1";
    return firstInt(masterRows(sql.c_str(), {num(level)}), -1);
}

int64_t Game::cardSalePrice(const JObject& card) {
    auto rows = masterRows("SELECT r.price, r.vigility_price FROM cards c JOIN cardrarities r ON r.id = c.cardrarity_id"
                           " WHERE c.id = ?1",
                           {num(intIn(card, "card_id"))});
    // Both prices stay 0 when the card has no rarity row, and the sale then pays only the part
    // that comes from the level.
    int64_t price = 0, perRank = 0;
    if (!rows.empty() && rows[0].size() == 2) {
        readIntLoose(Json(rows[0][0]), price);
        readIntLoose(Json(rows[0][1]), perRank);
    }
    // This is the same running sum that cardTraining charges gold by. The unit pays back a tenth
    // of it, rounded up: a sum of 95 gives (95 + 9) / 10 = 10. A level without a row gives -1,
    // which is raised to 0 and adds nothing.
    int64_t gold = std::max<int64_t>(0, levelSum("cardlevels", intIn(card, "level", 1)));
    return price + perRank * intIn(card, "vigility_count") + (gold + 9) / 10;
}

// PUT card/training {"playercard_id", "level"} and card/training_skill
// {"playercard_id", "skill_level"}: raise to the target within the limit,
// for the gold or skill stones the levels between cost.
Answer Game::cardTraining(JObject& doc, const Json& body, bool skill) {
    // One path serves both kinds of training; the flag picks the body's key, the unit's field, the
    // level table, the limit and the currency. The checks come first and the payment last, so the
    // new level is written only once the cost has been taken.
    std::string id;
    int64_t target = 0;
    if (!cardIdOf(member(body, "playercard_id"), id) ||
        !readIntLoose(member(body, skill ? "skill_level" : "level"), target))
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    JObject* card = heldCard(doc, id);
    if (!card) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
    const char* field = skill ? "skill_level" : "level";
    int64_t current = intIn(*card, field, 1);
    int64_t limit = skill ? cardSkillLimit(intIn(*card, "card_id")) : cardMaxLevel(*card);
    // A target at or below the present level is a bad request, not a free success. A unit at its
    // maximum that asks for more passes this check and gets the limit answer from the next one.
    if (target <= current) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    if (target > limit) return Answer::error(C::ERR_LIMIT_REACHED, TXT_OVER_LIMIT);
    const char* table = skill ? "cardskilllevels" : "cardlevels";
    // The cost is the difference of the two sums, so several levels can be bought at once: with
    // sums of 100 at level 5 and 450 at level 10, the raise costs 350.
    int64_t from = levelSum(table, current), to = levelSum(table, target);
    if (from < 0 || to < 0) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
    Answer err;
    if (!spend(doc, skill ? C::CURRENCY_SKILLSTONE : C::CURRENCY_GOLD, std::max<int64_t>(0, to - from), err))
        return err;
    (*card)[field] = num(target);
    // The unit's exp is set to the sum of its new level so the two agree. Skill levels keep no
    // such total on the unit.
    if (!skill) (*card)["exp"] = num(to);
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playercards", "playercurrencies"}));
    return Answer::ok(Json(answer));
}

// PUT card/evolve {"card_id": result card}: the request names only the card
// made, so the unit customised is the first held unit of the source card at
// its maximum level. Parts and gold of the customisation are taken; the unit
// keeps its id (parties and the leader place stay) and starts at level 1.
Answer Game::cardEvolve(JObject& doc, const Json& body) {
    // The result card's rows in cardevolutionthings are the recipe: a Card row names the source,
    // Item rows the parts and Currency rows the price. The unit is rewritten in place, and only
    // card_id, level and exp change on it, so its skill_level and vigility_count carry over.
    int64_t result = 0;
    if (!readIntLoose(member(body, "card_id"), result) || result <= 0)
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    auto rows = masterRows("SELECT thing_type, thing_id, quantity FROM cardevolutionthings WHERE card_id = ?1 ORDER BY id",
                           {num(result)});
    int64_t source = 0;
    std::vector<std::pair<int64_t, int64_t>> parts, costs;
    // The rows come in id order and the first Card row is the source; a later Card row is ignored,
    // as are kinds other than these three.
    for (const auto& r : rows) {
        if (r.size() != 3) continue;
        int64_t thing = 0, quantity = 0;
        readIntLoose(Json(r[1]), thing);
        readIntLoose(Json(r[2]), quantity);
        if (r[0] == "Card" && source == 0) source = thing;
        else if (r[0] == "Item") parts.emplace_back(thing, quantity);
        else if (r[0] == "Currency") costs.emplace_back(thing, quantity);
    }
    // A card without a source or without parts in its recipe cannot be made by customisation.
    if (source == 0 || parts.empty()) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
    // The unit the body names is the one customised: a held unit of the source card at its maximum level.
    std::string unitId;
    // The id may be a text or a whole number, and is turned into text for heldCard.
    int64_t unitNumber = 0;
    const Json& named = member(body, "playercard_id");
    if (named.is<std::string>()) unitId = named.get<std::string>();
    else if (readIntLoose(named, unitNumber)) unitId = std::to_string(unitNumber);
    if (unitId.empty()) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    JObject* card = heldCard(doc, unitId);
    // The unit must be of the recipe's source card; otherwise a unit of any card could be turned
    // into the result.
    if (!card || intIn(*card, "card_id") != source) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
    // The maximum includes the levels gained through vigility_count, so a unit with a higher count
    // has to be trained further before it can be customised.
    if (intIn(*card, "level", 1) < cardMaxLevel(*card)) return Answer::error(C::ERR_LIMIT_REACHED, TXT_NOT_MAX_LEVEL);
    // Parts are only counted here and are taken after the currencies are paid, so a shortage of
    // parts is answered before anything is spent.
    JArray& items = arrAt(doc, "items");
    for (const auto& p : parts) {
        int64_t held = 0;
        // An item may be spread over several rows, so the quantities of all rows with its id are
        // added up.
        for (const auto& i : items)
            if (i.is<JObject>() && intIn(i.get<JObject>(), "item_id") == p.first) held += intIn(i.get<JObject>(), "quantity");
        if (held < p.second) return Answer::error(C::ERR_NOT_ENOUGH_CURRENCY, TXT_NOT_ENOUGH_PARTS);
    }
    Answer err;
    for (const auto& c : costs)
        if (c.first < 1 || c.first > 5 || !spend(doc, static_cast<int>(c.first), c.second, err))
            return c.first < 1 || c.first > 5 ? Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN)
                                               : Answer::error(C::ERR_NOT_ENOUGH_CURRENCY, TXT_NOT_ENOUGH_CURRENCY);
    // Takes each part row by row until nothing is left to take: with 5 needed and rows of 3 and 4,
    // the rows end at 0 and 3. Emptied rows stay in the list with quantity 0.
    for (const auto& p : parts) {
        int64_t left = p.second;
        for (auto& i : items) {
            if (!i.is<JObject>() || intIn(i.get<JObject>(), "item_id") != p.first || left == 0) continue;
            JObject& row = i.get<JObject>();
            int64_t take = std::min(left, intIn(row, "quantity"));
            row["quantity"] = num(intIn(row, "quantity") - take);
            left -= take;
        }
    }
    (*card)["card_id"] = num(result);
    (*card)["level"] = num(1);
    (*card)["exp"] = num(0);
    // The collection lists card ids without repeats, so the result is added only if it is not
    // there yet.
    JArray& coll = arrAt(doc, "collections");
    bool known = false;
    for (const auto& c : coll) {
        int64_t v = 0;
        if (readIntLoose(c, v) && v == result) known = true;
    }
    if (!known) coll.push_back(num(result));
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playercards", "playercurrencies", "playeritems",
                                                 "playercards_playerrunes", "playercards_playerpassiveskills"}));
    return Answer::ok(Json(answer));
}

// PUT sale/update {"things": {"Card": [{"id", "quantity": 1}, ...]}}: sells up
// to ten held units for their sale price; the leader, a locked unit and a
// unit in any party are refused, and so is the whole sale with them.
Answer Game::saleUpdate(JObject& doc, const Json& body) {
    // Equipment sales arrive on the same route but have their own body and rules, so they branch
    // off before the "Card" list is required.
    if (isEquipmentSale(body)) return equipmentSale(doc, body);
    const Json& things = member(body, "things");
    const Json& cards = member(things, "Card");
    if (!cards.is<JArray>() || cards.get<JArray>().empty() || cards.get<JArray>().size() > kSaleLimit)
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    std::string leader = strIn(objAt(doc, "status"), "playercard_id");
    // Collects the unit ids of every party once, so each unit sold needs only a lookup. Empty
    // places are stored as "" and skipped.
    std::set<std::string> inParty;
    for (const auto& d : arrAt(doc, "decks"))
        if (d.is<JArray>())
            for (const auto& s : d.get<JArray>())
                if (s.is<std::string>() && !s.get<std::string>().empty()) inParty.insert(s.get<std::string>());
    // Besides naming the units to remove, the set catches repeats: a second insert of the same id
    // fails and refuses the request, so one unit cannot be paid for twice.
    std::set<std::string> sold;
    int64_t total = 0;
    // This pass checks and prices only. No unit leaves and no gold is paid until every entry has
    // passed, and the card pointers stay good because nothing is erased meanwhile.
    for (const auto& e : cards.get<JArray>()) {
        std::string id;
        int64_t quantity = 0;
        if (!cardIdOf(member(e, "id"), id) || !readIntLoose(member(e, "quantity"), quantity) || quantity != 1 ||
            !sold.insert(id).second)
            return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
        JObject* card = heldCard(doc, id);
        if (!card) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
        if (id == leader || intIn(*card, "lock") != 0 || inParty.count(id))
            return Answer::error(C::ERR_BAD_REQUEST, TXT_NOT_FOR_SALE);
        total += cardSalePrice(*card);
    }
    JArray& held = arrAt(doc, "cards");
    held.erase(std::remove_if(held.begin(), held.end(),
                              [&](const Json& c) { return c.is<JObject>() && sold.count(strIn(c.get<JObject>(), "id")); }),
               held.end());
    // Equipment fitted to a sold unit comes off and stays with the player.
    for (const char* key : {"card_runes", "card_passiveskills"}) {
        // Rows are matched by the unit they are fitted to. Left in place, they would point at a
        // unit the player no longer holds.
        JArray& rows = arrAt(doc, key);
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const Json& r) {
                                      return r.is<JObject>() && sold.count(strIn(r.get<JObject>(), "playercard_id"));
                                  }),
                   rows.end());
    }
    // The gold is added in one sum, after the units and their fittings are gone.
    addCurrency(doc, C::CURRENCY_GOLD, total);
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playercards", "playercurrencies", "playercards_playerrunes",
                                                 "playercards_playerpassiveskills"}));
    return Answer::ok(Json(answer));
}

void Game::grantGrowthStarter(JObject& doc) {
    const JObject& st = objAt(doc, "status");
    // A player whose unit list is full gets no starter unit, but the items and skill stones below
    // are granted all the same.
    if (static_cast<int64_t>(arrAt(doc, "cards").size()) < intIn(st, "card_count_limit", C::CARD_LIMIT)) {
        JObject* card = newCard(doc, C::GROWTH_CARD);
        (*card)["level"] = num(C::GROWTH_CARD_LEVEL);
        // The exp has to match the granted level, as it would after training; a level without a
        // row falls back to 0.
        int64_t exp = levelSum("cardlevels", C::GROWTH_CARD_LEVEL);
        (*card)["exp"] = num(exp < 0 ? 0 : exp);
    }
    JObject balance;
    Answer ignored;
    for (const auto& i : C::growthItems()) grant(doc, "Item", i.id, i.quantity, balance, ignored);
    addCurrency(doc, C::CURRENCY_SKILLSTONE, C::GROWTH_SKILLSTONES);
}

// Gives one unit of the same card for each rank from 1 up to its rarity's limit: a limit of 4
// gives units with vigility_count 1, 2, 3 and 4. A limit of 0 gives none.
void Game::grantFixtureHoldings(JObject& doc) {
    auto limitRow = masterRows("SELECT r.vigility_limit FROM cards c JOIN cardrarities r ON r.id = c.cardrarity_id"
                               " WHERE c.id = ?1",
                               {num(C::FIXTURE_RANK_CARD)});
    int64_t limit = firstInt(limitRow, 0);
    const JObject& st = objAt(doc, "status");
    for (int64_t rank = 1; rank <= limit; ++rank) {
        // Room is checked again before each unit, so the ranks stop early when the list fills up.
        if (static_cast<int64_t>(arrAt(doc, "cards").size()) >= intIn(st, "card_count_limit", C::CARD_LIMIT)) break;
        (*newCard(doc, C::FIXTURE_RANK_CARD))["vigility_count"] = num(rank);
    }
    JObject balance;
    Answer ignored;
    grant(doc, "Item", C::FIXTURE_USED_UP_ITEM, 1, balance, ignored);
    // Adds the difference to the target, not the target itself: with 300 held and a target of 1000
    // it adds 700. The difference is negative when more is held.
    addCurrency(doc, C::CURRENCY_GOLD, C::FIXTURE_GOLD - currency(doc, C::CURRENCY_GOLD));
}

// Both training routes lead to cardTraining and differ only in the flag. The handlers capture this
// object's address, so they must not be called after it is gone or from a copy of it.
void Game::registerUnitGrowthHandlers() {
    m_handlers["PUT card/training"] = [this](JObject& d, const Query&, const Json& b, int64_t) {
        return cardTraining(d, b, false);
    };
    m_handlers["PUT card/training_skill"] = [this](JObject& d, const Query&, const Json& b, int64_t) {
        return cardTraining(d, b, true);
    };
    m_handlers["PUT card/evolve"] = [this](JObject& d, const Query&, const Json& b, int64_t) { return cardEvolve(d, b); };
    m_handlers["PUT sale/update"] = [this](JObject& d, const Query&, const Json& b, int64_t) { return saleUpdate(d, b); };
}

}  // namespace robolane_server
