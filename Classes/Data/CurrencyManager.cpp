#include "Data/CurrencyManager.h"

#include "Data/JsonRead.h"
#include "Data/PlayerDataConstants.h"

CurrencyManager* CurrencyManager::sharedInstance() {
    static CurrencyManager* instance = new CurrencyManager();
    return instance;
}

CurrencyManager::~CurrencyManager() { removeCurrencyList(); }

void CurrencyManager::removeCurrencyList() {
    for (auto& entry : m_currencies) entry.second->release();
    m_currencies.clear();
}

bool CurrencyManager::initWithJsonValue(const picojson::value& rows) {
    if (!m_currencies.empty()) removeCurrencyList();
    const picojson::array* list = JsonRead::asArray(&rows);
    if (!list) return true;
    for (const picojson::value& row : *list) {
        if (!row.is<picojson::object>()) continue;
        Currency* currency = Currency::createWithJsonValue(row);
        if (m_currencies.emplace(currency->getId(), currency).second) currency->retain();
    }
    return true;
}

Currency* CurrencyManager::getCurrency(int currencyType) const {
    for (const auto& entry : m_currencies)
        if (entry.second->getCurrencyType() == currencyType) return entry.second;
    return nullptr;
}

int CurrencyManager::getCurrencyQuantity(int currencyType) const {
    Currency* currency = getCurrency(currencyType);
    return currency ? currency->getQuantity() : 0;
}

int CurrencyManager::getZeltCoinQuantity() const {
    int quantity = getCurrencyQuantity(kCurrencyTypeZeltCoin);
    return quantity > Constants::ZELT_COIN_DISPLAY_MAX - 1 ? Constants::ZELT_COIN_DISPLAY_MAX : quantity;
}

std::string CurrencyManager::getCurrencyUniqueId(int currencyType) const {
    Currency* currency = getCurrency(currencyType);
    return currency ? currency->getId() : std::string();
}
