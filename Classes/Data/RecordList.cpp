/*
 * Turns lists of JSON rows into arrays of dictionaries whose values are texts, by two routes that
 * share rowDictionary. dictionariesOf works on a parsed tree, while ListReader is fed by callbacks
 * and gathers one row's members in slots until rowEnd builds the dictionary. The callbacks depend
 * on their order: listStart makes the array, rowStart empties the slots, the members follow, and
 * rowEnd closes the row. Number texts go through NumberTexts on both routes, so rows can share
 * them.
 */
#include "Data/RecordList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "Data/AnswerRule.h"
#include "Data/JsonRead.h"

namespace RecordRows {

namespace {

// The text a field takes from its member's value: `text` when the member is
// a text, `number` when it is a number, neither when it is missing or of
// another kind. Number texts come from `numbers`.
engine::String* fieldText(Column kind, const std::string* text, const double* number, NumberTexts& numbers,
                          std::size_t field) {
    if (kind == Column::kText) return text ? new engine::String(*text) : new engine::String();
    int whole = 0;
    // NaN and infinity never reach clampToInt; they become the text of 0.
    if (number && std::isfinite(*number)) whole = JsonRead::clampToInt(*number);
    return numbers.text(field, whole);
}

engine::String* fieldText(const picojson::value* member, Column kind, NumberTexts& numbers, std::size_t field) {
    const bool isText = member && member->is<std::string>();
    const bool isNumber = member && member->is<double>();
    return fieldText(kind, isText ? &member->get<std::string>() : nullptr,
                     isNumber ? &member->get<double>() : nullptr, numbers, field);
}

// The dictionary of one row, its fields' texts made by text(i).
template <class TextOf>
engine::Dictionary* rowDictionary(const Field* fields, std::size_t count, const std::vector<std::string>& keys,
                                  bool distinct, TextOf text) {
    // Held by its array alone, not by the autorelease pool.
    auto* d = new engine::Dictionary();
    d->reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        engine::String* value = text(i, fields[i].kind);
        // A key named twice keeps its first place and takes the last value.
        if (distinct)
            d->addNewObject(value, keys[i]);
        else
            d->setObject(value, keys[i]);
        // The dictionary keeps its own reference, so the one that came with the text is given up
        // here.
        value->release();
    }
    return d;
}

std::vector<std::string> keysOf(const Field* fields, std::size_t count) {
    std::vector<std::string> keys;
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i) keys.emplace_back(fields[i].key);
    return keys;
}

// Sorting brings equal names side by side. It is done on a copy because the order of the keys must
// keep matching the order of the fields.
bool allDistinct(const std::vector<std::string>& keys) {
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

}  // namespace

NumberTexts::NumberTexts(std::size_t fields) : m_fields(fields) {}

NumberTexts::~NumberTexts() { clear(); }

engine::String* NumberTexts::text(std::size_t field, int whole) {
    // Fibonacci hashing spreads near values (card ids, dates) over the slots.
    const std::size_t place = (static_cast<std::uint32_t>(whole) * 2654435769u) >> 26;
    if (m_slots.empty()) m_slots.resize(m_fields * kSlotsPerField);
    Slot& slot = m_slots[field * kSlotsPerField + place];
    // A slot remembers one value, and a colliding one evicts it; rows that hold the old text keep
    // it alive. The null test is needed because an unused slot has value 0 and would otherwise
    // pass for a stored 0.
    if (!slot.text || slot.value != whole) {
        // The longest int, -2147483648, takes 11 characters, so the conversion always fits.
        char digits[16];
        auto end = std::to_chars(digits, digits + sizeof digits, whole).ptr;
        if (slot.text) slot.text->release();
        slot.text = new engine::String(std::string(digits, end));
        slot.value = whole;
    }
    // The slot keeps its own reference and the caller gets this additional one.
    slot.text->retain();
    return slot.text;
}

// The slots stay allocated and are only emptied, so text can be called again afterwards.
void NumberTexts::clear() {
    for (Slot& slot : m_slots) {
        if (slot.text) slot.text->release();
        slot.text = nullptr;
    }
}

engine::Array* dictionariesOf(const picojson::array& rows, std::initializer_list<Field> fields) {
    return dictionariesOf(rows, fields.begin(), fields.size());
}

