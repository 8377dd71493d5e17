/*
 * Answers the equipment screens' questions from the item managers and the SQLite master tables,
 * and keeps no state of its own. The class number picks the weapon or the force-chip manager. For
 * a change of equipment, planEquip() decides what a tap means, equipBody() turns the plan into the
 * request and applyFittings() loads the server's answer. The sale functions work on the caller's
 * array of id strings and change it in place. Sorting computes one key per item, and the tuning
 * functions combine a base rate with a correction for the material.
 */
#include "Equipment/EquipmentRules.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "Data/ForceChip.h"
#include "Data/ForceChipEquipmentManager.h"
#include "Data/ForceChipManager.h"
#include "Data/JsonRead.h"
#include "Data/SQLiteManager.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Data/Weapon.h"
#include "Data/WeaponEquipmentManager.h"
#include "Data/WeaponManager.h"
#include "Data/WeaponTemplate.h"
#include "Data/WeaponTemplateManager.h"
#include "Platform/Utilities.h"

namespace EquipmentRules {

namespace {

// One value of the single row a query gives ("" when there is none).
std::string masterValue(const std::string& sql, const SqlArgs& args, const char* column) {
    engine::Dictionary* row = SQLiteManager::sharedInstance()->selectSingleRow(sql, args);
    // A missing row and an empty row are treated alike, so callers see one "not found" value.
    if (!row || row->count() == 0) return std::string();
    return row->valueForKey(column)->getString();
}
float masterFloat(const std::string& sql, const SqlArgs& args, const char* column) {
    std::string text = masterValue(sql, args, column);
    if (text.empty()) return 0.0f;
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    // The whole text has to be a number: "12.5" gives 12.5, but "12.5x" gives 0 and not the part
    // that could be read.
    return end && *end == '\0' ? value : 0.0f;
}

engine::Array* textArray(const std::vector<std::string>& ids) {
    engine::Array* out = engine::Array::createWithCapacity(ids.size());
    for (const std::string& id : ids) out->addObject(engine::String::create(id));
    return out;
}

// Passes a null weapon on as a null template, so callers can test the template alone.
WeaponTemplate* weaponTemplateOf(const Weapon* weapon) {
    return weapon ? WeaponTemplateManager::sharedInstance()->getWeaponTemplate(weapon->getWeaponId()) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- holdings

bool isHeld(int cls, const std::string& itemId) {
    if (cls == kEquipmentListClassWeapon) return WeaponManager::sharedInstance()->getWeapon(itemId) != nullptr;
    if (cls == kEquipmentListClassForceChip) return ForceChipManager::sharedInstance()->getForceChip(itemId) != nullptr;
    // A class that is neither weapon nor force chip holds nothing.
    return false;
}

// An empty result means that no unit carries the item; planEquip() and materialsOf() depend on
// this.
std::string carrierOf(int cls, const std::string& itemId) {
    if (cls == kEquipmentListClassWeapon) return WeaponEquipmentManager::sharedInstance()->getEquipUnit(itemId);
    if (cls == kEquipmentListClassForceChip) return ForceChipEquipmentManager::sharedInstance()->getEquipUnit(itemId);
    return std::string();
}

std::vector<std::string> itemsOfUnit(int cls, const std::string& unitId) {
    if (cls == kEquipmentListClassWeapon) return WeaponEquipmentManager::sharedInstance()->getWeaponIdsOfUnit(unitId);
    if (cls == kEquipmentListClassForceChip) return ForceChipEquipmentManager::sharedInstance()->getChipIdsOfUnit(unitId);
    return {};
}

int slotsOf(int cls, const Unit* unit) {
    // An unknown unit has no slots, which makes refusalOf() report kSlotsFull for it.
    if (!unit) return 0;
    return cls == kEquipmentListClassWeapon ? unit->getMaxWeaponCount() : unit->getMaxChipCount();
}

// 0 stands for an item that is not held or a class that is not known.
int templateIdOf(int cls, const std::string& itemId) {
    if (cls == kEquipmentListClassWeapon) {
        Weapon* weapon = WeaponManager::sharedInstance()->getWeapon(itemId);
        return weapon ? weapon->getWeaponId() : 0;
    }
    if (cls == kEquipmentListClassForceChip) {
        ForceChip* chip = ForceChipManager::sharedInstance()->getForceChip(itemId);
        return chip ? chip->getForceChipId() : 0;
    }
    return 0;
}

Refusal refusalOf(int cls, const std::string& unitId, const std::string& itemId) {
    // Slots are tested before the kind, so a full unit gets kSlotsFull even if the item would also
    // be refused as kSameKind. With 2 fitted and 2 slots the second test is not reached.
    int fitted = cls == kEquipmentListClassWeapon ? WeaponEquipmentManager::sharedInstance()->countUnitEquip(unitId)
                                                  : ForceChipEquipmentManager::sharedInstance()->countUnitEquip(unitId);
    if (fitted >= slotsOf(cls, UnitManager::sharedInstance()->getUnitData(unitId))) return kSlotsFull;
    bool same = cls == kEquipmentListClassWeapon ? WeaponEquipmentManager::sharedInstance()->isEquip(unitId, itemId)
                                                 : ForceChipEquipmentManager::sharedInstance()->isEquip(unitId, itemId);
    return same ? kSameKind : kFits;
}

// ---------------------------------------------------------------- equip

EquipPlan planEquip(int cls, const std::string& itemId, const std::string& unitId) {
    // An item nobody carries is equipped at once, or leads to the unit picker when no unit is
    // given. A carried item leads to a question: unequip or move. Free slots are not looked at
    // here; refusalOf() answers that separately.
    EquipPlan plan;
    // An item that is not held gives the plan its default values.
    if (!isHeld(cls, itemId)) return plan;
    plan.carrier = carrierOf(cls, itemId);
    plan.list = itemsOfUnit(cls, plan.carrier);
    if (!plan.carrier.empty()) {
        // Unequipping and moving both leave the present carrier without the item, so its new list
        // is the same in either case.
        plan.list.erase(std::remove(plan.list.begin(), plan.list.end(), itemId), plan.list.end());
        if (unitId.empty() || plan.carrier == unitId) {
            plan.action = kAskUnequip;
        } else {
            // If A carries w1 and w2 and w1 is wanted on B, the plan is carrier A, list [w2],
            // moved w1; equipBody() adds the list for B.
            plan.action = kAskMove;
            plan.moved = itemId;
        }
        return plan;
    }
    if (unitId.empty()) {
        plan.action = kOpenPicker;
        return plan;
    }
    plan.action = kEquipNow;
    // Here carrier names the unit that receives the item, because equipBody() writes its first
    // card from carrier and list.
    plan.carrier = unitId;
    plan.list = itemsOfUnit(cls, unitId);
    plan.list.push_back(itemId);
    return plan;
}

const char* listKey(int cls) { return cls == kEquipmentListClassWeapon ? "playerpassiveskill_ids" : "playerrune_ids"; }

// Sends the complete new list of each unit concerned, not the difference. Most plans need one
// card; a move needs two, one for the unit losing the item and one for the unit gaining it.
std::string equipBody(int cls, const EquipPlan& plan, const std::string& unitId) {
    engine::Array* cards = engine::Array::create();
    engine::Dictionary* first = engine::Dictionary::create();
    first->setObject(engine::String::create(plan.carrier), "playercard_id");
    first->setObject(textArray(plan.list), listKey(cls));
    cards->addObject(first);
    if (plan.action == kAskMove && !plan.moved.empty()) {
        // The moved item goes first, followed by what the unit already has; the test in the loop
        // keeps it from being listed twice.
        std::vector<std::string> list{plan.moved};
        for (const std::string& id : itemsOfUnit(cls, unitId))
            if (id != plan.moved) list.push_back(id);
        engine::Dictionary* second = engine::Dictionary::create();
        second->setObject(engine::String::create(unitId), "playercard_id");
        second->setObject(textArray(list), listKey(cls));
        cards->addObject(second);
    }
    engine::Dictionary* body = engine::Dictionary::create();
    body->setObject(cards, "cards");
    return Utilities::outputDictionary(body);
}

bool applyFittings(const picojson::value& answer) {
    const picojson::value* data = JsonRead::member(answer, "playerdata");
    const picojson::value* weapons = JsonRead::member(data, "playercards_playerpassiveskills");
    const picojson::value* chips = JsonRead::member(data, "playercards_playerrunes");
    // One of the two lists is enough. A list that is absent leaves its manager as it was, and
    // false means that nothing was applied.
    if (!JsonRead::isArray(weapons) && !JsonRead::isArray(chips)) return false;
    if (JsonRead::isArray(weapons)) WeaponEquipmentManager::sharedInstance()->initWithJson(*weapons);
    if (JsonRead::isArray(chips)) ForceChipEquipmentManager::sharedInstance()->initWithJson(*chips);
    return true;
}

// ---------------------------------------------------------------- sale

int addWeaponPrice(int total, int price, int level) {
    // Each level adds a fifth of the price, and the sum is cut to a whole number. As the total is
    // fed back in, the cut is repeated: two level-1 weapons at price 13 come to 15 and then 30,
    // although 2 times 15.6 is 31.2.
    return static_cast<int>(static_cast<float>(total) +
                            static_cast<float>(price) * (static_cast<float>(level) / 5.0f + 1.0f));
}

int addChipPrice(int total, int price, int power) {
    // Every 300 points of power add the full price once more: price 25 at power 150 gives 25 * 1.5
    // = 37.5, cut to 37.
    return static_cast<int>(static_cast<float>(total) +
                            static_cast<float>(price) * (static_cast<float>(power) / 300.0f + 1.0f));
}

int weaponRarityPrice(int rarity) {
    // Master values arrive as text from masterValue(), so the price is converted here.
    return JsonRead::textToInt(masterValue("select * from passiveskillrarities where id == ?", {rarity}, "price"));
}

int chipQualityPrice(int rarity) {
    return JsonRead::textToInt(masterValue("select * from runequalities where id == ?", {rarity}, "price"));
}

// Starts the running sum at 0, so one item is priced by the same formula as a whole selection.
// Without a template the price is 0.
int weaponSalePrice(const Weapon* weapon) {
    WeaponTemplate* t = weaponTemplateOf(weapon);
    if (!t) return 0;
    return addWeaponPrice(0, weaponRarityPrice(static_cast<int>(t->getRarity())), weapon->getLevel());
}

int chipSalePrice(const ForceChip* chip) {
    if (!chip) return 0;
    return addChipPrice(0, chipQualityPrice(chip->getRarity()), chip->getPower());
}

bool contains(const engine::Array* selection, const std::string& id) {
    if (!selection) return false;
    for (engine::Ref* object : *selection) {
        // Compares the text and not the pointers, as the same id may be held in different String
        // objects.
        auto* text = engine::as<engine::String>(object);
        if (text && text->getString() == id) return true;
    }
    return false;
}

void removeId(engine::Array* selection, const std::string& id) {
    if (!selection) return;
    // Runs from the end, so a removal does not shift entries still to be visited; duplicates of
    // the id all go.
    for (int i = static_cast<int>(selection->count()) - 1; i >= 0; --i) {
        auto* text = engine::as<engine::String>(selection->objectAtIndex(static_cast<unsigned>(i)));
        if (text && text->getString() == id) selection->removeObjectAtIndex(static_cast<unsigned>(i));
    }
}

// Asking for the mark can change the selection: an item that has come to be carried is taken out
// of it first.
SaleMark saleMark(engine::Array* selection, const std::string& id, bool carried) {
    if (carried) removeId(selection, id);
    if (contains(selection, id)) return kSaleSelected;
    // Tested after the selected mark and before the equipped one. At the limit, chosen items keep
    // their mark, while all others, carried ones included, show as full.
    if (selection && static_cast<int>(selection->count()) >= kSaleLimit) return kSaleFull;
    if (carried) return kSaleEquipped;
    return kSaleNone;
}

void tapForSale(engine::Array* selection, const std::string& id, bool carried) {
    if (!selection) return;
    // At the limit, or for a carried item, a tap can only take away. Tapping an unselected item
    // then changes nothing.
    if (static_cast<int>(selection->count()) >= kSaleLimit || carried) {
        removeId(selection, id);
        return;
    }
    if (contains(selection, id)) removeId(selection, id);
    else selection->addObject(engine::String::create(id));
}

// ---------------------------------------------------------------- sorting

namespace {

// Target elements as numbers, for a strict weak order of two lists (compared element by element).
std::vector<int> elementsOf(const WeaponTemplate* t) {
    std::vector<int> out;
    // No template or no elements gives an empty list, which sorts before every other. Otherwise
    // the first difference decides, so {1, 3} comes before {2}.
    if (!t || !t->getTargetElementsIds()) return out;
    for (engine::Ref* object : *t->getTargetElementsIds())
        if (auto* text = engine::as<engine::String>(object)) out.push_back(JsonRead::textToInt(text->getString()));
    return out;
}

// Sorts ascending by a key that is computed once per item; callers negate the key for descending
// order. The map delivers items by id text and the sort is stable, so equal keys stay in that
// order, with "10" before "9".
template <class Item, class Key>
std::vector<std::string> sortedBy(const std::map<std::string, Item*>& items, Key key) {
    using Entry = std::pair<std::string, decltype(key(static_cast<Item*>(nullptr)))>;
    std::vector<Entry> entries;
    entries.reserve(items.size());
    for (const auto& kv : items) entries.emplace_back(kv.first, key(kv.second));
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.second < b.second; });
    std::vector<std::string> out;
    out.reserve(entries.size());
    for (const Entry& e : entries) out.push_back(e.first);
    return out;
}

}  // namespace

std::vector<std::string> sortedWeapons(int order) {
    std::map<std::string, Weapon*> weapons = WeaponManager::sharedInstance()->getWeaponList();
    auto rarity = [](Weapon* w) {
        WeaponTemplate* t = weaponTemplateOf(w);
        return t ? static_cast<int>(t->getRarity()) : 0;
    };
    // The numbers follow the titles set by WeaponSortLayer in list mode; any other number, 0
    // included, sorts by type.
    switch (order) {
        case 1:
            return sortedBy(weapons, [&](Weapon* w) { return -rarity(w); });
        case 2:
            return sortedBy(weapons, [&](Weapon* w) { return rarity(w); });
        case 3:
            return sortedBy(weapons, [](Weapon* w) { return elementsOf(weaponTemplateOf(w)); });
        case 4:
            // Newest first. The cast comes before the minus sign, so the negation is done in a
            // signed 64-bit type.
            return sortedBy(weapons, [](Weapon* w) { return -static_cast<long long>(w->getAcquisitionDate()); });
        default:
            // The type order uses the last digit of the weapon id: 21 and 31 count as equal and
            // both come before 12.
            return sortedBy(weapons, [](Weapon* w) { return w->getWeaponId() % 10; });
    }
}

std::vector<std::string> sortedChips(int order) {
    std::map<std::string, ForceChip*> chips = ForceChipManager::sharedInstance()->getForceChipList();
    // Same scheme as sortedWeapons(), but number 3 is power, highest first, and the date is that
    // of the last update.
    switch (order) {
        case 1:
            return sortedBy(chips, [](ForceChip* c) { return -c->getRarity(); });
        case 2:
            return sortedBy(chips, [](ForceChip* c) { return c->getRarity(); });
        case 3:
            return sortedBy(chips, [](ForceChip* c) { return -c->getPower(); });
        case 4:
            return sortedBy(chips, [](ForceChip* c) { return -static_cast<long long>(c->getUpdatedAt()); });
        default:
            return sortedBy(chips, [](ForceChip* c) { return c->getForceChipId() % 10; });
    }
}

// ---------------------------------------------------------------- weapon values

namespace {
// A value between its level-1 and its level-limit figure; a limit of 1 (or none) keeps the level-1 figure.
float interpolate(float first, float last, int levelLimit, int level) {
    if (levelLimit <= 1) return first;
    // Levels outside the range are pulled to its ends: 0 counts as 1, and anything above the limit
    // counts as the limit.
    int l = std::max(1, std::min(level, levelLimit));
    // Equal steps per level: from 10 to 50 with limit 5, level 3 gives 10 + 40 / 4 * 2 = 30. The
    // early return above keeps the divisor at 1 or more.
    return first + (last - first) / static_cast<float>(levelLimit - 1) * static_cast<float>(l - 1);
}
}  // namespace

// The template holds fractions, so 0.25 becomes 25, ready for effectText() to add the percent
// sign.
float weaponEffect(const WeaponTemplate* t, int level) {
    if (!t) return 0.0f;
    return interpolate(t->getEffectValue(), t->getEffectValueLimit(), static_cast<int>(t->getLevelLimit()), level) *
           100.0f;
}

int weaponTriggerRate(const WeaponTemplate* t, int level) {
    if (!t) return 0;
    // The cast cuts the fraction, so a rate of 25.5 percent is reported as 25.
    return static_cast<int>(
        interpolate(t->getTriggerRate(), t->getTriggerRateLimit(), static_cast<int>(t->getLevelLimit()), level) *
        100.0f);
}

std::string effectText(float effect) {
    char text[64];
    // From 100 up, two significant digits would turn 150 into 1.5e+02, so whole numbers are
    // printed there. Smaller values keep two digits: 3.456 becomes 3.5%.
    if (effect >= 100.0f || effect <= -100.0f) std::snprintf(text, sizeof text, "%.0f%%", static_cast<double>(effect));
    else std::snprintf(text, sizeof text, "%.2g%%", static_cast<double>(effect));
    return text;
}

// ---------------------------------------------------------------- weapon tuning

std::vector<Material> materialsOf(int group, const std::string& targetId) {
    std::vector<Material> out;
    // Group 1 means weapons only, group 2 force chips only, and any other value both, weapons
    // first. Equipped items are left out, and so is the weapon being tuned.
    if (group != 2)
        for (const auto& kv : WeaponManager::sharedInstance()->getWeaponList())
            if (kv.first != targetId && carrierOf(kEquipmentListClassWeapon, kv.first).empty())
                out.push_back({kv.first, true});
    if (group != 1)
        for (const auto& kv : ForceChipManager::sharedInstance()->getForceChipList())
            if (carrierOf(kEquipmentListClassForceChip, kv.first).empty()) out.push_back({kv.first, false});
    return out;
}

void sortMaterials(std::vector<Material>& materials, int order) {
    // An order outside the range leaves the list as it is.
    if (order < 0 || order >= kMaterialOrders) return;
    struct Key {
        int id = 0, rarity = 0;
        long long date = 0;
    };
    auto keyOf = [](const Material& m) {
        // An item that is no longer held keeps zeros in its key and stays in the list, so no entry
        // is lost when the result is written back.
        Key k;
        if (m.isWeapon) {
            Weapon* w = WeaponManager::sharedInstance()->getWeapon(m.uniqueId);
            WeaponTemplate* t = weaponTemplateOf(w);
            if (w) {
                k.id = w->getWeaponId();
                k.date = w->getAcquisitionDate();
            }
            if (t) k.rarity = static_cast<int>(t->getRarity());
        } else if (ForceChip* c = ForceChipManager::sharedInstance()->getForceChip(m.uniqueId)) {
            k.id = c->getForceChipId();
            k.rarity = c->getRarity();
            k.date = c->getUpdatedAt();
        }
        return k;
    };
    std::vector<std::pair<Material, Key>> entries;
    for (const Material& m : materials) entries.emplace_back(m, keyOf(m));
    // Order 0 compares whole ids, not just the last digit as the lists do, and the date order puts
    // the oldest first, the reverse of the lists. Ties keep the order they came in.
    std::stable_sort(entries.begin(), entries.end(), [order](const auto& a, const auto& b) {
        switch (order) {
            case 0:
                return a.second.id < b.second.id;
            case 1:
                return a.second.rarity > b.second.rarity;
            case 2:
                return a.second.rarity < b.second.rarity;
            default:
                return a.second.date < b.second.date;
        }
    });
    for (std::size_t i = 0; i < entries.size(); ++i) materials[i] = entries[i].first;
}

// The rate depends on level and rarity together; a pair without a row gives 0.
float weaponBaseRate(int level, int rarity) {
    return masterFloat("select * from passiveskillbaserates where level == ? and passiveskillrarity_id == ?",
                       {level, rarity}, "success_rate");
}

float materialCorrection(const Material& m) {
    if (m.isWeapon) {
        Weapon* w = WeaponManager::sharedInstance()->getWeapon(m.uniqueId);
        WeaponTemplate* t = weaponTemplateOf(w);
        // Covers a missing weapon too, since that also yields no template; below this line w is
        // not null.
        if (!t) return 0.0f;
        const std::string sql = "select * from passiveskillrarities where id == ?";
        SqlArgs args{static_cast<int>(t->getRarity())};
        // Level 1 gets the default alone and each further level adds one coefficient: with 5 and
        // 0.5, level 4 gives 5 + 0.5 * 3 = 6.5.
        return masterFloat(sql, args, "default_coefficient") +
               masterFloat(sql, args, "level_coefficient") * static_cast<float>(w->getLevel() - 1);
    }
    ForceChip* c = ForceChipManager::sharedInstance()->getForceChip(m.uniqueId);
    if (!c) return 0.0f;
    // A chip's correction depends on its rarity alone; its power plays no part.
    return masterFloat("select * from runequalities where id == ?", {c->getRarity()}, "quality_coefficient");
}

// Rates are percentages capped at 100, so 95 and 8 give 100.
float tuningRate(float base, float correction) { return std::min(100.0f, base + correction); }

// ---------------------------------------------------------------- force-chip tuning

int ChipPreview::shown() const { return std::min(start + kPowerPerPart * count, std::max(start, limit)); }

bool ChipPreview::plusEnabled() const {
    // shown() stops at the limit, but a chip that starts above the limit keeps its starting value;
    // either way there is nothing left to add.
    int s = shown();
    if (s >= limit) return false;
    // Reaching qualityMax exactly still permits one more part; only a value beyond it stops the
    // count.
    if (s > qualityMax) return false;
    return count < owned;
}

void ChipPreview::plus() {
    // Repeats the test itself, so a call made while the button should be off changes nothing and
    // count cannot pass owned.
    if (plusEnabled()) ++count;
}

void ChipPreview::minus() {
    // Keeps the count from going below 0, so the preview never falls under the starting power.
    if (count > 0) --count;
}

}  // namespace EquipmentRules
