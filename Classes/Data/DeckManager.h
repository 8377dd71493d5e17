// The player's seven parties and the party asked for last.
#pragma once

#include <vector>

#include <picojson.h>

#include "Data/Deck.h"
#include "engine/base/Values.h"

class DeckManager {
public:
    static DeckManager* sharedInstance();
    virtual ~DeckManager();

    // Party 0..6, which becomes the current party; null (and no change)
    // for any other index.
    Deck* getDeck(int index);
    int getCurrentDeckIndex() const { return m_currentDeck; }
    // Sum of the filled slots of the seven parties.
    int getUnitCount() const;
    // Empties every slot of every party that holds the unit.
    void removeUnit(const std::string& uniqueId);
    // Empties the parties, then sets party deck_no - 1, slot no - 1 of each
    // party row dictionary (texts "deck_no", "no", "playercard_id"). True.
    bool initWithArray(const engine::Array* rows);
    // Indices 0..6 of the parties holding the unit, ascending.
    std::vector<int> getOrganaizedDeckList(const std::string& uniqueId) const;
    // Number of parties holding the unit.
    int countDecksWithUnit(const std::string& uniqueId) const;

    // Party row dictionaries from the "playerdecks" rows, in order: "deck_no"
    // and "no" as decimal texts, "playercard_id" when it is a text, else "".
    // New autoreleased array (empty when the value is not an array).
    static engine::Array* jsonToCcarray(const picojson::value& rows);

protected:
    DeckManager();
    Deck* m_decks[Constants::DECK_COUNT] = {};
    int m_currentDeck = 0;
};
