// Cache of every item ("items"), by item id.
#pragma once

#include "Data/ItemTemplate.h"
#include "engine/base/Values.h"

class ItemTemplateManager : public engine::Ref {
public:
    static ItemTemplateManager* sharedInstance();
    ~ItemTemplateManager() override;

    // Reloads every row of "items", filed under its "id"; true also when the
    // query fails (the cache is then empty).
    virtual bool initWithDB();
    virtual engine::Dictionary* getItemTemplateDict() const { return m_dict; }
    virtual void setItemTemplateDict(engine::Dictionary* dict);

    // The record filed under the id; null when there is none.
    ItemTemplate* getRecord(int id) const;
    ItemTemplate* getItemTemplate(int itemId) const { return getRecord(itemId); }
    // "" for an id not in the cache.
    std::string getName(int itemId) const;
    std::string getSummary(int itemId) const;
    // 0 for an id not in the cache.
    int getPrice(int itemId) const;
    // The category type (1 to 6, 0 for other words); 0 for an id not in the cache.
    int getItemCategory(int itemId) const;

protected:
    ItemTemplateManager();
    engine::Dictionary* m_dict = nullptr;
};
