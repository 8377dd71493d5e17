/*
 * Keeps accounts, player documents, named counters and receipts in one SQLite database. open has
 * to succeed before the other calls are made; it sets the file modes, opens the connection and
 * creates the tables. Each method prepares its own short-lived statement and reports failure
 * through its return value. Methods do not start transactions themselves, so a caller that needs
 * several calls to hold together puts them between begin and commit, or rollback. The connection
 * is opened without SQLite's own locking, so two threads must not use it at the same time.
 */
#include "Store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace robolane_server {

namespace {
// Owns one prepared statement and finalizes it at the end of its scope, on early returns too. A
// failed prepare leaves it null, so ok must be checked before binding or stepping. It must not be
// copied, as both copies would finalize the same statement. Bound parameters count from 1, result
// columns from 0.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) s = nullptr;
    }
    ~Stmt() { sqlite3_finalize(s); }
    bool ok() const { return s != nullptr; }
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary string, as in
    // savePlayer, may be gone before step runs.
    void text(int i, const std::string& v) { sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
    void integer(int i, int64_t v) { sqlite3_bind_int64(s, i, v); }
    int step() { return sqlite3_step(s); }
    std::string col(int i) {
        // The text is fetched before its length, because the byte count then refers to this text
        // form. NULL becomes an empty string.
        const unsigned char* p = sqlite3_column_text(s, i);
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(s, i))) : std::string();
    }
    int64_t colInt(int i) { return sqlite3_column_int64(s, i); }
};
}  // namespace

Store::~Store() { close(); }

// Clearing the pointer makes a second call harmless, as happens when the destructor follows a
// failed open. SQLite refuses to close while statements are open, which holds here because each
// one is local to its method.
void Store::close() {
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
}

bool Store::exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool Store::open(const std::string& path, std::string& error) {
    close();
    // The state holds account digests and receipts: its folder is the owner's alone (made 0700 when the
    // server makes it) and its files are 0600 (SQLite gives the -wal and -shm files the database's mode).
    namespace fs = std::filesystem;
    // The calls with an error code do not throw. A folder that could not be made shows up as a
    // failure to create the file below.
    std::error_code ec;
    fs::path folder = fs::path(path).parent_path();
    if (!folder.empty() && !fs::exists(folder, ec)) {
        fs::create_directories(folder, ec);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    // The file is created here, ahead of SQLite, so that it has the narrow mode from its first
    // moment; the fchmod narrows a file that was already there.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot create " + path;
        return false;
    }
    ::fchmod(fd, 0600);
    ::close(fd);
    // Side files left from an earlier run keep their old mode, so they are narrowed as well.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::string side = path + suffix;
        if (fs::exists(side, ec)) fs::permissions(side, fs::perms::owner_read | fs::perms::owner_write,
                                                  fs::perm_options::replace, ec);
    }
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails. It carries the message
        // and still has to be closed.
        error = m_db ? sqlite3_errmsg(m_db) : "cannot open";
        close();
        return false;
    }
    // A statement that meets another connection's lock retries for up to two seconds before it
    // fails.
    sqlite3_busy_timeout(m_db, 2000);
    // This runs at every open, and IF NOT EXISTS leaves present tables as they are. A column added
    // to this text therefore does not reach a database that already has the table.
    const char* schema =
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE IF NOT EXISTS accounts (account_uuid TEXT PRIMARY KEY, player_id INTEGER NOT NULL,"
        " salt TEXT NOT NULL, password_digest TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS players (id INTEGER PRIMARY KEY, invitecode TEXT, doc TEXT NOT NULL);"
        "CREATE INDEX IF NOT EXISTS players_invite ON players(invitecode);"
        "CREATE TABLE IF NOT EXISTS counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS receipts (id INTEGER PRIMARY KEY AUTOINCREMENT, player_id INTEGER,"
        " user_id TEXT, app_version TEXT, receipt TEXT, price TEXT, price_locale TEXT, received_at INTEGER);";
    if (!exec(schema)) {
        // The message is copied before close, which frees the connection it belongs to.
        error = sqlite3_errmsg(m_db);
        close();
        return false;
    }
    return true;
}

bool Store::findAccount(const std::string& uuid, Account& out) {
    Stmt st(m_db, "SELECT player_id, salt, password_digest FROM accounts WHERE account_uuid = ?1");
    if (!st.ok()) return false;
    st.text(1, uuid);
    if (st.step() != SQLITE_ROW) return false;
    out.playerId = st.colInt(0);
    out.salt = st.col(1);
    out.digest = st.col(2);
    return true;
}

// The uuid is the primary key, so a second account with the same one fails and the first row
// stays.
bool Store::createAccount(const std::string& uuid, const Account& a) {
    Stmt st(m_db, "INSERT INTO accounts (account_uuid, player_id, salt, password_digest) VALUES (?1, ?2, ?3, ?4)");
    if (!st.ok()) return false;
    st.text(1, uuid);
    st.integer(2, a.playerId);
    st.text(3, a.salt);
    st.text(4, a.digest);
    return st.step() == SQLITE_DONE;
}

