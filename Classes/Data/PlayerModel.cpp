/*
 * Holds the state of a player, filled section by section from server JSON, and derives values from
 * it. initWithJson hands each section to its own setter; the status section also caps the
 * experience and, for the shared player, schedules the action-point reminder. getRecoveredAp and
 * getLeaderUnit read the shared player, whichever model they are called on. sortUnit reorders the
 * unit dictionaries in place, using the units held by UnitManager, and stores the mode in the
 * settings. Two tables indexed by sort mode, kSortKeys and the one in getSortFunction, must stay
 * in the same order.
 */
#include "Data/PlayerModel.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Data/DeckManager.h"
#include "Data/JsonRead.h"
#include "Data/Player.h"
#include "Data/PlayerDataConstants.h"
#include "Data/PlayerDataTexts.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Data/UnitTemplateManager.h"
#include "Data/UnitTransformationManager.h"
#include "Platform/Utilities.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/platform/UserDefault.h"

namespace {

// A sum can overflow only when both operands have the same sign, so the sign of b alone tells
// which end was passed.
int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t out = 0;
    if (__builtin_add_overflow(a, b, &out)) return b > 0 ? INT64_MAX : INT64_MIN;
    return out;
}

// Here the direction is reversed: subtracting a negative b can only overflow upwards, subtracting
// a positive one only downwards.
int64_t saturatingSub(int64_t a, int64_t b) {
    int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out)) return b < 0 ? INT64_MAX : INT64_MIN;
    return out;
}

// Operands of different sign overflow towards the minimum, operands of equal sign towards the
// maximum.
int64_t saturatingMul(int64_t a, int64_t b) {
    int64_t out = 0;
    if (__builtin_mul_overflow(a, b, &out)) return ((a < 0) != (b < 0)) ? INT64_MIN : INT64_MAX;
    return out;
}

// Keeps one reference for the field. The new array is retained before the old one is released, so
// a value kept alive only through the old array survives the swap. A null value clears the field.
void replaceArray(engine::Array*& field, engine::Array* value) {
    if (field == value) return;
    if (value) value->retain();
    if (field) field->release();
    field = value;
}

UnitTemplate* templateOf(const Unit* unit) {
    return UnitTemplateManager::sharedInstance()->getUnitTemplate(unit->getCardId());
}

// A unit without a template counts as element 0.
int elementOf(const Unit* unit) {
    UnitTemplate* t = templateOf(unit);
    return t ? t->getElements() : 0;
}

// These helpers give 0 for a unit that lacks the status, so every unit has a key and the sort
// needs no special case for missing data.
float robotMoveSpeed(const Unit* u) { return u->getRobotStatus() ? u->getRobotStatus()->getMoveSpeed() : 0.0f; }
float vehicleMoveSpeed(const Unit* u) { return u->getVehicleStatus() ? u->getVehicleStatus()->getMoveSpeed() : 0.0f; }
float robotReach(const Unit* u) { return u->getRobotStatus() ? u->getRobotStatus()->getReach() : 0.0f; }
float vehicleReach(const Unit* u) { return u->getVehicleStatus() ? u->getVehicleStatus()->getReach() : 0.0f; }
int robotToughness(const Unit* u) { return u->getRobotStatus() ? u->getRobotStatus()->getToughness() : 0; }
int vehicleToughness(const Unit* u) { return u->getVehicleStatus() ? u->getVehicleStatus()->getToughness() : 0; }
int robotWeapon(const Unit* u) { return u->getRobotStatus() ? u->getRobotStatus()->getUnitWeaponId() : 0; }
// The protector comes from the robot transformation of the unit's card, not from its robot status;
// 0 when there is no such transformation.
int robotProtector(const Unit* u) {
    UnitTransformations* form =
        UnitTransformationManager::sharedInstance()->getTransformationInfo(u->getCardId(), kUnitTransformRobot);
    return form ? form->getUnitProtectorId() : 0;
}
// Turns the float speeds and reaches into ints, since a sort key is a single int in every mode.
int truncated(float value) { return JsonRead::clampToInt(value, 0); }

