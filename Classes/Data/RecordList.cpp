#include "Data/RecordList.h"

#include "Data/JsonRead.h"

namespace RecordRows {

engine::Array* dictionariesOf(const picojson::array& rows, std::initializer_list<Field> fields) {
    engine::Array* dictionaries = engine::Array::createWithCapacity(rows.size());
    for (const picojson::value& row : rows) {
        if (!row.is<picojson::object>()) continue;
        engine::Dictionary* d = engine::Dictionary::create();
        for (const Field& field : fields) {
            std::string text = field.kind == Column::kText ? JsonRead::textOf(row, field.key)
                                                           : JsonRead::numberTextOf(row, field.key);
            // Held by the dictionary alone, not by the autorelease pool.
            auto* value = new engine::String(std::move(text));
            d->setObject(value, field.key);
            value->release();
        }
        dictionaries->addObject(d);
    }
    return dictionaries;
}

}  // namespace RecordRows
