// One party: five slots, each the server id of a unit or "" when empty.
#pragma once

#include <string>

#include "Data/PlayerDataConstants.h"
#include "engine/base/Ref.h"

class Deck : public engine::Ref {
public:
    // An autoreleased party of five empty slots.
    static Deck* create();
    Deck() = default;

    // Stores the id in slot 0..4; any other index is ignored.
    void setDeckUnit(int slot, const std::string& uniqueId);
    // The id in the slot; "" for an empty slot or an index outside 0..4.
    std::string getDeckUnit(int slot) const;
    void removeDeckUnit(int slot);
    void removeAllDeckUnit();
    // Index of the first slot holding the id, or 100 when it is not here.
    int isDeckUnit(const std::string& uniqueId) const;
    // Number of non-empty slots.
    int count() const;
    // Sum of the vq bonus of the units in the party that are held.
    int getBonusVq() const;
    // Fills the empty slots with random held units not yet in the party.
    void setRandomDeck();

private:
    std::string m_slots[Constants::DECK_SLOT_COUNT];
};
