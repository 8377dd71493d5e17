// The program's development option against the local game server: the
// title's download and login, then the battle of the quest given on the
// command line in place of the home screen; a quest the master data lacks
// stays at home, and a malformed key is refused before anything starts.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "GameServer.h"
#include "kit/KitTestSupport.h"

namespace fs = std::filesystem;

namespace {

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class BattleRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = temp.path();
        std::string contentDir = root + "content/";
        // The picture that marks the full content; the rest is packaged.
        fs::create_directories(contentDir + "common/dlc/help");
        ASSERT_TRUE(kittest::writePng(contentDir + "common/dlc/help/cell_small.png", 8, 8));
        robolane_server::ServerOptions options;
        options.dbPath = root + "state.db";
        options.contentDir = contentDir;
        options.masterPath = std::string(ROBOLANE_BINARY_DIR) + "/content/Db/gamedata.db";
        options.contentVersion = "v0.0.6";
        options.tutorialDone = true;
        server = std::make_unique<robolane_server::GameServer>(options);
        std::string error;
        ASSERT_TRUE(server->start(error)) << error;
    }
    void TearDown() override {
        if (server) server->stop();
    }

    ProgramRun run(const std::string& arguments) {
        ProgramRun result;
        std::string out = root + "out.txt", err = root + "err.txt";
        // A device of its own for each run (a battle leaves its resume save behind).
        std::string data = root + "data" + std::to_string(++m_runs);
        std::string command = std::string(ROBOLANE_PROGRAM) + " --headless --data-dir " + data + " --server " +
                              server->baseUrl() + " --wait-for-answers " + arguments + " > " + out + " 2> " + err;
        int raw = std::system(command.c_str());
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = readFile(out);
        result.err = readFile(err);
        return result;
    }

    kittest::TempDir temp;
    std::string root;
    std::unique_ptr<robolane_server::GameServer> server;
    int m_runs = 0;
};

TEST_F(BattleRoadTest, TheBattleOptionOpensTheQuestsBattleAfterTheLogin) {
    ProgramRun opened = run("--press-start --battle 1,1,1,1,1 --stop-at BattleScene --frames 6000");
    EXPECT_EQ(opened.status, 0) << opened.err;
    EXPECT_NE(opened.err.find("reached BattleScene"), std::string::npos) << opened.err;

    ProgramRun missing = run("--press-start --battle 1,1,9,9,9 --frames 1500");
    EXPECT_EQ(missing.status, 0) << missing.err;
    EXPECT_NE(missing.err.find("no quest 1,1,9,9,9"), std::string::npos) << missing.err;
    // Home, or the login bonus the home opens first on a new login day.
    EXPECT_TRUE(missing.out.find("running scene: MypageScene") != std::string::npos ||
                missing.out.find("running scene: LoginBonusScene") != std::string::npos)
        << missing.out;
}

TEST_F(BattleRoadTest, AMalformedQuestKeyIsRefusedAndTheOptionIsListed) {
    ProgramRun bad = run("--battle 1,1,x");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--battle wants"), std::string::npos) << bad.err;
    ProgramRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE((help.out + help.err).find("--battle KEY"), std::string::npos);
}

}  // namespace
