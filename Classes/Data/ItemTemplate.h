// One row of the master table "items": an item.
#pragma once

#include <string>

#include "Data/MasterRow.h"
#include "engine/base/Values.h"

class ItemTemplate : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static ItemTemplate* createWithDictionary(const engine::Dictionary* row);
    ItemTemplate();
    ~ItemTemplate() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);
    // The same from a dictionary or straight from a statement row.
    bool initWithRow(const MasterRow::Row& row);

    virtual unsigned getId() const { return m_id; }
    virtual const std::string& getName() const { return m_name; }
    virtual const std::string& getSummary() const { return m_summary; }
    virtual int getItemCategoryType() const { return m_itemCategoryType; }
    virtual unsigned getItemCategoryId() const { return m_itemCategoryId; }
    virtual unsigned getPrice() const { return m_price; }

protected:
    unsigned m_id = 0;
    std::string m_name;
    std::string m_summary;
    int m_itemCategoryType = 0;
    unsigned m_itemCategoryId = 0;
    unsigned m_price = 0;
};
