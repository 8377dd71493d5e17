// One item stack of the player ("playeritems").
#pragma once

#include <string>

#include "engine/base/Values.h"

class Item : public engine::Ref {
public:
    // From an item dictionary of texts "id", "item_id", "quantity"; autoreleased.
    static Item* createWithDictionary(const engine::Dictionary* row);
    Item() = default;
    bool initWithDictionary(const engine::Dictionary* row);

    virtual std::string getUniqueId() const { return m_uniqueId; }
    virtual void setUniqueId(std::string id) { m_uniqueId = std::move(id); }
    virtual int getItemId() const { return m_itemId; }
    virtual void setItemId(int id) { m_itemId = id; }
    virtual int getQuantity() const { return m_quantity; }
    virtual void setQuantity(int quantity) { m_quantity = quantity; }

protected:
    std::string m_uniqueId;
    int m_itemId = 0;
    int m_quantity = 0;
};
