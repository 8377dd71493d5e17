/*
 * Caches transformation records under the pair of card id and form, holding one reference to each.
 * A full load and a single-card read both file their records through install, where the newest
 * record for a key wins. Beside the records it remembers which cards were read singly and from
 * which database generation, so wasRead can tell a form absent from the data from one not yet
 * looked up.
 */
#include "Data/UnitTransformationManager.h"

#include "Data/SQLiteManager.h"

UnitTransformationManager* UnitTransformationManager::sharedInstance() {
    static UnitTransformationManager* instance = new UnitTransformationManager();
    return instance;
}

UnitTransformationManager::UnitTransformationManager() = default;

UnitTransformationManager::~UnitTransformationManager() { removeTransformationList(); }

void UnitTransformationManager::removeTransformationList() {
    for (auto& entry : m_records) entry.second->release();
    m_records.clear();
    m_readCards.clear();
}

void UnitTransformationManager::install(UnitTransformations* record) {
    // Taken before the old record is released, so installing the record already cached leaves it
    // alive.
    record->retain();
    auto key = std::make_pair(record->getCardId(), record->getTransformationType());
    auto it = m_records.find(key);
    if (it != m_records.end()) {
        // The cache drops its reference here, so code keeping a pointer across a reload needs its
        // own.
        it->second->release();
        it->second = record;
    } else {
        m_records.emplace(key, record);
    }
}

bool UnitTransformationManager::initWithDB() {
    if (!m_records.empty()) removeTransformationList();
    // Needed even when no records exist: a card read singly without any rows is remembered but
    // adds no record.
    m_readCards.clear();
    bool ok = SQLiteManager::sharedInstance()->forEachRecordRow("select * from cardtransformations", [this](const MasterRow::Row& row) {
        UnitTransformations* record = MasterRow::create<UnitTransformations>(row);
        if (record) install(record);
    });
    if (!ok) removeTransformationList();
    return ok;
}

bool UnitTransformationManager::initWithCardID(int cardId) {
    engine::Array* rows =
        SQLiteManager::sharedInstance()->selectRows("select * from cardtransformations where card_id = ?", {cardId});
    // On failure the card is not marked as read, and its cached forms stay.
    if (!rows) return false;
    for (engine::Ref* object : *rows) {
        UnitTransformations* record = UnitTransformations::createWithDictionary(engine::as<engine::Dictionary>(object));
        // Only forms present in the result are replaced; other cached forms of the card remain.
        if (record) install(record);
    }
    rows->release();
    // Must come before the insert, or a change of generation would wipe the new mark. With card 5
    // read in generation 1 and card 9 now in generation 2, the set ends up holding only 9.
    forgetReadsOfAnotherDatabase();
    m_readCards.insert(cardId);
    return true;
}

void UnitTransformationManager::forgetReadsOfAnotherDatabase() {
    const unsigned generation = SQLiteManager::sharedInstance()->databaseGeneration();
    if (generation == m_readGeneration) return;
    m_readCards.clear();
    m_readGeneration = generation;
}

bool UnitTransformationManager::wasRead(int cardId) {
    // With nothing remembered the answer is known without asking for the generation. This is also
    // the case right after a full load, which leaves the set empty.
    if (m_readCards.empty()) return false;
    forgetReadsOfAnotherDatabase();
    return m_readCards.count(cardId) != 0;
}

UnitTransformations* UnitTransformationManager::getTransformationInfo(int cardId, int transformType) const {
    auto it = m_records.find(std::make_pair(cardId, transformType));
    return it == m_records.end() ? nullptr : it->second;
}