bool Store::moveAccount(const std::string& uuid, const Account& a) {
    // Removes both the player's former account and whatever account holds the uuid, so the insert
    // cannot clash and the player ends up with one. The delete and the insert are separate
    // statements; a transaction of the caller makes them one step.
    Stmt drop(m_db, "DELETE FROM accounts WHERE player_id = ?1 OR account_uuid = ?2");
    if (!drop.ok()) return false;
    drop.integer(1, a.playerId);
    drop.text(2, uuid);
    if (drop.step() != SQLITE_DONE) return false;
    return createAccount(uuid, a);
}

bool Store::loadPlayer(int64_t id, Json& doc) {
    Stmt st(m_db, "SELECT doc FROM players WHERE id = ?1");
    if (!st.ok()) return false;
    st.integer(1, id);
    if (st.step() != SQLITE_ROW) return false;
    // A row whose text does not parse, or is not an object, counts as a failed load.
    return parseJson(st.col(0), doc) && doc.is<JObject>();
}

bool Store::savePlayer(int64_t id, const Json& doc) {
    // Writes a new player or replaces the stored one. The invite code is copied out of the
    // document into its own column at each save, so findPlayerByInvite can use the index without
    // parsing documents.
    Stmt st(m_db, "INSERT INTO players (id, invitecode, doc) VALUES (?1, ?2, ?3)"
                  " ON CONFLICT(id) DO UPDATE SET invitecode = excluded.invitecode, doc = excluded.doc");
    if (!st.ok()) return false;
    st.integer(1, id);
    st.text(2, getStr(doc, "invitecode"));
    st.text(3, doc.serialize());
    return st.step() == SQLITE_DONE;
}

std::vector<int64_t> Store::playerIds() {
    std::vector<int64_t> ids;
    Stmt st(m_db, "SELECT id FROM players ORDER BY id");
    if (!st.ok()) return ids;
    while (st.step() == SQLITE_ROW) ids.push_back(st.colInt(0));
    return ids;
}

// 0 stands for no match, so it cannot serve as a player id.
int64_t Store::findPlayerByInvite(const std::string& code) {
    Stmt st(m_db, "SELECT id FROM players WHERE invitecode = ?1");
    if (!st.ok()) return 0;
    st.text(1, code);
    return st.step() == SQLITE_ROW ? st.colInt(0) : 0;
}

// Returns the counter's present value and stores the next: with first = 100 a new counter gives
// 100 and keeps 101, and the next call gives 101. Once the counter exists, first no longer
// matters.
int64_t Store::nextValue(const std::string& name, int64_t first) {
    {
        // Does nothing when the counter is already there. The inner block finalizes the statement
        // before the next one is prepared.
        Stmt ins(m_db, "INSERT OR IGNORE INTO counters (name, value) VALUES (?1, ?2)");
        if (!ins.ok()) return first;
        ins.text(1, name);
        ins.integer(2, first);
        ins.step();
    }
    int64_t v = first;
    {
        Stmt sel(m_db, "SELECT value FROM counters WHERE name = ?1");
        if (!sel.ok()) return first;
        sel.text(1, name);
        if (sel.step() == SQLITE_ROW) v = sel.colInt(0);
    }
    Stmt up(m_db, "UPDATE counters SET value = ?2 WHERE name = ?1");
    if (up.ok()) {
        up.text(1, name);
        up.integer(2, v + 1);
        up.step();
    }
    return v;
}

bool Store::addReceipt(int64_t playerId, const std::string& userId, const std::string& version,
                       const std::string& receipt, const std::string& price, const std::string& locale, int64_t at) {
    Stmt st(m_db, "INSERT INTO receipts (player_id, user_id, app_version, receipt, price, price_locale, received_at)"
                  " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!st.ok()) return false;
    st.integer(1, playerId);
    st.text(2, userId);
    st.text(3, version);
    st.text(4, receipt);
    st.text(5, price);
    st.text(6, locale);
    st.integer(7, at);
    return st.step() == SQLITE_DONE;
}

int64_t Store::receiptCount() {
    Stmt st(m_db, "SELECT COUNT(*) FROM receipts");
    return st.ok() && st.step() == SQLITE_ROW ? st.colInt(0) : 0;
}

// IMMEDIATE takes the write lock at the start, so a read followed by a write, as in nextValue,
// cannot have another connection's write in between. Transactions do not nest: a second begin
// fails.
bool Store::begin() { return exec("BEGIN IMMEDIATE"); }
bool Store::commit() { return exec("COMMIT"); }
void Store::rollback() { exec("ROLLBACK"); }

}  // namespace robolane_server
