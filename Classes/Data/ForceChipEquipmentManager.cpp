#include "Data/ForceChipEquipmentManager.h"

#include "Data/ForceChipManager.h"
#include "Data/JsonRead.h"

ForceChipEquipmentManager* ForceChipEquipmentManager::sharedInstance() {
    static auto* instance = new ForceChipEquipmentManager();
    return instance;
}

ForceChipEquipmentManager::~ForceChipEquipmentManager() { removeAll(); }

void ForceChipEquipmentManager::removeAll() {
    for (ForceChipEquipment* fitting : m_fittings) fitting->release();
    m_fittings.clear();
    m_byUnit.clear();
}

bool ForceChipEquipmentManager::initWithJson(const picojson::value& rows) {
    const picojson::array* list = JsonRead::asArray(&rows);
    if (!list) return false;
    engine::Array* dictionaries = engine::Array::createWithCapacity(list->size());
    for (const picojson::value& row : *list) {
        if (!row.is<picojson::object>()) continue;
        engine::Dictionary* d = engine::Dictionary::create();
        d->setObject(engine::String::create(JsonRead::textOf(row, "id")), "id");
        d->setObject(engine::String::create(JsonRead::textOf(row, "playercard_id")), "playercard_id");
        d->setObject(engine::String::create(JsonRead::textOf(row, "playerrune_id")), "playerrune_id");
        dictionaries->addObject(d);
    }
    return initWithArray(dictionaries);
}

bool ForceChipEquipmentManager::initWithArray(const engine::Array* rows) {
    removeAll();
    if (!rows) return true;
    m_fittings.reserve(rows->count());
    for (engine::Ref* object : *rows) {
        auto* row = engine::as<engine::Dictionary>(object);
        if (!row) continue;
        ForceChipEquipment* fitting = ForceChipEquipment::createWithDictionary(row);
        fitting->retain();
        m_fittings.push_back(fitting);
        m_byUnit[fitting->getUnitId()].push_back(fitting->getChipId());
    }
    return true;
}

engine::Array* ForceChipEquipmentManager::getChipList() const {
    engine::Array* ids = engine::Array::createWithCapacity(m_fittings.size());
    for (ForceChipEquipment* fitting : m_fittings) ids->addObject(engine::String::create(fitting->getChipId()));
    return ids;
}

const std::vector<std::string>& ForceChipEquipmentManager::getChipIdsOfUnit(const std::string& unitId) const {
    static const std::vector<std::string> none;
    auto it = m_byUnit.find(unitId);
    return it == m_byUnit.end() ? none : it->second;
}

engine::Array* ForceChipEquipmentManager::getChipListUnit(const std::string& unitId) const {
    const std::vector<std::string>& fitted = getChipIdsOfUnit(unitId);
    engine::Array* ids = engine::Array::createWithCapacity(fitted.size());
    for (const std::string& id : fitted) ids->addObject(engine::String::create(id));
    return ids;
}

std::string ForceChipEquipmentManager::getEquipUnit(const std::string& chipId) const {
    for (ForceChipEquipment* fitting : m_fittings)
        if (fitting->getChipId() == chipId) return fitting->getUnitId();
    return std::string();
}

int ForceChipEquipmentManager::countUnitEquip(const std::string& unitId) const {
    return static_cast<int>(getChipIdsOfUnit(unitId).size());
}

bool ForceChipEquipmentManager::isEquip(const std::string& unitId, const std::string& chipId) const {
    ForceChipManager* held = ForceChipManager::sharedInstance();
    auto* given = held->getForceChip(chipId);
    if (!given) return false;
    for (const std::string& id : getChipIdsOfUnit(unitId)) {
        auto* fitted = held->getForceChip(id);
        if (fitted && fitted->getForceChipId() == given->getForceChipId()) return true;
    }
    return false;
}
