/*
 * Turns text tables into concrete content names, filling the placeholders in a row's name with ids
 * given in the row or read from a SQLite database. readTable splits a file into rows; expandRow
 * then asks IdSource::values for the ids and puts each one, or each pair, through formatPattern.
 * IdSource holds one read-only connection and a cache of columns, so rows that name the same
 * column share one query. Failures come back as false plus an optional message, and expandRow puts
 * the row's name and line in front of messages from the id lookup.
 */
#include "ContentTable.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace content_gen {

namespace {

// Always returns false, so a caller can record the reason and leave in one statement. A null error
// pointer drops the message.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Accepts a string only if all of it is a decimal number that fits a long: "12" passes, while
// "12a", "" and out-of-range values fail and leave out untouched. errno is cleared first because
// strtol sets it on overflow but never resets it.
bool parseLong(const std::string& s, long& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    out = v;
    return true;
}

// Table and column names cannot be bound as statement parameters, so this check limits them to
// lowercase letters, digits and underscores before they become SQL text.
bool isIdentifier(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

// Keeps empty parts, so "1,,2" gives "1", "" and "2". IdSource::values depends on this to reject a
// stray comma instead of skipping it.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

// The placeholders of a pattern: their conversion letters in order.
std::vector<char> placeholders(const std::string& pattern) {
    std::vector<char> kinds;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        // A doubled percent sign is literal text and takes no value.
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            ++i;
            continue;
        }
        // Skips width and alignment characters up to the conversion letter, so "%06d_%s" yields
        // 'd' and 's'. formatPattern scans the same way; the two must stay in step, or the count
        // used by expandRow would not match the values consumed.
        std::size_t j = i + 1;
        while (j < pattern.size() && (std::isdigit(static_cast<unsigned char>(pattern[j])) || pattern[j] == '-'))
            ++j;
        if (j < pattern.size()) kinds.push_back(pattern[j]);
        i = j;
    }
    return kinds;
}

}  // namespace

double TableRow::number(const std::string& k, double fallback) const {
    auto it = keys.find(k);
    if (it == keys.end()) return fallback;
    char* end = nullptr;
    double v = std::strtod(it->second.c_str(), &end);
    // strtod stops at the terminator for an empty string too, hence the separate emptiness test.
    // Trailing characters, as in "1.5x", give the fallback rather than 1.5.
    return (end && *end == '\0' && !it->second.empty()) ? v : fallback;
}

int TableRow::integer(const std::string& k, int fallback) const {
    long v = 0;
    auto it = keys.find(k);
    if (it == keys.end() || !parseLong(it->second, v)) return fallback;
    return static_cast<int>(v);
}

// The first field of a line is the name, even if it contains '='. Later fields with '=' become
// keys, split at the first one, so "a=b=c" stores "b=c" under "a"; the rest become positional args
// in order. A repeated key keeps its last value. Rows are appended, so earlier contents of the
// vector stay.
bool readTable(const std::string& path, std::vector<TableRow>& rows, std::string* error) {
    std::ifstream in(path);
    if (!in) return fail(error, "cannot read " + path);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        // Counts blank and comment lines as well, so the number in messages matches the line in
        // the file.
        ++lineNo;
        std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::string field;
        TableRow row;
        row.line = lineNo;
        while (fields >> field) {
            std::size_t eq = field.find('=');
            if (row.name.empty()) {
                row.name = field;
            } else if (eq != std::string::npos) {
                if (eq == 0) return fail(error, path + ":" + std::to_string(lineNo) + ": empty key");
                row.keys[field.substr(0, eq)] = field.substr(eq + 1);
            } else {
                row.args.push_back(field);
            }
        }
        if (!row.name.empty()) rows.push_back(std::move(row));
    }
    return true;
}

