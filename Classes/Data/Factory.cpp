/*
 * Builds facility records, from defaults or from a JSON row, that belong to the autorelease pool;
 * a caller keeping one must retain it.
 */
#include "Data/Factory.h"

#include "Data/JsonRead.h"

Factory* Factory::create() {
    Factory* factory = new Factory();
    factory->autorelease();
    return factory;
}

Factory* Factory::createWithJson(const picojson::value& row) {
    Factory* factory = create();
    factory->m_id = JsonRead::textOf(row, "id");
    factory->m_factoryId = JsonRead::intOf(row, "factory_id");
    factory->m_level = JsonRead::intOf(row, "level", 1);
    return factory;
}