// The key each sort mode compares and whether larger keys go first: the mode's
// comparison of a and b is exactly key(a) > key(b) (or <), so the sort reads
// every unit's key once instead of twice per comparison.
struct SortKey {
    // A plain function pointer: the lambdas in the table capture nothing, so they convert to it.
    int (*key)(Unit*);
    bool descending;
};
// The index is the sort mode: mode 19, the default, takes the row with the add date descending.
// Since the mode number is saved in the settings, moving a row would change the meaning of a
// stored choice. Each row must agree with the entry at the same index in getSortFunction.
const SortKey kSortKeys[] = {
    {[](Unit* u) { return DeckManager::sharedInstance()->countDecksWithUnit(u->getUniqueId()); }, true},
    {[](Unit* u) { return u->getRarity(); }, true},
    {[](Unit* u) { return u->getRarity(); }, false},
    {[](Unit* u) { return u->getLevel(); }, true},
    {[](Unit* u) { return u->getRobotAttack(); }, true},
    {[](Unit* u) { return u->getVehicleAttack(); }, true},
    {[](Unit* u) { return u->getRobotDefense(); }, true},
    {[](Unit* u) { return u->getVehicleDefense(); }, true},
    {[](Unit* u) { return u->getHp(); }, true},
    {[](Unit* u) { return elementOf(u); }, false},
    {[](Unit* u) { return truncated(robotMoveSpeed(u)); }, true},
    {[](Unit* u) { return truncated(vehicleMoveSpeed(u)); }, true},
    {[](Unit* u) { return truncated(robotReach(u)); }, true},
    {[](Unit* u) { return truncated(vehicleReach(u)); }, true},
    {[](Unit* u) { return robotToughness(u); }, true},
    {[](Unit* u) { return vehicleToughness(u); }, true},
    {[](Unit* u) { return u->getVqBonus(); }, true},
    {[](Unit* u) { return robotWeapon(u); }, false},
    {[](Unit* u) { return robotProtector(u); }, false},
    {[](Unit* u) { return u->getAddDate(); }, true},
    {[](Unit* u) { return u->getAddDate(); }, false},
    {[](Unit* u) { return u->getCardId(); }, true},
};
// Catches a missing or extra row, but not two rows that changed places.
static_assert(sizeof kSortKeys / sizeof kSortKeys[0] == 22, "one key per sort mode");

}  // namespace

// Returns an autoreleased model, so a caller that keeps it must retain it. When init fails the
// model is deleted directly, as nothing else holds it yet.
PlayerModel* PlayerModel::create() {
    PlayerModel* model = new PlayerModel();
    if (model->init()) {
        model->autorelease();
        return model;
    }
    delete model;
    return nullptr;
}

PlayerModel::PlayerModel() = default;

// Gives back the references that replaceArray took for the three arrays.
PlayerModel::~PlayerModel() {
    if (m_playerUnit) m_playerUnit->release();
    if (m_partyInfo) m_partyInfo->release();
    if (m_loginInfo) m_loginInfo->release();
}

// This setter and the next two share the array with the caller instead of copying it, so later
// changes to its contents show on both sides.
void PlayerModel::setPlayerUnit(engine::Array* units) { replaceArray(m_playerUnit, units); }
void PlayerModel::setPartyInfo(engine::Array* rows) { replaceArray(m_partyInfo, rows); }
void PlayerModel::setLoginInfo(engine::Array* rows) { replaceArray(m_loginInfo, rows); }

// ---- reading answers ----

