/*
 * Keeps the player's units in a map by server id and rebuilds that map from a server answer. The
 * rows come as an array of dictionaries or through AnswerUnitRows, which holds numeric rows beside
 * the dictionaries; both setUnitData overloads lead to fill. fill also notes the map entry
 * belonging to each input element, which lets getUnitDataAt skip a search. Those noted iterators
 * depend on an unchanged map, so the removing methods drop them before touching it.
 */
#include "Data/UnitManager.h"

#include <vector>

#include "Data/Deck.h"
#include "Data/DeckManager.h"
#include "Data/JsonRead.h"
#include "Data/PlayerDataConstants.h"
#include "Data/RecordList.h"
#include "Data/SQLiteManager.h"
#include "engine/base/Clock.h"

UnitManager* UnitManager::sharedInstance() {
    static UnitManager* instance = new UnitManager();
    return instance;
}

namespace {

using RecordRows::Column;
// The fields of a unit dictionary, in their order (Unit::initWithDictionary
// reads them by this order first).
constexpr RecordRows::Field kUnitFields[] = {{"id", Column::kText},
                                             {"card_id", Column::kNumber},
                                             {"level", Column::kNumber},
                                             {"skill_level", Column::kNumber},
                                             {"exp", Column::kNumber},
                                             {"vigility_count", Column::kNumber},
                                             {"created_at", Column::kNumber},
                                             {"lock", Column::kNumber}};
// AnswerUnitRows::rowMade addresses the fields by their position in this table, so a change of
// order has to be made there too.
constexpr std::size_t kUnitFieldCount = sizeof kUnitFields / sizeof kUnitFields[0];

}  // namespace

// A value that is not a JSON array gives an empty array rather than null, so setUnitDataWithJson
// then empties the store.
engine::Array* UnitManager::jsonToCcarray(const picojson::value& rows) {
    const picojson::array* list = JsonRead::asArray(&rows);
    if (!list) return engine::Array::create();
    return RecordRows::dictionariesOf(*list, kUnitFields, kUnitFieldCount);
}

AnswerUnitRows::AnswerUnitRows()
    : RecordRows::ListReader({"playerdata", "playercards"}, kUnitFields, kUnitFieldCount) {}

// Both lists are emptied together because setUnitData pairs them by position.
void AnswerUnitRows::forget() {
    RecordRows::ListReader::forget();
    m_unitRows.clear();
}

void AnswerUnitRows::rowMade() {
    RecordRows::ListReader::rowMade();
    // The numbers as the dictionary's texts read back give them: the text of
    // a number is the decimal of its whole part (0 when it is none), and
    // only "0" of those reads as false.
    UnitRow row;
    if (const std::string* id = textOf(0)) row.id = *id;
    row.cardId = intOf(1);
    row.level = intOf(2);
    row.skillLevel = intOf(3);
    // Position 4, "exp", is not copied into the UnitRow, hence the jump from 3 to 5.
    row.vigilityCount = intOf(5);
    row.addDate = intOf(6);
    row.lock = intOf(7) != 0;
    m_unitRows.push_back(std::move(row));
}

// Clears the store before anything else, so a null array leaves it empty. rowAt is asked once per
// element, in array order, and its row is used up before the next call.
template <class RowAt>
void UnitManager::fill(const engine::Array* unitDictionaries, RowAt rowAt) {
    removeUnitList();
    if (!unitDictionaries) return;
    m_entryOfRow.reserve(unitDictionaries->count());
    // Every unit reads its card's master rows: one connection serves them
    // all, and the units of one card share what they read.
    SQLiteManager::Batch masterReads;
    UnitCardBases cards;
    std::size_t place = 0;
    for (engine::Ref* object : *unitDictionaries) {
        // end() marks an element without a unit. Iterators of a std::map stay valid while further
        // entries are inserted, so they can be collected during the loop.
        auto entry = m_units.map().end();
        if (const UnitRow* row = rowAt(place++, object)) {
            m_units.addIfAbsentWith(
                row->id,
                [row, &cards]() -> Unit* {
                    auto* unit = new Unit();
                    if (unit->initWithRow(*row, &cards)) return unit;
                    // A unit that failed to initialise is released here, since no one else holds
                    // it.
                    unit->release();
                    return nullptr;
                },
                &entry);
        }
        // Pushed for skipped elements as well, so that the index in m_entryOfRow stays equal to
        // the place in the array.
        m_entryOfRow.push_back(entry);
    }
}

