// The local game server's state file: accounts, one JSON document per
// player, id counters and the received coin-order receipts, in SQLite.
#pragma once

#include "Util.h"

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace robolane_server {

class Store {
public:
    Store() = default;
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    bool open(const std::string& path, std::string& error);
    void close();

    struct Account {
        int64_t playerId = 0;
        std::string salt;
        std::string digest;
    };
    bool findAccount(const std::string& uuid, Account& out);
    bool createAccount(const std::string& uuid, const Account& account);
    // Binds the account's player to `uuid` alone: every other device of that player loses it, and an
    // account `uuid` had before is replaced.
    bool moveAccount(const std::string& uuid, const Account& account);

    bool loadPlayer(int64_t id, Json& doc);
    bool savePlayer(int64_t id, const Json& doc);
    std::vector<int64_t> playerIds();
    int64_t findPlayerByInvite(const std::string& code);

    // Next value of a named counter (starting at `first`), persisted at once.
    int64_t nextValue(const std::string& name, int64_t first);

    bool addReceipt(int64_t playerId, const std::string& userId, const std::string& version,
                    const std::string& receipt, const std::string& price, const std::string& locale, int64_t at);
    int64_t receiptCount();

    bool begin();
    bool commit();
    void rollback();

private:
    bool exec(const char* sql);
    sqlite3* m_db = nullptr;
};

}  // namespace robolane_server
