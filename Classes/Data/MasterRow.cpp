/*
 * Reads typed columns from a row that is either an engine dictionary or the current row of an
 * SQLite statement. The Row readers ask for the statement first and fall back to the dictionary
 * readers; with a statement they resolve the column name through Columns::find, and an unknown
 * name gives 0 or empty text. TextTable copies statement rows into one flat run of texts, so they
 * can be used after the statement has moved on, and builds dictionaries from them on demand.
 */
#include "Data/MasterRow.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace MasterRow {

// ---- value texts ----

int intOfText(const char* text) {
    if (!text || !*text) return 0;
    // strtoll saturates by itself, so a number too long for 64 bits also ends at an int limit
    // below.
    long long n = std::strtoll(text, nullptr, 10);
    if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (n < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(n);
}

unsigned unsignedOfText(const char* text) {
    if (!text || !*text) return 0u;
    // Not clamped: a negative text wraps, so "-1" gives 4294967295 with a 32-bit unsigned.
    return static_cast<unsigned>(std::strtoul(text, nullptr, 10));
}

float floatOfText(const char* text) {
    if (!text || !*text) return 0.0f;
    return std::strtof(text, nullptr);
}

// ---- dictionary rows ----

bool isEmpty(const engine::Dictionary* row) { return row == nullptr || row->count() == 0; }

int readInt(const engine::Dictionary* row, const char* column) {
    return row ? row->valueForKey(column)->intValue() : 0;
}

unsigned readUnsigned(const engine::Dictionary* row, const char* column) {
    return row ? row->valueForKey(column)->uintValue() : 0u;
}

float readFloat(const engine::Dictionary* row, const char* column) {
    return row ? row->valueForKey(column)->floatValue() : 0.0f;
}

std::string readText(const engine::Dictionary* row, const char* column) {
    return row ? row->valueForKey(column)->getString() : std::string();
}

bool readFlag(const engine::Dictionary* row, const char* column) { return readInt(row, column) != 0; }

// ---- statement rows ----
//
// A statement value reads as the text SQLite would make of it, read with the
// conversions above. Integers skip the text: the decimal text of an integer
// reads back as the same number. Reals skip it unless the real lies so close
// to the middle of two floats that its printed text could round the other way.

Columns::Columns(sqlite3_stmt* statement) {
    int count = statement ? sqlite3_column_count(statement) : 0;
    m_names.reserve(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c) {
        const char* name = sqlite3_column_name(statement, c);
        // SQLite can return a null name when memory runs out. The empty entry keeps the index in
        // m_names equal to the column number.
        m_names.emplace_back(name ? name : "");
    }
}

int Columns::find(const char* name) const {
    // Readers ask for the same names in the same order on every row.
    for (const Lookup& lookup : m_lookups) {
        // Compares addresses, not characters, which makes a repeated lookup with the same string
        // literal cheap.
        if (lookup.name != name) continue;
        // The same address may hold another text by now, so a hit is confirmed by content: a found
        // column against its name, a remembered miss against the saved copy of the name asked for.
        if (lookup.index >= 0 ? m_names[static_cast<std::size_t>(lookup.index)] == name : lookup.missing == name) {
            return lookup.index;
        }
    }
    int index = -1;
    // Searches from the back, so of several columns with the same name the last wins: with id,
    // name, id the answer for "id" is 2.
    for (int c = static_cast<int>(m_names.size()) - 1; c >= 0; --c) {
        if (m_names[static_cast<std::size_t>(c)] == name) {
            index = c;
            break;
        }
    }
    // The limit keeps the list from growing when names arrive from ever new addresses; names
    // beyond it are still found, by the full search. A miss stores a copy of its name because
    // m_names has no entry to check it against.
    if (m_lookups.size() < 64) m_lookups.push_back(Lookup{name, index, index < 0 ? std::string(name) : std::string()});
    return index;
}

namespace {

// The pointer belongs to the statement and lasts only until the next step, reset or conversion of
// that column; SQL NULL gives a null pointer. The call may convert the value, so the readers ask
// for the column type before they come here.
const char* textAt(sqlite3_stmt* statement, int column) {
    return reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
}

// Takes the plain cast when the printed text would surely give the same float. For 0.1 the cast is
// about 0.1000000015, the neighbour on the other side of 0.1 about 0.0999999940 and their middle
// about 0.0999999978; 0.1 lies some 2.2e-9 from it, far more than the margin of 1e-13, so the cast
// stands.
float floatOfReal(double d, sqlite3_stmt* statement, int column) {
    float f = static_cast<float>(d);
    // Zero and reals beyond the float range have no useful neighbour to compare with and go
    // through the text.
    if (std::isfinite(f) && f != 0.0f) {
        double near = f;
        if (near == d) return f;
        float other = std::nextafter(f, d > near ? std::numeric_limits<float>::infinity()
                                                 : -std::numeric_limits<float>::infinity());
        if (std::isfinite(other)) {
            double middle = (near + static_cast<double>(other)) / 2.0;
            if (std::fabs(d - middle) > std::fabs(d) * 1e-12) return f;
        }
    }
    return floatOfText(textAt(statement, column));
}

}  // namespace

bool isEmpty(const Row& row) {
    if (!row.statement()) return isEmpty(row.dictionary());
    // Only a statement without columns counts as empty; a row whose values are all NULL does not.
    return row.columns()->names().empty();
}

int readInt(const Row& row, const char* column) {
    sqlite3_stmt* st = row.statement();
    if (!st) return readInt(row.dictionary(), column);
    int c = row.columns()->find(column);
    if (c < 0) return 0;
    if (sqlite3_column_type(st, c) == SQLITE_INTEGER) {
        sqlite3_int64 v = sqlite3_column_int64(st, c);
        if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
        if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
        return static_cast<int>(v);
    }
    // Reals and texts are parsed from their text, so 2.9 gives 2. SQL NULL arrives as a null
    // pointer and gives 0.
    return intOfText(textAt(st, c));
}

unsigned readUnsigned(const Row& row, const char* column) {
    sqlite3_stmt* st = row.statement();
    if (!st) return readUnsigned(row.dictionary(), column);
    int c = row.columns()->find(column);
    if (c < 0) return 0u;
    if (sqlite3_column_type(st, c) == SQLITE_INTEGER) {
        // strtoul of a negative decimal wraps the same way.
        return static_cast<unsigned>(static_cast<sqlite3_uint64>(sqlite3_column_int64(st, c)));
    }
    return unsignedOfText(textAt(st, c));
}

float readFloat(const Row& row, const char* column) {
    sqlite3_stmt* st = row.statement();
    if (!st) return readFloat(row.dictionary(), column);
    int c = row.columns()->find(column);
    if (c < 0) return 0.0f;
    switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER: return static_cast<float>(sqlite3_column_int64(st, c));
        case SQLITE_FLOAT: return floatOfReal(sqlite3_column_double(st, c), st, c);
        default: return floatOfText(textAt(st, c));
    }
}

