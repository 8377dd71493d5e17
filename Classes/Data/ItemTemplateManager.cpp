/*
 * Holds the item records in one dictionary keyed by integer item id. initWithDB fills it row by
 * row from the query, and the name, summary, price and category getters go through getRecord, so
 * before the first load they give empty text or 0.
 */
#include "Data/ItemTemplateManager.h"

#include "Data/SQLiteManager.h"

ItemTemplateManager* ItemTemplateManager::sharedInstance() {
    static ItemTemplateManager* instance = new ItemTemplateManager();
    return instance;
}

ItemTemplateManager::ItemTemplateManager() = default;

ItemTemplateManager::~ItemTemplateManager() {
    if (m_dict) m_dict->release();
}

void ItemTemplateManager::setItemTemplateDict(engine::Dictionary* dict) {
    // Retaining before releasing keeps the dictionary alive when the one already held is set
    // again.
    if (dict) dict->retain();
    if (m_dict) m_dict->release();
    m_dict = dict;
}

bool ItemTemplateManager::initWithDB() {
    if (m_dict) {
        // Emptied in place, so a pointer obtained earlier from getItemTemplateDict stays valid and
        // sees the reloaded records.
        m_dict->removeAllObjects();
    } else {
        setItemTemplateDict(engine::Dictionary::create());
    }
    bool ok = SQLiteManager::sharedInstance()->forEachRecordRow("select * from items", [this](const MasterRow::Row& row) {
        ItemTemplate* record = MasterRow::create<ItemTemplate>(row);
        if (record) m_dict->setObject(record, static_cast<intptr_t>(MasterRow::readInt(row, "id")));
    });
    // A query that fails part way may already have filed some rows; dropping them leaves an empty
    // cache, not a partial one.
    if (!ok) m_dict->removeAllObjects();
    return true;
}

ItemTemplate* ItemTemplateManager::getRecord(int id) const {
    return m_dict ? engine::as<ItemTemplate>(m_dict->objectForKey(static_cast<intptr_t>(id))) : nullptr;
}

std::string ItemTemplateManager::getName(int itemId) const {
    ItemTemplate* item = getRecord(itemId);
    return item ? item->getName() : std::string();
}

std::string ItemTemplateManager::getSummary(int itemId) const {
    ItemTemplate* item = getRecord(itemId);
    return item ? item->getSummary() : std::string();
}

int ItemTemplateManager::getPrice(int itemId) const {
    ItemTemplate* item = getRecord(itemId);
    return item ? static_cast<int>(item->getPrice()) : 0;
}

int ItemTemplateManager::getItemCategory(int itemId) const {
    ItemTemplate* item = getRecord(itemId);
    return item ? item->getItemCategoryType() : 0;
}
