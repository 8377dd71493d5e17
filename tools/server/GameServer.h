// The local game server: an HTTP server on the loopback interface that
// speaks the game's API, hands out content and offers a control interface
// with which tests provoke every error path of the client.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace robolane_server {

struct ServerOptions {
    int port = 0;                // 0: pick a free port
    std::string dbPath;          // SQLite state file (required)
    std::string contentDir;      // content folder to serve (may be empty)
    std::string masterPath;      // master database to serve (may be empty)
    std::string contentVersion = "v0.0.7";
    std::string tutorialContentVersion;     // offered to first installs first ("" for none)
    std::vector<std::string> removeBase;    // "removefiles" of the base manifest
    std::vector<std::string> removeCommon;  // "removefiles" of the common manifest
    // Tests only: the random streams follow from this seed. Without one (the program never sets one) they
    // are keyed from the system's secure generator at each start.
    std::optional<uint64_t> testSeed;
    bool logRequests = false;    // one line per request on stderr (method, path, status)
    bool tutorialDone = false;   // new accounts start with the tutorial finished (and a nickname)
    bool fixturePlayers = false;  // new accounts find the fixture players to befriend
    bool fixtureHoldings = false;  // new accounts hold a unit at each rank, a stack of one, too little gold
    // The key the test store signs its receipts with (hex text); empty: coin purchases are refused.
    std::string storeKey;
};

class GameServer {
public:
    explicit GameServer(ServerOptions options);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Binds 127.0.0.1 and starts serving on a thread of its own; false with a reason.
    bool start(std::string& error);
    // Stops serving and waits for the thread; safe to call twice.
    void stop();
    // Blocks until stop() (for the program).
    void wait();

    int port() const;

    // The hold switch, for tests that run the server in-process (the control
    // interface's "hold" and "release" do the same): the next `count` requests
    // whose path holds `path` (-1: every one) wait, before they are carried
    // out, until release().
    void hold(const std::string& path, int count = 1);
    void release();
    // Requests held now; waitUntilHeld blocks until `count` are (false when the bound passed first).
    int heldCount() const;
    bool waitUntilHeld(int count, int timeoutMs) const;
    std::string baseUrl() const;  // "http://127.0.0.1:PORT"

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace robolane_server
