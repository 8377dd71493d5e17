// Equipment on the local server: fitting weapons and force chips to units,
// weapon tuning with other equipment as materials, force-chip tuning with
// custom parts, and the sale of weapons and chips. Every request is checked
// against what the player holds: the units, the equipment and who carries
// it, the slots of the unit, the parts and the tuning limits.
#include "Game.h"

#include "Catalog.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

namespace robolane_server {

namespace C = Catalog;

namespace {

const char* TXT_BAD_REQUEST = "リクエストが正しくありません";
const char* TXT_UNKNOWN = "指定されたものが見つかりません";
const char* TXT_SLOTS_FULL = "スロットがいっぱいです";
const char* TXT_SAME_KIND = "同じものを既に装備しています";
const char* TXT_EQUIPPED = "装備中のものは使えません";
const char* TXT_WEAPON_MAX = "ウェポンをこれ以上強化できません";
const char* TXT_CHIP_MAX = "フォースチップをこれ以上強化できません";
const char* TXT_NOT_ENOUGH_PARTS = "カスタムパーツが不足しています";

constexpr int ERR_WEAPON_MAX_LEVEL = 1006007;
constexpr int kMaterialLimit = 10;
constexpr int kSaleLimit = 10;
constexpr int kPowerPerPart = 5;

struct FitKind {
    const char* holdings;   // the player's rows of this kind
    const char* fittings;   // fitting rows
    const char* thingKey;   // the fitted thing's member of a fitting row
    const char* listKey;    // the member of a card/equip entry
    const char* masterKey;  // master id member of a held row
    const char* slotColumn; // the rarity's slot limit
};
const FitKind kWeapons{"passiveskills", "card_passiveskills", "playerpassiveskill_id", "playerpassiveskill_ids",
                       "passiveskill_id", "passiveskillslot_limit"};
const FitKind kChips{"runes", "card_runes", "playerrune_id", "playerrune_ids", "rune_id", "runeslot_limit"};

std::string strIn(const JObject& o, const std::string& key) {
    auto it = o.find(key);
    return it != o.end() && it->second.is<std::string>() ? it->second.get<std::string>() : std::string();
}
int64_t intIn(const JObject& o, const std::string& key, int64_t fallback = 0) {
    auto it = o.find(key);
    int64_t v = 0;
    return it != o.end() && readIntLoose(it->second, v) ? v : fallback;
}
// A server id given as a text or a whole number.
bool idOf(const Json& v, std::string& out) {
    if (v.is<std::string>()) {
        out = v.get<std::string>();
        return !out.empty() && out.size() <= 32;
    }
    int64_t n = 0;
    if (!readIntLoose(v, n) || n <= 0) return false;
    out = std::to_string(n);
    return true;
}
JObject* rowById(JArray& rows, const std::string& id) {
    for (auto& r : rows)
        if (r.is<JObject>() && strIn(r.get<JObject>(), "id") == id) return &r.get<JObject>();
    return nullptr;
}
int64_t firstInt(const std::vector<std::vector<std::string>>& rows, size_t column = 0, int64_t fallback = 0) {
    int64_t v = 0;
    if (!rows.empty() && rows[0].size() > column && readIntLoose(Json(rows[0][column]), v)) return v;
    return fallback;
}
double firstReal(const std::vector<std::vector<std::string>>& rows, size_t column = 0) {
    if (rows.empty() || rows[0].size() <= column || rows[0][column].empty()) return 0.0;
    char* end = nullptr;
    double v = std::strtod(rows[0][column].c_str(), &end);
    return end && *end == '\0' ? v : 0.0;
}

// Who carries each thing of a kind.
std::map<std::string, std::string> carriers(const JObject& doc, const FitKind& kind) {
    std::map<std::string, std::string> out;
    auto it = doc.find(kind.fittings);
    if (it == doc.end() || !it->second.is<JArray>()) return out;
    for (const auto& r : it->second.get<JArray>())
        if (r.is<JObject>()) out.emplace(strIn(r.get<JObject>(), kind.thingKey), strIn(r.get<JObject>(), "playercard_id"));
    return out;
}

}  // namespace

int64_t Game::cardSlots(const JObject& card, bool weapons) {
    int64_t limit = firstInt(masterRows(weapons ? "SELECT r.passiveskillslot_limit FROM cards c JOIN cardrarities r"
                                                  " ON r.id = c.cardrarity_id WHERE c.id = ?1"
                                                : "SELECT r.runeslot_limit FROM cards c JOIN cardrarities r"
                                                  " ON r.id = c.cardrarity_id WHERE c.id = ?1",
                                        {num(intIn(card, "card_id"))}));
    return std::min<int64_t>(intIn(card, "vigility_count") + 1, limit);
}

// PUT card/equip {"cards": [{"playercard_id", "playerpassiveskill_ids" | "playerrune_ids": [ids]}, ...]}:
// each named unit's list of that kind becomes the given one. After the change every thing is carried by
// one unit at most, and every unit changed fits its slots and carries no two things of one kind.
Answer Game::cardEquip(JObject& doc, const Json& body) {
    const Json& entries = member(body, "cards");
    if (!entries.is<JArray>() || entries.get<JArray>().empty() || entries.get<JArray>().size() > 2)
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    for (const FitKind* kind : {&kWeapons, &kChips}) {
        // The new lists of the units named for this kind.
        std::map<std::string, std::vector<std::string>> lists;
        for (const auto& e : entries.get<JArray>()) {
            const Json& ids = member(e, kind->listKey);
            if (ids.is<picojson::null>()) continue;
            std::string unit;
            if (!idOf(member(e, "playercard_id"), unit) || !ids.is<JArray>() || lists.count(unit))
                return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
            if (!heldCard(doc, unit)) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
            std::vector<std::string>& list = lists[unit];
            for (const auto& v : ids.get<JArray>()) {
                std::string id;
                if (!idOf(v, id)) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
                if (!rowById(arrAt(doc, kind->holdings), id)) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
                list.push_back(id);
            }
        }
        if (lists.empty()) continue;
        // The fittings after the change: the other units keep theirs.
        std::vector<std::pair<std::string, std::string>> after;  // (unit, thing)
        for (const auto& r : arrAt(doc, kind->fittings)) {
            if (!r.is<JObject>()) continue;
            std::string unit = strIn(r.get<JObject>(), "playercard_id");
            if (!lists.count(unit)) after.emplace_back(unit, strIn(r.get<JObject>(), kind->thingKey));
        }
        for (const auto& l : lists)
            for (const auto& id : l.second) after.emplace_back(l.first, id);
        std::set<std::string> seen;
        for (const auto& f : after)
            if (!seen.insert(f.second).second) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
        for (const auto& l : lists) {
            if (static_cast<int64_t>(l.second.size()) > cardSlots(*heldCard(doc, l.first), kind == &kWeapons))
                return Answer::error(C::ERR_LIMIT_REACHED, TXT_SLOTS_FULL);
            std::set<int64_t> kinds;
            for (const auto& id : l.second)
                if (!kinds.insert(intIn(*rowById(arrAt(doc, kind->holdings), id), kind->masterKey)).second)
                    return Answer::error(C::ERR_BAD_REQUEST, TXT_SAME_KIND);
        }
        // Rows of the units not named stay as they are (with their ids); the named units get new rows.
        JArray& rows = arrAt(doc, kind->fittings);
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const Json& r) {
                                      return !r.is<JObject>() || lists.count(strIn(r.get<JObject>(), "playercard_id"));
                                  }),
                   rows.end());
        for (const auto& l : lists)
            for (const auto& id : l.second) {
                JObject row;
                row["id"] = Json(newRowId());
                row["playercard_id"] = Json(l.first);
                row[kind->thingKey] = Json(id);
                rows.push_back(Json(row));
            }
    }
    JObject answer;
    answer["playerdata"] =
        Json(playerData(doc, {"playercards", "playercards_playerpassiveskills", "playercards_playerrunes"}));
    return Answer::ok(Json(answer));
}

