/*
 * Keeps a checked SQLite file in place and runs read-only statements on it. Setting the path
 * installs the packaged copy if needed and records the file's identity, from which the generation
 * number for caches is derived. Each query method first calls openDb, then hands runStatement a
 * lambda that receives every result row while the statement stands on it. runStatement binds,
 * steps, logs failures and, outside a batch, closes the connection again, so results must be
 * copied out of the statement during the lambda.
 */
#include "Data/SQLiteManager.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "Data/DataConstants.h"
#include "engine/base/Log.h"

#include "Platform/Utilities.h"
#include "engine/host/SecretFile.h"
#include "engine/platform/FileUtils.h"

namespace fs = std::filesystem;

namespace {

// All 16 bytes count, including the closing zero, which is why the header is compared with memcmp
// and not as a string.
const char kSqliteMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

// Each step moves the earlier bytes up by eight bits: 0x10 0x00 gives 0x10, then 0x1000, which is
// 4096. Four bytes are the most the result can hold.
uint32_t readBigEndian(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

bool bindArgs(sqlite3_stmt* statement, const SqlArgs& args) {
    // SQLite numbers statement parameters from 1. An argument too many makes its bind call fail
    // and so the whole statement; a parameter left without an argument reads as NULL.
    int index = 1;
    for (const SqlArg& arg : args) {
        int rc = SQLITE_OK;
        switch (arg.kind()) {
            case SqlArg::Kind::Integer: rc = sqlite3_bind_int64(statement, index, arg.integer()); break;
            case SqlArg::Kind::Real: rc = sqlite3_bind_double(statement, index, arg.real()); break;
            case SqlArg::Kind::Text:
                // The byte length is passed so that a text with a zero byte inside is bound whole.
                // SQLITE_TRANSIENT makes SQLite take its own copy, so the binding does not depend
                // on how long args lives.
                rc = sqlite3_bind_text(statement, index, arg.text().c_str(), static_cast<int>(arg.text().size()),
                                       SQLITE_TRANSIENT);
                break;
            case SqlArg::Kind::Null: rc = sqlite3_bind_null(statement, index); break;
        }
        if (rc != SQLITE_OK) return false;
        ++index;
    }
    return true;
}

// Stores a new string without passing it through the autorelease pool.
void setText(engine::Dictionary* row, const std::string& key, const char* text, std::size_t bytes) {
    auto* value = new engine::String(std::string(text, bytes));
    row->setObject(value, key);
    // Gives up the reference that came with new; from here on the string lives through the
    // dictionary.
    value->release();
}

// The value text of a column of the current row ("" for NULL).
const char* columnText(sqlite3_stmt* statement, int column, std::size_t& bytes) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (!text) {
        bytes = 0;
        return "";
    }
    // The length is asked for after sqlite3_column_text, because that call may convert the value
    // to UTF-8 and the count must be that of the converted text. The pointer is valid only until
    // the next step or finalize.
    bytes = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
    return reinterpret_cast<const char*>(text);
}

// Writes every column of the current row into the dictionary under its name.
void fillRow(engine::Dictionary* row, sqlite3_stmt* statement, const MasterRow::Columns& columns) {
    const std::vector<std::string>& names = columns.names();
    // Numbers arrive as their text form too. When two result columns share a name, the later one
    // overwrites the earlier, so joins need aliases to keep both.
    for (std::size_t c = 0; c < names.size(); ++c) {
        std::size_t bytes = 0;
        const char* text = columnText(statement, static_cast<int>(c), bytes);
        setText(row, names[c], text, bytes);
    }
}

// A new autoreleased dictionary of the current row; keyOut gets the text of
// the key column ("" when no column has that name).
engine::Dictionary* makeRow(sqlite3_stmt* statement, const MasterRow::Columns& columns, const std::string* keyColumn,
                            std::string* keyOut) {
    auto* row = engine::Dictionary::create();
    fillRow(row, statement, columns);
    if (keyColumn && keyOut) {
        // Cleared for each row, since callers reuse one string; otherwise a row without the key
        // column would be filed under the previous row's key.
        keyOut->clear();
        const std::vector<std::string>& names = columns.names();
        for (std::size_t c = 0; c < names.size(); ++c) {
            // The search goes on after a match, so with duplicate names the last column gives the
            // key, the same one whose value fillRow leaves in the dictionary.
            if (names[c] != *keyColumn) continue;
            std::size_t bytes = 0;
            const char* text = columnText(statement, static_cast<int>(c), bytes);
            keyOut->assign(text, bytes);
        }
    }
    return row;
}

}  // namespace

