// Every requirement of customising a unit ("cardevolutionthings"), in table
// order.
#pragma once

#include <functional>

#include "Data/UnitEvolutionData.h"
#include "engine/base/Values.h"

class UnitEvolutionDataManager : public engine::Ref {
public:
    // Answers whether the player holds the item, and how many.
    using ItemHoldingLookup = std::function<bool(unsigned itemId, unsigned& quantity)>;

    static UnitEvolutionDataManager* sharedInstance();
    ~UnitEvolutionDataManager() override;

    // Reloads every row in table order; true also when the query fails.
    virtual bool initWithDB();
    virtual engine::Array* getUnitEvolutionDataDict() const { return m_list; }
    virtual void setUnitEvolutionDataDict(engine::Array* list);

    // The card the unit is customised into (first "Card" row naming cardId);
    // 0 when it cannot be customised.
    int getEvolutionUnit(int cardId) const;
    // The "Item" rows of that customisation, in table order (autoreleased).
    engine::Array* getRequirePartsList(int cardId) const;
    // The quantity of the last "Currency" row of the target card; -1 when none.
    int getEvolutionCost(int targetCardId) const;
    // True when the customisation needs parts and the player holds enough of
    // every one of them (ItemManager::getItemData).
    bool checkEvolution(int cardId) const;

    // Replaces the player's item holdings (ItemManager) as the source of the
    // check; an empty lookup goes back to ItemManager.
    void setItemHoldingLookup(ItemHoldingLookup lookup) { m_holdings = std::move(lookup); }

protected:
    UnitEvolutionDataManager();
    engine::Array* m_list = nullptr;
    ItemHoldingLookup m_holdings;
};