// PUT passiveskill/strengthen {"playerpassiveskill_id", "things": {"Passiveskill": [ids], "Rune": [ids]}}:
// one to ten free weapons and chips (not the target) are used up; the tuning succeeds with the base rate of
// the target's level and rarity plus each material's correction, at most 100 %, and raises the level by one.
Answer Game::weaponStrengthen(JObject& doc, const Json& body) {
    std::string target;
    if (!idOf(member(body, "playerpassiveskill_id"), target)) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    JObject* weapon = rowById(arrAt(doc, "passiveskills"), target);
    if (!weapon) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
    auto tmpl = masterRows("SELECT passiveskillrarity_id, level_limit FROM passiveskills WHERE id = ?1",
                           {num(intIn(*weapon, "passiveskill_id"))});
    int64_t rarity = firstInt(tmpl, 0), levelLimit = firstInt(tmpl, 1);
    int64_t level = intIn(*weapon, "level", 1);
    if (level >= levelLimit) return Answer::error(ERR_WEAPON_MAX_LEVEL, TXT_WEAPON_MAX);

    const Json& things = member(body, "things");
    std::map<std::string, std::string> weaponCarriers = carriers(doc, kWeapons), chipCarriers = carriers(doc, kChips);
    std::set<std::string> usedWeapons, usedChips;
    double correction = 0.0;
    size_t count = 0;
    for (const char* type : {"Passiveskill", "Rune"}) {
        const Json& list = member(things, type);
        if (list.is<picojson::null>()) continue;
        if (!list.is<JArray>()) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
        bool isWeapon = std::string(type) == "Passiveskill";
        for (const auto& v : list.get<JArray>()) {
            std::string id;
            if (!idOf(v, id) || (isWeapon && id == target) || !(isWeapon ? usedWeapons : usedChips).insert(id).second)
                return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
            JObject* row = rowById(arrAt(doc, isWeapon ? "passiveskills" : "runes"), id);
            if (!row) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
            if ((isWeapon ? weaponCarriers : chipCarriers).count(id)) return Answer::error(C::ERR_BAD_REQUEST, TXT_EQUIPPED);
            if (isWeapon) {
                auto r = masterRows("SELECT r.default_coefficient, r.level_coefficient FROM passiveskills p"
                                    " JOIN passiveskillrarities r ON r.id = p.passiveskillrarity_id WHERE p.id = ?1",
                                    {num(intIn(*row, "passiveskill_id"))});
                correction += firstReal(r, 0) + firstReal(r, 1) * static_cast<double>(intIn(*row, "level", 1) - 1);
            } else {
                correction += firstReal(masterRows("SELECT quality_coefficient FROM runequalities WHERE id = ?1",
                                                   {num(intIn(*row, "level", 1))}));
            }
            ++count;
        }
    }
    if (count == 0 || count > kMaterialLimit) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    double rate = firstReal(masterRows("SELECT success_rate FROM passiveskillbaserates WHERE level = ?1 AND"
                                       " passiveskillrarity_id = ?2",
                                       {num(level), num(rarity)})) +
                  correction;
    rate = std::min(rate, 100.0);
    bool success = static_cast<double>(roll(Stream::Tuning) % 10000) < rate * 100.0;
    auto drop = [](JArray& rows, const std::set<std::string>& ids) {
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const Json& r) { return r.is<JObject>() && ids.count(strIn(r.get<JObject>(), "id")); }),
                   rows.end());
    };
    drop(arrAt(doc, "passiveskills"), usedWeapons);
    drop(arrAt(doc, "runes"), usedChips);
    weapon = rowById(arrAt(doc, "passiveskills"), target);
    if (success && weapon) (*weapon)["level"] = num(level + 1);
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playerpassiveskills", "playerrunes"}));
    return Answer::ok(Json(answer));
}

