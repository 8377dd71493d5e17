// The player's currencies by the server id of each row (byte-wise order).
#pragma once

#include <map>
#include <string>

#include <picojson.h>

#include "Data/Currency.h"
#include "Data/RecordList.h"

class CurrencyManager {
public:
    static CurrencyManager* sharedInstance();
    virtual ~CurrencyManager() = default;

    // Replaces the store with the rows of the "playercurrencies" array (of
    // two rows with one id the first stays); a value that is not an array
    // leaves the store empty. True.
    bool initWithJsonValue(const picojson::value& rows);
    // The first record in server-id order of that type, or null.
    Currency* getCurrency(int currencyType) const;
    // Its quantity; 0 when the player has no row of that type.
    int getCurrencyQuantity(int currencyType) const;
    // Zelt coins as shown: more than 99998 read 99999.
    int getZeltCoinQuantity() const;
    int getGoldQuantity() const { return getCurrencyQuantity(kCurrencyTypeGold); }
    int getMedalQuantity() const { return getCurrencyQuantity(kCurrencyTypeMedal); }
    int getMaterialQuantity() const { return getCurrencyQuantity(kCurrencyTypeMaterial); }
    int getSkilStoneQuantity() const { return getCurrencyQuantity(kCurrencyTypeSkillStone); }
    // Server id of the player's row of that type; "" when none.
    std::string getCurrencyUniqueId(int currencyType) const;
    void removeCurrencyList();

    const std::map<std::string, Currency*>& getCurrencyList() const { return m_currencies.map(); }

protected:
    CurrencyManager() = default;
    RecordMap<Currency> m_currencies;
};
