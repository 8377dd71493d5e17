/*
 * Caches unit records by card id, holding one reference to each, and marks which cards the player
 * has owned. initWithDB loads everything: it reads all attack-element rows, groups them by card,
 * then creates the units and gives each its range in the shared grouped table. initWithCardID adds
 * a single missing card with its own queries. Ownership marks live on the records, so setHaveList
 * has to run after the cards are loaded, and again after a reload.
 */
#include "Data/UnitTemplateManager.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Data/SQLiteManager.h"
#include "Data/UnitSkillDataManager.h"

namespace {

// JSON number to int, truncated toward zero and clamped to the int range.
bool jsonToInt(const picojson::value& value, int& out) {
    if (!value.is<double>()) return false;
    double d = value.get<double>();
    // NaN passes both range checks below, and converting it to int is undefined.
    if (std::isnan(d)) return false;
    // The clamp must precede the cast, because converting an out-of-range double is undefined.
    // 3000000000 becomes 2147483647, while 12.9 passes through and is cut to 12.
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
    // instead of one statement a card, regrouped card by card (each card's
    // rows keep their table order) and kept as texts until a card's rows are
    // first asked for.
    MasterRow::TextTable read;
    bool elementsOk = db->forEachRecordRow("select * from cardattackelements", [&](const MasterRow::Row& row) {
        // The column names are known only once a row arrives, so the first row sets up the table.
        if (read.names().empty()) read = MasterRow::TextTable(row.columns()->names());
        read.addRow(row);
    });
    // A failed element query discards its partial rows but does not stop the load; the cards then
    // get no element rows, and the result depends on the cards query alone.
    if (!elementsOk) read = MasterRow::TextTable();
    std::vector<std::pair<int, std::size_t>> order;  // card id, row
    order.reserve(read.size());
    int cardColumn = -1;
    for (std::size_t c = 0; c < read.names().size(); ++c) {
        if (read.names()[c] == "card_id") cardColumn = static_cast<int>(c);
    }
    for (std::size_t r = 0; r < read.size(); ++r) {
        const char* card = cardColumn < 0 ? "" : read.text(r, static_cast<std::size_t>(cardColumn)).c_str();
        order.emplace_back(MasterRow::intOfText(card), r);
    }
    // Pairs compare by card id and then by row number, so a plain sort keeps each card's rows in
    // table order.
    std::sort(order.begin(), order.end());
    auto grouped = std::make_shared<MasterRow::TextTable>(read.names());
    std::unordered_map<int, std::pair<std::size_t, std::size_t>> rowsByCard;  // card id -> rows begin, end
    for (std::size_t i = 0; i < order.size(); ++i) {
        grouped->addRowOf(read, order[i].second);
        // emplace inserts (i, i) at a card's first row and returns the existing range afterwards,
        // so only the end grows. Rows for cards 5, 3, 5 sort to (3,1), (5,0), (5,2), giving card 3
        // the range 0 to 1 and card 5 the range 1 to 3.
        auto& range = rowsByCard.emplace(order[i].first, std::make_pair(i, i)).first->second;
        range.second = i + 1;
    }
    std::shared_ptr<const MasterRow::TextTable> elements = grouped;
    // Every card asks for its skills: index the links once for the whole load.
    UnitSkillDataManager::IndexScope skillIndex;
    bool ok = db->forEachRecordRow("select * from cards", [&](const MasterRow::Row& row) {
        int cardId = MasterRow::readInt(row, "id");
        auto* record = new UnitTemplate();
        // Null elements leave the record's rows unset; the range is attached below if the card has
        // one.
        if (!record->initWithRow(row, nullptr)) {
            record->release();
            return;
        }
        auto found = rowsByCard.find(cardId);
        if (found != rowsByCard.end()) {
            record->setCardAttackElementRows(elements, found->second.first, found->second.second);
        }
        // On success the map takes over the reference from new; for a repeated id nothing is
        // inserted, and the extra record is released.
        if (!m_records.emplace(cardId, record).second) record->release();
    });
    // Cards read before the failure are removed, so the cache is empty rather than partial.
    if (!ok) removeTemplateList();
    return ok;
}

bool UnitTemplateManager::initWithCardID(int cardId) {
    if (m_records.count(cardId)) return true;
    SQLiteManager* db = SQLiteManager::sharedInstance();
    engine::Dictionary* row = db->selectSingleRow("select * from cards where id = ?", {cardId});
    if (!row) return true;
    // An empty row must stay empty: with the array added it would no longer be taken for one, and
    // its fields would be read instead of keeping their defaults.
    if (row->count() != 0) {
        engine::Array* elements = db->selectRows("select * from cardattackelements where card_id = ?", {cardId});
        row->setObject(elements ? elements : engine::Array::create(), "cardattackelements");
        // Gives back the reference selectRows handed over; the row dictionary keeps the array.
        if (elements) elements->release();
    }
    UnitTemplate* record = UnitTemplate::createWithDictionary(row);
    if (record) {
        // createWithDictionary returns an autoreleased record, so the cache needs a reference of
        // its own.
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
        // Only a JSON number is accepted; an id sent as a string, such as "12", is skipped.
        if (it == object.end() || !jsonToInt(it->second, cardId)) continue;
        UnitTemplate* unit = getUnitTemplate(cardId);
        if (unit) unit->sethaveFlg(true);
    }
}
