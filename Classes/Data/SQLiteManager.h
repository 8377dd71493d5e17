// Single access point to the master database: finds or installs the file in
// the download folder and runs one statement per call, answering rows as
// engine dictionaries from result-column name to value text (NULL as "").
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Data/MasterRow.h"
#include "engine/base/Values.h"

struct sqlite3;

// One bound statement parameter. Values from outside the program always
// travel this way, never inside the SQL text.
class SqlArg {
public:
    enum class Kind { Integer, Real, Text, Null };

    SqlArg(int value) : m_kind(Kind::Integer), m_integer(value) {}                  // NOLINT
    SqlArg(unsigned value) : m_kind(Kind::Integer), m_integer(value) {}             // NOLINT
    SqlArg(long value) : m_kind(Kind::Integer), m_integer(value) {}                 // NOLINT
    SqlArg(long long value) : m_kind(Kind::Integer), m_integer(value) {}            // NOLINT
    SqlArg(unsigned long value) : m_kind(Kind::Integer), m_integer(static_cast<int64_t>(value)) {}  // NOLINT
    SqlArg(double value) : m_kind(Kind::Real), m_real(value) {}                     // NOLINT
    SqlArg(const char* value) : m_kind(value ? Kind::Text : Kind::Null), m_text(value ? value : "") {}  // NOLINT
    SqlArg(std::string value) : m_kind(Kind::Text), m_text(std::move(value)) {}    // NOLINT
    static SqlArg null() { return SqlArg(Kind::Null); }

    Kind kind() const { return m_kind; }
    int64_t integer() const { return m_integer; }
    double real() const { return m_real; }
    const std::string& text() const { return m_text; }

private:
    explicit SqlArg(Kind kind) : m_kind(kind) {}
    Kind m_kind;
    int64_t m_integer = 0;
    double m_real = 0.0;
    std::string m_text;
};

using SqlArgs = std::vector<SqlArg>;

class SQLiteManager {
public:
    // Per-row callback of executeSql: column count, value texts, column names.
    // A non-zero answer stops the statement (executeSql then answers false).
    using RowCallback = int (*)(void* argument, int columns, char** values, char** names);

    // The single instance; the first call computes the database path and
    // installs the packaged copy when the file is missing or damaged.
    static SQLiteManager* sharedInstance();
    virtual ~SQLiteManager();

    // Opens the connection read-only; logs and answers false on failure.
    // Inside a batch an open connection is kept.
    bool openDb();
    void closeDb();

    // While a batch is held, the connection stays open from one statement to
    // the next, so a group of reads (the start-up's master data) reads the
    // schema once; it is closed when the outermost batch ends. Nested
    // batches are allowed.
    class Batch {
    public:
        Batch() { SQLiteManager::sharedInstance()->beginBatch(); }
        ~Batch() { SQLiteManager::sharedInstance()->endBatch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };
    void beginBatch() { ++m_batchDepth; }
    void endBatch();

    // All result rows. The caller owns one reference and releases it.
    // Null when the database cannot be opened or the statement fails.
    engine::Array* selectRows(const std::string& sql, const SqlArgs& args = {});
    // One row (autoreleased); several rows overwrite column by column, so the
    // last row wins; empty when there is none; null on failure.
    engine::Dictionary* selectSingleRow(const std::string& sql, const SqlArgs& args = {});
    // Key-column text -> row (later rows replace earlier ones; empty keys are
    // skipped). Autoreleased; empty when the statement fails; null when the
    // database cannot be opened.
    engine::Dictionary* selectDictionary(const std::string& sql, const std::string& keyColumn,
                                         const SqlArgs& args = {});
    // Key-column text -> array of every row with that key, in statement order.
    engine::Dictionary* selectDictionaryMultiRows(const std::string& sql, const std::string& keyColumn,
                                                  const SqlArgs& args = {});
    // Calls visit once per result row with one row dictionary that is reused
    // from row to row (readers copy what they keep; they must not retain it).
    // Logged like selectRows; false when the database cannot be opened or the
    // statement fails (rows already visited stay visited).
    bool forEachRow(const std::string& sql, const std::function<void(engine::Dictionary* row)>& visit,
                    const SqlArgs& args = {});
    // Calls visit once per result row with a view of the statement's current
    // row: records read their columns straight from the statement, and the
    // view is valid only during the call. Logged and answered like forEachRow.
    bool forEachRecordRow(const std::string& sql, const std::function<void(const MasterRow::Row& row)>& visit,
                          const SqlArgs& args = {});
    // Runs the statement calling the callback once per row; true on success.
    bool executeSql(const std::string& sql, RowCallback callback, void* argument, const SqlArgs& args = {});

    const std::string& getDatabasePath() const { return m_databasePath; }

    // Points the service at another file and installs the packaged copy there
    // when needed (used after the download folder changes, and by tests).
    void setDatabasePath(const std::string& path);

    // Looks at the file now and grows when it is seen to have been replaced
    // (another size, modification time or file identity).
    unsigned databaseGeneration();
    // The generation without looking at the file: it grows when the service
    // is pointed at another file and when the content download reports that
    // it moved a new database into place. Caches filled on demand compare it
    // on every look-up to know that their records are stale.
    unsigned generation() const { return m_generation; }
    // Called once a new database file has been moved into place.
    void databaseReplaced();

    // Number of statements run since start (for checks of caching).
    unsigned long statementCount() const { return m_statementCount; }

    // Makes sure a sound database exists at dbPath: a missing file, or one that
    // fails the soundness check, is replaced by the packaged copy (written to a
    // temporary name and renamed into place). False when no sound file results.
    static bool installDatabase(const std::string& dbPath, const std::string& packagedPath);
    // Header magic, the size the header declares, and PRAGMA quick_check.
    static bool isSoundDatabaseFile(const std::string& path);

    // Full path of the packaged copy through the resource search paths; empty
    // when there is none.
    static std::string packagedDatabasePath();

private:
    SQLiteManager();
    using RowVisit = std::function<void(sqlite3_stmt* statement, const MasterRow::Columns& columns)>;
    // Runs one statement on the open connection, calling onRow for each result
    // row; logs a failure under the operation name and closes the connection.
    bool runStatement(const char* operation, const std::string& sql, const SqlArgs& args, const RowVisit& onRow);
    void noteFileIdentity();

    sqlite3* m_connection = nullptr;
    int m_batchDepth = 0;
    std::string m_lastError;
    std::string m_databasePath;

    struct FileIdentity {
        bool known = false;
        uint64_t device = 0, inode = 0, size = 0;
        int64_t mtimeNs = 0;
        bool operator==(const FileIdentity& o) const {
            return known == o.known && device == o.device && inode == o.inode && size == o.size &&
                   mtimeNs == o.mtimeNs;
        }
    };
    FileIdentity m_identity;
    unsigned m_generation = 0;
    unsigned long m_statementCount = 0;
};
