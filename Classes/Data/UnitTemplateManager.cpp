#include "Data/UnitTemplateManager.h"

#include <cmath>
#include <unordered_map>

#include "Data/SQLiteManager.h"

namespace {

// JSON number to int, truncated toward zero and clamped to the int range.
bool jsonToInt(const picojson::value& value, int& out) {
    if (!value.is<double>()) return false;
    double d = value.get<double>();
    if (std::isnan(d)) return false;
    if (d >= 2147483647.0) d = 2147483647.0;
    if (d <= -2147483648.0) d = -2147483648.0;
    out = static_cast<int>(d);
    return true;
}

}  // namespace

UnitTemplateManager* UnitTemplateManager::sharedInstance() {
    static UnitTemplateManager* instance = new UnitTemplateManager();
    return instance;
}

UnitTemplateManager::UnitTemplateManager() = default;

UnitTemplateManager::~UnitTemplateManager() { removeTemplateList(); }

void UnitTemplateManager::removeTemplateList() {
    for (auto& entry : m_records) entry.second->release();
    m_records.clear();
}

bool UnitTemplateManager::initWithDB() {
    if (!m_records.empty()) removeTemplateList();
    SQLiteManager* db = SQLiteManager::sharedInstance();
    // Every card's attack-element rows in table order, read in one statement
    // instead of one statement a card.
    std::unordered_map<int, engine::Array*> elementsByCard;
    engine::Array* elementRows = db->selectRows("select * from cardattackelements");
    if (elementRows) {
        for (engine::Ref* object : *elementRows) {
            auto* element = engine::as<engine::Dictionary>(object);
            if (!element) continue;
            int cardId = element->valueForKey("card_id")->intValue();
            engine::Array*& list = elementsByCard[cardId];
            if (!list) list = engine::Array::create();
            list->addObject(element);
        }
    }
    bool ok = db->forEachRow("select * from cards", [&](engine::Dictionary* row) {
        int cardId = row->valueForKey("id")->intValue();
        auto found = elementsByCard.find(cardId);
        row->setObject(found != elementsByCard.end() ? found->second : engine::Array::create(), "cardattackelements");
        UnitTemplate* record = UnitTemplate::createWithDictionary(row);
        if (!record) return;
        if (m_records.emplace(cardId, record).second) record->retain();
    });
    if (elementRows) elementRows->release();
    if (!ok) removeTemplateList();
    return ok;
}

bool UnitTemplateManager::initWithCardID(int cardId) {
    if (m_records.count(cardId)) return true;
    SQLiteManager* db = SQLiteManager::sharedInstance();
    engine::Dictionary* row = db->selectSingleRow("select * from cards where id = ?", {cardId});
    if (!row) return true;
    if (row->count() != 0) {
        engine::Array* elements = db->selectRows("select * from cardattackelements where card_id = ?", {cardId});
        row->setObject(elements ? elements : engine::Array::create(), "cardattackelements");
        if (elements) elements->release();
    }
    UnitTemplate* record = UnitTemplate::createWithDictionary(row);
    if (record) {
        record->retain();
        m_records[cardId] = record;
    }
    return true;
}

UnitTemplate* UnitTemplateManager::getUnitTemplate(int cardId) const {
    auto it = m_records.find(cardId);
    return it == m_records.end() ? nullptr : it->second;
}

void UnitTemplateManager::setHaveList(const picojson::value& json) {
    if (!json.is<picojson::array>()) return;
    for (const picojson::value& element : json.get<picojson::array>()) {
        if (!element.is<picojson::object>()) continue;
        const auto& object = element.get<picojson::object>();
        auto it = object.find("card_id");
        int cardId = 0;
        if (it == object.end() || !jsonToInt(it->second, cardId)) continue;
        UnitTemplate* unit = getUnitTemplate(cardId);
        if (unit) unit->sethaveFlg(true);
    }
}