engine::Array* dictionariesOf(const picojson::array& rows, const Field* fields, std::size_t count) {
    engine::Array* dictionaries = engine::Array::createWithCapacity(rows.size());
    // The keys once, and the order in which a row's members (ordered by name)
    // meet them, so each row is walked once.
    const std::vector<std::string> keys = keysOf(fields, count);
    std::vector<std::size_t> byName(count);
    for (std::size_t i = 0; i < count; ++i) byName[i] = i;
    // The byName list holds field indices in key order: fields "name", "id" give 1, 0. This must
    // be the order of the member map, or the single forward walk below would pass over keys.
    std::sort(byName.begin(), byName.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<const picojson::value*> found(count);
    // Without a field named twice, every key is new to its row's dictionary.
    const bool distinct = allDistinct(keys);
    NumberTexts numbers(count);

    for (const picojson::value& row : rows) {
        if (!row.is<picojson::object>()) continue;
        const picojson::object& members = row.get<picojson::object>();
        auto member = members.begin();
        for (std::size_t slot : byName) {
            while (member != members.end() && member->first < keys[slot]) ++member;
            // The walk does not step past a match, so a key asked for twice finds the same member
            // again. Writing null for a miss also wipes the pointer left by the previous row.
            found[slot] = (member != members.end() && member->first == keys[slot]) ? &member->second : nullptr;
        }
        engine::Dictionary* d = rowDictionary(fields, count, keys, distinct,
                                              [&found, &numbers](std::size_t i, Column kind) {
                                                  return fieldText(found[i], kind, numbers, i);
                                              });
        dictionaries->addObject(d);
        d->release();
    }
    return dictionaries;
}

// ---- ListReader ----

ListReader::ListReader(std::initializer_list<const char*> names, const Field* fields, std::size_t count)
    : m_names(names), m_fields(fields, fields + count), m_keys(keysOf(fields, count)), m_slotOf(count),
      m_slots(count), m_distinct(allDistinct(m_keys)), m_numbers(count) {
    // Repeated names share the slot of their first field: keys a, b, a give slots 0, 1, 0. Values
    // are stored and read through this table, so both fields see the one member.
    for (std::size_t i = 0; i < count; ++i) {
        m_slotOf[i] = i;
        for (std::size_t j = 0; j < i; ++j) {
            if (m_keys[j] == m_keys[i]) {
                m_slotOf[i] = j;
                break;
            }
        }
    }
}

ListReader::~ListReader() {
    if (m_rows) m_rows->release();
}

// The route points into m_names and at this reader, so the reader has to outlive the parse that
// uses it.
engine::json::ListRoute ListReader::route() {
    engine::json::ListRoute route;
    route.names = m_names.data();
    route.count = m_names.size();
    route.sink = this;
    return route;
}

// Rows are released here, so a caller that wants them longer must retain them first. The row slots
// are left alone because rowStart resets them.
void ListReader::forget() {
    m_found = false;
    m_broken = false;
    m_items = 0;
    if (m_rows) m_rows->release();
    m_rows = nullptr;
    m_numbers.clear();
}

// Forgetting first is what lets a later list replace an earlier one. The call is virtual, so a
// derived reader drops its own records too.
void ListReader::listStart() {
    forget();
    m_found = true;
    m_rows = new engine::Array();
}

// Returns the slot for a member name, or -1 for a name not asked for. The guess m_next is tried
// first and a scan corrects it on a miss. An unknown name leaves the guess alone: with keys id,
// level, the members id, x, level still hit directly on level.
int ListReader::field(const std::string& name) {
    // Members mostly come in the same order row after row.
    const std::size_t count = m_keys.size();
    if (m_next < count && m_keys[m_next] == name) {
        const std::size_t i = m_next;
        m_next = i + 1;
        return static_cast<int>(m_slotOf[i]);
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (m_keys[i] == name) {
            m_next = i + 1;
            return static_cast<int>(m_slotOf[i]);
        }
    }
    return -1;
}

void ListReader::rowStart() {
    ++m_items;
    m_next = 0;
    // Only the kind is reset; old texts and numbers remain in the slots, so they may be read only
    // after checking the kind.
    for (Slot& slot : m_slots) slot.kind = Kind::kNone;
}

void ListReader::text(int field, std::string& value) {
    Slot& slot = m_slots[static_cast<std::size_t>(field)];
    slot.kind = Kind::kText;
    // Swapping avoids a copy and leaves the slot's former text in the caller's string.
    slot.text.swap(value);
}

void ListReader::number(int field, double value) {
    Slot& slot = m_slots[static_cast<std::size_t>(field)];
    slot.kind = Kind::kNumber;
    slot.number = value;
}

// Marks the member as present but unusable, which breaks the list for any field, whereas a missing
// member does so only for field 0.
void ListReader::other(int field) { m_slots[static_cast<std::size_t>(field)].kind = Kind::kOther; }

void ListReader::rowEnd() {
    // The loop runs only while nothing is broken, so the assignments below cannot clear an earlier
    // failure. A broken row still gets its record, and the caller has to consult broken() itself.
    for (std::size_t i = 0; i < m_fields.size() && !m_broken; ++i) {
        const Slot& slot = m_slots[m_slotOf[i]];
        if (slot.kind == Kind::kNone) {
            m_broken = i == 0;
        } else if (m_fields[i].kind == Column::kText) {
            m_broken = slot.kind != Kind::kText;
        } else {
            m_broken = slot.kind != Kind::kNumber || !AnswerRule::isCount(slot.number);
        }
    }
    rowMade();
}

// The pointer leads into the slot and is good only until the next row overwrites it.
const std::string* ListReader::textOf(std::size_t field) const {
    const Slot& slot = m_slots[m_slotOf[field]];
    return slot.kind == Kind::kText ? &slot.text : nullptr;
}

const double* ListReader::numberOf(std::size_t field) const {
    const Slot& slot = m_slots[m_slotOf[field]];
    return slot.kind == Kind::kNumber ? &slot.number : nullptr;
}

int ListReader::intOf(std::size_t field) const {
    const double* number = numberOf(field);
    return number && std::isfinite(*number) ? JsonRead::clampToInt(*number) : 0;
}

// Default way to store a finished row; an override replaces it entirely, and then rows() stays an
// empty array. It needs the array made by listStart.
void ListReader::rowMade() {
    engine::Dictionary* d =
        rowDictionary(m_fields.data(), m_fields.size(), m_keys, m_distinct,
                      [this](std::size_t i, Column kind) {
                          return fieldText(kind, textOf(i), numberOf(i), m_numbers, i);
                      });
    m_rows->addObject(d);
    d->release();
}

// The element is counted but adds no dictionary, so itemCount can exceed the number of rows.
void ListReader::otherItem() {
    ++m_items;
    m_broken = true;
}

}  // namespace RecordRows
