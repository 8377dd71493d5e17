// One currency row of the player ("playercurrencies").
#pragma once

#include <string>

#include <picojson.h>

#include "engine/base/Ref.h"

enum CurrencyType {
    kCurrencyTypeZeltCoin = 1,  // the paid currency
    kCurrencyTypeGold = 2,
    kCurrencyTypeMedal = 3,
    kCurrencyTypeMaterial = 4,
    kCurrencyTypeSkillStone = 5,
};

class Currency : public engine::Ref {
public:
    // "id" as text, "currency_id" and "quantity" as numbers; autoreleased.
    static Currency* createWithJsonValue(const picojson::value& row);
    Currency() = default;
    bool initWithJsonValue(const picojson::value& row);

    virtual std::string getId() const { return m_id; }
    virtual int getCurrencyType() const { return m_currencyType; }
    virtual int getQuantity() const { return m_quantity; }

protected:
    std::string m_id;
    int m_currencyType = 0;
    int m_quantity = 0;
};
