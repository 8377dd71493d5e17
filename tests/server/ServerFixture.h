// Starts the local game server in-process on a free port with a state file
// and a small content folder in a temporary directory, and talks to it with
// httplib's client the way the game does.
#pragma once

#include "GameServer.h"
#include "Util.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace server_test {

using robolane_server::Json;
using robolane_server::JArray;
using robolane_server::JObject;

struct Device {
    std::string uuid = "device-0001";
    std::string password = robolane_server::sha1Hex("device-0001");
    std::string session = robolane_server::sha1Hex("device-0001 2026/12/26  0:00:00");
    std::string hash = robolane_server::sha1Hex("2026/12/26  0:00:01");

    std::string cookie() const {
        return "_zvtd=" + session + ";account_uuid=" + uuid + ";account_password=" + password +
               ";provider_name=google;provider_uuid=;user_agent=" +
               robolane_server::urlEncode("Dalvik/2.1.0 (Linux; U; Android 12)") + ";hash=" + hash + ";";
    }
    static Device named(const std::string& name) {
        Device d;
        d.uuid = name;
        d.password = robolane_server::sha1Hex(name);
        return d;
    }
};

struct Result {
    int status = -1;
    std::string body;
    Json json;
    bool parsed = false;
    int64_t errcode() const { return robolane_server::getInt(json, "errcode", 0); }
    const Json& pd() const { return robolane_server::member(json, "playerdata"); }
};

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        m_dir = testsupport::testFolder();
        fs::create_directories(m_dir / "content" / "dlc" / "help");
        fs::create_directories(m_dir / "content" / "common" / "se");
        writeFile("content/dlc/help/cell_small.png", std::string("\x89PNG fixture", 12));
        writeFile("content/dlc/story/1_1_1.txt", "story line\n");
        writeFile("content/common/se/9006.mp3", std::string(3000, 'm'));
        writeFile("master.db", "fixture master database bytes");
        startServer();
    }
    void TearDown() override {
        m_server.reset();
        std::filesystem::remove_all(m_dir);
    }

    void writeFile(const std::string& rel, const std::string& bytes) {
        auto p = m_dir / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }

    robolane_server::ServerOptions options() {
        robolane_server::ServerOptions o;
        o.dbPath = (m_dir / "state.db").string();
        o.contentDir = (m_dir / "content").string();
        o.masterPath = (m_dir / "master.db").string();
        o.testSeed = 7;
        o.removeBase = {"dlc/old/obsolete.png"};
        return o;
    }
    void startServer() { startServer(options()); }
    void startServer(const robolane_server::ServerOptions& o) {
        m_server.reset(new robolane_server::GameServer(o));
        std::string error;
        ASSERT_TRUE(m_server->start(error)) << error;
        ASSERT_GT(m_server->port(), 0);
    }
    // Restarts the server on a master database made of these statements (the tables the test needs),
    // keeping the state file.
    void useMasterOf(const char* sql) {
        m_server.reset();
        std::string path = (m_dir / "master.db").string();
        std::filesystem::remove(path);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message;
        startServer();
    }
    // Restarts the server on the fixture master database (the quests, drops and shop articles the game ships
    // with), keeping the state file.
    void useFixtureMaster(bool tutorialDone = false) {
        robolane_server::ServerOptions o = options();
        o.masterPath = ROBOLANE_FIXTURE_DB;
        o.tutorialDone = tutorialDone;
        m_server.reset();
        startServer(o);
    }
    void restartServer() {
        m_server.reset();
        startServer();
    }

    httplib::Client client() {
        httplib::Client c("127.0.0.1", m_server->port());
        // Bounds against a hang only: a loaded machine never makes an answer count as missing.
        c.set_connection_timeout(120, 0);
        c.set_read_timeout(120, 0);
        return c;
    }

    static Result toResult(const httplib::Result& r) {
        Result out;
        if (!r) return out;
        out.status = r->status;
        out.body = r->body;
        out.parsed = robolane_server::parseJson(r->body, out.json);
        return out;
    }

    Result get(const std::string& path, const Device& d = Device()) {
        httplib::Headers h{{"Content-Type", "application/json; charset=utf-8"}, {"COOKIE", d.cookie()}};
        return toResult(client().Get(("/api/" + path).c_str(), h));
    }
    Result send(const std::string& method, const std::string& path, const std::string& body,
                const Device& d = Device(), const std::string& type = "application/json; charset=utf-8") {
        httplib::Headers h{{"COOKIE", d.cookie()}};
        auto c = client();
        auto r = method == "POST" ? c.Post(("/api/" + path).c_str(), h, body, type.c_str())
                                  : c.Put(("/api/" + path).c_str(), h, body, type.c_str());
        return toResult(r);
    }
    Result post(const std::string& path, const Json& body, const Device& d = Device()) {
        return send("POST", path, body.serialize(), d);
    }
    Result put(const std::string& path, const Json& body, const Device& d = Device()) {
        return send("PUT", path, body.serialize(), d);
    }
    Result control(const std::string& json) {
        return toResult(client().Post("/__control", json, "application/json"));
    }
    Result raw(const std::string& path) { return toResult(client().Get(path.c_str())); }

    // Creates the account of a device and logs it in; returns the login answer.
    Result signUp(const Device& d = Device()) {
        Result first = get("account/login?load=all", d);
        EXPECT_EQ(first.errcode(), 1004001);
        EXPECT_NE(first.status, 200);
        Result created = post("account", Json(JObject()), d);
        EXPECT_EQ(created.status, 200) << created.body;
        Result login = get("account/login?load=all", d);
        EXPECT_EQ(login.status, 200) << login.body;
        return login;
    }

    static Json parse(const std::string& text) {
        Json v;
        EXPECT_TRUE(robolane_server::parseJson(text, v)) << text;
        return v;
    }

    std::filesystem::path m_dir;
    std::unique_ptr<robolane_server::GameServer> m_server;
};

// Holdings read from a player-data answer: the quantity of a currency (-1 when the answer lists none),
// the quantity of an item (0 when none is listed) and the row id of an item's stack ("" when none).
inline int64_t currencyOf(const Json& pd, int type) {
    for (const auto& c : robolane_server::member(pd, "playercurrencies").get<JArray>())
        if (robolane_server::getInt(c, "currency_id") == type) return robolane_server::getInt(c, "quantity");
    return -1;
}
inline int64_t itemOf(const Json& pd, int itemId) {
    for (const auto& c : robolane_server::member(pd, "playeritems").get<JArray>())
        if (robolane_server::getInt(c, "item_id") == itemId) return robolane_server::getInt(c, "quantity");
    return 0;
}
inline std::string itemRowId(const Json& pd, int itemId) {
    for (const auto& c : robolane_server::member(pd, "playeritems").get<JArray>())
        if (robolane_server::getInt(c, "item_id") == itemId) return robolane_server::getStr(c, "id");
    return "";
}

}  // namespace server_test
