/*
 * Turns a dictionary of texts into one item stack; numbers go through JsonRead::textToInt, so text
 * that does not start with a number gives 0.
 */
#include "Data/Item.h"

#include "Data/JsonRead.h"

Item* Item::createWithDictionary(const engine::Dictionary* row) {
    Item* item = new Item();
    item->initWithDictionary(row);
    item->autorelease();
    return item;
}

bool Item::initWithDictionary(const engine::Dictionary* row) {
    // A null row still counts as success and leaves the defaults.
    if (!row) return true;
    m_uniqueId = row->valueForKey("id")->getString();
    m_itemId = JsonRead::textToInt(row->valueForKey("item_id")->getString());
    m_quantity = JsonRead::textToInt(row->valueForKey("quantity")->getString());
    return true;
}
