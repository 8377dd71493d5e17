// Items and the base on the local server: the sale of items, rank-up with an
// item, the friend gauge and its present, the facility reinforcement and item
// development at the equipment maker. Every
// request is checked against what the player holds and the master data.
#include "Game.h"

#include "Catalog.h"

#include <algorithm>
#include <set>

namespace robolane_server {

namespace C = Catalog;

namespace {

const char* TXT_BAD_REQUEST = "リクエストが正しくありません";
const char* TXT_UNKNOWN = "指定されたものが見つかりません";
const char* TXT_NO_RANKUP_ITEM = "ランクアップアイテムが不足しています";
const char* TXT_RANK_LIMIT = "これ以上ランクアップできません";
const char* TXT_GAUGE_NOT_FULL = "フレンドゲージがたまっていません";
const char* TXT_FACTORY_LIMIT = "これ以上強化できません";
const char* TXT_NOT_ENOUGH_MATERIAL = "素材が不足しています";
const char* TXT_OVER_CAPACITY = "一度に使える素材の上限を超えています";

// Together with kMaterialCount this bounds the ids itemDevelop accepts: 1006001 up to and
// including 1006004.
constexpr int64_t kFirstMaterial = 1006001;
constexpr int64_t kMaterialCount = 4;
// The least of one material that may be put in; a count of 0 is not refused but skipped.
constexpr int64_t kDevelopMinimum = 10;
// Stands in when the master data has no gauge limit or one that is not above zero.
constexpr int64_t kFriendGaugeDefaultLimit = 100;
// Used for a new account and as the reading for a document that has no gauge value yet.
constexpr int64_t kFriendGaugeStart = 50;
constexpr int64_t kEquipmakerFactory = 2;

// A missing member and one that cannot be read as a whole number both give the fallback; a stored
// 0 is returned as 0, so callers that pass a fallback can still tell an empty value from an absent
// one.
int64_t intIn(const JObject& o, const std::string& key, int64_t fallback = 0) {
    auto it = o.find(key);
    int64_t v = 0;
    return it != o.end() && readIntLoose(it->second, v) ? v : fallback;
}
// Anything but a text reads as empty, so a row whose id is stored as a number does not match a
// unique id.
std::string strIn(const JObject& o, const std::string& key) {
    auto it = o.find(key);
    return it != o.end() && it->second.is<std::string>() ? it->second.get<std::string>() : std::string();
}
// Master data columns arrive as texts; wrapping one in Json lets it go through the same number
// reader as the request members.
int64_t textInt(const std::string& s, int64_t fallback = 0) {
    int64_t v = 0;
    return readIntLoose(Json(s), v) ? v : fallback;
}
// An id member given as a text or a whole number.
bool idOf(const Json& v, std::string& out) {
    if (v.is<std::string>()) {
        out = v.get<std::string>();
        return !out.empty() && out.size() <= 32;
    }
    // A number becomes its decimal text, so 17 and "17" name the same row when compared with the
    // stored text ids.
    int64_t n = 0;
    if (!readIntLoose(v, n)) return false;
    out = std::to_string(n);
    return true;
}
// Finds a stack by its own row id, not by item_id. The pointer leads into the items array and must
// not be used after rows are added or erased there; null means no such stack.
JObject* stackOf(JObject& doc, const std::string& uniqueId) {
    for (auto& r : arrAt(doc, "items"))
        if (r.is<JObject>() && strIn(r.get<JObject>(), "id") == uniqueId) return &r.get<JObject>();
    return nullptr;
}
// One item may lie in several stacks, so the amount held is the sum over all rows with this
// item_id.
int64_t heldItem(JObject& doc, int64_t itemId) {
    int64_t n = 0;
    for (const auto& r : arrAt(doc, "items"))
        if (r.is<JObject>() && intIn(r.get<JObject>(), "item_id") == itemId) n += intIn(r.get<JObject>(), "quantity");
    return n;
}
// Takes `quantity` of an item from its stacks; stacks left empty go.
void takeItem(JObject& doc, int64_t itemId, int64_t quantity) {
    JArray& items = arrAt(doc, "items");
    // Callers make sure with heldItem that enough is there: a shortage is not reported, the loop
    // just takes what it finds. Taking 15 from stacks of 10 and 8 empties the first and leaves 3
    // in the second.
    for (auto& r : items) {
        if (quantity <= 0) break;
        if (!r.is<JObject>() || intIn(r.get<JObject>(), "item_id") != itemId) continue;
        JObject& row = r.get<JObject>();
        int64_t take = std::min(quantity, intIn(row, "quantity"));
        row["quantity"] = num(intIn(row, "quantity") - take);
        quantity -= take;
    }
    // Erasing waits until the loop is over because it would invalidate the loop's iterators. It
    // drops every row without a positive quantity, whatever its item.
    items.erase(std::remove_if(items.begin(), items.end(),
                               [](const Json& r) { return r.is<JObject>() && intIn(r.get<JObject>(), "quantity") <= 0; }),
                items.end());
}

}  // namespace

// ---------------------------------------------------------------- items

Answer Game::itemSale(JObject& doc, const Json& body) {
    const Json& items = member(member(body, "things"), "Item");
    if (!items.is<JArray>() || items.get<JArray>().empty() || items.get<JArray>().size() > 50)
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    // Holds the stack ids already named, so that one stack listed twice refuses the request.
    std::set<std::string> seen;
    int64_t total = 0;
    for (const auto& e : items.get<JArray>()) {
        std::string id;
        int64_t quantity = 0;
        if (!idOf(member(e, "id"), id) || !readIntLoose(member(e, "quantity"), quantity) || quantity < 1 ||
            !seen.insert(id).second)
            return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
        JObject* stack = stackOf(doc, id);
        if (!stack) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
        if (intIn(*stack, "quantity") < quantity) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
        // The price comes from the master data by the stack's item_id; nothing the client says
        // about it is read.
        auto price = masterRows("SELECT price FROM items WHERE id = ?1", {num(intIn(*stack, "item_id"))});
        if (price.empty()) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
        // A negative or unreadable price counts as 0, so it cannot lower the sum. Three of an item
        // priced 50 add 150.
        total += std::max<int64_t>(0, textInt(price[0][0])) * quantity;
        (*stack)["quantity"] = num(intIn(*stack, "quantity") - quantity);
    }
    // Stacks sold out stay in the array at 0 during the loop and are removed here in one go.
    JArray& held = arrAt(doc, "items");
    held.erase(std::remove_if(held.begin(), held.end(),
                              [](const Json& r) { return r.is<JObject>() && intIn(r.get<JObject>(), "quantity") <= 0; }),
               held.end());
    addCurrency(doc, C::CURRENCY_GOLD, total);
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playercurrencies", "playeritems"}));
    return Answer::ok(Json(answer));
}

Answer Game::cardVigility(JObject& doc, const Json& body) {
    // One request raises one unit by one step, hence the fixed quantity of 1.
    int64_t cardId = 0, quantity = 0;
    if (!readIntLoose(member(body, "card_id"), cardId) || !readIntLoose(member(body, "quantity"), quantity) ||
        quantity != 1)
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    // The LEFT JOIN keeps the card's row even when its rarity has none, so an empty result means
    // that the card itself is unknown.
    auto rarityRow = masterRows("SELECT c.cardrarity_id, r.vigility_limit FROM cards c"
                                " LEFT JOIN cardrarities r ON r.id = c.cardrarity_id WHERE c.id = ?1",
                                {num(cardId)});
    if (rarityRow.empty()) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
    int64_t rarity = textInt(rarityRow[0][0]);
    // A rarity without a readable limit falls back to the general maximum.
    int64_t limit = textInt(rarityRow[0][1], C::VIGILITY_MAX);
    // The unit named by the client when it names one of this card; else the least ranked copy.
    std::string named;
    bool hasNamed = idOf(member(body, "playercard_id"), named);
    JObject* unit = nullptr;
    for (auto& c : arrAt(doc, "cards")) {
        if (!c.is<JObject>()) continue;
        JObject& row = c.get<JObject>();
        if (intIn(row, "card_id") != cardId) continue;
        // A named unit must also be of this card. If it is not found, unit stays null and the
        // request is refused rather than moved to another copy.
        if (hasNamed) {
            if (strIn(row, "id") == named) unit = &row;
        } else if (!unit || intIn(row, "vigility_count") < intIn(*unit, "vigility_count")) {
            // The strict comparison keeps the earlier of equal copies: with counts 2, 0 and 0 the
            // second one is chosen.
            unit = &row;
        }
    }
    if (!unit) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
    // Checked before the item is looked for, so a unit at its limit costs nothing.
    if (intIn(*unit, "vigility_count") >= limit) return Answer::error(C::ERR_BAD_REQUEST, TXT_RANK_LIMIT);
    int64_t itemId = 0;
    // Several items may serve one rarity; the lowest id of which the player holds at least one is
    // used, and itemId staying 0 means none is held.
    for (const auto& r : masterRows("SELECT id FROM itemvigilities WHERE cardrarity_id = ?1 ORDER BY id", {num(rarity)}))
        if (!itemId && heldItem(doc, textInt(r[0])) > 0) itemId = textInt(r[0]);
    if (!itemId) return Answer::error(C::ERR_BAD_REQUEST, TXT_NO_RANKUP_ITEM);
    // This changes only the items array, so unit, which points into the cards array, can still be
    // written afterwards.
    takeItem(doc, itemId, 1);
    (*unit)["vigility_count"] = num(intIn(*unit, "vigility_count") + 1);
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playercards", "playeritems"}));
    return Answer::ok(Json(answer));
}

// ---------------------------------------------------------------- friend gauge and visits

int64_t Game::friendGaugeLimit() {
    // If the tag occurs more than once, the row with the highest id counts.
    auto rows = masterRows("SELECT value FROM commondefaults WHERE tag = 'friendgauge_point_limit' ORDER BY id DESC"
                           " LIMIT 1", {});
    int64_t limit = rows.empty() ? 0 : textInt(rows[0][0]);
    return limit > 0 ? limit : kFriendGaugeDefaultLimit;
}

void Game::addFriendGauge(JObject& doc, int64_t points) {
    // Points beyond the limit are lost: 95 plus 10 with a limit of 100 is stored as 100.
    int64_t now = intIn(doc, "friendgauge_point", kFriendGaugeStart) + points;
    doc["friendgauge_point"] = num(std::min(now, friendGaugeLimit()));
}

Answer Game::friendGauge(JObject& doc) {
    // Reads a missing value as the start value, just as addFriendGauge does, so both agree on a
    // document without one.
    if (intIn(doc, "friendgauge_point", kFriendGaugeStart) < friendGaugeLimit())
        return Answer::error(C::ERR_BAD_REQUEST, TXT_GAUGE_NOT_FULL);
    for (const auto& p : C::friendGaugePresents())
        addPresent(doc, p.first, p.second.id, p.second.quantity, C::friendGaugeSummary());
    // An emptied gauge goes to 0, not back to the start value a new account gets.
    doc["friendgauge_point"] = num(0);
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {}));
    answer["playerfriendgauge"] = Json(JObject{{"friendgauge_point", num(0)}});
    return Answer::ok(Json(answer));
}