bool PlayerModel::initWithJson(const picojson::value& playerdata) {
    // Each section is optional: one that is missing or of the wrong type leaves its fields as they
    // were, so an answer with only some sections updates just those. The result is true in every
    // case.
    const picojson::value* part = JsonRead::member(playerdata, "player");
    if (JsonRead::isObject(part)) m_userId = JsonRead::textOf(*part, "id");
    part = JsonRead::member(playerdata, "playeraccount");
    if (JsonRead::isObject(part)) setAccountWithJson(*part);
    part = JsonRead::member(playerdata, "playerstatus");
    if (JsonRead::isObject(part)) setStatusWithJson(*part);
    part = JsonRead::member(playerdata, "playerprofile");
    if (JsonRead::isObject(part)) setProfileWithJson(*part);
    part = JsonRead::member(playerdata, "playerpaymentage_limit");
    if (JsonRead::isObject(part)) setPaymentageWithJson(*part);
    part = JsonRead::member(playerdata, "playertutorials");
    if (JsonRead::isArray(part)) setTutorialsWithJson(*part);
    part = JsonRead::member(playerdata, "playercard");
    if (JsonRead::isObject(part)) m_leaderCardId = JsonRead::intOf(*part, "card_id");
    return true;
}

// The qualified call reaches the base class version; without "User::" the method would call
// itself.
void PlayerModel::setAccountWithJson(const picojson::value& account) { User::setAccountWithJson(account); }

void PlayerModel::setStatusWithJson(const picojson::value& status) {
    // The level table's top row is read once for the level and the experience.
    int top = 0, expSum = 0;
    // When the table gives no top level, readStatus receives 0 in its place and the experience is
    // not capped.
    const bool known = topLevel(top, expSum);
    readStatus(status, known ? top : 0);
    // Experience past what reaches the top level counts for nothing (the
    // header shows the top level full): it is held there.
    m_exp = JsonRead::intOf(status, "exp");
    // With a top sum of 5000, an answer of 5200 is held at 5000. The test for a positive sum keeps
    // a sum of 0 from wiping out the experience.
    if (known && expSum > 0 && m_exp > expSum) m_exp = expSum;
    m_sp = JsonRead::intOf(status, "sp");
    // The points, the limit and the recovery time must all be stored before scheduleApNotification
    // runs at the end, because it reads them from the fields.
    m_actionPoint = JsonRead::intOf(status, "action_point");
    m_actionPointLimit = JsonRead::intOf(status, "action_point_limit");
    m_friendCountLimit = JsonRead::intOf(status, "friend_count_limit");
    m_cardCountLimit = JsonRead::intOf(status, "card_count_limit");
    m_itemCountLimit = JsonRead::intOf(status, "item_count_limit");
    m_runeCountLimit = JsonRead::intOf(status, "rune_count_limit");
    m_deckCountLimit = JsonRead::intOf(status, "deck_count_limit");
    m_actionPointRecoveredAt = static_cast<long>(JsonRead::int64Of(status, "action_point_recovered_at"));
    m_generalLifePoint = JsonRead::intOf(status, "general_life_point");
    // The reminder is the device player's: another player's model (a profile
    // fetched by invite code, a visited base) schedules nothing.
    if (this == Player::sharedInstance()) scheduleApNotification();
}

void PlayerModel::scheduleApNotification() {
    // With the points exactly at the limit there is nothing to wait for. A count above the limit
    // passes this test and is stopped by the delay check below.
    if (m_actionPoint == m_actionPointLimit) return;
    int64_t now = static_cast<int64_t>(engine::Clock::current()->now());
    int64_t missing = static_cast<int64_t>(m_actionPointLimit) - m_actionPoint;
    // The time at which the last missing point returns, less the present time. With 4 points
    // missing, a recovery time of 1000 and a clock of 1600, the delay is 4 x 300 + 1000 - 1600 =
    // 600 seconds. The saturating steps keep extreme server values from wrapping round into a
    // false delay.
    int64_t delay = saturatingSub(
        saturatingAdd(saturatingMul(missing, Constants::AP_RECOVERY_SECONDS), m_actionPointRecoveredAt), now);
    // Points that are already back by the clock (or a count above the limit)
    // need no reminder: a notification is never set into the past.
    if (delay <= 0) return;
    Utilities::setLocalNotification(JP::TXT_AP_MAX_NOTIFICATION, static_cast<double>(delay),
                                    Constants::AP_MAX_NOTIFICATION_KEY);
}

