// The player's item stacks in the order of the answer.
#pragma once

#include <vector>

#include <picojson.h>

#include "Data/Item.h"
#include "Data/RecordList.h"

class ItemManager {
public:
    static ItemManager* sharedInstance();
    virtual ~ItemManager() = default;

    // False (and no change) when the "playeritems" value is not an array;
    // else the rows become item dictionaries for initWithArray. True.
    bool initWithJson(const picojson::value& rows);
    // Replaces the stacks with one per dictionary, in order. True.
    bool initWithArray(const engine::Array* rows);
    // The first stack of that master item id, or null.
    Item* getItemData(int itemId) const;
    // Quantity of the first stack of that item id; 0 when none.
    int getQuantity(int itemId) const;
    void removeItemList();

    const std::vector<Item*>& getItemList() const { return m_items.records(); }

protected:
    ItemManager() = default;
    RecordList<Item> m_items;
};