// The own profile carries the friend gauge (the header's base button reads it before the base opens).
Answer Game::visitProfile(JObject& doc, const Query& q, int64_t pid) {
    Answer a = profile(q, pid, false);
    auto named = q.find("player_id");
    // The gauge is added only to a successful answer for a query that names the player's own id;
    // without player_id, or with another player's, the profile is returned as it came.
    if (!a.isError() && named != q.end() && textInt(named->second) == pid && a.body.is<JObject>())
        a.body.get<JObject>()["playerfriendgauge"] =
            Json(JObject{{"friendgauge_point", num(intIn(doc, "friendgauge_point", kFriendGaugeStart))}});
    return a;
}

// ---------------------------------------------------------------- facilities

Answer Game::factoryEstablish(JObject& doc, const Json& body) {
    int64_t factoryId = 0, level = 0;
    if (!readIntLoose(member(body, "factory_id"), factoryId) || !readIntLoose(member(body, "level"), level) ||
        (factoryId != 1 && factoryId != 2))
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    JObject* row = nullptr;
    for (auto& f : arrAt(doc, "factories"))
        if (f.is<JObject>() && intIn(f.get<JObject>(), "factory_id") == factoryId) row = &f.get<JObject>();
    if (!row) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
    // A facility row without a level counts as level 1.
    int64_t current = intIn(*row, "level", 1);
    auto levels = masterRows("SELECT level, exp FROM factorylevels ORDER BY level", {});
    // The number of rows serves as the highest level, which fits levels numbered from 1 without
    // gaps. Without master rows the catalogue's maximum applies.
    int64_t maximum = levels.empty() ? C::FACTORY_MAX_LEVEL : static_cast<int64_t>(levels.size());
    // The request names the level to reach, not the number of steps, so it must lie above the
    // current one.
    if (level <= current || level > maximum) return Answer::error(C::ERR_BAD_REQUEST, TXT_FACTORY_LIMIT);
    // The gold of every level passed, each of which must have its row.
    int64_t cost = 0;
    // Going from level 2 to 4 pays for levels 3 and 4; the current level is not charged again.
    for (int64_t l = current + 1; l <= level; ++l) {
        // With no master rows at all, the catalogue gives the price of each level.
        if (levels.empty()) {
            cost += C::factoryGoldCost(static_cast<int>(l));
            continue;
        }
        bool found = false;
        for (const auto& r : levels)
            if (textInt(r[0]) == l) {
                // The exp column is used as the gold price of reaching that level; a negative
                // value counts as 0.
                cost += std::max<int64_t>(0, textInt(r[1]));
                found = true;
                break;
            }
        if (!found) return Answer::error(C::ERR_BAD_REQUEST, TXT_FACTORY_LIMIT);
    }
    Answer err;
    // The level is written only after the payment went through; a failed one returns the answer
    // spend put in err.
    if (!spend(doc, C::CURRENCY_GOLD, cost, err)) return err;
    (*row)["level"] = num(level);
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playerstatus", "playercurrencies", "playerfactory"}));
    return Answer::ok(Json(answer));
}

