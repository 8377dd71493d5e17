#include "Data/WeaponEquipmentManager.h"

#include "Data/WeaponManager.h"
#include "Data/JsonRead.h"

WeaponEquipmentManager* WeaponEquipmentManager::sharedInstance() {
    static auto* instance = new WeaponEquipmentManager();
    return instance;
}

WeaponEquipmentManager::~WeaponEquipmentManager() { removeAll(); }

void WeaponEquipmentManager::removeAll() {
    for (WeaponEquipment* fitting : m_fittings) fitting->release();
    m_fittings.clear();
    m_byUnit.clear();
}

bool WeaponEquipmentManager::initWithJson(const picojson::value& rows) {
    const picojson::array* list = JsonRead::asArray(&rows);
    if (!list) return false;
    engine::Array* dictionaries = engine::Array::createWithCapacity(list->size());
    for (const picojson::value& row : *list) {
        if (!row.is<picojson::object>()) continue;
        engine::Dictionary* d = engine::Dictionary::create();
        d->setObject(engine::String::create(JsonRead::textOf(row, "id")), "id");
        d->setObject(engine::String::create(JsonRead::textOf(row, "playercard_id")), "playercard_id");
        d->setObject(engine::String::create(JsonRead::textOf(row, "playerpassiveskill_id")), "playerpassiveskill_id");
        dictionaries->addObject(d);
    }
    return initWithArray(dictionaries);
}

bool WeaponEquipmentManager::initWithArray(const engine::Array* rows) {
    removeAll();
    if (!rows) return true;
    m_fittings.reserve(rows->count());
    for (engine::Ref* object : *rows) {
        auto* row = engine::as<engine::Dictionary>(object);
        if (!row) continue;
        WeaponEquipment* fitting = WeaponEquipment::createWithDictionary(row);
        fitting->retain();
        m_fittings.push_back(fitting);
        m_byUnit[fitting->getUnitId()].push_back(fitting->getWeaponId());
    }
    return true;
}

engine::Array* WeaponEquipmentManager::getWeaponList() const {
    engine::Array* ids = engine::Array::createWithCapacity(m_fittings.size());
    for (WeaponEquipment* fitting : m_fittings) ids->addObject(engine::String::create(fitting->getWeaponId()));
    return ids;
}

const std::vector<std::string>& WeaponEquipmentManager::getWeaponIdsOfUnit(const std::string& unitId) const {
    static const std::vector<std::string> none;
    auto it = m_byUnit.find(unitId);
    return it == m_byUnit.end() ? none : it->second;
}

engine::Array* WeaponEquipmentManager::getWeaponListUnit(const std::string& unitId) const {
    const std::vector<std::string>& fitted = getWeaponIdsOfUnit(unitId);
    engine::Array* ids = engine::Array::createWithCapacity(fitted.size());
    for (const std::string& id : fitted) ids->addObject(engine::String::create(id));
    return ids;
}

std::string WeaponEquipmentManager::getEquipUnit(const std::string& weaponId) const {
    for (WeaponEquipment* fitting : m_fittings)
        if (fitting->getWeaponId() == weaponId) return fitting->getUnitId();
    return std::string();
}

int WeaponEquipmentManager::countUnitEquip(const std::string& unitId) const {
    return static_cast<int>(getWeaponIdsOfUnit(unitId).size());
}

bool WeaponEquipmentManager::isEquip(const std::string& unitId, const std::string& weaponId) const {
    WeaponManager* held = WeaponManager::sharedInstance();
    auto* given = held->getWeapon(weaponId);
    if (!given) return false;
    for (const std::string& id : getWeaponIdsOfUnit(unitId)) {
        auto* fitted = held->getWeapon(id);
        if (fitted && fitted->getWeaponId() == given->getWeaponId()) return true;
    }
    return false;
}