void PlayerModel::setProfileWithJson(const picojson::value& profile) {
    m_profile = JsonRead::textOf(profile, "profile");
}

void PlayerModel::setPaymentageWithJson(const picojson::value& limit) {
    m_paymentAmount = JsonRead::intOf(limit, "amount");
}

// Merges into the stored progress: tutorials not named in the rows keep their value, and when a
// number comes twice the later row wins.
void PlayerModel::setTutorialsWithJson(const picojson::value& rows) {
    const picojson::array* list = JsonRead::asArray(&rows);
    if (!list) return;
    for (const picojson::value& row : *list) {
        if (!row.is<picojson::object>()) continue;
        m_tutorialProgress[JsonRead::intOf(row, "tutorial_no")] = JsonRead::intOf(row, "progress");
    }
}

// Uses find, so asking for an unknown tutorial adds no entry; the caller chooses what an absent
// one means.
int PlayerModel::getTutorialProgress(int tutorialNo, int fallback) const {
    auto it = m_tutorialProgress.find(tutorialNo);
    return it == m_tutorialProgress.end() ? fallback : it->second;
}

void PlayerModel::setLoginBonusWithJson(const picojson::value& logindata) {
    const picojson::array* prizes = JsonRead::asArray(JsonRead::member(logindata, "loginprize"));
    // Without a prize array the earlier login info stays; an empty array replaces it with an empty
    // list.
    if (!prizes) return;
    engine::Array* rows = engine::Array::createWithCapacity(prizes->size());
    for (const picojson::value& prize : *prizes) {
        if (!prize.is<picojson::object>()) continue;
        // Each prize becomes a dictionary of texts, the same form in which master rows are read.
        engine::Dictionary* row = engine::Dictionary::create();
        std::string day = JsonRead::numberTextOf(prize, "day");
        row->setObject(engine::String::create(JsonRead::numberTextOf(prize, "login_prize_id")), "login_prize_id");
        row->setObject(engine::String::create(day), "day");
        rows->addObject(row);
        engine::logDebug("PlayerModel: setLoginBonusWithJson day %s", day.c_str());
    }
    // The rows are handed over only when complete; the setter retains them, which keeps them past
    // the autorelease.
    setLoginInfo(rows);
}

void PlayerModel::setQuestRescueBonusWithJson(const picojson::value& bonus) {
    JsonRead::readText(JsonRead::member(bonus, "sender_playeracount_name"), m_rescuerName);
    const picojson::value* quantities = JsonRead::member(bonus, "quantities");
    JsonRead::readInt(JsonRead::member(quantities, "friend"), m_rescuerFriendCount);
    JsonRead::readInt(JsonRead::member(quantities, "other"), m_rescuerOtherCount);
}

// ---- derived values ----

int PlayerModel::getRecoveredAp() {
    // Works on the shared player and only computes: neither the stored points nor the recovery
    // time change, so repeated calls do not add up.
    PlayerModel* player = Player::sharedInstance();
    int64_t now = static_cast<int64_t>(engine::Clock::current()->now());
    int64_t elapsed = saturatingSub(now, player->getActionPointRecoveredAt());
    // A device clock behind the server's recovery time recovers nothing yet;
    // it never takes stored points away.
    if (elapsed < 0) elapsed = 0;
    // Whole intervals only: 10 stored points and 950 elapsed seconds give 10 + 950 / 300 = 13, and
    // the remaining 50 seconds count for nothing yet.
    int64_t value = saturatingAdd(player->getActionPoint(), elapsed / Constants::AP_RECOVERY_SECONDS);
    int64_t limit = player->getActionPointLimit();
    // Also cuts a stored count that is already above the limit: 30 points with a limit of 20 are
    // reported as 20.
    if (value > limit) value = limit;
    // The limit has bounded the value from above, so only the lower end needs a check before the
    // cast.
    if (value < INT32_MIN) value = INT32_MIN;
    return static_cast<int>(value);
}

