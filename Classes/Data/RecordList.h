// Pieces shared by the player stores that keep server rows as engine
// dictionaries of texts and as sequences of reference-counted records.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <picojson.h>

#include "Data/JsonRead.h"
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

// Records held by reference under a key (ordered; text keys byte-wise).
template <class Record, class Key = std::string>
class RecordMap {
public:
    RecordMap() = default;
    RecordMap(const RecordMap&) = delete;
    RecordMap& operator=(const RecordMap&) = delete;
    ~RecordMap() { clear(); }

    void clear() {
        for (auto& entry : m_records) entry.second->release();
        m_records.clear();
    }
    // Holds the record under the key unless the key is taken (the held one
    // stays); true when it was added.
    bool addIfAbsent(const Key& key, Record* record) {
        if (!record || !m_records.emplace(key, record).second) return false;
        record->retain();
        return true;
    }
    // Holds make() under the key unless the key is taken; make is not called
    // then. One search of the map either way; true when a record was added.
    // make() hands over one reference of a new record (not autoreleased),
    // which the map keeps.
    template <class Make>
    bool addIfAbsentWith(const Key& key, Make make) {
        auto it = m_records.lower_bound(key);
        if (it != m_records.end() && !(key < it->first)) return false;
        Record* record = make();
        if (!record) return false;
        m_records.emplace_hint(it, key, record);
        return true;
    }
    bool contains(const Key& key) const { return m_records.count(key) != 0; }
    Record* find(const Key& key) const {
        auto it = m_records.find(key);
        return it == m_records.end() ? nullptr : it->second;
    }
    void erase(const Key& key) {
        auto it = m_records.find(key);
        if (it == m_records.end()) return;
        it->second->release();
        m_records.erase(it);
    }

    const std::map<Key, Record*>& map() const { return m_records; }
    std::size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }

private:
    std::map<Key, Record*> m_records;
};

namespace RecordRows {

// Replaces the records with one per object row of the array, each under the
// row's "id" text (of two rows with one id the first stays), made by
// Record::createWithJsonValue; a value that is not an array leaves the map
// empty.
template <class Record>
void fillById(RecordMap<Record>& records, const picojson::value& rows) {
    records.clear();
    if (!rows.is<picojson::array>()) return;
    for (const picojson::value& row : rows.get<picojson::array>()) {
        if (!row.is<picojson::object>()) continue;
        std::string key = JsonRead::textOf(row, "id");
        if (records.contains(key)) continue;
        records.addIfAbsent(key, Record::createWithJsonValue(row));
    }
}

}  // namespace RecordRows
