#include "Data/RecordList.h"

#include "Data/JsonRead.h"

namespace RecordRows {

engine::Array* dictionariesOf(const picojson::array& rows, std::initializer_list<Field> fields) {
    engine::Array* dictionaries = engine::Array::createWithCapacity(rows.size());
    for (const picojson::value& row : rows) {
        if (!row.is<picojson::object>()) continue;
        // Held by the array alone, not by the autorelease pool.
        auto* d = new engine::Dictionary();
        d->reserve(fields.size());
        for (const Field& field : fields) {
            std::string text = field.kind == Column::kText ? JsonRead::textOf(row, field.key)
                                                           : JsonRead::numberTextOf(row, field.key);
            auto* value = new engine::String(std::move(text));
            d->setObject(value, field.key);
            value->release();
        }
        dictionaries->addObject(d);
        d->release();
    }
    return dictionaries;
}

}  // namespace RecordRows