// Returns the first unit in list order that is marked as leader; null when there is no list or no
// such unit.
Unit* PlayerModel::getLeaderUnit() {
    PlayerModel* player = Player::sharedInstance();
    engine::Array* list = player->getPlayerUnit();
    if (!list) return nullptr;
    UnitManager* units = UnitManager::sharedInstance();
    std::size_t held = static_cast<std::size_t>(units->getUnitCount());
    // Looks at no more entries than UnitManager holds units, even if the list is longer. Entries
    // that are no dictionary, or whose unit is not found, are passed over.
    for (std::size_t i = 0; i < list->count() && i < held; ++i) {
        auto* d = engine::as<engine::Dictionary>(list->objectAtIndex(i));
        if (!d) continue;
        Unit* unit = units->getUnitData(d->valueForKey("id")->getString());
        if (unit && unit->isLeader()) return unit;
    }
    return nullptr;
}

// ---- sorting ----

void PlayerModel::sortUnit(int mode) {
    // The comparison itself is not called here. A null result means that the mode is outside 0 to
    // 21, and this check is what makes the index into kSortKeys valid.
    SortFunction compare = getSortFunction(mode);
    if (!compare || !m_playerUnit) return;
    UnitManager* units = UnitManager::sharedInstance();

    const SortKey& sortKey = kSortKeys[mode];
    struct Entry {
        Unit* unit;
        engine::Ref* dictionary;
        int key;
        int cardId;
        // Points at a string owned elsewhere, either the dictionary's id or an element of unitIds,
        // so both must stay unchanged until the sort is done.
        const std::string* id;  // the unit's server id
    };
    std::vector<Entry> entries;
    entries.reserve(m_playerUnit->count());
    // Where each unit's server id equals its dictionary's "id" and no unit
    // comes twice, the first dictionary with that id is the unit's own.
    bool ownIds = true;
    std::size_t place = 0;
    for (engine::Ref* object : *m_playerUnit) {
        auto* d = engine::as<engine::Dictionary>(object);
        if (!d) return;  // no dictionary, no unit: nothing changes
        // Static, so the key text is built once and not for every unit.
        static const std::string kId = "id";
        const std::string& id = d->valueForKeyAt(0, kId)->getString();
        // The list is mostly the one the units were just made from.
        Unit* unit = units->getUnitDataAt(place++, id);
        if (!unit) return;  // a dictionary whose unit is not held: nothing changes
        // One mismatch is enough to send the whole list through the slower matching by server id
        // below.
        if (ownIds && unit->getUniqueId() != id) ownIds = false;
        entries.push_back({unit, object, 0, unit->getCardId(), &id});
    }
    // The ids agree, so what remains is to find a unit listed twice. Sorting the pointers puts
    // equal ones side by side: A, B, A becomes A, A, B, and adjacent_find stops at the pair.
    if (ownIds) {
        std::vector<const Unit*> held;
        held.reserve(entries.size());
        for (const Entry& e : entries) held.push_back(e.unit);
        std::sort(held.begin(), held.end());
        ownIds = std::adjacent_find(held.begin(), held.end()) == held.end();
    }
    std::vector<std::string> unitIds;
    if (!ownIds) {
        // The first dictionary of the list for each server id.
        std::unordered_map<std::string, engine::Ref*> firstDictionary;
        firstDictionary.reserve(m_playerUnit->count());
        for (engine::Ref* object : *m_playerUnit) {
            // Needs no null check: the first loop has already returned if any object was not a
            // dictionary.
            auto* d = engine::as<engine::Dictionary>(object);
            // emplace does nothing when the id is present already, which is what keeps the first
            // dictionary.
            firstDictionary.emplace(d->valueForKey("id")->getString(), object);
        }
        // The reserve is required, not just faster: entries keep pointers to the elements of
        // unitIds, and a reallocation while it grows would leave them dangling.
        unitIds.reserve(entries.size());
        for (Entry& e : entries) {
            unitIds.push_back(e.unit->getUniqueId());
            e.id = &unitIds.back();
            auto it = firstDictionary.find(*e.id);
            // Null marks a unit whose server id matches no dictionary; the comparison of counts
            // before the list is replaced deals with it.
            e.dictionary = it == firstDictionary.end() ? nullptr : it->second;
        }
    }

    // The requested key, then the card id (larger first), then the server id:
    // a complete order, so lists keep their order between refreshes.
    for (Entry& e : entries) e.key = sortKey.key(e.unit);
    const bool descending = sortKey.descending;
    // The direction applies to the key alone. Among units of rarity 5, card 30 comes before card
    // 12 in both the descending and the ascending rarity mode. Entries equal in all three values
    // keep their list order, as the sort is stable.
    std::stable_sort(entries.begin(), entries.end(), [descending](const Entry& a, const Entry& b) {
        if (a.key != b.key) return descending ? a.key > b.key : a.key < b.key;
        if (a.cardId != b.cardId) return a.cardId > b.cardId;
        return *a.id < *b.id;
    });

    // Retain the dictionaries while the list is rebuilt.
    engine::Array* sorted = engine::Array::createWithCapacity(entries.size());
    for (const Entry& e : entries) sorted->addObject(e.dictionary);
    // A unit whose server id no longer names a dictionary of the list would
    // drop out of it: the list is replaced only when nothing is lost.
    if (sorted->count() != m_playerUnit->count()) return;
    // The array object stays the same and only its contents change, so whoever holds it sees the
    // new order. The sorted array keeps the dictionaries alive while this one is empty.
    m_playerUnit->removeAllObjects();
    m_playerUnit->addObjectsFromArray(sorted);
    // Reached only after a successful sort; every early return above leaves both the mode and the
    // settings untouched.
    m_unitSortMode = mode;
    // The settings file is written (and synced) only when it would change:
    // when the mode is stored already and nothing else waits, it holds it.
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    std::string text = std::to_string(mode);
    // The stored value is compared as text, so mode 19 matches only "19". If other settings wait
    // to be written, the block runs even for an unchanged mode, and the flush takes them along.
    if (settings->isDirty() || !settings->hasKey(Constants::SORT_UNIT_MODE_KEY) ||
        settings->getStringForKey(Constants::SORT_UNIT_MODE_KEY) != text) {
        settings->setIntegerForKey(Constants::SORT_UNIT_MODE_KEY, mode);
        settings->flush();
    }
}