void UnitManager::setUnitData(const engine::Array* unitDictionaries) {
    // One buffer serves all elements: the returned pointer is good until the next call overwrites
    // it.
    UnitRow read;
    fill(unitDictionaries, [&read](std::size_t, engine::Ref* object) -> const UnitRow* {
        auto* d = engine::as<engine::Dictionary>(object);
        if (!d) return nullptr;
        read = UnitRow::of(*d);
        return &read;
    });
}

void UnitManager::setUnitData(const AnswerUnitRows& rows) {
    const std::vector<UnitRow>& read = rows.unitRows();
    // Every element of the reader's rows is a dictionary with its numbers.
    if (!rows.rows() || rows.rows()->count() != read.size()) {
        // Without exactly one numeric row per dictionary, places cannot be matched, so the
        // dictionaries themselves are read. Null rows take this path too.
        setUnitData(rows.rows());
        return;
    }
    fill(rows.rows(), [&read](std::size_t place, engine::Ref*) { return &read[place]; });
}

void UnitManager::setUnitDataWithJson(const picojson::value& rows) { setUnitData(jsonToCcarray(rows)); }

Unit* UnitManager::getUnitData(const std::string& uniqueId) const { return m_units.find(uniqueId); }

Unit* UnitManager::getUnitDataAt(std::size_t place, const std::string& uniqueId) const {
    // The store has not changed since the entry was taken, so it is valid,
    // and keys are unique: it is the one the search would find.
    if (place < m_entryOfRow.size()) {
        // The id is compared as well, so a place that belongs to another unit falls through to the
        // normal search.
        auto entry = m_entryOfRow[place];
        if (entry != m_units.map().end() && entry->first == uniqueId) return entry->second;
    }
    return getUnitData(uniqueId);
}

// Scans the whole map in key order, which compares ids as text: with ids "9" and "10" of the same
// card, "10" is returned.
Unit* UnitManager::getUnitDataWithCardId(int cardId) const {
    for (const auto& entry : m_units.map())
        if (entry.second->getCardId() == cardId) return entry.second;
    return nullptr;
}

void UnitManager::removeUnit(const std::string& uniqueId) {
    // Erasing would leave the noted iterator of this unit dangling. After this, getUnitDataAt
    // searches by id until the next setUnitData.
    m_entryOfRow.clear();
    m_units.erase(uniqueId);
}

void UnitManager::removeUnitList() {
    m_entryOfRow.clear();
    m_units.clear();
}

Unit* UnitManager::getRandomUnit() const {
    if (m_units.empty()) return nullptr;
    auto r = static_cast<std::size_t>(engine::Random::shared().next());
    auto it = m_units.map().begin();
    // The remainder keeps the step inside the map: 7 with 3 units gives step 1, the second unit.
    // Map iterators advance one entry at a time, so the cost grows with the step.
    std::advance(it, static_cast<long>(r % m_units.size()));
    return it->second;
}

Unit* UnitManager::getRandomUnit(int rarity) const {
    DeckManager* decks = DeckManager::sharedInstance();
    Deck* current = decks->getDeck(decks->getCurrentDeckIndex());
    std::vector<Unit*> candidates;
    for (const auto& entry : m_units.map()) {
        Unit* unit = entry.second;
        if (unit->getRarity() != rarity) continue;
        // With no current deck, no unit is excluded for being in the party.
        if (current && current->isDeckUnit(unit->getUniqueId()) != Constants::DECK_UNIT_NOT_FOUND) continue;
        candidates.push_back(unit);
    }
    // Must come before the remainder below, which would divide by zero for an empty list.
    if (candidates.empty()) return nullptr;
    auto r = static_cast<std::size_t>(engine::Random::shared().next());
    return candidates[r % candidates.size()];
}

engine::Array* UnitManager::getRandomUnitListName() const {
    engine::Array* ids = engine::Array::createWithCapacity(m_units.size());
    for (const auto& entry : m_units.map()) ids->addObject(engine::String::create(entry.first));
    engine::Random& random = engine::Random::shared();
    // A forward Fisher-Yates shuffle: element i is swapped with one at 0 to i, itself included, so
    // at i = 2 the partner is 0, 1 or 2. Lists of fewer than two ids skip the loop.
    for (std::size_t i = 1; i < ids->count(); ++i) {
        auto j = static_cast<std::size_t>(random.next()) % (i + 1);
        ids->exchangeObjectAtIndex(i, j);
    }
    return ids;
}
