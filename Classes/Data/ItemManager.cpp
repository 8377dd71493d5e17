#include "Data/ItemManager.h"

#include "Data/JsonRead.h"

ItemManager* ItemManager::sharedInstance() {
    static ItemManager* instance = new ItemManager();
    return instance;
}

ItemManager::~ItemManager() { removeItemList(); }

void ItemManager::removeItemList() {
    for (Item* item : m_items) item->release();
    m_items.clear();
}

bool ItemManager::initWithJson(const picojson::value& rows) {
    const picojson::array* list = JsonRead::asArray(&rows);
    if (!list) return false;
    engine::Array* dictionaries = engine::Array::createWithCapacity(list->size());
    for (const picojson::value& row : *list) {
        if (!row.is<picojson::object>()) continue;
        engine::Dictionary* d = engine::Dictionary::create();
        d->setObject(engine::String::create(JsonRead::textOf(row, "id")), "id");
        d->setObject(engine::String::create(JsonRead::numberTextOf(row, "item_id")), "item_id");
        d->setObject(engine::String::create(JsonRead::numberTextOf(row, "quantity")), "quantity");
        dictionaries->addObject(d);
    }
    return initWithArray(dictionaries);
}

bool ItemManager::initWithArray(const engine::Array* rows) {
    removeItemList();
    if (!rows) return true;
    m_items.reserve(rows->count());
    for (engine::Ref* object : *rows) {
        auto* row = engine::as<engine::Dictionary>(object);
        if (!row) continue;
        Item* item = Item::createWithDictionary(row);
        item->retain();
        m_items.push_back(item);
    }
    return true;
}

Item* ItemManager::getItemData(int itemId) const {
    for (Item* item : m_items)
        if (item->getItemId() == itemId) return item;
    return nullptr;
}

int ItemManager::getQuantity(int itemId) const {
    Item* item = getItemData(itemId);
    return item ? item->getQuantity() : 0;
}
