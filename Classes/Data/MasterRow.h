// Reading helpers shared by the master records: every value of a master row
// is a text; an empty or missing text reads as 0, false or "".
//
// A row is either an engine dictionary of texts or the current row of a
// running statement (MasterRow::Row); both read exactly alike, the statement
// form without making a text of every column first.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Values.h"

struct sqlite3_stmt;

namespace MasterRow {

// The result columns of one statement, with the lookups of column names
// remembered for the rows that follow.
class Columns {
public:
    explicit Columns(sqlite3_stmt* statement);
    // Index of the last column of that name, -1 when there is none.
    int find(const char* name) const;
    const std::vector<std::string>& names() const { return m_names; }

private:
    struct Lookup {
        const char* name;
        int index;
        std::string missing;  // the name, for a column that is not there
    };
    std::vector<std::string> m_names;
    mutable std::vector<Lookup> m_lookups;
};

// One master row to read, from a dictionary or from a statement's current row.
class Row {
public:
    Row(const engine::Dictionary* dictionary) : m_dictionary(dictionary) {}  // NOLINT: rows convert implicitly
    Row(sqlite3_stmt* statement, const Columns& columns) : m_statement(statement), m_columns(&columns) {}

    // The dictionary the row reads, null for a statement row.
    const engine::Dictionary* dictionary() const { return m_dictionary; }
    sqlite3_stmt* statement() const { return m_statement; }
    const Columns* columns() const { return m_columns; }

private:
    const engine::Dictionary* m_dictionary = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    const Columns* m_columns = nullptr;
};

// True for a null row or one without columns (no such row in the table).
bool isEmpty(const engine::Dictionary* row);
bool isEmpty(const Row& row);

int readInt(const engine::Dictionary* row, const char* column);
unsigned readUnsigned(const engine::Dictionary* row, const char* column);
float readFloat(const engine::Dictionary* row, const char* column);
std::string readText(const engine::Dictionary* row, const char* column);
// An integer column read as a flag: true when not 0.
bool readFlag(const engine::Dictionary* row, const char* column);

int readInt(const Row& row, const char* column);
unsigned readUnsigned(const Row& row, const char* column);
float readFloat(const Row& row, const char* column);
std::string readText(const Row& row, const char* column);
bool readFlag(const Row& row, const char* column);

// The same conversions of one value text (null reads as "").
int intOfText(const char* text);
unsigned unsignedOfText(const char* text);
float floatOfText(const char* text);

// Splits a comma-separated text into engine strings, keeping every character
// of each piece: "1,2,3" gives three pieces, "1,,2" an empty middle piece, a
// trailing comma adds no piece and an empty text gives an empty list.
// The array is autoreleased.
engine::Array* splitCommaList(const std::string& text);

// Rows kept as value texts under one list of column names, made into engine
// dictionaries (the row representation of selectRows) only when asked for.
class TextTable {
public:
    TextTable() = default;
    explicit TextTable(std::vector<std::string> names) : m_names(std::move(names)) {}
    // Appends the texts of every column of a statement row (NULL as "").
    void addRow(const Row& row);
    // Appends row `row` of another table of the same columns.
    void addRowOf(const TextTable& other, std::size_t row);
    std::size_t size() const { return m_names.empty() ? 0 : m_texts.size() / m_names.size(); }
    const std::vector<std::string>& names() const { return m_names; }
    const std::string& text(std::size_t row, std::size_t column) const {
        return m_texts[row * m_names.size() + column];
    }
    // New autoreleased array of one dictionary per row from begin to end, in order.
    engine::Array* dictionaries(std::size_t begin, std::size_t end) const;

private:
    std::vector<std::string> m_names;
    std::vector<std::string> m_texts;
};

// A record made with Record::initWithRow, autoreleased; null when the
// initialiser fails.
template <class Record>
Record* create(const Row& row) {
    auto* record = new Record();
    if (record->initWithRow(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

}  // namespace MasterRow
