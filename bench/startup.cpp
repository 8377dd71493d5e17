// Start-up of the game program to its first title frame, headless, with its
// data in place: `robolane --frames 1 --stop-at TitleScene` on a data folder
// an earlier run left (settings, the download folder with the master
// database), from fork to exit (so its exit and the tree it prints are
// counted too: an upper bound of the time to the first frame). The peer, in
// the same run: a process (this program again) that opens the same fonts
// with FreeType and the same database with SQLite (one statement) and exits.
// Both alternately, round by round (--rounds=N, 41 by default); reported:
// the median of each, their ratio, and the processor time of the children.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string programFolder() {
    char self[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string program = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
    return program.substr(0, program.rfind('/') + 1);
}

// The peer's whole work: the fonts opened as faces, the database opened and
// asked one question.
int runPeer(int argc, char** argv) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return 2;
    std::string database;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--db" && i + 1 < argc) {
            database = argv[++i];
            continue;
        }
        FT_Face face = nullptr;
        if (FT_New_Face(library, arg.c_str(), 0, &face) != 0) return 3;
        FT_Set_Pixel_Sizes(face, 0, 24);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 4;
    int rc = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 5;
}

struct Run {
    double wallMs = 0;
    double cpuMs = 0;  // user + system time of the child
    int status = -1;
};

// Runs the program with its arguments, output to /dev/null.
Run spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Run run;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        std::FILE* sink = std::freopen("/dev/null", "w", stdout);
        (void)sink;
        sink = std::freopen("/dev/null", "w", stderr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0) return run;
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--peer") == 0) return runPeer(argc, argv);
    int rounds = 41;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));

    const std::string folder = programFolder();
    const std::string game = folder + "robolane";
    const std::string content = folder + "content/";
    if (!fs::exists(game) || !fs::exists(content + "Db/gamedata.db")) {
        std::fprintf(stderr, "startup: needs %s and the content pack beside it\n", game.c_str());
        return 1;
    }
    char pattern[] = "/tmp/robolane-startup-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::string data = pattern;

    std::vector<std::string> gameArgs = {game,        "--headless",  "--frames", "1", "--stop-at", "TitleScene",
                                         "--package-root", content, "--data-dir", data};
    // The first run makes the data folder; the database is put where the
    // game reads it (its download folder), as a finished download leaves it.
    Run first = spawn(gameArgs);
    std::string databasePath;
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        if (entry.is_directory() && entry.path().filename() == "Db") {
            databasePath = entry.path().string() + "/gamedata.db";
            fs::copy_file(content + "Db/gamedata.db", databasePath, fs::copy_options::overwrite_existing);
            break;
        }
    }
    if (first.status != 0 || databasePath.empty()) {
        std::fprintf(stderr, "startup: the first run did not reach the title (status %d) or left no Db folder\n",
                     first.status);
        fs::remove_all(data);
        return 1;
    }
    std::vector<std::string> peerArgs = {folder + "bench_startup", "--peer"};
    for (const auto& entry : fs::directory_iterator(content + "common/fonts"))
        if (entry.path().extension() == ".ttf") peerArgs.push_back(entry.path().string());
    peerArgs.push_back("--db");
    peerArgs.push_back(databasePath);

    spawn(gameArgs);  // warm: files in the page cache
    spawn(peerArgs);
    std::vector<double> gameWall, gameCpu, peerWall, peerCpu, ratios;
    for (int round = 0; round < rounds; ++round) {
        Run g = spawn(gameArgs);
        Run p = spawn(peerArgs);
        if (g.status != 0 || p.status != 0) {
            std::fprintf(stderr, "startup: a run failed (game %d, peer %d)\n", g.status, p.status);
            fs::remove_all(data);
            return 1;
        }
        gameWall.push_back(g.wallMs);
        gameCpu.push_back(g.cpuMs);
        peerWall.push_back(p.wallMs);
        peerCpu.push_back(p.cpuMs);
        if (p.wallMs > 0) ratios.push_back(g.wallMs / p.wallMs);
    }
    fs::remove_all(data);
    double loads[3] = {0, 0, 0};
    if (getloadavg(loads, 3) < 0) loads[0] = -1;
    std::printf("start-up to the first title frame (headless, data in place), %d alternating rounds, load %.1f:\n",
                rounds, loads[0]);
    std::printf("  game  median %.2f ms wall, %.2f ms processor\n", median(gameWall), median(gameCpu));
    std::printf("  peer  median %.2f ms wall, %.2f ms processor (fonts and database opened)\n", median(peerWall),
                median(peerCpu));
    std::printf("  ratio of medians %.2f (wall), %.2f (processor); median of the rounds' ratios %.2f\n",
                median(peerWall) > 0 ? median(gameWall) / median(peerWall) : 0,
                median(peerCpu) > 0 ? median(gameCpu) / median(peerCpu) : 0, median(ratios));
    return 0;
}
