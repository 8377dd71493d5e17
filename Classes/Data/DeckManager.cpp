/*
 * Owns the player's parties, which are created once and then only emptied and refilled, so a Deck
 * pointer from getDeck stays valid across a reload. Server rows pass through jsonToCcarray, whose
 * dictionaries have the keys initWithArray reads. The unit searches go through every party and
 * leave the current one unchanged.
 */
#include "Data/DeckManager.h"

#include "Data/JsonRead.h"
#include "Data/RecordList.h"

DeckManager* DeckManager::sharedInstance() {
    static DeckManager* instance = new DeckManager();
    return instance;
}

DeckManager::DeckManager() {
    // Not autoreleased: the manager keeps the reference from new until its destructor releases it.
    for (Deck*& deck : m_decks) deck = new Deck();
}

DeckManager::~DeckManager() {
    for (Deck* deck : m_decks) deck->release();
}

Deck* DeckManager::getDeck(int index) {
    if (index < 0 || index >= Constants::DECK_COUNT) return nullptr;
    // Looking up a party also selects it, so a call made just to read a party moves
    // getCurrentDeckIndex too.
    m_currentDeck = index;
    return m_decks[index];
}

int DeckManager::getUnitCount() const {
    int n = 0;
    for (Deck* deck : m_decks) n += deck->count();
    return n;
}

void DeckManager::removeUnit(const std::string& uniqueId) {
    for (Deck* deck : m_decks)
        for (int slot = 0; slot < Constants::DECK_SLOT_COUNT; ++slot)
            if (deck->getDeckUnit(slot) == uniqueId) deck->removeDeckUnit(slot);
}

bool DeckManager::initWithArray(const engine::Array* rows) {
    // Clearing first means slots the rows do not mention end up empty, and null rows leave all
    // parties empty.
    for (Deck* deck : m_decks) deck->removeAllDeckUnit();
    if (!rows) return true;
    for (engine::Ref* object : *rows) {
        auto* row = engine::as<engine::Dictionary>(object);
        if (!row) continue;
        int deckNo = JsonRead::textToInt(row->valueForKey("deck_no")->getString());
        int slotNo = JsonRead::textToInt(row->valueForKey("no")->getString());
        // Rows count parties and slots from 1, the arrays from 0: deck_no 7 with no 5 fills
        // m_decks[6], slot 4. Rows outside the ranges are skipped before the index is formed.
        if (deckNo < 1 || deckNo > Constants::DECK_COUNT) continue;
        if (slotNo < 1 || slotNo > Constants::DECK_SLOT_COUNT) continue;
        m_decks[deckNo - 1]->setDeckUnit(slotNo - 1, row->valueForKey("playercard_id")->getString());
    }
    return true;
}

std::vector<int> DeckManager::getOrganaizedDeckList(const std::string& uniqueId) const {
    std::vector<int> indices;
    // A party is listed once even if the unit sits in two of its slots.
    for (int i = 0; i < Constants::DECK_COUNT; ++i)
        if (m_decks[i]->isDeckUnit(uniqueId) != Constants::DECK_UNIT_NOT_FOUND) indices.push_back(i);
    return indices;
}

int DeckManager::countDecksWithUnit(const std::string& uniqueId) const {
    int n = 0;
    for (Deck* deck : m_decks)
        if (deck->isDeckUnit(uniqueId) != Constants::DECK_UNIT_NOT_FOUND) ++n;
    return n;
}

engine::Array* DeckManager::jsonToCcarray(const picojson::value& rows) {
    const picojson::array* list = JsonRead::asArray(&rows);
    if (!list) return engine::Array::create();
    using RecordRows::Column;
    return RecordRows::dictionariesOf(
        *list, {{"deck_no", Column::kNumber}, {"no", Column::kNumber}, {"playercard_id", Column::kText}});
}
