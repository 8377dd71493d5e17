// The rules of the weapon and force-chip screens, apart from their drawing:
// who carries what and whether a unit can take an item, the equip, unequip
// and move operation and its request, the sale selection and prices, the
// sort orders, the values of a weapon at its level, and the rates and
// previews of weapon and force-chip tuning.
#pragma once

#include <string>
#include <vector>

#include <picojson.h>

#include "engine/base/Values.h"

class ForceChip;
class Unit;
class Weapon;
class WeaponTemplate;

enum kEquipmentListClass {
    kEquipmentListClassWeapon = 0,
    kEquipmentListClassForceChip = 1,
};

namespace EquipmentRules {

// ---- holdings of one class (0 weapons, 1 force chips) ----
bool isHeld(int cls, const std::string& itemId);
// The unit carrying the item ("" when free).
std::string carrierOf(int cls, const std::string& itemId);
// The items fitted to the unit, in fitting order.
std::vector<std::string> itemsOfUnit(int cls, const std::string& unitId);
// The unit's slots of the class.
int slotsOf(int cls, const Unit* unit);
// The template id of a held item (0 when not held).
int templateIdOf(int cls, const std::string& itemId);

// Why a unit cannot take an item of the class; only the store of that class is asked.
enum Refusal { kFits = 0, kSlotsFull = 1, kSameKind = 2 };
Refusal refusalOf(int cls, const std::string& unitId, const std::string& itemId);

// ---- equip, unequip, move ----
enum EquipAction {
    kEquipNothing = 0,   // the item is not held
    kEquipNow = 1,       // a free item for the unit being equipped: sent at once
    kAskUnequip = 2,     // taken off its carrier after a question
    kAskMove = 3,        // taken off another unit and put on the unit being equipped, after a question
    kOpenPicker = 4,     // a free item without a unit: the equip-target picker
};
struct EquipPlan {
    EquipAction action = kEquipNothing;
    std::string carrier;                // the unit whose list `list` replaces
    std::vector<std::string> list;      // the carrier's new list
    std::string moved;                  // the item moved to the unit being equipped (moves only)
};
// `unitId`: the unit being equipped ("" when the list has none).
EquipPlan planEquip(int cls, const std::string& itemId, const std::string& unitId);
// The member of a "card/equip" entry naming the items of the class.
const char* listKey(int cls);
// {"cards": [{"playercard_id": carrier, key: list}, and for a move {"playercard_id": unit, key: [moved, its items]}]}.
std::string equipBody(int cls, const EquipPlan& plan, const std::string& unitId);

// Hands the fitting lists of an answer's "playerdata" to their stores; false (nothing changed) when the answer
// carries neither.
bool applyFittings(const picojson::value& answer);

// ---- sale ----
constexpr int kSaleLimit = 10;
// One more item's price added to a running total, in single precision, cut toward zero.
int addWeaponPrice(int total, int price, int level);
int addChipPrice(int total, int price, int power);
// The master price of a weapon's rarity ("passiveskillrarities") and of a chip's quality ("runequalities").
int weaponRarityPrice(int rarity);
int chipQualityPrice(int rarity);
// What selling this one item alone gives (0 for null).
int weaponSalePrice(const Weapon* weapon);
int chipSalePrice(const ForceChip* chip);

enum SaleMark { kSaleNone = 0, kSaleSelected = 1, kSaleFull = 2, kSaleEquipped = 3 };
bool contains(const engine::Array* selection, const std::string& id);
void removeId(engine::Array* selection, const std::string& id);
// The mark of a card in sale mode; a carried item is taken out of the selection first.
SaleMark saleMark(engine::Array* selection, const std::string& id, bool carried);
// A tap in sale mode: at the limit only unpicking; a carried item is never picked; else toggled.
void tapForSale(engine::Array* selection, const std::string& id, bool carried);

// ---- sort orders (the position of the button in the popup) ----
// The held items' ids in the order; ties keep the unique-id text order. An order outside the table sorts
// as order 0.
std::vector<std::string> sortedWeapons(int order);
std::vector<std::string> sortedChips(int order);
constexpr int kWeaponOrders = 5;
constexpr int kChipOrders = 5;
constexpr int kMaterialOrders = 4;

// ---- weapon values at a level ----
float weaponEffect(const WeaponTemplate* t, int level);
int weaponTriggerRate(const WeaponTemplate* t, int level);
// "%.2g%%" below 100, the whole number from 100 up.
std::string effectText(float effect);

// ---- weapon tuning ----
struct Material {
    std::string uniqueId;
    bool isWeapon = true;
};
// Free weapons (not the target) unless `group` is 2, then free chips unless `group` is 1; unique-id order.
std::vector<Material> materialsOf(int group, const std::string& targetId);
// Materials in `order` (0 id, 1 rarity high first, 2 rarity low first, 3 oldest first); ties keep their
// place; an order outside the table leaves them.
void sortMaterials(std::vector<Material>& materials, int order);
float weaponBaseRate(int level, int rarity);
float materialCorrection(const Material& m);
// Base rate plus the correction, at most 100.
float tuningRate(float base, float correction);
constexpr int kMaterialLimit = 10;

// ---- force-chip tuning ----
struct ChipPreview {
    int start = 0;       // the chip's power
    int limit = 0;       // its power limit
    int qualityMax = 0;  // "power_max" of its quality
    int owned = 0;       // parts held
    int count = 0;       // parts chosen
    static constexpr int kPowerPerPart = 5;
    int shown() const;
    bool plusEnabled() const;
    bool minusEnabled() const { return count > 0; }
    // The rarity shown on the right: one more once the preview reaches the quality's maximum.
    int rarityShown(int rarity) const { return shown() >= qualityMax && qualityMax > 0 ? rarity + 1 : rarity; }
    // Only a count that adds power is sent.
    bool canTune() const { return count > 0; }
    void plus();
    void minus();
};

}  // namespace EquipmentRules
