#include "Data/RecordList.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Data/JsonRead.h"

namespace RecordRows {

namespace {

// The text a field takes from its member (null when the row has none).
engine::String* fieldText(const picojson::value* member, Column kind) {
    if (kind == Column::kText) {
        if (member && member->is<std::string>()) return new engine::String(member->get<std::string>());
        return new engine::String();
    }
    int number = 0;
    if (member && member->is<double>() && std::isfinite(member->get<double>()))
        number = JsonRead::clampToInt(member->get<double>());
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return new engine::String(std::string(digits, end));
}

}  // namespace

engine::Array* dictionariesOf(const picojson::array& rows, std::initializer_list<Field> fields) {
    engine::Array* dictionaries = engine::Array::createWithCapacity(rows.size());
    // The keys once, and the order in which a row's members (ordered by name)
    // meet them, so each row is walked once.
    const std::size_t count = fields.size();
    std::vector<std::string> keys;
    keys.reserve(count);
    for (const Field& field : fields) keys.emplace_back(field.key);
    std::vector<std::size_t> byName(count);
    for (std::size_t i = 0; i < count; ++i) byName[i] = i;
    std::sort(byName.begin(), byName.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<const picojson::value*> found(count);
    // Without a field named twice, every key is new to its row's dictionary.
    bool distinct = true;
    for (std::size_t i = 1; i < count && distinct; ++i) distinct = keys[byName[i - 1]] != keys[byName[i]];

    for (const picojson::value& row : rows) {
        if (!row.is<picojson::object>()) continue;
        const picojson::object& members = row.get<picojson::object>();
        auto member = members.begin();
        for (std::size_t slot : byName) {
            while (member != members.end() && member->first < keys[slot]) ++member;
            found[slot] = (member != members.end() && member->first == keys[slot]) ? &member->second : nullptr;
        }
        // Held by the array alone, not by the autorelease pool.
        auto* d = new engine::Dictionary();
        d->reserve(count);
        std::size_t i = 0;
        for (const Field& field : fields) {
            engine::String* value = fieldText(found[i], field.kind);
            // A key named twice keeps its first place and takes the last value.
            if (distinct)
                d->addNewObject(value, keys[i]);
            else
                d->setObject(value, keys[i]);
            value->release();
            ++i;
        }
        dictionaries->addObject(d);
        d->release();
    }
    return dictionaries;
}

}  // namespace RecordRows