SQLiteManager* SQLiteManager::sharedInstance() {
    static SQLiteManager* instance = new SQLiteManager();
    return instance;
}

SQLiteManager::SQLiteManager() {
    std::string root = Utilities::getDeviceDLCWriteablePath();
    if (root.empty()) {
        // Without a download folder nothing is installed; statements fail and log.
        engine::log("SQLiteManager: no download folder for %s", Constants::DB_PATH);
        m_databasePath = Constants::DB_PATH;
        return;
    }
    if (root.back() != '/') root += '/';
    setDatabasePath(root + Constants::DB_PATH);
}

SQLiteManager::~SQLiteManager() { closeDb(); }

std::string SQLiteManager::packagedDatabasePath() {
    return engine::FileUtils::getInstance()->fullPathForFilename(Constants::DB_PATH);
}

void SQLiteManager::setDatabasePath(const std::string& path) {
    // Closed before the path changes, so that even inside a batch the next statement opens the new
    // file instead of going on with the old connection.
    closeDb();
    m_databasePath = path;
    std::string packaged = packagedDatabasePath();
    // The packaged copy itself is never replaced by itself.
    std::error_code ec;
    // fs::equivalent compares the files themselves, so two spellings of one path or a link also
    // count as the same. Both files must exist for it to answer, hence the checks before it.
    if (!packaged.empty() && fs::exists(packaged, ec) && fs::exists(path, ec) &&
        fs::equivalent(packaged, path, ec)) {
        noteFileIdentity();
        return;
    }
    installDatabase(path, packaged);
    noteFileIdentity();
}

// Runs the cheap tests first: size, header magic and page size are checked from 100 bytes, and
// only a file that passes them is opened and read through by SQLite.
bool SQLiteManager::isSoundDatabaseFile(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    uint64_t size = fs::file_size(path, ec);
    if (ec || size < 100) return false;
    unsigned char header[100];
    {
        std::ifstream in(path, std::ios::binary);
        if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    }
    if (std::memcmp(header, kSqliteMagic, sizeof kSqliteMagic) != 0) return false;
    uint32_t pageSize = readBigEndian(header + 16, 2);
    // The two-byte field cannot hold 65536, so the file format writes 1 for that page size.
    if (pageSize == 1) pageSize = 65536;
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, but 1000 & 999 is
    // 992 and is refused.
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return false;
    uint32_t changeCounter = readBigEndian(header + 24, 4);
    uint32_t pageCount = readBigEndian(header + 28, 4);
    uint32_t validFor = readBigEndian(header + 92, 4);
    // A truncated copy is shorter than the size its header declares.
    if (pageCount != 0 && validFor == changeCounter && size != static_cast<uint64_t>(pageCount) * pageSize) {
        return false;
    }
    // Still applies when the declared count could not be used: a file cut in the middle of a page
    // is refused.
    if (size % pageSize != 0) return false;

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and it has to be closed too;
        // closing null does nothing.
        sqlite3_close(db);
        return false;
    }
    bool ok = false;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        // quick_check answers a single row "ok" or else rows describing problems, so the first row
        // decides. The comparison comes before finalize, which ends the life of the text.
        ok = text != nullptr && std::strcmp(reinterpret_cast<const char*>(text), "ok") == 0;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ok;
}