// Gives the comparison of a mode, or null for a number outside the table. Other than in sortUnit,
// two units with equal keys are simply equivalent here, with no decision by card id or server id.
PlayerModel::SortFunction PlayerModel::getSortFunction(int mode) {
    // Same order as kSortKeys: a new mode needs an entry at the same index in both tables, and
    // both asserted counts must be raised.
    static const SortFunction kModes[] = {
        sortDeckDesc,        sortRarityDesc,       sortRarityAsc,        sortLevelDesc,      sortAtkDesc,
        sortAtkDescVehicle,  sortDefDesc,          sortDefDescVehicle,   sortHpDesc,         sortElementAsc,
        sortSpeedDesc,       sortSpeedDescVehicle, sortReachDesc,        sortReachDescVehicle,
        sortToughnessDesc,   sortToughnessDescVehicle, sortBonusVyDesc,  sortWeaponAsc,      sortProtectorAsc,
        sortNewDesc,         sortNewAsc,           sortCardIdAsc,
    };
    constexpr int kCount = static_cast<int>(sizeof kModes / sizeof kModes[0]);
    static_assert(kCount == 22, "one comparison per sort mode");
    return (mode >= 0 && mode < kCount) ? kModes[mode] : nullptr;
}

// Units that are in more decks come first. Each comparison counts the decks of both units again,
// so sorting a long list with it costs more than sorting by stored keys.
bool PlayerModel::sortDeckDesc(Unit* a, Unit* b) {
    DeckManager* decks = DeckManager::sharedInstance();
    return decks->countDecksWithUnit(a->getUniqueId()) > decks->countDecksWithUnit(b->getUniqueId());
}
bool PlayerModel::sortRarityDesc(Unit* a, Unit* b) { return a->getRarity() > b->getRarity(); }
bool PlayerModel::sortRarityAsc(Unit* a, Unit* b) { return a->getRarity() < b->getRarity(); }
bool PlayerModel::sortLevelDesc(Unit* a, Unit* b) { return a->getLevel() > b->getLevel(); }
bool PlayerModel::sortAtkDesc(Unit* a, Unit* b) { return a->getRobotAttack() > b->getRobotAttack(); }
bool PlayerModel::sortAtkDescVehicle(Unit* a, Unit* b) { return a->getVehicleAttack() > b->getVehicleAttack(); }
bool PlayerModel::sortDefDesc(Unit* a, Unit* b) { return a->getRobotDefense() > b->getRobotDefense(); }
bool PlayerModel::sortDefDescVehicle(Unit* a, Unit* b) { return a->getVehicleDefense() > b->getVehicleDefense(); }
bool PlayerModel::sortHpDesc(Unit* a, Unit* b) { return a->getHp() > b->getHp(); }
// Ascending, so units without a template, with element 0, come before those with a positive
// element.
bool PlayerModel::sortElementAsc(Unit* a, Unit* b) { return elementOf(a) < elementOf(b); }
// Compares the truncated values, exactly as the key table does; comparing the raw floats would
// order units that sortUnit treats as equal.
bool PlayerModel::sortSpeedDesc(Unit* a, Unit* b) {
    return truncated(robotMoveSpeed(a)) > truncated(robotMoveSpeed(b));
}
bool PlayerModel::sortSpeedDescVehicle(Unit* a, Unit* b) {
    return truncated(vehicleMoveSpeed(a)) > truncated(vehicleMoveSpeed(b));
}
bool PlayerModel::sortReachDesc(Unit* a, Unit* b) { return truncated(robotReach(a)) > truncated(robotReach(b)); }
bool PlayerModel::sortReachDescVehicle(Unit* a, Unit* b) {
    return truncated(vehicleReach(a)) > truncated(vehicleReach(b));
}
bool PlayerModel::sortToughnessDesc(Unit* a, Unit* b) { return robotToughness(a) > robotToughness(b); }
bool PlayerModel::sortToughnessDescVehicle(Unit* a, Unit* b) { return vehicleToughness(a) > vehicleToughness(b); }
bool PlayerModel::sortBonusVyDesc(Unit* a, Unit* b) { return a->getVqBonus() > b->getVqBonus(); }
// Ascending, so units without a robot status, with weapon 0, come before those with a positive
// weapon id. The protector order below treats a missing transformation in the same way.
bool PlayerModel::sortWeaponAsc(Unit* a, Unit* b) { return robotWeapon(a) < robotWeapon(b); }
bool PlayerModel::sortProtectorAsc(Unit* a, Unit* b) { return robotProtector(a) < robotProtector(b); }
bool PlayerModel::sortNewDesc(Unit* a, Unit* b) { return a->getAddDate() > b->getAddDate(); }
bool PlayerModel::sortNewAsc(Unit* a, Unit* b) { return a->getAddDate() < b->getAddDate(); }
// The larger card id goes first, in agreement with the descending flag in the last row of
// kSortKeys; changing one without the other would make the two tables disagree.
bool PlayerModel::sortCardIdAsc(Unit* a, Unit* b) { return a->getCardId() > b->getCardId(); }