Answer Game::itemDevelop(JObject& doc, const Json& body) {
    const Json& parts = member(body, "itemparts");
    if (!parts.is<JObject>() || parts.get<JObject>().empty()) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    // The level of the equipment maker decides how much of each material fits. Without a row for
    // it the capacity is 0 and any material put in is refused.
    auto capacityRow = masterRows("SELECT capacity FROM factorylevels WHERE level = ?1",
                                  {num(factoryLevel(doc, kEquipmakerFactory))});
    int64_t capacity = capacityRow.empty() ? 0 : textInt(capacityRow[0][0]);
    int64_t total = 0;
    std::vector<std::pair<int64_t, int64_t>> use;
    for (const auto& kv : parts.get<JObject>()) {
        int64_t id = 0, count = 0;
        // The members of itemparts are keyed by the material's item id as a text, with the count
        // as the value.
        if (!readIntLoose(Json(kv.first), id) || id < kFirstMaterial || id >= kFirstMaterial + kMaterialCount ||
            !readIntLoose(kv.second, count) || count < 0)
            return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
        if (count == 0) continue;
        // Every material put in is at least the minimum and within the maker's capacity.
        if (count < kDevelopMinimum) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
        if (count > capacity) return Answer::error(C::ERR_BAD_REQUEST, TXT_OVER_CAPACITY);
        if (heldItem(doc, id) < count) return Answer::error(C::ERR_NOT_ENOUGH_CURRENCY, TXT_NOT_ENOUGH_MATERIAL);
        // Only noted here: nothing is taken until every entry has passed its checks.
        use.emplace_back(id, count);
        // The capacity applies to each material alone, while the rarity follows from the sum:
        // three materials of 150 make 450, which gives 1 + 2 = 3.
        total += count;
    }
    // Reached when every count was 0.
    if (use.empty()) return Answer::error(C::ERR_BAD_REQUEST, TXT_NOT_ENOUGH_MATERIAL);
    for (const auto& u : use) takeItem(doc, u.first, u.second);
    // More material, rarer things: one rarity step per 200 put in, up to 5.
    int64_t rarity = std::min<int64_t>(5, 1 + total / 200);
    // An even roll asks for a weapon, an odd one for a force chip.
    bool weapon = roll(Stream::Development) % 2 == 0;
    // For weapons the rarity is a ceiling, so more material widens the pool while commoner ones
    // stay in it. Chips are drawn from all runes whatever was put in.
    std::vector<Row> pool =
        weapon ? masterRows("SELECT id FROM passiveskills WHERE passiveskillrarity_id <= ?1 ORDER BY id", {num(rarity)})
               : masterRows("SELECT id FROM runes ORDER BY id", {});
    if (pool.empty()) {
        // The flag must flip along with the pool, since it later decides the type that is granted.
        // A weapon pool reached this way is not limited by rarity.
        weapon = !weapon;
        pool = weapon ? masterRows("SELECT id FROM passiveskills ORDER BY id", {})
                      : masterRows("SELECT id FROM runes ORDER BY id", {});
    }
    if (pool.empty()) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
    // A second roll picks the row, each being one entry in the pool; the check above keeps the
    // divisor from being 0.
    int64_t thing = textInt(pool[roll(Stream::Development) % pool.size()][0]);
    if (weapon) {
        // A weapon may be commoner than the ceiling, so the answer reports its own rarity, at
        // least 1. A chip keeps the rarity worked out from the material.
        auto r = masterRows("SELECT passiveskillrarity_id FROM passiveskills WHERE id = ?1", {num(thing)});
        if (!r.empty()) rarity = std::max<int64_t>(1, textInt(r[0][0], 1));
    }
    JObject balance;
    Answer err;
    if (!grant(doc, weapon ? "Passiveskill" : "Rune", thing, 1, balance, err)) return err;
    JObject answer;
    answer["data"] = Json(JObject{{"gachararity_id", num(rarity)}});
    answer["balance"] = Json(balance);
    answer["playerdata"] = Json(playerData(doc, {"playeritems", "playerpassiveskills", "playerrunes"}));
    return Answer::ok(Json(answer));
}