// PUT rune/strengthen {"playerrune_id", "quantity"}: each custom part of the chip's element and quality adds
// five power, up to the chip's limit; parts that could add nothing are refused, not taken. Reaching the
// quality's power maximum raises the chip to the next quality when there is one.
Answer Game::runeStrengthen(JObject& doc, const Json& body) {
    std::string id;
    int64_t quantity = 0;
    if (!idOf(member(body, "playerrune_id"), id) || !readIntLoose(member(body, "quantity"), quantity) || quantity < 1)
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    JObject* chip = rowById(arrAt(doc, "runes"), id);
    if (!chip) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
    int64_t power = intIn(*chip, "power"), limit = intIn(*chip, "power_max"), rarity = intIn(*chip, "level", 1);
    if (power >= limit) return Answer::error(C::ERR_LIMIT_REACHED, TXT_CHIP_MAX);
    if (quantity > (limit - power + kPowerPerPart - 1) / kPowerPerPart)
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    auto quality = masterRows("SELECT itemquality_id, power_max FROM runequalities WHERE id = ?1", {num(rarity)});
    int64_t element = firstInt(masterRows("SELECT element_id FROM runeevolutions WHERE rune_id = ?1",
                                          {num(intIn(*chip, "rune_id"))}));
    int64_t part = firstInt(masterRows("SELECT id FROM itemevolutions WHERE element_id = ?1 AND itemquality_id = ?2",
                                       {num(element), num(firstInt(quality, 0))}));
    if (part == 0) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
    JObject* item = nullptr;
    for (auto& i : arrAt(doc, "items"))
        if (i.is<JObject>() && intIn(i.get<JObject>(), "item_id") == part) item = &i.get<JObject>();
    if (!item || intIn(*item, "quantity") < quantity) return Answer::error(C::ERR_NOT_ENOUGH_CURRENCY, TXT_NOT_ENOUGH_PARTS);
    (*item)["quantity"] = num(intIn(*item, "quantity") - quantity);
    int64_t after = std::min(limit, power + kPowerPerPart * quantity);
    int64_t qualityMax = firstInt(quality, 1);
    if (power < qualityMax && after >= qualityMax &&
        !masterRows("SELECT id FROM runequalities WHERE id = ?1", {num(rarity + 1)}).empty())
        (*chip)["level"] = num(rarity + 1);
    (*chip)["power"] = num(after);
    (*chip)["updated_at"] = num(now());
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playeritems", "playerrunes"}));
    return Answer::ok(Json(answer));
}

