// The road's screens as a player sees them, offscreen at three window
// shapes: the program logs in at the local game server (accounts past the
// tutorial), tours every screen of the footer and the others menu, then
// opens the first battle, and names every pair of texts or pictures drawn
// over each other. None may be left but the few placed so on purpose.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestFolders.h"
#include "DesktopTestSupport.h"
#include "GameServer.h"

namespace {

namespace fs = std::filesystem;

// Runs the built program once per window shape against a game server started inside the test, then
// judges it by its exit status and printed text alone. The program's own layout check prints one
// line for each overlap it finds; those that match a row of the table of intended overlaps are
// dropped, and the rest fail the test. The server has to be up before the program is launched and
// stay up until it exits. The test also demands a "looked at" line for each expected scene, so a
// tour that stopped early cannot pass by finding nothing.
struct Shape {
    const char* name;
    const char* size;
};

// Pairs drawn over each other on purpose: the scene ("" for any), a piece
// of each side of the line, and why.
struct Meant {
    // Compared with the scene name right after "layout: " at the start of the line; an empty
    // string skips that comparison.
    const char* scene;
    // Both pieces are plain substrings, not patterns. The quote character alone therefore matches
    // any side that holds quoted text, and "dlc/unit/small/" matches every picture under that
    // path.
    const char* first;
    const char* second;
    const char* why;
};
const Meant kMeant[] = {
    {"", "dlc/header_footer/icon_", "\"",
     "the header's news line runs through its bar from the right edge to the left, under the counters' icons"},
    {"", "dlc/header_footer/bar_ap.png", "\"", "the action points are written on their bar"},
    {"", "dlc/header_footer/bar_exp.png", "\"", "the experience is written on its bar"},
    {"OthersScene", "\"メニュー\"", "\"図鑑\"",
     "the picture book opens over the others menu with a header of its own: its title plate covers the menu's"},
    {"BattleScene", "dlc/unit/small/", "_icon.png", "a unit panel's element and vehicle marks lie on its unit picture"},
    {"BattleScene", "dlc/battle/vehicle_icon.png", "_icon.png", "the vehicle mark and the element mark share the panel's corner"},
    {"BattleScene", "\"COST\"", "dlc/icon/weapon_types/", "a panel's weapon icon stands at the start of its cost caption"},
    {"BattleScene", "dlc/battle/rarity_star.png", "dlc/battle/rarity_star.png",
     "a panel's rarity stars are laid half over each other, one per rarity step"},
};
template <std::size_t N>
bool listedIn(const Meant (&table)[N], const std::string& line) {
    // A row accepts a line only when its two pieces fall on opposite sides. For the rarity stars,
    // whose pieces are equal, the star's path must appear both before and after " over "; a star
    // over something else is still reported.
    for (const Meant& m : table) {
        if (*m.scene && line.find(std::string("layout: ") + m.scene + ":") != 0) continue;
        // One piece on each side of " over ", either way round.
        const std::size_t over = line.find(" over ");
        if (over == std::string::npos) continue;
        // The lower half keeps the " over " separator at its front, which does no harm because the
        // pieces are only searched for within it.
        const std::string upper = line.substr(0, over), lower = line.substr(over);
        if ((upper.find(m.first) != std::string::npos && lower.find(m.second) != std::string::npos) ||
            (upper.find(m.second) != std::string::npos && lower.find(m.first) != std::string::npos))
            return true;
    }
    return false;
}
bool listed(const std::string& line) { return listedIn(kMeant, line); }

struct TourRun {
    int status = -1;
    std::string output;
};

// Blocks until the program has ended. A status of -1 means that the pipe could not be opened or
// that the program did not exit by itself, for instance because a signal ended it.
TourRun runTour(const std::string& root, const std::string& server, const Shape& shape) {
    TourRun run;
    // The variables in front apply to this one command only. Standard error is joined to standard
    // output, so messages from both streams reach the checks.
    std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + std::string(ROBOLANE_BINARY_DIR) +
                          "/robolane --data-dir '" + root + "data' --server " + server +
                          " --offscreen 4800 --window-size " + shape.size +
                          " --press-start --wait-for-answers --tour '' --tour-frames 200 --check-layout"
                          " --battle 1,1,1,1,1 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    // Reads to the end of the output before closing the pipe; a program with much to print would
    // otherwise stall on a full pipe or lose its reader.
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class LayoutRoadOffscreen : public ::testing::TestWithParam<Shape> {};

TEST_P(LayoutRoadOffscreen, NoTextOrPictureIsDrawnOverAnother) {
    const Shape& shape = GetParam();
    // Each shape has its own folder, so the runs share no database or data. The closing slash
    // matters: file names are appended directly.
    std::string root = testsupport::testFolder() + "layout-road-" + shape.name + "/";
    // Clears what an interrupted earlier run may have left, so the accounts start afresh.
    fs::remove_all(root);
    fs::create_directories(root);
    robolane_server::ServerOptions options;
    options.dbPath = root + "state.db";
    options.contentDir = std::string(ROBOLANE_BINARY_DIR) + "/content";
    options.masterPath = std::string(ROBOLANE_BINARY_DIR) + "/content/Db/gamedata.db";
    options.tutorialContentVersion = "v0.0.6";
    options.tutorialDone = true;
    options.fixturePlayers = true;
    robolane_server::GameServer server(options);
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    TourRun run = runTour(root, server.baseUrl(), shape);
    server.stop();
    // Cleaning up comes before the checks because a skip or a failed ASSERT returns from the test
    // at once.
    fs::remove_all(root);
    // Both the status and the text are required, so any other failure with status 1 still fails
    // the test.
    if (run.status == 1 && run.output.find("no desktop display") != std::string::npos) GTEST_SKIP() << run.output;
    // Shows only the end of a long output: 7500 characters are printed from position 1500. The
    // comparison keeps the unsigned subtraction from wrapping when there are fewer than 6000.
    ASSERT_EQ(run.status, 0) << run.output.substr(run.output.size() > 6000 ? run.output.size() - 6000 : 0);

    // Every screen of the road was looked at.
    for (const char* scene : {"MypageScene", "SelectAreaScene", "UnitListScene", "UnitEditScene", "GachaMenuScene",
                              "BaseScene", "OthersScene", "FriendMenuScene", "ItemListScene", "StorySelectionScene",
                              "HelpCatalogScene", "PresentboxScene", "NameInputScene", "BattleScene"})
        EXPECT_NE(run.output.find(std::string("layout of ") + scene + " looked at"), std::string::npos) << scene;
    std::vector<std::string> clashes;
    std::istringstream lines(run.output);
    // rfind with position 0 tests only the start of the line. The "layout of ... looked at" lines
    // have no colon there and are not taken for overlaps.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("layout: ", 0) == 0 && !listed(line)) clashes.push_back(line);
    std::string all;
    for (const std::string& line : clashes) all += line + "\n";
    EXPECT_TRUE(clashes.empty()) << shape.size << ": " << clashes.size() << " drawn over each other:\n" << all;
}

// The shape's name becomes the suffix of the test's name, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, LayoutRoadOffscreen,
                         ::testing::Values(Shape{"game", "1280x720"}, Shape{"wide", "1280x500"},
                                           Shape{"tall", "800x1000"}),
                         [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

}  // namespace
