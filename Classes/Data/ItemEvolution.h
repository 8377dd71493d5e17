// One row of the master table "itemevolutions".
#pragma once

#include <string>

#include "engine/base/Values.h"

class ItemEvolution : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static ItemEvolution* createWithDictionary(const engine::Dictionary* row);
    ItemEvolution();
    ~ItemEvolution() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);

    virtual unsigned getId() const { return m_id; }
    virtual unsigned getElementId() const { return m_elementId; }
    virtual unsigned getItemQualityId() const { return m_itemQualityId; }

protected:
    unsigned m_id = 0;
    unsigned m_elementId = 0;
    unsigned m_itemQualityId = 0;
};
