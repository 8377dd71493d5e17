/*
 * Turns one JSON row into an autoreleased currency record, keeping the row id as text and the type
 * and quantity as integers.
 */
#include "Data/Currency.h"

#include "Data/JsonRead.h"

Currency* Currency::createWithJsonValue(const picojson::value& row) {
    Currency* currency = new Currency();
    currency->initWithJsonValue(row);
    currency->autorelease();
    return currency;
}

bool Currency::initWithJsonValue(const picojson::value& row) {
    m_id = JsonRead::textOf(row, "id");
    m_currencyType = JsonRead::intOf(row, "currency_id");
    m_quantity = JsonRead::intOf(row, "quantity");
    return true;
}