IdSource::IdSource(const std::string& dbPath) {
    // A failed open is not reported here. m_db stays null and the first request for a column fails
    // instead, so tables with only literal ids work without a database. SQLite can hand back a
    // handle even on failure, which is why it is closed.
    if (sqlite3_open_v2(dbPath.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

IdSource::~IdSource() { sqlite3_close(m_db); }

bool IdSource::column(const std::string& tableColumn, std::vector<std::string>& out, std::string* error) {
    auto cached = m_cache.find(tableColumn);
    if (cached != m_cache.end()) {
        out = cached->second;
        return true;
    }
    std::size_t dot = tableColumn.find('.');
    if (dot == std::string::npos) return fail(error, "column name without table: " + tableColumn);
    std::string table = tableColumn.substr(0, dot), col = tableColumn.substr(dot + 1);
    // The names come from the tables of this tool; they are still checked
    // because they are pasted into the statement text.
    if (!isIdentifier(table) || !isIdentifier(col)) return fail(error, "bad column name: " + tableColumn);
    if (!m_db) return fail(error, "no master database for " + tableColumn);
    // DISTINCT and ORDER BY give a repeatable list without duplicates, whatever order the rows are
    // stored in.
    std::string sql = "SELECT DISTINCT " + col + " FROM " + table + " WHERE " + col + " IS NOT NULL ORDER BY " + col;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        // The message belongs to the connection and later SQLite calls may change it, so it is
        // copied before the statement is finalized.
        std::string why = sqlite3_errmsg(m_db);
        sqlite3_finalize(stmt);
        return fail(error, "cannot read " + tableColumn + ": " + why);
    }
    std::vector<std::string> values;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        if (text) values.emplace_back(reinterpret_cast<const char*>(text));
    }
    sqlite3_finalize(stmt);
    // Any end other than SQLITE_DONE means the read broke off. Returning before the cache is
    // filled keeps a partial list from being reused.
    if (rc != SQLITE_DONE) return fail(error, "cannot read " + tableColumn);
    m_cache[tableColumn] = values;
    out = std::move(values);
    return true;
}

// Reads one cell by row id, without the cache. A missing row and a NULL cell both end in the "no
// row" failure, with out left empty.
bool IdSource::lookup(const std::string& tableColumn, const std::string& id, std::string& out, std::string* error) {
    out.clear();
    std::size_t dot = tableColumn.find('.');
    if (dot == std::string::npos) return fail(error, "column name without table: " + tableColumn);
    std::string table = tableColumn.substr(0, dot), col = tableColumn.substr(dot + 1);
    if (!isIdentifier(table) || !isIdentifier(col)) return fail(error, "bad column name: " + tableColumn);
    if (!m_db) return fail(error, "no master database for " + tableColumn);
    std::string sql = "SELECT " + col + " FROM " + table + " WHERE id = ?";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        std::string why = sqlite3_errmsg(m_db);
        sqlite3_finalize(stmt);
        return fail(error, "cannot read " + tableColumn + ": " + why);
    }
    sqlite3_bind_text(stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    bool found = false;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        if (text) {
            out = reinterpret_cast<const char*>(text);
            found = true;
        }
    }
    sqlite3_finalize(stmt);
    return found || fail(error, tableColumn + ": no row " + id);
}

bool IdSource::texts(const std::string& tableColumn, std::vector<std::string>& out, std::string* error) {
    return column(tableColumn, out, error);
}

// Expands a comma-separated list in the order written: "7,1-3" gives 7, 1, 2, 3, and an item
// starting with '@' inserts a whole database column. Duplicates are kept here; expandRow removes
// them from the finished names.
bool IdSource::values(const std::string& idList, std::vector<std::string>& out, std::string* error) {
    out.clear();
    if (idList.empty()) return fail(error, "empty id list");
    for (const std::string& item : split(idList, ',')) {
        if (item.empty()) return fail(error, "empty item in id list " + idList);
        if (item[0] == '@') {
            std::vector<std::string> col;
            if (!column(item.substr(1), col, error)) return false;
            out.insert(out.end(), col.begin(), col.end());
            continue;
        }
        // The search starts at the second character so that a leading minus counts as a sign:
        // "-2-1" is the range from -2 to 1. If either side is not a number, as in "fire-red", the
        // item is kept as literal text.
        std::size_t dash = item.find('-', 1);
        long a = 0, b = 0;
        if (dash != std::string::npos && parseLong(item.substr(0, dash), a) && parseLong(item.substr(dash + 1), b)) {
            if (b < a || b - a > 100000) return fail(error, "bad range " + item);
            // Range values are written without padding, so "001-003" gives "1", "2" and "3";
            // leading zeros come from the width in the pattern.
            for (long v = a; v <= b; ++v) out.push_back(std::to_string(v));
            continue;
        }
        out.push_back(item);
    }
    return true;
}

