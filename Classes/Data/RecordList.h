// Pieces shared by the player stores that keep server rows as engine
// dictionaries of texts and as sequences of reference-counted records.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include <picojson.h>

#include "engine/base/Values.h"

namespace RecordRows {

// How one member of a server row becomes a dictionary text: a text is copied
// ("" when it is no text), a number becomes the decimal text of its truncated
// value ("0" when it is no number).
enum class Column { kText, kNumber };

struct Field {
    const char* key;
    Column kind;
};

// New autoreleased array with one dictionary of texts per object row of the
// array, in order, holding the fields in the order given; other rows are
// skipped.
engine::Array* dictionariesOf(const picojson::array& rows, std::initializer_list<Field> fields);

}  // namespace RecordRows

// A sequence of records, each made from one engine dictionary with
// Record::createWithDictionary and held by reference.
template <class Record>
class RecordList {
public:
    RecordList() = default;
    RecordList(const RecordList&) = delete;
    RecordList& operator=(const RecordList&) = delete;
    ~RecordList() { clear(); }

    void clear() {
        for (Record* record : m_records) record->release();
        m_records.clear();
    }

    // Replaces the records with one per dictionary of the array (other
    // elements are skipped), in order, telling `added` about each.
    template <class OnAdd>
    void assign(const engine::Array* rows, OnAdd added) {
        clear();
        if (!rows) return;
        m_records.reserve(rows->count());
        for (engine::Ref* object : *rows) {
            auto* row = engine::as<engine::Dictionary>(object);
            if (!row) continue;
            Record* record = Record::createWithDictionary(row);
            if (!record) continue;
            record->retain();
            m_records.push_back(record);
            added(record);
        }
    }
    void assign(const engine::Array* rows) {
        assign(rows, [](Record*) {});
    }

    const std::vector<Record*>& records() const { return m_records; }
    std::size_t size() const { return m_records.size(); }

private:
    std::vector<Record*> m_records;
};
