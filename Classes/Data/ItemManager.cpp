/*
 * Keeps the player's item stacks as one list that is replaced whole: the JSON path turns its rows
 * into dictionaries and passes them to the array path, which assigns them. Lookups scan that list
 * by master item id, so quantities of several stacks are not summed.
 */
#include "Data/ItemManager.h"

#include "Data/JsonRead.h"

ItemManager* ItemManager::sharedInstance() {
    static ItemManager* instance = new ItemManager();
    return instance;
}

void ItemManager::removeItemList() { m_items.clear(); }

bool ItemManager::initWithJson(const picojson::value& rows) {
    const picojson::array* list = JsonRead::asArray(&rows);
    if (!list) return false;
    using RecordRows::Column;
    return initWithArray(RecordRows::dictionariesOf(
        *list, {{"id", Column::kText}, {"item_id", Column::kNumber}, {"quantity", Column::kNumber}}));
}

bool ItemManager::initWithArray(const engine::Array* rows) {
    m_items.assign(rows);
    return true;
}

Item* ItemManager::getItemData(int itemId) const {
    for (Item* item : m_items.records())
        if (item->getItemId() == itemId) return item;
    return nullptr;
}

int ItemManager::getQuantity(int itemId) const {
    Item* item = getItemData(itemId);
    return item ? item->getQuantity() : 0;
}
