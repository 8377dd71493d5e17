/*
 * Keeps the rows of one master table in a single retained array and answers each question with a
 * linear scan over it. The thing type tells the rows apart: a "Card" row leads from a source card
 * to a target unit id, and the "Item" and "Currency" rows are looked up under that target id.
 * checkEvolution follows this chain through getRequirePartsList and getEvolutionUnit, then
 * compares the parts with what the player holds. With no list loaded or set, the queries give
 * their empty answers.
 */
#include "Data/UnitEvolutionDataManager.h"

#include "Data/ItemManager.h"
#include "Data/SQLiteManager.h"

UnitEvolutionDataManager* UnitEvolutionDataManager::sharedInstance() {
    static UnitEvolutionDataManager* instance = new UnitEvolutionDataManager();
    return instance;
}

UnitEvolutionDataManager::UnitEvolutionDataManager() = default;

UnitEvolutionDataManager::~UnitEvolutionDataManager() {
    if (m_list) m_list->release();
}

// The new list is retained before the old one is released, so passing the array already held
// cannot destroy it in between.
void UnitEvolutionDataManager::setUnitEvolutionDataDict(engine::Array* list) {
    if (list) list->retain();
    if (m_list) m_list->release();
    m_list = list;
}

bool UnitEvolutionDataManager::initWithDB() {
    if (m_list) {
        m_list->removeAllObjects();
    } else {
        setUnitEvolutionDataDict(engine::Array::create());
    }
    bool ok = SQLiteManager::sharedInstance()->forEachRecordRow("select * from cardevolutionthings", [this](const MasterRow::Row& row) {
        UnitEvolutionData* record = MasterRow::create<UnitEvolutionData>(row);
        if (record) m_list->addObject(record);
    });
    // Rows may have been added before the query failed; a partial table is not kept.
    if (!ok) m_list->removeAllObjects();
    return true;
}

// Maps source to target: a "Card" row with unit id 20 and thing id 10 makes getEvolutionUnit(10)
// return 20.
int UnitEvolutionDataManager::getEvolutionUnit(int cardId) const {
    if (!m_list) return 0;
    for (engine::Ref* object : *m_list) {
        auto* row = engine::as<UnitEvolutionData>(object);
        if (row && row->getThingType() == "Card" && row->getThingId() == static_cast<unsigned>(cardId)) {
            return static_cast<int>(row->getUnitId());
        }
    }
    return 0;
}

engine::Array* UnitEvolutionDataManager::getRequirePartsList(int cardId) const {
    auto* parts = engine::Array::create();
    if (!m_list) return parts;
    int target = getEvolutionUnit(cardId);
    for (engine::Ref* object : *m_list) {
        auto* row = engine::as<UnitEvolutionData>(object);
        if (row && row->getUnitId() == static_cast<unsigned>(target) && row->getThingType() == "Item") {
            parts->addObject(row);
        }
    }
    return parts;
}

// Takes the target card, so pass the result of getEvolutionUnit and not the source card.
int UnitEvolutionDataManager::getEvolutionCost(int targetCardId) const {
    int cost = -1;
    if (!m_list) return cost;
    for (engine::Ref* object : *m_list) {
        auto* row = engine::as<UnitEvolutionData>(object);
        if (row && row->getUnitId() == static_cast<unsigned>(targetCardId) && row->getThingType() == "Currency") {
            cost = static_cast<int>(row->getQuantity());
        }
    }
    return cost;
}

bool UnitEvolutionDataManager::checkEvolution(int cardId) const {
    engine::Array* parts = getRequirePartsList(cardId);
    // An empty list also means that no customisation was found, so it must not count as a
    // fulfilled check.
    if (parts->count() == 0) return false;
    for (engine::Ref* object : *parts) {
        auto* part = static_cast<UnitEvolutionData*>(object);
        unsigned held = 0;
        bool holds = false;
        if (m_holdings) {
            holds = m_holdings(part->getThingId(), held);
        } else if (Item* item = ItemManager::sharedInstance()->getItemData(static_cast<int>(part->getThingId()))) {
            holds = true;
            // A negative quantity counts as 0; converted directly to unsigned it would become huge
            // and pass the comparison.
            held = item->getQuantity() > 0 ? static_cast<unsigned>(item->getQuantity()) : 0u;
        }
        if (!holds || held < part->getQuantity()) return false;
    }
    return true;
}