int placeholderCount(const std::string& pattern) { return static_cast<int>(placeholders(pattern).size()); }

// Needs exactly one value per placeholder: too few, too many, an unknown conversion letter or text
// given to a numeric placeholder all return false. After a failure out may hold a partly built
// name.
bool formatPattern(const std::string& pattern, const std::vector<std::string>& values, std::string& out) {
    out.clear();
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < pattern.size() && (std::isdigit(static_cast<unsigned char>(pattern[j])) || pattern[j] == '-'))
            ++j;
        if (j >= pattern.size() || next >= values.size()) return false;
        std::string conversion = pattern.substr(i, j - i + 1);
        char kind = pattern[j];
        char buffer[256];
        if (kind == 'd' || kind == 'u') {
            long v = 0;
            if (!parseLong(values[next], v)) return false;
            // The value is a long, so the final letter is replaced by "ld" while the width is
            // kept: "%06d" becomes "%06ld", and "42" prints as "000042".
            std::snprintf(buffer, sizeof buffer, (conversion.substr(0, conversion.size() - 1) + "ld").c_str(), v);
        } else if (kind == 's') {
            std::snprintf(buffer, sizeof buffer, conversion.c_str(), values[next].c_str());
        } else {
            return false;
        }
        out += buffer;
        ++next;
        i = j;
    }
    return next == values.size();
}

bool expandRow(const TableRow& row, IdSource& ids, std::vector<std::string>& out, std::string* error) {
    out.clear();
    const int count = placeholderCount(row.name);
    const std::string where = row.name + " (line " + std::to_string(row.line) + ")";
    if (count == 0) {
        out.push_back(row.name);
        return true;
    }
    if (count > 2) return fail(error, where + ": more than two placeholders");
    std::vector<std::string> first, second;
    if (!ids.values(row.key("ids"), first, error)) return fail(error, where + ": " + (error ? *error : ""));
    const std::string spec2 = row.key("ids2");
    // With "same" one id fills both placeholders: "a_%d_%d" with ids 1-2 gives a_1_1 and a_2_2.
    // With ids2=3-4 the lists are crossed instead, giving four names.
    const bool same = spec2 == "same";
    if (count == 2 && !same && !ids.values(spec2, second, error))
        return fail(error, where + ": " + (error ? *error : ""));
    // The set merges equal names and sorts the result, so the output order does not depend on the
    // order of the ids. An id column without values gives an empty list, not an error.
    std::set<std::string> names;
    for (const std::string& a : first) {
        std::string name;
        if (count == 1 || same) {
            std::vector<std::string> v{a};
            if (count == 2) v.push_back(a);
            if (!formatPattern(row.name, v, name)) return fail(error, where + ": value " + a + " does not fit");
            names.insert(name);
            continue;
        }
        for (const std::string& b : second) {
            if (!formatPattern(row.name, {a, b}, name))
                return fail(error, where + ": values " + a + ", " + b + " do not fit");
            names.insert(name);
        }
    }
    out.assign(names.begin(), names.end());
    return true;
}

std::string packPath(const std::string& name) {
    // rfind limited to position 0 is a prefix test, so a name already under "common/" is not
    // prefixed twice.
    if (name.rfind("common/", 0) == 0) return name;
    return "common/" + name;
}

}  // namespace content_gen
