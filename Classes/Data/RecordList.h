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
#include "engine/base/JsonParse.h"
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

// The decimal texts of whole numbers for the fields of one list's rows, each
// text made once and held by every row with that value: a list repeats few
// values in a field (levels, card ids, flags) over many rows.
class NumberTexts {
public:
    explicit NumberTexts(std::size_t fields);
    ~NumberTexts();
    NumberTexts(const NumberTexts&) = delete;
    NumberTexts& operator=(const NumberTexts&) = delete;

    // The text of `whole` for field `field`, with one reference for the caller.
    engine::String* text(std::size_t field, int whole);
    // Drops the texts held (the rows keep theirs).
    void clear();

private:
    struct Slot {
        int value = 0;
        engine::String* text = nullptr;
    };
    static constexpr std::size_t kSlotsPerField = 64;
    std::size_t m_fields;
    std::vector<Slot> m_slots;  // made at the first text
};

// New autoreleased array with one dictionary of texts per object row of the
// array, in order, holding the fields in the order given; other rows are
// skipped.
engine::Array* dictionariesOf(const picojson::array& rows, std::initializer_list<Field> fields);
engine::Array* dictionariesOf(const picojson::array& rows, const Field* fields, std::size_t count);

// The same dictionaries made of one list of an answer's text while the text
// is read (engine::json::parse with route()), without the list's rows in the
// tree: the list under the member names given, from the top object down.
class ListReader : public engine::json::ListSink {
public:
    ListReader(std::initializer_list<const char*> names, const Field* fields, std::size_t count);
    ~ListReader() override;
    ListReader(const ListReader&) = delete;
    ListReader& operator=(const ListReader&) = delete;

    engine::json::ListRoute route();
    // True when the text held an array at the list's place (the last one
    // met, when a name on the way came twice).
    bool found() const { return m_found; }
    // Its elements, objects or not.
    std::size_t itemCount() const { return m_items; }
    // True when an element breaks the reading rule of answers (AnswerRule.h):
    // it is no object, its field 0 (the row's key) is missing or no text, a
    // text field holds something else, or a number field is no count.
    bool broken() const { return m_broken; }
    // The dictionaries of its object rows, in order, as dictionariesOf makes
    // them; held by the reader (null when the list was not found).
    engine::Array* rows() const { return m_rows; }

    void forget() override;
    void listStart() override;
    int field(const std::string& name) override;
    void rowStart() override;
    void text(int field, std::string& value) override;
    void number(int field, double value) override;
    void other(int field) override;
    void rowEnd() override;
    void otherItem() override;

protected:
    // Called at the end of each object row: adds its dictionary to rows().
    virtual void rowMade();
    // The row's member for field i when it is a text / a number (null when
    // it is missing or of another kind).
    const std::string* textOf(std::size_t field) const;
    const double* numberOf(std::size_t field) const;
    // The number member as JsonRead::intOf reads it (0 when it is no number).
    int intOf(std::size_t field) const;

private:
    enum class Kind { kNone, kText, kNumber, kOther };
    struct Slot {
        Kind kind = Kind::kNone;
        std::string text;
        double number = 0;
    };
    std::vector<const char*> m_names;
    std::vector<Field> m_fields;
    std::vector<std::string> m_keys;
    std::vector<std::size_t> m_slotOf;  // field -> the slot of its name (a name asked twice has one)
    std::vector<Slot> m_slots;
    bool m_distinct = true;
    std::size_t m_next = 0;  // the field most likely named next
    bool m_found = false;
    bool m_broken = false;
    std::size_t m_items = 0;
    engine::Array* m_rows = nullptr;
    NumberTexts m_numbers;
};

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
    // `where` (when given) takes the entry now under the key (end() when
    // there is none).
    template <class Make>
    bool addIfAbsentWith(const Key& key, Make make,
                         typename std::map<Key, Record*>::const_iterator* where = nullptr) {
        auto it = m_records.lower_bound(key);
        if (it != m_records.end() && !(key < it->first)) {
            if (where) *where = it;
            return false;
        }
        Record* record = make();
        if (!record) {
            if (where) *where = m_records.end();
            return false;
        }
        auto added = m_records.emplace_hint(it, key, record);
        if (where) *where = added;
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
    // Exchanges the records (and their references) of the two maps.
    void swap(RecordMap& other) { m_records.swap(other.m_records); }

private:
    std::map<Key, Record*> m_records;
};

namespace RecordRows {

// Replaces the records with one per object row of the array, each under the
// row's "id" text (of two rows with one id the first stays), made by
// Record::createWithJsonValue. A value that is not an array changes nothing
// (false): a store is replaced only from a list.
template <class Record>
bool fillById(RecordMap<Record>& records, const picojson::value& rows) {
    if (!rows.is<picojson::array>()) return false;
    records.clear();
    for (const picojson::value& row : rows.get<picojson::array>()) {
        if (!row.is<picojson::object>()) continue;
        std::string key = JsonRead::textOf(row, "id");
        if (records.contains(key)) continue;
        records.addIfAbsent(key, Record::createWithJsonValue(row));
    }
    return true;
}

// The records fillById makes of a list, made while the answer's text is
// read. Field 0 is the row's "id"; `make` makes one record (one reference)
// of a row's fields, as Record::createWithJsonValue makes it of the row.
template <class Record>
class RecordsById : public ListReader {
public:
    using Make = Record* (*)(const RecordsById& row);
    RecordsById(std::initializer_list<const char*> names, const Field* fields, std::size_t count, Make make)
        : ListReader(names, fields, count), m_make(make) {}

    // fillById of the list: takes the records made (when the text held the
    // list) into `records`; else fills it from the tree's value.
    void fill(RecordMap<Record>& records, const picojson::value& rows) {
        if (!found()) {
            fillById(records, rows);
            return;
        }
        records.clear();
        records.swap(m_records);
    }

    using ListReader::intOf;
    void forget() override {
        ListReader::forget();
        m_records.clear();
    }

protected:
    void rowMade() override {
        const std::string* id = textOf(0);
        std::string key = id ? *id : std::string();
        if (m_records.contains(key)) return;
        Record* record = m_make(*this);
        m_records.addIfAbsent(key, record);
        record->release();
    }

private:
    Make m_make;
    RecordMap<Record> m_records;
};

}  // namespace RecordRows
