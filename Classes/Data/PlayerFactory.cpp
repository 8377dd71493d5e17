/*
 * Keeps the facilities in one dictionary keyed by integer factory id. initWithJson refills it from
 * an answer, and getFactoryWithId fills gaps on demand, so a lookup can add an entry.
 */
#include "Data/PlayerFactory.h"

#include "Data/JsonRead.h"
#include "engine/base/Log.h"

PlayerFactory* PlayerFactory::sharedInstance() {
    static PlayerFactory* instance = new PlayerFactory();
    return instance;
}

PlayerFactory::PlayerFactory() : m_factories(new engine::Dictionary()) {}

PlayerFactory::~PlayerFactory() { m_factories->release(); }

void PlayerFactory::initWithJson(const picojson::value& rows) {
    // Emptied before the check of the type, so an answer that is not an array also leaves no
    // facilities.
    m_factories->removeAllObjects();
    const picojson::array* list = JsonRead::asArray(&rows);
    if (!list) return;
    if (list->empty()) {
        engine::log("Factory::initWithJson() array is empty.");
        return;
    }
    for (const picojson::value& row : *list) {
        // Rows that are not objects are skipped; the others are still stored.
        if (!row.is<picojson::object>()) continue;
        Factory* factory = Factory::createWithJson(row);
        m_factories->setObject(factory, static_cast<intptr_t>(factory->getFactoryId()));
    }
}

Factory* PlayerFactory::getFactoryWithId(int factoryId) {
    auto key = static_cast<intptr_t>(factoryId);
    if (auto* factory = engine::as<Factory>(m_factories->objectForKey(key))) return factory;
    Factory* factory = Factory::create();
    // Stored before it is returned, so later lookups of this id find the same object.
    m_factories->setObject(factory, key);
    return factory;
}
