// Tables of the placeholder content pack: one text file per kind of content
// (pictures, fonts, sounds, animations, particles). One row a line, '#'
// starts a comment; a row is a name or name pattern followed by positional
// values and key=value settings, separated by blanks.
//
// Name patterns carry printf placeholders (%d, %05d, %s ...); the keys
// "ids" and "ids2" give the values of the first and second placeholder:
// a comma-separated list of numbers, ranges "a-b", words, and
// "@table.column" (the distinct values of that column in the master
// database, in ascending order). "ids2=same" repeats the first value.
#pragma once

#include <map>
#include <string>
#include <vector>

struct sqlite3;

namespace content_gen {

struct TableRow {
    std::string name;                          // first field: a name or a pattern
    std::vector<std::string> args;             // further positional fields
    std::map<std::string, std::string> keys;   // key=value fields
    int line = 0;

    std::string key(const std::string& k, const std::string& fallback = "") const {
        auto it = keys.find(k);
        return it == keys.end() ? fallback : it->second;
    }
    double number(const std::string& k, double fallback) const;
    int integer(const std::string& k, int fallback) const;
};

// Reads a table; false with a reason on a malformed line or a missing file.
bool readTable(const std::string& path, std::vector<TableRow>& rows, std::string* error);

// Values for the placeholders of patterns; reads the master database when a
// list names a column. Lookups are cached.
class IdSource {
public:
    explicit IdSource(const std::string& dbPath);
    ~IdSource();
    IdSource(const IdSource&) = delete;
    IdSource& operator=(const IdSource&) = delete;

    bool ok() const { return m_db != nullptr; }
    // Expands an id list; false with a reason when an item is malformed or a
    // column cannot be read.
    bool values(const std::string& idList, std::vector<std::string>& out, std::string* error);
    // Every text of a column (for glyph sets); false when it cannot be read.
    bool texts(const std::string& tableColumn, std::vector<std::string>& out, std::string* error);
    // The value of "table.column" in the row whose "id" is `id`; false when
    // there is no such row (or the column cannot be read).
    bool lookup(const std::string& tableColumn, const std::string& id, std::string& out, std::string* error);

private:
    bool column(const std::string& tableColumn, std::vector<std::string>& out, std::string* error);
    sqlite3* m_db = nullptr;
    std::map<std::string, std::vector<std::string>> m_cache;
};

// Number of printf placeholders in a pattern ("%%" does not count).
int placeholderCount(const std::string& pattern);

// Every name of a row: the pattern itself when it has no placeholder,
// otherwise one name per id (or per id pair). Sorted, without duplicates.
bool expandRow(const TableRow& row, IdSource& ids, std::vector<std::string>& out, std::string* error);

// Formats a pattern with up to three values; numbers for %d, texts for %s.
bool formatPattern(const std::string& pattern, const std::vector<std::string>& values, std::string& out);

// Where a content name lives in the pack: names starting with "common/"
// stay as they are, every other name goes under "common/" (the packaged
// common folder is the last entry of the program's search paths).
std::string packPath(const std::string& name);

}  // namespace content_gen