std::string readText(const Row& row, const char* column) {
    sqlite3_stmt* st = row.statement();
    if (!st) return readText(row.dictionary(), column);
    int c = row.columns()->find(column);
    if (c < 0) return std::string();
    const char* text = textAt(st, c);
    if (!text) return std::string();
    // The byte count keeps zero bytes inside the text. It is asked for after the text, so that it
    // measures the converted form.
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
}

bool readFlag(const Row& row, const char* column) { return readInt(row, column) != 0; }

// Appends one text per column, by position, so the statement must deliver its columns in the order
// of m_names. A dictionary row adds nothing.
void TextTable::addRow(const Row& row) {
    sqlite3_stmt* st = row.statement();
    if (!st) return;
    for (std::size_t c = 0; c < m_names.size(); ++c) {
        const char* text = textAt(st, static_cast<int>(c));
        if (text) {
            m_texts.emplace_back(text, static_cast<std::size_t>(sqlite3_column_bytes(st, static_cast<int>(c))));
        } else {
            // NULL still takes a slot; skipping it would shift the cells after it, since rows have
            // no separators.
            m_texts.emplace_back();
        }
    }
}

void TextTable::addRowOf(const TextTable& other, std::size_t row) {
    // Cells are copied by position, so both tables need the same columns in the same order.
    for (std::size_t c = 0; c < m_names.size(); ++c) m_texts.push_back(other.text(row, c));
}

engine::Array* TextTable::dictionaries(std::size_t begin, std::size_t end) const {
    // The sizes are unsigned; without the test an end before begin would wrap to a huge capacity.
    engine::Array* rows = engine::Array::createWithCapacity(end > begin ? end - begin : 0);
    for (std::size_t r = begin; r < end && r < size(); ++r) {
        auto* row = new engine::Dictionary();
        for (std::size_t c = 0; c < m_names.size(); ++c) {
            auto* value = new engine::String(text(r, c));
            row->setObject(value, m_names[c]);
            // The dictionary holds its own reference, so the one from new is given up here, as it
            // is for the row below.
            value->release();
        }
        rows->addObject(row);
        row->release();
    }
    return rows;
}

// Empty pieces between commas are kept, but a comma at the end adds none: "a,,b" gives "a", "" and
// "b", "a," gives only "a", and an empty text gives an empty list.
engine::Array* splitCommaList(const std::string& text) {
    auto* list = engine::Array::create();
    std::string piece;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != ',') piece += c;
        if (c == ',' || i + 1 == text.size()) {
            list->addObject(engine::String::create(piece));
            piece.clear();
        }
    }
    return list;
}

}  // namespace MasterRow