bool SQLiteManager::installDatabase(const std::string& dbPath, const std::string& packagedPath) {
    std::error_code ec;
    // The game's data folders are the player's alone (0700), also one an
    // older version made.
    const fs::path folder = fs::path(dbPath).parent_path();
    if (!folder.empty() && fs::is_directory(folder, ec)) ::chmod(folder.c_str(), 0700);
    bool present = fs::exists(dbPath, ec);
    if (present) {
        // A sound file is kept as it is, without comparing its content to the packaged copy, so a
        // downloaded database is not overwritten.
        if (isSoundDatabaseFile(dbPath)) return true;
        engine::log("SQLiteManager: the database file %s is damaged; installing the packaged copy again",
                    dbPath.c_str());
    }
    if (packagedPath.empty()) {
        engine::log("SQLiteManager: no packaged database %s", Constants::DB_PATH);
        return false;
    }
    std::vector<unsigned char> bytes = engine::FileUtils::getInstance()->getDataFromFile(packagedPath);
    if (bytes.empty()) {
        engine::log("SQLiteManager: cannot read the packaged database %s", packagedPath.c_str());
        return false;
    }
    if (!folder.empty()) engine::host::makeDirectories(folder.string(), 0700);
    // The temporary file lies in the same folder, so the rename stays on one file system and
    // replaces the old file in a single step. Readers see either the old file or the complete new
    // one.
    std::string temp = dbPath + ".tmp";
    {
        std::FILE* out = engine::FileUtils::openForWriting(temp);
        if (!out) {
            engine::log("SQLiteManager: cannot create %s", temp.c_str());
            return false;
        }
        std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), out);
        // Buffered data may reach the disk only on flush or close, so a full disk can show up
        // there although fwrite reported every byte. The file is closed in either case before the
        // result is judged.
        bool flushed = std::fflush(out) == 0;
        bool closed = std::fclose(out) == 0;
        if (written != bytes.size() || !flushed || !closed) {
            engine::log("SQLiteManager: cannot write %s", temp.c_str());
            fs::remove(temp, ec);
            return false;
        }
    }
    // Checked under the temporary name, so a damaged packaged copy does not replace whatever is at
    // dbPath.
    if (!isSoundDatabaseFile(temp)) {
        engine::log("SQLiteManager: the packaged database %s is damaged", packagedPath.c_str());
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, dbPath, ec);
    if (ec) {
        engine::log("SQLiteManager: cannot move %s into place", temp.c_str());
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

void SQLiteManager::noteFileIdentity() {
    // Stays unknown when stat fails, so a file that disappears counts as a change, while a file
    // missing from the start equals the initial identity and leaves the generation at 0.
    FileIdentity now;
    struct stat st {};
    if (::stat(m_databasePath.c_str(), &st) == 0) {
        now.known = true;
        now.device = static_cast<uint64_t>(st.st_dev);
        now.inode = static_cast<uint64_t>(st.st_ino);
        now.size = static_cast<uint64_t>(st.st_size);
        // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005. This tells
        // apart two files of equal size written within the same second.
        now.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    }
    if (!(now == m_identity)) {
        m_identity = now;
        ++m_generation;
    }
}

void SQLiteManager::databaseReplaced() {
    noteFileIdentity();
    // Counts up even if the identity looks unchanged or was already noted by an earlier look. A
    // replacement first seen here raises the generation by two, so callers should compare for
    // difference and not count steps.
    ++m_generation;
}

unsigned SQLiteManager::databaseGeneration() {
    noteFileIdentity();
    return m_generation;
}

bool SQLiteManager::openDb() {
    // Outside a batch this is skipped and the connection is opened anew, so each statement reads
    // the file that is at the path at that moment.
    if (m_connection && m_batchDepth > 0) return true;
    closeDb();
    int rc = sqlite3_open_v2(m_databasePath.c_str(), &m_connection, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        engine::log("データベース失敗 エラーコード : %d", rc);
        // Frees the handle that a failed open may have left in m_connection and sets it to null,
        // so the next call starts afresh.
        closeDb();
        return false;
    }
    return true;
}

void SQLiteManager::endBatch() {
    // An endBatch without a matching beginBatch is ignored and the depth does not go below zero.
    // With two nested batches the inner end goes from 2 to 1 and leaves the connection open; the
    // outer one closes it.
    if (m_batchDepth > 0 && --m_batchDepth == 0) closeDb();
}

void SQLiteManager::closeDb() {
    if (m_connection) {
        sqlite3_close(m_connection);
        m_connection = nullptr;
    }
}

// Needs a successful openDb just before. Rows are passed on as they are stepped, so on a later
// error onRow has already seen some of them and the caller must decide what to do with a partial
// result.
bool SQLiteManager::runStatement(const char* operation, const std::string& sql, const SqlArgs& args,
                                 const RowVisit& onRow) {
    ++m_statementCount;
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(m_connection, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
    // Empty SQL or a mere comment prepares with SQLITE_OK but yields no statement; it is treated
    // as a failure.
    bool ok = rc == SQLITE_OK && statement != nullptr;
    if (ok && !bindArgs(statement, args)) ok = false;
    if (ok) {
        // Built once per statement and shared by all its rows, as the result columns stay the same
        // from row to row.
        MasterRow::Columns columns(statement);
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) onRow(statement, columns);
        // The loop ends on any code other than a row; only SQLITE_DONE means that the result was
        // read to its end.
        ok = rc == SQLITE_DONE;
    }
    if (!ok) {
        // The message belongs to the connection, so it is copied before finalize and closeDb.
        m_lastError = sqlite3_errmsg(m_connection);
        if (std::strcmp(operation, "executeSql") == 0) {
            engine::log("実行失敗 エラーコード : %d 原因 : %s", sqlite3_errcode(m_connection), m_lastError.c_str());
        } else {
            engine::log("%s SQLError %s", operation, m_lastError.c_str());
        }
        m_lastError.clear();
    }
    // Finalizing comes before closing, because sqlite3_close refuses a connection that still has a
    // statement. A null statement from a failed prepare is accepted.
    sqlite3_finalize(statement);
    if (m_batchDepth == 0) closeDb();
    return ok;
}

engine::Array* SQLiteManager::selectRows(const std::string& sql, const SqlArgs& args) {
    if (!openDb()) {
        engine::log("SQliteManager::selectRows can not open DB!");
        return nullptr;
    }
    auto* rows = new engine::Array();
    auto addRow = [rows](sqlite3_stmt* statement, const MasterRow::Columns& columns) {
        rows->addObject(makeRow(statement, columns, nullptr, nullptr));
    };
    if (!runStatement("selectRows", sql, args, addRow)) {
        // Drops the rows gathered before the error, so the caller gets either the full result or
        // null. On success the reference from new passes to the caller, which is why there is no
        // autorelease here.
        rows->release();
        return nullptr;
    }
    return rows;
}

engine::Dictionary* SQLiteManager::selectSingleRow(const std::string& sql, const SqlArgs& args) {
    if (!openDb()) {
        engine::log("SQliteManager::selectSingleRows can not open DB!");
        return nullptr;
    }
    auto* row = new engine::Dictionary();
    auto fill = [row](sqlite3_stmt* statement, const MasterRow::Columns& columns) { fillRow(row, statement, columns); };
    // A statement without rows is no failure: fill is not called and the dictionary stays empty,
    // which callers must tell apart from null.
    if (!runStatement("selectSingleRow", sql, args, fill)) {
        row->release();
        return nullptr;
    }
    row->autorelease();
    return row;
}

engine::Dictionary* SQLiteManager::selectDictionary(const std::string& sql, const std::string& keyColumn,
                                                    const SqlArgs& args) {
    if (!openDb()) {
        engine::log("SQliteManager::selectDictionary can not open DB!");
        return nullptr;
    }
    auto* result = new engine::Dictionary();
    std::string key;
    auto file = [&](sqlite3_stmt* statement, const MasterRow::Columns& columns) {
        // A keyColumn that is not among the result columns leaves key empty for each row, so the
        // answer is an empty dictionary with nothing logged.
        engine::Dictionary* row = makeRow(statement, columns, &keyColumn, &key);
        if (!key.empty()) result->setObject(row, key);
    };
    // Takes out the rows filed before the error, so a partial result does not pass for a complete
    // one.
    if (!runStatement("selectDictionary", sql, args, file)) result->removeAllObjects();
    result->autorelease();
    return result;
}

engine::Dictionary* SQLiteManager::selectDictionaryMultiRows(const std::string& sql, const std::string& keyColumn,
                                                             const SqlArgs& args) {
    if (!openDb()) {
        engine::log("SQliteManager::selectDictionary can not open DB!");
        return nullptr;
    }
    auto* result = new engine::Dictionary();
    std::string key;
    auto file = [&](sqlite3_stmt* statement, const MasterRow::Columns& columns) {
        engine::Dictionary* row = makeRow(statement, columns, &keyColumn, &key);
        if (key.empty()) return;
        auto* list = engine::as<engine::Array>(result->objectForKey(key));
        // The first row of a key creates its list and later ones find it: keys A, B, A give A two
        // rows and B one.
        if (!list) {
            list = engine::Array::create();
            result->setObject(list, key);
        }
        list->addObject(row);
    };
    if (!runStatement("selectDictionaryMultiRows", sql, args, file)) result->removeAllObjects();
    result->autorelease();
    return result;
}

bool SQLiteManager::forEachRow(const std::string& sql, const std::function<void(engine::Dictionary* row)>& visit,
                               const SqlArgs& args) {
    if (!openDb()) {
        engine::log("SQliteManager::selectRows can not open DB!");
        return false;
    }
    // One dictionary can serve all rows because fillRow writes each column every time, with "" for
    // NULL, so no column value of the previous row remains. A key that visit itself adds would
    // stay for the rows after it.
    auto* row = new engine::Dictionary();
    auto each = [&](sqlite3_stmt* statement, const MasterRow::Columns& columns) {
        fillRow(row, statement, columns);
        visit(row);
    };
    bool ok = runStatement("selectRows", sql, args, each);
    row->release();
    return ok;
}

bool SQLiteManager::forEachRecordRow(const std::string& sql, const std::function<void(const MasterRow::Row& row)>& visit,
                                     const SqlArgs& args) {
    if (!openDb()) {
        engine::log("SQliteManager::selectRows can not open DB!");
        return false;
    }
    auto each = [&](sqlite3_stmt* statement, const MasterRow::Columns& columns) {
        // Builds no dictionary, so a visitor pays only for the columns it reads.
        visit(MasterRow::Row(statement, columns));
    };
    return runStatement("selectRows", sql, args, each);
}

bool SQLiteManager::executeSql(const std::string& sql, RowCallback callback, void* argument, const SqlArgs& args) {
    if (!openDb()) {
        engine::log("SQliteManager::executeSql can not open DB!");
        return false;
    }
    // All rows are copied first and the callback runs after runStatement has returned. Outside a
    // batch the connection is closed by then, so the callback may run statements of its own.
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows;
    auto keep = [&](sqlite3_stmt* statement, const MasterRow::Columns& columns) {
        if (names.empty()) names = columns.names();
        std::vector<std::string> values(columns.names().size());
        for (std::size_t c = 0; c < values.size(); ++c) {
            std::size_t bytes = 0;
            const char* text = columnText(statement, static_cast<int>(c), bytes);
            values[c].assign(text, bytes);
        }
        rows.push_back(std::move(values));
    };
    if (!runStatement("executeSql", sql, args, keep)) return false;
    if (!callback) return true;
    std::vector<char*> namePointers;
    // The callback type wants writable char pointers; &name[0] is valid and zero-terminated even
    // for an empty string. The strings are not moved or resized after this, so the pointers hold
    // through all the calls.
    for (auto& name : names) namePointers.push_back(&name[0]);
    for (auto& values : rows) {
        std::vector<char*> texts;
        for (auto& v : values) texts.push_back(&v[0]);
        // A non-zero answer only skips the remaining rows, since the statement itself has already
        // finished. With no result rows the callback is not called and the answer is true.
        if (callback(argument, static_cast<int>(namePointers.size()), texts.data(), namePointers.data()) != 0) {
            engine::log("実行失敗 エラーコード : %d 原因 : %s", SQLITE_ABORT, "query aborted");
            return false;
        }
    }
    return true;
}