// PUT sale/update with "Passiveskill" or "Rune" things: up to ten free weapons or chips for their sale price
// ((int)(total + price × (level / 5 + 1)) a weapon, (int)(total + price × (power / 300 + 1)) a chip, in
// single precision); a carried or unknown one refuses the whole sale.
Answer Game::equipmentSale(JObject& doc, const Json& body) {
    const Json& things = member(body, "things");
    std::set<std::string> soldWeapons, soldChips;
    std::map<std::string, std::string> weaponCarriers = carriers(doc, kWeapons), chipCarriers = carriers(doc, kChips);
    float total = 0.0f;
    size_t count = 0;
    for (const char* type : {"Passiveskill", "Rune"}) {
        const Json& list = member(things, type);
        if (list.is<picojson::null>()) continue;
        if (!list.is<JArray>()) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
        bool isWeapon = std::string(type) == "Passiveskill";
        for (const auto& e : list.get<JArray>()) {
            std::string id;
            int64_t quantity = 0;
            if (!idOf(member(e, "id"), id) || !readIntLoose(member(e, "quantity"), quantity) || quantity != 1 ||
                !(isWeapon ? soldWeapons : soldChips).insert(id).second)
                return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
            JObject* row = rowById(arrAt(doc, isWeapon ? "passiveskills" : "runes"), id);
            if (!row) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
            if ((isWeapon ? weaponCarriers : chipCarriers).count(id)) return Answer::error(C::ERR_BAD_REQUEST, TXT_EQUIPPED);
            float price = 0.0f;
            if (isWeapon) {
                price = static_cast<float>(firstInt(masterRows("SELECT r.price FROM passiveskills p JOIN passiveskillrarities r"
                                                               " ON r.id = p.passiveskillrarity_id WHERE p.id = ?1",
                                                               {num(intIn(*row, "passiveskill_id"))})));
                total = static_cast<float>(static_cast<int>(
                    total + price * (static_cast<float>(intIn(*row, "level", 1)) / 5.0f + 1.0f)));
            } else {
                price = static_cast<float>(
                    firstInt(masterRows("SELECT price FROM runequalities WHERE id = ?1", {num(intIn(*row, "level", 1))})));
                total = static_cast<float>(
                    static_cast<int>(total + price * (static_cast<float>(intIn(*row, "power")) / 300.0f + 1.0f)));
            }
            ++count;
        }
    }
    if (count == 0 || count > kSaleLimit) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    auto drop = [](JArray& rows, const std::set<std::string>& ids) {
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const Json& r) { return r.is<JObject>() && ids.count(strIn(r.get<JObject>(), "id")); }),
                   rows.end());
    };
    drop(arrAt(doc, "passiveskills"), soldWeapons);
    drop(arrAt(doc, "runes"), soldChips);
    addCurrency(doc, C::CURRENCY_GOLD, static_cast<int64_t>(total));
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playercurrencies", "playerpassiveskills", "playerrunes"}));
    return Answer::ok(Json(answer));
}

