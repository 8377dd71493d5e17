/*
 * Keeps the unit ids of one party in a fixed array where "" marks a free slot, and asks
 * UnitManager for the units behind the ids when it needs their bonus or random candidates.
 */
#include "Data/Deck.h"

#include <cstdint>

#include "Data/UnitManager.h"

Deck* Deck::create() {
    Deck* deck = new Deck();
    deck->autorelease();
    return deck;
}

void Deck::setDeckUnit(int slot, const std::string& uniqueId) {
    if (slot < 0 || slot >= Constants::DECK_SLOT_COUNT) return;
    m_slots[slot] = uniqueId;
}

std::string Deck::getDeckUnit(int slot) const {
    if (slot < 0 || slot >= Constants::DECK_SLOT_COUNT) return std::string();
    return m_slots[slot];
}

void Deck::removeDeckUnit(int slot) { setDeckUnit(slot, std::string()); }

void Deck::removeAllDeckUnit() {
    for (std::string& slot : m_slots) slot.clear();
}

// Searching for "" finds the first free slot. The not-found value lies outside the slot range, so
// it must be tested before the result is used as an index.
int Deck::isDeckUnit(const std::string& uniqueId) const {
    for (int i = 0; i < Constants::DECK_SLOT_COUNT; ++i)
        if (m_slots[i] == uniqueId) return i;
    return Constants::DECK_UNIT_NOT_FOUND;
}

int Deck::count() const {
    int n = 0;
    for (const std::string& slot : m_slots)
        if (!slot.empty()) ++n;
    return n;
}

int Deck::getBonusVq() const {
    int64_t sum = 0;
    UnitManager* units = UnitManager::sharedInstance();
    for (const std::string& slot : m_slots) {
        if (slot.empty()) continue;
        Unit* unit = units->getUnitData(slot);
        // An id whose unit is not held adds nothing.
        if (unit) sum += unit->getVqBonus();
    }
    // The sum is kept in 64 bits and limited here, so large bonuses stop at the int limits instead
    // of wrapping.
    return static_cast<int>(sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : sum));
}

void Deck::setRandomDeck() {
    engine::Array* shuffled = UnitManager::sharedInstance()->getRandomUnitListName();
    for (int i = 0; i < Constants::DECK_SLOT_COUNT; ++i) {
        if (!m_slots[i].empty()) continue;
        for (std::size_t k = static_cast<std::size_t>(i); k < shuffled->count(); ++k) {
            auto* id = engine::as<engine::String>(shuffled->objectAtIndex(k));
            // The check also sees slots filled earlier in this loop, so no unit is picked twice.
            // When no candidate is left, the slot stays empty.
            if (!id || isDeckUnit(id->getString()) != Constants::DECK_UNIT_NOT_FOUND) continue;
            m_slots[i] = id->getString();
            break;
        }
    }
}
