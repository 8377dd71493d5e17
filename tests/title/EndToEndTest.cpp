// The whole road from an empty download folder to the home screen, in the
// game program over loopback against the local game server: content
// download and checks, master data, start button, account creation, login,
// a queued receipt, and a second start that downloads nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GameServer.h"
#include "Store.h"
#include "kit/KitTestSupport.h"

namespace fs = std::filesystem;

namespace {

struct GameRun {
    int status = -1;
    std::string out, err;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = temp.path();
        contentDir = root + "content/";
        dataDir = root + "data/";
        statePath = root + "state.db";
        // A small content set: the picture that marks the full content, and a file of the device folder.
        fs::create_directories(contentDir + "common/dlc/help");
        fs::create_directories(contentDir + "android");
        ASSERT_TRUE(kittest::writePng(contentDir + "common/dlc/help/cell_small.png", 8, 8));
        std::ofstream(contentDir + "android/readme.txt") << "content for the device folder\n";
    }
    void TearDown() override { stopServer(); }

    void startServer() {
        robolane_server::ServerOptions options;
        options.dbPath = statePath;
        options.contentDir = contentDir;
        options.masterPath = std::string(ROBOLANE_BINARY_DIR) + "/content/Db/gamedata.db";
        options.contentVersion = "v0.0.6";
        server = std::make_unique<robolane_server::GameServer>(options);
        std::string error;
        ASSERT_TRUE(server->start(error)) << error;
    }
    void stopServer() {
        if (server) server->stop();
        server.reset();
    }

    GameRun runGame(const std::string& stopAt) {
        GameRun run;
        std::string out = root + "out.txt", err = root + "err.txt";
        std::string command = std::string(ROBOLANE_PROGRAM) + " --headless --data-dir " + dataDir + " --server " +
                              server->baseUrl() + " --press-start --stop-at " + stopAt +
                              " --frames 6000 --wait-for-answers > " + out + " 2> " + err;
        int raw = std::system(command.c_str());
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = readFile(out);
        run.err = readFile(err);
        return run;
    }

    // "METHOD path" of every request the server saw, in order.
    std::vector<std::string> requestLog() {
        std::vector<std::string> lines;
        std::string text = httpGet("/__control");
        picojson::value v;
        if (!picojson::parse(v, text).empty() || !v.is<picojson::object>()) return lines;
        const picojson::value& requests = v.get("requests");
        if (!requests.is<picojson::array>()) return lines;
        for (const auto& r : requests.get<picojson::array>())
            lines.push_back(r.get("method").to_str() + " " + r.get("path").to_str());
        receipts = static_cast<int>(v.get("receipts").is<double>() ? v.get("receipts").get<double>() : -1);
        return lines;
    }
    std::string httpGet(const std::string& path) {
        std::string file = root + "control.json";
        std::string command = "python3 -c \"import urllib.request,sys; sys.stdout.write(urllib.request.urlopen('" +
                              server->baseUrl() + path + "').read().decode())\" > " + file;
        if (std::system(command.c_str()) != 0) return std::string();
        return readFile(file);
    }
    static bool contains(const std::vector<std::string>& lines, const std::string& prefix) {
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }

    // The player finished the tutorial (as the tutorial screens would report it).
    void finishTutorial() {
        robolane_server::Store store;
        std::string error;
        ASSERT_TRUE(store.open(statePath, error)) << error;
        std::vector<int64_t> ids = store.playerIds();
        ASSERT_EQ(ids.size(), 1u);
        robolane_server::Json doc;
        ASSERT_TRUE(store.loadPlayer(ids[0], doc));
        picojson::object tutorials;
        tutorials["1"] = picojson::value(10.0);
        tutorials["2"] = picojson::value(2047.0);
        doc.get<picojson::object>()["tutorials"] = picojson::value(tutorials);
        ASSERT_TRUE(store.savePlayer(ids[0], doc));
        store.close();
    }

    kittest::TempDir temp;
    std::string root, contentDir, dataDir, statePath;
    std::unique_ptr<robolane_server::GameServer> server;
    int receipts = -1;
};

TEST_F(EndToEndTest, FromAnEmptyFolderToTheHomeScreen) {
    startServer();
    // A receipt left from an earlier purchase waits in the queue.
    fs::create_directories(dataDir);
    std::ofstream(dataDir + "receipt.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "<key>receiptque</key><array><string>e2e+receipt/1=,120,JPY</string></array>\n</dict>\n</plist>\n";

    // First start: content downloaded, account created, the new player is led into the tutorial.
    GameRun first = runGame("TutorialLayer");
    ASSERT_EQ(first.status, 0) << first.err.substr(first.err.size() > 4000 ? first.err.size() - 4000 : 0);
    std::vector<std::string> log = requestLog();
    EXPECT_TRUE(contains(log, "GET /api/version/v0.0.1/android.json"));
    EXPECT_TRUE(contains(log, "GET /content/v0.0.6/archive_0.zip"));
    EXPECT_TRUE(contains(log, "GET /content/v0.0.6/base_assets.json"));
    std::vector<std::string> login;
    for (const auto& l : log)
        if (l.find("/api/account") != std::string::npos || l.find("/zv/") != std::string::npos) login.push_back(l);
    ASSERT_GE(login.size(), 4u);
    EXPECT_EQ(login[0], "GET /api/account/login");
    EXPECT_EQ(login[1], "POST /api/account");
    EXPECT_EQ(login[2], "GET /api/account/login");
    EXPECT_EQ(login[3], "POST /zv/Coin/OrderI");
    // The form went with the game's credentials and was acknowledged (the queue is empty); a text that is no
    // receipt of the store is not kept by the server.
    EXPECT_EQ(receipts, 0);
    EXPECT_EQ(readFile(dataDir + "receipt.plist").find("e2e"), std::string::npos);
    // What the download installed.
    EXPECT_TRUE(fs::exists(dataDir + "external/common/dlc/help/cell_small.png"));
    EXPECT_TRUE(fs::exists(dataDir + "external/android/readme.txt"));
    EXPECT_NE(readFile(dataDir + "UserDefault.json").find("\"dlcVersion\": \"v0.0.6\""), std::string::npos)
        << readFile(dataDir + "UserDefault.json");

    // Second start after the tutorial: nothing to download, straight home.
    stopServer();
    finishTutorial();
    startServer();
    GameRun second = runGame("MypageScene");
    ASSERT_EQ(second.status, 0) << second.err.substr(second.err.size() > 4000 ? second.err.size() - 4000 : 0);
    log = requestLog();
    EXPECT_TRUE(contains(log, "GET /api/version/"));
    EXPECT_FALSE(contains(log, "GET /content/"));
    EXPECT_FALSE(contains(log, "POST /api/account"));
    EXPECT_TRUE(contains(log, "GET /api/account/login"));
    EXPECT_NE(second.out.find("running scene: MypageScene"), std::string::npos);
}

}  // namespace