bool Game::isEquipmentSale(const Json& body) {
    const Json& things = member(body, "things");
    return !member(things, "Passiveskill").is<picojson::null>() || !member(things, "Rune").is<picojson::null>();
}

// What a new account needs to try the equipment screens: weapons of every rarity (one already tuned), force
// chips of several elements (one at its limit), custom parts for chip tuning, and a weapon and a chip fitted
// to the first unit.
void Game::grantEquipmentStarter(JObject& doc) {
    JObject balance;
    Answer ignored;
    for (int w : {3001, 3002, 3002, 3003, 3004}) grant(doc, "Passiveskill", w, 1, balance, ignored);
    for (int r : {2002, 2003, 2004, 2006, 2007}) grant(doc, "Rune", r, 1, balance, ignored);
    for (const auto& i : std::vector<C::Amount>{{1002211, 10}, {1002221, 5}, {1002231, 3}, {1002241, 3}, {1002251, 3}})
        grant(doc, "Item", i.id, i.quantity, balance, ignored);
    JArray& weapons = arrAt(doc, "passiveskills");
    if (weapons.size() >= 2 && weapons[1].is<JObject>()) weapons[1].get<JObject>()["level"] = num(5);
    JArray& chips = arrAt(doc, "runes");
    if (!chips.empty() && chips.back().is<JObject>()) {
        JObject& last = chips.back().get<JObject>();
        last["power"] = num(intIn(last, "power_max"));
    }
    const JArray& cards = arrAt(doc, "cards");
    if (cards.empty() || !cards.front().is<JObject>() || weapons.empty() || chips.empty()) return;
    std::string unit = strIn(cards.front().get<JObject>(), "id");
    JObject w;
    w["id"] = Json(newRowId());
    w["playercard_id"] = Json(unit);
    w["playerpassiveskill_id"] = Json(strIn(weapons.front().get<JObject>(), "id"));
    arrAt(doc, "card_passiveskills").push_back(Json(w));
    JObject r;
    r["id"] = Json(newRowId());
    r["playercard_id"] = Json(unit);
    r["playerrune_id"] = Json(strIn(chips.front().get<JObject>(), "id"));
    arrAt(doc, "card_runes").push_back(Json(r));
}

void Game::registerEquipmentHandlers() {
    m_handlers["PUT card/equip"] = [this](JObject& d, const Query&, const Json& b, int64_t) { return cardEquip(d, b); };
    m_handlers["PUT passiveskill/strengthen"] = [this](JObject& d, const Query&, const Json& b, int64_t) {
        return weaponStrengthen(d, b);
    };
    m_handlers["PUT rune/strengthen"] = [this](JObject& d, const Query&, const Json& b, int64_t) {
        return runeStrengthen(d, b);
    };
}

}  // namespace robolane_server