// ---------------------------------------------------------------- a new account

void Game::grantBaseStarter(JObject& doc) {
    // grant needs somewhere to put its balance and its error; neither is used here, and an item
    // that cannot be granted does not stop the rest.
    JObject balance;
    Answer ignored;
    for (const auto& i : C::baseStarterItems()) grant(doc, "Item", i.id, i.quantity, balance, ignored);
    doc["friendgauge_point"] = num(kFriendGaugeStart);
}

// Each key is the method and path of a request. Assigning to a key replaces a handler already
// stored under it, so the order of the register calls matters wherever two of them use the same
// key.
void Game::registerBaseHandlers() {
    // Item sales come in the body of the unit sale; cards go on to the unit sale.
    m_handlers["PUT sale/update"] = [this](JObject& d, const Query&, const Json& b, int64_t) {
        // Any Item array leads to itemSale, even an empty one, which is refused there.
        if (member(member(b, "things"), "Item").is<JArray>()) return itemSale(d, b);
        return saleUpdate(d, b);
    };
    m_handlers["PUT card/vigility"] = [this](JObject& d, const Query&, const Json& b, int64_t) { return cardVigility(d, b); };
    m_handlers["POST friendgauge"] = [this](JObject& d, const Query&, const Json&, int64_t) { return friendGauge(d); };
    // The last argument is the id of the asking player, which visitProfile compares with the one
    // in the query.
    m_handlers["GET player/profile"] = [this](JObject& d, const Query& q, const Json&, int64_t p) {
        return visitProfile(d, q, p);
    };
    m_handlers["PUT factory/establish"] = [this](JObject& d, const Query&, const Json& b, int64_t) {
        return factoryEstablish(d, b);
    };
    m_handlers["POST factory"] = [this](JObject& d, const Query&, const Json& b, int64_t) { return itemDevelop(d, b); };
}

}  // namespace robolane_server
