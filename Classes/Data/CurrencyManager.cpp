/*
 * Keeps the player's currency records in a map by server id and finds them by currency type, with
 * 0 or an empty text standing in for a missing one.
 */
#include "Data/CurrencyManager.h"

#include "Data/PlayerDataConstants.h"

CurrencyManager* CurrencyManager::sharedInstance() {
    static CurrencyManager* instance = new CurrencyManager();
    return instance;
}

void CurrencyManager::removeCurrencyList() { m_currencies.clear(); }

bool CurrencyManager::initWithJsonValue(const picojson::value& rows) {
    return RecordRows::fillById(m_currencies, rows);
}

Currency* CurrencyManager::getCurrency(int currencyType) const {
    // The map is keyed by server id, so a type can only be found by walking the entries.
    for (const auto& entry : m_currencies.map())
        if (entry.second->getCurrencyType() == currencyType) return entry.second;
    return nullptr;
}

int CurrencyManager::getCurrencyQuantity(int currencyType) const {
    Currency* currency = getCurrency(currencyType);
    return currency ? currency->getQuantity() : 0;
}

int CurrencyManager::getZeltCoinQuantity() const {
    int quantity = getCurrencyQuantity(kCurrencyTypeZeltCoin);
    // 99998 is returned as it is, while 99999 and 150000 both give 99999. getCurrencyQuantity()
    // returns the uncapped number.
    return quantity > Constants::ZELT_COIN_DISPLAY_MAX - 1 ? Constants::ZELT_COIN_DISPLAY_MAX : quantity;
}

std::string CurrencyManager::getCurrencyUniqueId(int currencyType) const {
    Currency* currency = getCurrency(currencyType);
    return currency ? currency->getId() : std::string();
}
